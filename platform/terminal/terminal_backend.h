// The terminal backend: the real program on the user's terminal.
#pragma once

// Sets up the terminal, the drives and the program path, and installs the backend.
void installTerminalBackend();
