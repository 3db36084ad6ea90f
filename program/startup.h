// Start-up, the main loop and the refresh of both panels.
#pragma once

// The program: banner, defaults, mouse, configuration, screen, panels, then the
// polling loop. It ends only through the process exit.
[[noreturn]] void korvanelMain(int argc, char** argv);

// Sets configPath from the command line and reads the configuration file.
void resolveConfigPath(int argc, char** argv);

// Re-reads both panels from the current drive and directory; the active panel stays active.
void refreshPanels();

// Polls mouse and keyboard and sleeps 10 ms, for ever.
[[noreturn]] void runMainLoop();
