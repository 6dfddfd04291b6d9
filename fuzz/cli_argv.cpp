// libFuzzer program: a command line of any command built from the input
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("cli_argv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("cli_argv");
        problem = muravel::hardening::cliArgvInput({data, size});
    }
    return reportFinding("cli_argv", problem);
}
