// libFuzzer program: the PNG writer on any indexed picture, read back by
// libpng (what must hold: tests/hardening/fuzzing/PngWriterInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("png_writer", muravel::hardening::pngWriterInput({data, size}));
}
