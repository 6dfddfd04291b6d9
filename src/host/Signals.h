#pragma once
#include <string>

struct termios;

namespace muravel::host {

// The signals the interactive program answers. Every signal whose default
// action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, ...)
// ends it with the display restored; SIGTSTP suspends it, SIGCONT and
// SIGWINCH redraw. The handlers only write the signal number to a pipe; key
// waits read it.
void installSignalHandlers();
int signalPipe();          // read end, for poll()
int takeSignal();          // the next signal delivered, 0 when none
bool isTerminating(int signal);
// Whether a signal that ends the program has come, read or not: a wait outside
// the key waits (for a printer command, say) gives up when it has.
bool terminationRequested();
// Ends the process by the signal it was sent, with the default action.
[[noreturn]] void dieBySignal(int signal);
// Stops the process as SIGTSTP's default action does; returns once it is
// continued.
void stopProcess();

// What gives the terminal back when the orderly way cannot run: a crash
// (SIGSEGV, SIGABRT, ...), or a signal that ends the program while output to
// the terminal is blocked for more than a second (a terminal that has
// stopped reading). The bytes are written and the mode set from the handler.
void setEmergencyRestore(int fd, const termios& mode, const std::string& bytes);
void clearEmergencyRestore();

// Marks the time the program writes to the terminal, where a write may block:
// a signal that ends the program then waits a second for the write to end
// before the emergency restore ends the process.
class TerminalOutputScope {
public:
    TerminalOutputScope();
    ~TerminalOutputScope();
    TerminalOutputScope(const TerminalOutputScope&) = delete;
    TerminalOutputScope& operator=(const TerminalOutputScope&) = delete;
};

} // namespace muravel::host
