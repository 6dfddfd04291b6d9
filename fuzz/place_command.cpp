// libFuzzer program: `muravel place` on a command line built from the input, a tiny search
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("place_command");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("place_command");
        problem = muravel::hardening::placeCommandInput({data, size});
    }
    return reportFinding("place_command", problem);
}
