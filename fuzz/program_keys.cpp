// libFuzzer program: the whole program driven by an arbitrary key sequence
// (what must hold: tests/hardening/fuzzing/ProgramKeysInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("program_keys");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("program_keys");
        problem = muravel::hardening::programKeysInput({data, size});
    }
    return reportFinding("program_keys", problem);
}
