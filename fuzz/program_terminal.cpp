// libFuzzer program: the whole program on the terminal frontend, driven by any bytes a terminal sends
// (what must hold: tests/hardening/fuzzing/ProgramTerminalInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("program_terminal");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("program_terminal");
        problem = muravel::hardening::programTerminalInput({data, size});
    }
    return reportFinding("program_terminal", problem);
}
