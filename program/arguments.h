// The arguments that are answered before the program starts: --help,
// --version, and the refusal of any other argument that begins with "--".
#pragma once

// Looks at every argument; the first that begins with "--" is answered and
// ends the process: --help prints the usage and --version the version on
// standard output (exit code 0); anything else is refused with one line on
// standard error (exit code 2). An answer that cannot be written all ends with
// exit code 1 (a refusal keeps 2). Nothing here touches the terminal, so it runs
// before the backend is installed. Returns when no argument begins with "--".
void answerInformationArguments(int argc, char** argv);
