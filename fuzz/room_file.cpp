// libFuzzer program: the room file reader on any text
// (what must hold: tests/hardening/fuzzing/RoomFileInput.cpp).
#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("room_file", muravel::hardening::roomFileInput({data, size}));
}
