// Start-up and the main loop: the top of the program, above every other folder.
#pragma once

// The program: banner, defaults, mouse, configuration, screen, panels, then the
// polling loop. It ends only through the process exit.
[[noreturn]] void korvanelMain(int argc, char** argv);

// Sets configPath from the command line and reads the configuration file.
void resolveConfigPath(int argc, char** argv);

// Polls mouse and keyboard and sleeps 10 ms, for ever.
[[noreturn]] void runMainLoop();
