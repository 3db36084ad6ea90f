// The old platform's screen, keyboard, mouse, file-system and session calls.
//
// The file manager is written against these calls and records only; they are
// spelled as the old platform spells them. Every call returns 0 or one of the
// error numbers below. The host implementation lives in platform/: the cell
// screen and the host file system are shared, and a backend (the terminal or
// the test backend) supplies input, sleeping, sessions and the process exit.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef char CHAR;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t ULONG;
typedef char* PSZ;
typedef USHORT HVIO;
typedef USHORT HKBD;
typedef USHORT HMOU;
typedef USHORT HDIR;

// ---------------------------------------------------------------------------
// Error numbers
enum : USHORT {
    NO_ERROR = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_INVALID_NAME = 123,
    ERROR_VIO_ROW = 358,
    ERROR_VIO_COL = 359,
    ERROR_MOUSE_NO_DEVICE = 385,
};

// ---------------------------------------------------------------------------
// Screen (VIO). The screen is 25 rows of 80 cells; a cell is a CP437 character
// byte followed by an attribute byte (background high nibble, foreground low).
enum : USHORT { SCREEN_ROWS = 25, SCREEN_COLUMNS = 80 };

USHORT VioWrtCharStrAtt(const CHAR* pch, USHORT cb, USHORT row, USHORT col, const BYTE* pAttr,
                        HVIO hvio);
USHORT VioWrtCharStr(const CHAR* pch, USHORT cb, USHORT row, USHORT col, HVIO hvio);
USHORT VioWrtNChar(const CHAR* pch, USHORT cb, USHORT row, USHORT col, HVIO hvio);
USHORT VioWrtNAttr(const BYTE* pAttr, USHORT cb, USHORT row, USHORT col, HVIO hvio);
USHORT VioReadCellStr(CHAR* pchCellStr, USHORT* pcb, USHORT row, USHORT col, HVIO hvio);
USHORT VioWrtCellStr(const CHAR* pchCellStr, USHORT cb, USHORT row, USHORT col, HVIO hvio);
USHORT VioReadCharStr(CHAR* pch, USHORT* pcb, USHORT row, USHORT col, HVIO hvio);
USHORT VioScrollUp(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                   USHORT cbLines, const BYTE* pCell, HVIO hvio);
USHORT VioScrollDn(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                   USHORT cbLines, const BYTE* pCell, HVIO hvio);
USHORT VioScrollLf(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                   USHORT cbCol, const BYTE* pCell, HVIO hvio);
USHORT VioScrollRt(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                   USHORT cbCol, const BYTE* pCell, HVIO hvio);
USHORT VioSetCurPos(USHORT usRow, USHORT usColumn, HVIO hvio);
USHORT VioGetCurPos(USHORT* pusRow, USHORT* pusColumn, HVIO hvio);
USHORT VioWrtTTY(const CHAR* pch, USHORT cb, HVIO hvio);

// ---------------------------------------------------------------------------
// Keyboard (KBD)
struct KBDKEYINFO {
    UCHAR chChar;    // character code; 0 or 0xE0 for an extended key
    UCHAR chScan;    // scan code
    UCHAR fbStatus;  // nonzero when a key was read
    UCHAR bNlsShift;
    USHORT fsState;  // shift state
    ULONG time;      // time stamp in milliseconds
};

struct STRINGINBUF {
    USHORT cb;     // length of the input buffer
    USHORT cchIn;  // characters read
};

// PC scan codes (chScan) of the keys the file manager acts on, and of the keys
// without a character of their own that the terminal decoder names.
enum : UCHAR {
    SCAN_ESC = 0x01,
    SCAN_BACKSPACE = 0x0E,
    SCAN_TAB = 0x0F,
    SCAN_ENTER = 0x1C,
    SCAN_KEYPAD_STAR = 0x37,
    SCAN_F1 = 0x3B,
    SCAN_F2 = 0x3C,
    SCAN_F3 = 0x3D,
    SCAN_F4 = 0x3E,
    SCAN_F5 = 0x3F,
    SCAN_F6 = 0x40,
    SCAN_F7 = 0x41,
    SCAN_F8 = 0x42,
    SCAN_F9 = 0x43,
    SCAN_F10 = 0x44,
    SCAN_HOME = 0x47,
    SCAN_UP = 0x48,
    SCAN_PAGE_UP = 0x49,
    SCAN_KEYPAD_MINUS = 0x4A,
    SCAN_LEFT = 0x4B,
    SCAN_KEYPAD_FIVE = 0x4C,
    SCAN_RIGHT = 0x4D,
    SCAN_KEYPAD_PLUS = 0x4E,
    SCAN_END = 0x4F,
    SCAN_DOWN = 0x50,
    SCAN_PAGE_DOWN = 0x51,
    SCAN_INSERT = 0x52,
    SCAN_DELETE = 0x53,
    SCAN_ALT_F1 = 0x68,
    SCAN_ALT_F2 = 0x69,
    SCAN_ALT_F3 = 0x6A,
    SCAN_ALT_F4 = 0x6B,
    SCAN_ALT_F5 = 0x6C,
    SCAN_ALT_F6 = 0x6D,
    SCAN_ALT_F7 = 0x6E,
    SCAN_ALT_F8 = 0x6F,
    SCAN_ALT_F9 = 0x70,
    SCAN_ALT_F10 = 0x71,
    SCAN_F11 = 0x85,
    SCAN_F12 = 0x86,
    SCAN_ALT_F11 = 0x8B,
    SCAN_ALT_F12 = 0x8C,
    SCAN_ENHANCED = 0xE0,  // keypad Enter and keypad slash on an enhanced keyboard
};

