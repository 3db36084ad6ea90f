// The keyboard, mouse, time and process calls, handed to the installed backend.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/common/devices.h"
#include "platform/common/screen.h"

namespace {

// Shared by the Mou calls below, which write it, and by mouseState, which hands out a read-only
// view. Until MouSetEventMask is called the mask is 0xFFFF, so an event with any bit set passes.
MouseState mouse;

bool eventPassesMask(USHORT fs) {
    // A release (no button, no motion) always passes, so that a held button's
    // end is always seen; other events pass when one of their bits is enabled.
    // The wheel's notches, which the old mask cannot name, always pass.
    return fs == 0 || (fs & (mouse.eventMask | MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN)) != 0;
}

}  // namespace

const MouseState& mouseState() { return mouse; }

void resetMouseState() { mouse = MouseState{}; }

USHORT KbdCharIn(KBDKEYINFO* pkbci, USHORT, HKBD) {
    // The fault check comes first, so an injected error takes no key from the backend and leaves
    // the caller's record as it was.
    if (USHORT fault = platformFault("KbdCharIn")) return fault;
    KBDKEYINFO key{};
    if (platformBackend().readKey(&key)) {
        // A status of 0 is how this call reports that no key was pending, so a key that arrives
        // without a status must be given one.
        if (!key.fbStatus) key.fbStatus = KBDTRF_FINAL_CHAR_IN;
        // Setting the lowest bit keeps the stamp from being 0: a clock of 0 gives 1, and 1000
        // gives 1001.
        if (!key.time) key.time = platformBackend().clockMilliseconds() | 1;
        *pkbci = key;
    } else {
        // Only the status is written here; the record's other fields keep what they held.
        pkbci->fbStatus = 0;
    }
    return NO_ERROR;
}

// Reads a line at the text cursor, echoing it, with Backspace, until Enter.
// It never takes more than the buffer length; extended keys are ignored.
USHORT KbdStringIn(CHAR* pch, STRINGINBUF* pchIn, USHORT, HKBD) {
    if (USHORT fault = platformFault("KbdStringIn")) return fault;
    USHORT length = 0;
    for (;;) {
        KBDKEYINFO key{};
        // readKey does not wait, so the loop blocks in waitForInput and then tries again, since a
        // wake-up need not mean a key.
        if (!platformBackend().readKey(&key)) {
            platformBackend().waitForInput();
            continue;
        }
        UCHAR c = key.chChar;
        if (c == '\r') break;
        if (c == 0 || c == 0xE0 || c == 0x1B) continue;
        // Must stand before the test for codes below 0x20, which would otherwise beep at
        // Backspace.
        if (c == '\b') {
            if (length == 0) continue;
            --length;
            // Steps back, blanks the cell and steps back again. The byte stays in pch, but the
            // lowered length excludes it.
            const CHAR back[] = {'\b', ' ', '\b'};
            VioWrtTTY(back, 3, 0);
            continue;
        }
        // With cb at 3, a fourth character beeps and is dropped, while Backspace and Enter still
        // work.
        if (c < 0x20 || length >= pchIn->cb) {
            platformBackend().beep(2000, 50);
            continue;
        }
        pch[length++] = CHAR(c);
        VioWrtTTY(reinterpret_cast<const CHAR*>(&c), 1, 0);
    }
    // No terminator is written to pch, so this count alone tells where the text ends.
    pchIn->cchIn = length;
    return NO_ERROR;
}

USHORT MouOpen(const CHAR*, HMOU* phmou) {
    if (USHORT fault = platformFault("MouOpen")) return fault;
    if (USHORT error = platformBackend().openMouse()) return error;
    mouse.open = true;
    *phmou = 1;
    return NO_ERROR;
}

USHORT MouDrawPtr(HMOU) {
    if (USHORT fault = platformFault("MouDrawPtr")) return fault;
    mouse.pointerDrawn = true;
    mouse.hiddenArea = {};
    mouse.hasHiddenArea = false;
    return NO_ERROR;
}

USHORT MouRemovePtr(NOPTRRECT* pmourtRect, HMOU) {
    if (USHORT fault = platformFault("MouRemovePtr")) return fault;
    mouse.hiddenArea = *pmourtRect;
    mouse.hasHiddenArea = true;
    return NO_ERROR;
}

USHORT MouSetEventMask(USHORT* pfsEvents, HMOU) {
    if (USHORT fault = platformFault("MouSetEventMask")) return fault;
    mouse.eventMask = *pfsEvents;
    return NO_ERROR;
}

USHORT MouSetPtrPos(PTRLOC* pmouLoc, HMOU) {
    if (USHORT fault = platformFault("MouSetPtrPos")) return fault;
    // Valid rows are 0 to 24 and columns 0 to 79; a refused position leaves the old pointer in
    // place.
    if (pmouLoc->row >= SCREEN_ROWS || pmouLoc->col >= SCREEN_COLUMNS)
        return ERROR_INVALID_PARAMETER;
    mouse.pointer = *pmouLoc;
    return NO_ERROR;
}

USHORT MouReadEventQue(MOUEVENTINFO* pmouevEvent, USHORT*, HMOU) {
    if (USHORT fault = platformFault("MouReadEventQue")) return fault;
    MOUEVENTINFO event{};
    while (platformBackend().readMouse(&event)) {
        // Masked events are consumed and lost, and do not move the stored pointer.
        if (!eventPassesMask(event.fs)) continue;
        if (!event.time) event.time = platformBackend().clockMilliseconds() | 1;
        mouse.pointer = {event.row, event.col};
        *pmouevEvent = event;
        return NO_ERROR;
    }
    // A time of 0 means no event, which is why a delivered event's stamp is forced to be nonzero
    // above.
    pmouevEvent->time = 0;
    return NO_ERROR;
}

USHORT DosSleep(ULONG ulTime) {
    if (USHORT fault = platformFault("DosSleep")) return fault;
    platformBackend().sleep(ulTime);
    return NO_ERROR;
}

USHORT DosBeep(USHORT usFrequency, USHORT usDuration) {
    if (USHORT fault = platformFault("DosBeep")) return fault;
    platformBackend().beep(usFrequency, usDuration);
    return NO_ERROR;
}

USHORT DosWrite(USHORT hf, const void* pvBuf, USHORT cbBuf, USHORT* pcbBytesWritten) {
    if (USHORT fault = platformFault("DosWrite")) return fault;
    if (hf != STDOUT_HANDLE) return ERROR_INVALID_HANDLE;
    *pcbBytesWritten = 0;
    if (!platformBackend().writeStdout(static_cast<const char*>(pvBuf), cbBuf)) return ERROR_GEN_FAILURE;
    *pcbBytesWritten = cbBuf;
    return NO_ERROR;
}

USHORT DosGetModName(USHORT, USHORT cbBuf, CHAR* pchBuf) {
    if (USHORT fault = platformFault("DosGetModName")) return fault;
    const std::string& path = programPath();
    // The terminator counts too: a path of 12 characters needs a cbBuf of 13. On overflow nothing
    // is copied.
    if (path.size() + 1 > cbBuf) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pchBuf, path.c_str(), path.size() + 1);
    return NO_ERROR;
}

void DosExit(USHORT, USHORT usExitCode) {
    platformBackend().exitProcess(usExitCode);
    std::abort();  // not reached: every backend's exitProcess ends the process
}
