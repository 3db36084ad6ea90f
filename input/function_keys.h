// F1 to F12 and Alt+F1 to Alt+F12.
#pragma once

void runFunctionKey();
void runUserCommandKey();