enum : USHORT { IO_WAIT = 0, IO_NOWAIT = 1 };
enum : UCHAR { KBDTRF_FINAL_CHAR_IN = 0x40 };

USHORT KbdCharIn(KBDKEYINFO* pkbci, USHORT fWait, HKBD hkbd);
USHORT KbdStringIn(CHAR* pch, STRINGINBUF* pchIn, USHORT fsWait, HKBD hkbd);

// ---------------------------------------------------------------------------
// Mouse (MOU)
struct MOUEVENTINFO {
    USHORT fs;   // event bits: 1 motion, 2 motion with button 1, 4 button 1 pressed,
                 // 8 motion with button 2, 16 button 2 pressed, 0 release;
                 // 0x100 / 0x200 a wheel notch up / down
    ULONG time;  // 0 when no event was pending
    USHORT row;
    USHORT col;
};

struct PTRLOC {
    USHORT row;
    USHORT col;
};

struct NOPTRRECT {
    USHORT row;   // top row
    USHORT col;   // left column
    USHORT cRow;  // bottom row
    USHORT cCol;  // right column
};

enum : USHORT { MOU_NOWAIT = 0, MOU_WAIT = 1 };
enum : USHORT {
    MOUSE_MOTION = 0x01,
    MOUSE_MOTION_WITH_BN1_DOWN = 0x02,
    MOUSE_BN1_DOWN = 0x04,
    MOUSE_MOTION_WITH_BN2_DOWN = 0x08,
    MOUSE_BN2_DOWN = 0x10,
    // Host additions: the old platform had no wheel. One event per notch; the
    // old event mask has no bits for them, so they always pass it.
    MOUSE_WHEEL_UP = 0x0100,
    MOUSE_WHEEL_DOWN = 0x0200,
};

USHORT MouOpen(const CHAR* pszDvrName, HMOU* phmou);
USHORT MouDrawPtr(HMOU hmou);
USHORT MouRemovePtr(NOPTRRECT* pmourtRect, HMOU hmou);
USHORT MouSetEventMask(USHORT* pfsEvents, HMOU hmou);
USHORT MouSetPtrPos(PTRLOC* pmouLoc, HMOU hmou);
USHORT MouReadEventQue(MOUEVENTINFO* pmouevEvent, USHORT* pfWait, HMOU hmou);

// ---------------------------------------------------------------------------
// File system (DOS)

// Packed the old way: a date is day | month << 5 | (year - 1980) << 9, a time is
// two-second units | minutes << 5 | hours << 11.
struct FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;
};
struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};

enum : USHORT {
    FILE_NORMAL = 0x00,
    FILE_READONLY = 0x01,
    FILE_HIDDEN = 0x02,
    FILE_SYSTEM = 0x04,
    FILE_DIRECTORY = 0x10,
    FILE_ARCHIVED = 0x20,
};

struct FILEFINDBUF {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    uint64_t cbFile;       // size in bytes (64-bit on this host)
    uint64_t cbFileAlloc;  // space allocated on disk
    USHORT attrFile;
    UCHAR cchName;
    CHAR achName[13];      // the short name, NUL-terminated
    UCHAR fLink;           // our own: nonzero when the entry is a symbolic link
};

struct FILESTATUS {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    uint64_t cbFile;
    uint64_t cbFileAlloc;
    USHORT attrFile;
    UCHAR fLink;  // our own: nonzero when the entry is a symbolic link
};

