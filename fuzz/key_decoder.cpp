// libFuzzer program: the terminal key decoder on any byte stream
// (what must hold: tests/hardening/fuzzing/KeyDecoderInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("key_decoder", muravel::hardening::keyDecoderInput({data, size}));
}
