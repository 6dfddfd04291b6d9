#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/Pc.h"

namespace muravel::textui {

// Keeps a critical error (a drive not ready, a device fault) during one DOS
// call from bringing up the system's abort/retry prompt or stopping the
// program: the call is abandoned and the guarded operation goes on at its
// resume point with the answer the guard was installed with.
class CriticalErrorGuard {
public:
    explicit CriticalErrorGuard(int16_t resumeAnswer) : resumeAnswer_(resumeAnswer) {}
    // Makes the DOS call; a critical error during it answers the resume value.
    int16_t call(const std::function<int16_t()>& dosCall);
    bool errorSeen() const { return errorSeen_; }

private:
    int16_t resumeAnswer_;
    bool errorSeen_ = false;
};

// -1 when at least one file matches the name (wildcards allowed), 0 otherwise;
// never fails.
int16_t fileExists(std::string_view name);

} // namespace muravel::textui
