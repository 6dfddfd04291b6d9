// libFuzzer program: the web page's key mapping on any press
// (what must hold: tests/hardening/fuzzing/).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("web_keys", muravel::hardening::webKeysInput({data, size}));
}
