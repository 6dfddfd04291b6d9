// libFuzzer program: the terminal's replies to the start-up queries and the picture they lead to
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("terminal_replies", muravel::hardening::terminalRepliesInput({data, size}));
}
