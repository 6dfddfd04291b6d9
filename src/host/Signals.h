#pragma once

namespace muravel::host {

// The signals the interactive program answers: SIGINT, SIGTERM and SIGHUP end
// it with the display restored, SIGWINCH redraws. The handlers only write the
// signal number to a pipe; key waits read it.
void installSignalHandlers();
int signalPipe();          // read end, for poll()
int takeSignal();          // the next signal delivered, 0 when none
bool isTerminating(int signal);
// Whether a signal that ends the program has come, read or not: a wait outside
// the key waits (for a printer command, say) gives up when it has.
bool terminationRequested();
// Ends the process by the signal it was sent, with the default action.
[[noreturn]] void dieBySignal(int signal);

} // namespace muravel::host
