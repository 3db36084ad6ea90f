#!/usr/bin/env python3
"""Whole-process timings of the real program beside a standard tool.

Each run starts the program afresh in a pseudo terminal of 80 x 25 (its own
session, as a user's terminal would hold it), waits for its first full screen
and, for a command, presses the command's key and waits for its result. A
moment is "done" when the program has sent nothing and used no processor time
for QUIET seconds; the time taken is that of the last byte it sent before.
The start-up banner's fixed sleep (2.5 s) is taken off the first-screen time;
the gap seen in the output around it is printed so that the subtraction can be
checked.

Every run of the program is paired with a run of the tool (a fresh process,
its output to /dev/null), the files synced before each; the medians of both,
their spread (lowest and highest) and the median of the per-pair ratios are
printed.

Usage (the scripts in bench/ call it):
  whole_process.py first-screen PROGRAM FOLDER RUNS [--tool-in-terminal] -- TOOL...
  whole_process.py command NAME KEY PROGRAM FOLDER RUNS [--prepare CMD] [--gone PATH]
                   [--made PATH] [--synced PATH] [--drives TABLE] -- TOOL...
  whole_process.py flood PROGRAM FOLDER RUNS KEY COUNT [-- TERMINAL TOOL...]
  whole_process.py memory PROGRAM FOLDER [KEY]
"""
import argparse
import fcntl
import os
import pty
import select
import shlex
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

BANNER_SLEEP = 2.5
QUIET = 0.5
KEYS = {
    "F3": b"\x1bOR",
    "F4": b"\x1bOS",
    "F5": b"\x1b[15~",
    "F8": b"\x1b[19~",
}


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return None


