// libFuzzer program: the window's keys, text, full-screen toggle and sizes, no display needed
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("window_input", muravel::hardening::windowInput({data, size}));
}
