/*
 * Answers whether a name matches a file through one guarded DOS search, so that a critical error
 * yields the guard's answer instead of an exception.
 */
#include "textui/FileTest.h"

namespace muravel::textui {

int16_t CriticalErrorGuard::call(const std::function<int16_t()>& dosCall) {
    try {
        return dosCall();
    } catch (const platform::FatalError&) {
        // Stands before the catch-all, which would otherwise turn a fatal error into an ordinary
        // answer.
        throw;
    } catch (...) {
        errorSeen_ = true;
        return resumeAnswer_;
    }
}

int16_t fileExists(std::string_view name) {
    CriticalErrorGuard guard(0);
    if (name.empty() || name.size() > 64) return 0;
    return guard.call([&]() -> int16_t {
        switch (platform::pc().dosFindFirst(name, 0x27)) {
        case platform::FindResult::Found: return -1;
        case platform::FindResult::NotFound: return 0;
        case platform::FindResult::CriticalError: throw std::runtime_error("critical error");
        }
        return 0;
    });
}

} // namespace muravel::textui