def cpu_split(pid):
    """User and system processor seconds used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / ticks, int(fields[12]) / ticks


def memory_of(pid):
    """Peak and current resident size in kB."""
    peak = current = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1])
            elif line.startswith("VmRSS:"):
                current = int(line.split()[1])
    return peak, current


class Program:
    """The program in a pseudo terminal, with the arrival time of every byte it sends."""

    def __init__(self, program, folder, config, drives=None):
        env = dict(os.environ)
        env.update(TERM="xterm-256color", KORVANEL_DRIVES=drives or f"C={folder}", KORVANEL_SESSION="inline")
        env.pop("TMUX", None)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.chunks = []  # (time, bytes)
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(folder)
            os.execve(program, [program, config], env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    @classmethod
    def tool(cls, argv, folder):
        """A tool of the terminal (its argv) started the same way, in folder."""
        self = cls.__new__(cls)
        env = dict(os.environ, TERM="xterm-256color", PWD=folder)
        for name in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        self.chunks = []
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(folder)
            os.execvpe(argv[0], argv, env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        return self

    def tool_screen(self):
        """Seconds to the tool's first full screen (it shows no banner)."""
        return self.wait_done(self.started) - self.started

    def read_for(self, seconds):
        end = time.perf_counter() + seconds
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    return
                if not data:
                    return
                self.chunks.append((time.perf_counter(), data))

    def wait_done(self, since, ready=lambda: True, limit=600):
        """The time of the last byte after since, once the program has been
        quiet (no output, no processor time) for QUIET seconds and ready()."""
        deadline = time.perf_counter() + limit
        ticks = cpu_ticks(self.pid)
        quiet_from = time.perf_counter()
        while time.perf_counter() < deadline:
            self.read_for(0.01)
            now = time.perf_counter()
            t = cpu_ticks(self.pid)
            if t is None:
                raise RuntimeError("the program ended")
            last = self.chunks[-1][0] if self.chunks else self.started
            if t != ticks or last > quiet_from:
                ticks = t
                quiet_from = now
            if now - quiet_from >= QUIET and last > since and ready():
                return last
        raise RuntimeError("the program did not settle")

    def output_since(self, since):
        return b"".join(data for t, data in self.chunks if t > since)

    def banner_gap(self):
        gaps = [b[0] - a[0] for a, b in zip(self.chunks, self.chunks[1:])]
        return max(gaps) if gaps else 0.0

    def first_screen(self):
        """Seconds to the first full screen, the banner's sleep taken off."""
        # The banner, then its sleep: nothing is sent for most of it.
        while not self.chunks:
            self.read_for(0.05)
        self.read_for(BANNER_SLEEP - 0.3)
        done = self.wait_done(self.started + BANNER_SLEEP - 0.3)
        return done - self.started - BANNER_SLEEP

    def flood(self, data):
        """Sends data as fast as the terminal takes it, reading what comes back
        meanwhile; the time the first byte was sent."""
        started = time.perf_counter()
        sent = 0
        while sent < len(data):
            readable, writable, _ = select.select([self.fd], [self.fd], [], 1.0)
            if readable:
                self.read_for(0)
            if writable:
                try:
                    sent += os.write(self.fd, data[sent:sent + 4096])
                except BlockingIOError:
                    pass
        return started

    def press(self, key):
        os.write(self.fd, key)
        return time.perf_counter()

    def end(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.read_for(0.05)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def sync_file(path):
    """Seconds taken to write one file's data to its disk (sync PATH: fsync)."""
    start = time.perf_counter()
    subprocess.run(["sync", path], check=True)
    return time.perf_counter() - start


def run_tool(tool, synced=None, processor=None):
    """The tool's time as a whole process; its processor time (user and
    system seconds) is appended to processor when given."""
    subprocess.run(["sync"], check=True)
    start = time.perf_counter()
    child = subprocess.Popen(tool, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    took = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise RuntimeError(f"{tool[0]} failed ({child.returncode})")
    if processor is not None:
        processor.append(usage.ru_utime + usage.ru_stime)
    return took + (sync_file(synced) if synced else 0.0)


def write_config(folder):
    path = os.path.join(os.path.dirname(folder.rstrip("/")), "bench.ini")
    with open(path, "w") as f:
        f.write("del0: off\nentr: off\n")
    return path


def tool_name(tool):
    """The tool and its options, without the paths it is given."""
    return " ".join([tool[0]] + [word for word in tool[1:] if word.startswith("-")])


def report(name, ours, theirs, tool_name, extra=""):
    ratios = [a / b for a, b in zip(ours, theirs)]
    ms = lambda v: f"{v * 1000:9.1f} ms"
    print(f"{name:<14} median {ms(statistics.median(ours))}  "
          f"(spread {min(ours) * 1000:.1f} .. {max(ours) * 1000:.1f})")
    print(f"{tool_name:<14} median {ms(statistics.median(theirs))}  "
          f"(spread {min(theirs) * 1000:.1f} .. {max(theirs) * 1000:.1f})")
    print(f"{'ratio':<14} median {statistics.median(ratios):9.2f}     "
          f"(spread {min(ratios):.2f} .. {max(ratios):.2f}, {len(ratios)} pairs; "
          f"ratio of the medians {statistics.median(ours) / statistics.median(theirs):.2f}){extra}")


def first_screen(args):
    config = write_config(args.folder)
    ours, theirs, gaps, peaks, users, systems, tool_peaks = [], [], [], [], [], [], []
    for _ in range(args.runs):
        subprocess.run(["sync"], check=True)
        program = Program(args.program, args.folder, config)
        ours.append(program.first_screen())
        gaps.append(program.banner_gap())
        peaks.append(memory_of(program.pid)[0])
        user, system = cpu_split(program.pid)
        users.append(user)
        systems.append(system)
        program.end()
        if args.tool_in_terminal:
            subprocess.run(["sync"], check=True)
            tool = Program.tool(args.tool, args.folder)
            theirs.append(tool.tool_screen())
            tool_peaks.append(memory_of(tool.pid)[0])
            tool.end()
        else:
            theirs.append(run_tool(args.tool))
    if tool_peaks:
        print(f"{tool_name(args.tool)}: peak resident median {statistics.median(tool_peaks) / 1024:.2f} MB "
              f"(spread {min(tool_peaks) / 1024:.2f} .. {max(tool_peaks) / 1024:.2f})")
    print(f"korvanel: peak resident median {statistics.median(peaks) / 1024:.2f} MB "
          f"(spread {min(peaks) / 1024:.2f} .. {max(peaks) / 1024:.2f})")
    report("first screen", ours, theirs, tool_name(args.tool),
           f"\nbanner gap median {statistics.median(gaps) * 1000:.1f} ms (2500 taken off); "
           f"peak resident median {statistics.median(peaks) / 1024:.2f} MB; "
           f"processor time median: user {statistics.median(users) * 1000:.0f} ms, "
           f"system {statistics.median(systems) * 1000:.0f} ms")


def command(args):
    """Pairs of runs, the program first in even pairs and the tool first in odd
    ones, so that neither always meets the state the other leaves (a disk
    still busy with what the last run freed, for one)."""
    config = write_config(args.folder)
    ours, theirs, our_processor, their_processor = [], [], [], []

    def run_ours():
        if args.prepare:
            subprocess.run(args.prepare, shell=True, check=True)
        subprocess.run(["sync"], check=True)
        program = Program(args.program, args.folder, config, args.drives)
        program.first_screen()
        for text in args.before or []:
            program.press(text.encode().decode("unicode_escape").encode("latin-1"))
            program.wait_done(time.perf_counter())
        def ready():
            if args.gone and os.path.lexists(args.gone):
                return False
            return not args.made or os.path.lexists(args.made)
        before = sum(cpu_split(program.pid))
        pressed = program.press(KEYS[args.key])
        if args.then:
            program.wait_done(pressed)
            pressed = program.press(args.then.encode().decode("unicode_escape").encode("latin-1"))
        done = program.wait_done(pressed, ready)
        if args.made and not os.path.lexists(args.made):
            raise RuntimeError(f"{args.made} was not made")
        if args.expect and args.expect.encode() not in program.output_since(pressed):
            raise RuntimeError(f"no {args.expect!r} after the key")
        our_processor.append(sum(cpu_split(program.pid)) - before)
        took = done - pressed
        if args.synced:
            took += sync_file(args.synced)
        ours.append(took)
        program.end()

    def run_theirs():
        if args.prepare:
            subprocess.run(args.prepare, shell=True, check=True)
        theirs.append(run_tool(args.tool, args.synced, their_processor))

    for pair in range(args.runs):
        for run in ((run_ours, run_theirs) if pair % 2 == 0 else (run_theirs, run_ours)):
            run()
    ms = lambda values: f"{statistics.median(values) * 1000:.0f} ms"
    report(args.name, ours, theirs, tool_name(args.tool),
           f"\nprocessor time (user + system, all threads; ticks of 10 ms for the program) median: "
           f"{args.name} {ms(our_processor)}, {tool_name(args.tool)} {ms(their_processor)}, "
           f"ratio of the medians {statistics.median(our_processor) / max(statistics.median(their_processor), 1e-9):.2f}")


def flood(args):
    """The time from the first of COUNT presses of KEY, sent as fast as the
    terminal takes them (a held key that repeats faster than any keyboard),
    to the screen settled after the last."""
    key = KEYS.get(args.key) or args.key.encode().decode("unicode_escape").encode("latin-1")
    config = write_config(args.folder)
    ours, theirs = [], []
    for _ in range(args.runs):
        for who in ("ours", "tool"):
            if who == "tool" and not args.tool:
                continue
            subprocess.run(["sync"], check=True)
            if who == "ours":
                program = Program(args.program, args.folder, config)
                program.first_screen()
            else:
                program = Program.tool(args.tool, args.folder)
                program.tool_screen()
            started = program.flood(key * args.count)
            done = program.wait_done(started, limit=120)
            (ours if who == "ours" else theirs).append(done - started)
            program.end()
    if theirs:
        report(f"{args.count} x {args.key}", ours, theirs, tool_name(args.tool))
    else:
        print(f"{args.count} x {args.key}: median {statistics.median(ours) * 1000:.1f} ms "
              f"(spread {min(ours) * 1000:.1f} .. {max(ours) * 1000:.1f}, {len(ours)} runs)")


def memory(args):
    config = write_config(args.folder)
    program = Program(args.program, args.folder, config)
    program.first_screen()
    peak, current = memory_of(program.pid)
    print(f"after the first screen: peak resident {peak / 1024:.2f} MB, resident {current / 1024:.2f} MB")
    if args.key:
        pressed = program.press(KEYS[args.key])
        program.wait_done(pressed)
        peak, current = memory_of(program.pid)
        print(f"after {args.key}:            peak resident {peak / 1024:.2f} MB, resident {current / 1024:.2f} MB")
    program.end()


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="mode", required=True)
    p = sub.add_parser("first-screen")
    p.add_argument("program")
    p.add_argument("folder")
    p.add_argument("runs", type=int)
    p.add_argument("--tool-in-terminal", action="store_true",
                   help="the tool is a terminal program: started in the same pseudo terminal "
                   "and timed to the last byte of its first screen, then ended")
    p.set_defaults(run=first_screen)
    p = sub.add_parser("command")
    p.add_argument("name")
    p.add_argument("key")
    p.add_argument("program")
    p.add_argument("folder")
    p.add_argument("runs", type=int)
    p.add_argument("--prepare", help="shell command run before each run of ours and of the tool")
    p.add_argument("--gone", help="the command is done only once this path is gone")
    p.add_argument("--made", help="the command is done only once this path exists")
    p.add_argument("--before", action="append", help="keys typed (and settled) before the timed key")
    p.add_argument("--then", help="keys typed after the timed key settles (timed from them)")
    p.add_argument("--expect", help="text that must be sent after the key")
    p.add_argument("--synced", help="a file written by both: the time to write its data to the disk "
                   "(sync PATH) is added to both sides' times")
    p.add_argument("--drives", help="the program's drive table (KORVANEL_DRIVES), C=FOLDER by default")
    p.set_defaults(run=command)
    p = sub.add_parser("flood")
    p.add_argument("program")
    p.add_argument("folder")
    p.add_argument("runs", type=int)
    p.add_argument("key", help="a key's name (F3 ...) or its bytes, with escapes (\\x1b[B)")
    p.add_argument("count", type=int)
    p.set_defaults(run=flood)
    p = sub.add_parser("memory")
    p.add_argument("program")
    p.add_argument("folder")
    p.add_argument("key", nargs="?")
    p.set_defaults(run=memory)
    argv = sys.argv[1:]
    tool = []
    if "--" in argv:
        tool = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    args = parser.parse_args(argv)
    args.tool = tool
    args.program = os.path.abspath(args.program)
    args.run(args)


if __name__ == "__main__":
    main()
