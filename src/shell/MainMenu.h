#pragma once

namespace muravel::shell {

// The whole program: the start-up steps, then the menu loop until key 9.
// Ends by DOS exit (platform::ProgramExit).
void runProgram();
void drawMenuScreen();
void drawMenuTable();

// A fresh run: every setting, printer choice and detection as at power-on.
void resetRunState();

} // namespace muravel::shell