enum : HDIR { HDIR_CREATE = 0xFFFF };
enum : USHORT { DCPY_EXISTING = 1 };
// Our own flags for the reserved doubleword of DosCopy, for the calls of one
// Copy command: with COPY_OF_COMMAND a target that an earlier call of the same
// command wrote, or began to write, is refused (error 5) and nothing of the
// source is written, so that no two source entries (case twins, say) end on
// one target. COPY_COMMAND_BEGINS, on the command's first call, forgets the
// targets of the command before.
enum : ULONG { COPY_OF_COMMAND = 1, COPY_COMMAND_BEGINS = 2 };
enum : USHORT { FIL_STANDARD = 1 };

// Our own flag for the reserved doubleword of DosChDir: the tree walks pass it
// so that a directory swapped for a symbolic link is never entered.
enum : ULONG { CHDIR_NOT_INTO_LINK = 1 };

// Our own flag for the reserved doubleword of DosFindFirst: the search
// delivers only what a walk that steps into directories looks at, so that it
// need not read each entry's status. Each record holds its name, the link flag
// and the kind bits of attrFile (directory, hidden, system, archive); dates,
// sizes and the read-only bit are left zero.
// FIND_WALK: the search is one of a tree walk's, whose names the caller holds
// only while the walk is in that directory or below it, and which asks for
// its entries one after another; their statuses may be taken a moment ahead.
// FIND_DELETES_FILES, with FIND_WALK: the walk deletes the files it is given
// (Erase), so the search may hold each one open until the walk is past it and
// have the file freed away from the walk. Every file is let go of by the time
// the walk's last search is closed.
// FIND_HOST_NAMES: the pattern matches an entry by its host name too, letter
// case ignored (Find); the entry is still delivered by its short name.
enum : ULONG { FIND_KINDS_ONLY = 1, FIND_WALK = 2, FIND_DELETES_FILES = 4, FIND_HOST_NAMES = 8 };

USHORT DosFindFirst(const CHAR* pszFSpec, HDIR* phdir, USHORT usAttr, FILEFINDBUF* pffb,
                    USHORT cbBuf, USHORT* pcSearch, ULONG ulReserved);
USHORT DosFindNext(HDIR hdir, FILEFINDBUF* pffb, USHORT cbBuf, USHORT* pcSearch);
USHORT DosFindClose(HDIR hdir);
USHORT DosChDir(const CHAR* pszDirPath, ULONG ulReserved);
USHORT DosMkDir(const CHAR* pszDirName, ULONG ulReserved);
USHORT DosRmDir(const CHAR* pszDirName, ULONG ulReserved);
USHORT DosDelete(const CHAR* pszFileName, ULONG ulReserved);
USHORT DosCopy(const CHAR* pszSrc, const CHAR* pszDst, USHORT usOpt, ULONG ulReserved);
USHORT DosMove(const CHAR* pszOldName, const CHAR* pszNewName, ULONG ulReserved);
USHORT DosQCurDisk(USHORT* pusDriveNumber, ULONG* pulLogicalDrives);
USHORT DosSelectDisk(USHORT usDriveNumber);
USHORT DosQCurDir(USHORT usDriveNumber, CHAR* pszPathBuf, USHORT* pcbPathBuf);
USHORT DosQPathInfo(const CHAR* pszPath, USHORT usInfoLevel, BYTE* pInfoBuf, USHORT cbInfoBuf,
                    ULONG ulReserved);

// ---------------------------------------------------------------------------
// Processes and sessions
struct STARTDATA {
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;
    PSZ PgmInputs;
    PSZ TermQ;
    PSZ Environment;
    USHORT InheritOpt;
    // Our own, beyond Length: for a user command, its template and the name
    // of the entry its "%s" stands for (in the current directory), so that the
    // host name itself can be put in, quoted for the shell. PgmInputs holds
    // the command expanded with that name, as the file manager sees it. Null
    // for every other start.
    PSZ PgmTemplate;
    PSZ PgmEntryName;
};

enum : USHORT { EXIT_THREAD = 0, EXIT_PROCESS = 1 };
enum : USHORT { STDOUT_HANDLE = 1 };

USHORT DosSleep(ULONG ulTime);
USHORT DosBeep(USHORT usFrequency, USHORT usDuration);
USHORT DosStartSession(STARTDATA* pstdata, USHORT* pidSession, USHORT* ppid);
USHORT DosWrite(USHORT hf, const void* pvBuf, USHORT cbBuf, USHORT* pcbBytesWritten);
// The program's own path: the real path of the executable.
USHORT DosGetModName(USHORT hmod, USHORT cbBuf, CHAR* pchBuf);
// The value of an environment setting; 203 when it is not set.
enum : USHORT { ERROR_ENVVAR_NOT_FOUND = 203 };
USHORT DosScanEnv(const CHAR* pszVarName, const CHAR** ppszResult);
[[noreturn]] void DosExit(USHORT fTerminate, USHORT usExitCode);
