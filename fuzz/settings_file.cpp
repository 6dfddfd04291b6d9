// libFuzzer program: the printer settings file reader on any contents
// (what must hold: tests/hardening/fuzzing/SettingsFileInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("settings_file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("settings_file");
        problem = muravel::hardening::settingsFileInput({data, size});
    }
    return reportFinding("settings_file", problem);
}
