#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "platform/Keys.h"
#include "platform/Pc.h"

namespace muravel::host {

// The frontend for tests and batch work: keys come from a list, one per key
// wait, and the screen is captured at every wait. When the list is used up
// the next wait ends the run with ScriptEnded.
using platform::ScriptEnded;

class ScriptFrontend : public platform::Frontend {
public:
    explicit ScriptFrontend(std::vector<platform::PcKey> keys = {});

    void addKeys(const std::vector<platform::PcKey>& keys);
    // Keys "typed while the program works": they reach the buffer at the
    // next poll, before the program waits again.
    void typeAhead(const std::vector<platform::PcKey>& keys);
    // Called at every key wait, before the next key is delivered.
    std::function<void(const platform::Pc&)> onWait;
    size_t keysLeft() const { return keys_.size(); }
    size_t waits() const { return waits_; }

    void waitForKey(platform::Pc& pc) override;
    void pollKeys(platform::Pc& pc) override;

private:
    std::deque<platform::PcKey> keys_;
    std::deque<platform::PcKey> typeAhead_;
    size_t waits_ = 0;
};

// The outcome of a scripted run of the whole program.
struct ScriptRunResult {
    bool exited = false;        // DOS exit was called
    int exitCode = 0;
    bool fatal = false;         // a run-time error ended the program
    std::string fatalMessage;
    bool scriptEnded = false;   // the keys ran out while the program waited
};

// Runs the whole program from power-on on the script frontend with the
// given adapter. The machine and the program's state are reset first.
ScriptRunResult runScripted(ScriptFrontend& frontend,
                            const platform::AdapterProfile& profile = platform::defaultAdapterProfile());

} // namespace muravel::host
