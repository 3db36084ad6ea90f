// The one way the program starts a thread, and the signal set-up every
// thread shares with the program's own.
#pragma once


#include <functional>
#include <initializer_list>
#include <thread>

// Starts body on a new thread the kernel shows as name (at most 15
// characters, in /proc/PID/task/TID/comm). The thread has the program's own
// signals blocked, so that their handlers run on the program's thread, and
// every other signal as the program's thread has it: a crash on the thread
// reaches the crash handler, which runs on the thread's own alternate signal
// stack. The caller joins the thread, or keeps it for the life of the process.
std::thread startThread(const char* name, std::function<void()> body);

// How many processors the process may use beside the one its own thread
// runs on: how many helper threads can work without taking turns with it.
unsigned sparedProcessors();

// Gives the calling thread an alternate stack for signal handlers, unless it
// has one, so that a crash handler runs even on an exhausted stack. For the
// program's own thread; startThread does it for the threads it starts.
void useSignalStackOnThisThread();

// Gives the calling thread a descriptor table of its own that holds only the
// standard streams and the descriptors named in keep (-1 entries ignored).
// While another thread shares the program's table, the kernel takes a
// reference on every descriptor each system call names (a folder's handle
// for each status a walk reads); a thread that needs only a few descriptors
// of its own spares the program that. Nothing happens where the kernel
// cannot do it; the thread then shares the table as before.
void keepOnlyDescriptors(std::initializer_list<int> keep);
