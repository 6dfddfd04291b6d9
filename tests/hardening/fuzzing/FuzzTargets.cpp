#include <array>

#include "hardening/fuzzing/FuzzInputs.h"

namespace muravel::hardening {

std::span<const FuzzTarget> fuzzTargets() {
    static const std::array<FuzzTarget, 6> targets{{
        {"key_decoder", keyDecoderInput},
        {"read_number", readNumberInput},
        {"settings_file", settingsFileInput},
        {"print_job", printJobInput},
        {"program_keys", programKeysInput},
        {"room_file", roomFileInput},
    }};
    return targets;
}

} // namespace muravel::hardening
