/*
 * Installs the terminal backend, then runs korvanelMain, which never returns.
 */
#include "program/startup.h"
#include "platform/terminal/terminal_backend.h"

int main(int argc, char** argv) {
    installTerminalBackend();
    korvanelMain(argc, argv);
}
