// libFuzzer program: the entry fields' number reader on any text
// (what must hold: tests/hardening/fuzzing/ReadNumberInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("read_number", muravel::hardening::readNumberInput({data, size}));
}
