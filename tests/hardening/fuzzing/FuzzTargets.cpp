#include <array>

#include "hardening/fuzzing/FuzzInputs.h"

namespace muravel::hardening {

std::span<const FuzzTarget> fuzzTargets() {
    static const std::array<FuzzTarget, 2> targets{{
        {"key_decoder", keyDecoderInput},
        {"program_keys", programKeysInput},
    }};
    return targets;
}

} // namespace muravel::hardening
