#include "program/startup.h"
#include "platform/terminal/terminal_backend.h"
#include "program/arguments.h"

int main(int argc, char** argv) {
    // --help and --version are answered before the terminal is set up.
    answerInformationArguments(argc, argv);
    installTerminalBackend();
    korvanelMain(argc, argv);
}
