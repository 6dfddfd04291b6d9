// libFuzzer program: the print-job reader of render-print on any bytes
// (what must hold: tests/hardening/fuzzing/PrintJobInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("print_job", muravel::hardening::printJobInput({data, size}));
}
