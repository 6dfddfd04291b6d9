// libFuzzer program: `muravel room` on a command line built from the input
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("room_command");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("room_command");
        problem = muravel::hardening::roomCommandInput({data, size});
    }
    return reportFinding("room_command", problem);
}
