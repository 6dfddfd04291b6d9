// libFuzzer program: the printer ports as MURAVEL_LPTn and MURAVEL_LPT_TIMEOUT
// set them up, with print jobs, in a scratch folder (what must hold:
// tests/hardening/fuzzing/PrinterEnvInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkDirectory::create("printer_env");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    {
        WorkDirectory here("printer_env");
        problem = muravel::hardening::printerEnvInput({data, size});
        // The next input starts from an empty folder.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(".", ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    return reportFinding("printer_env", problem);
}
