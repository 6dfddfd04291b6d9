#pragma once

#include "shell/RunState.h"

namespace muravel::shell {

// The whole program: the start-up steps, then the menu loop until key 9.
// Ends by DOS exit (platform::ProgramExit).
void runProgram();
void drawMenuScreen();
void drawMenuTable();

} // namespace muravel::shell
