// libFuzzer program: the whole program driven by an arbitrary key sequence
// (what must hold: tests/hardening/fuzzing/ProgramKeysInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterWorkDirectory("program_keys");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("program_keys", muravel::hardening::programKeysInput({data, size}));
}
