// libFuzzer program: a print job through render-print's reader and page drawing
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("render_print", muravel::hardening::renderPrintInput({data, size}));
}
