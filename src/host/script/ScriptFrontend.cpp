/*
 * Feeds a program run from two key queues. A poll moves the whole type-ahead queue into the PC's
 * key buffer, while a key wait delivers one key from the main list and ends the run once that list
 * is empty. runScripted drives the whole program this way and turns its end into a result.
 */
#include "host/script/ScriptFrontend.h"

#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

namespace muravel::host {

ScriptFrontend::ScriptFrontend(std::vector<platform::PcKey> keys) : keys_(keys.begin(), keys.end()) {}

void ScriptFrontend::addKeys(const std::vector<platform::PcKey>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }

void ScriptFrontend::typeAhead(const std::vector<platform::PcKey>& keys) {
    typeAhead_.insert(typeAhead_.end(), keys.begin(), keys.end());
}

void ScriptFrontend::pollKeys(platform::Pc& pc) {
    while (!typeAhead_.empty()) {
        pc.pushKey(typeAhead_.front().character, typeAhead_.front().scan);
        typeAhead_.pop_front();
    }
}

void ScriptFrontend::waitForKey(platform::Pc& pc) {
    ++waits_;
    // The hook comes before the empty check, so the wait that ends the run is seen too: with 2
    // keys, the third wait calls it and then throws.
    if (onWait) onWait(pc);
    if (keys_.empty()) throw ScriptEnded{};
    pc.pushKey(keys_.front().character, keys_.front().scan);
    keys_.pop_front();
}

ScriptRunResult runScripted(ScriptFrontend& frontend, const platform::AdapterProfile& profile) {
    shell::ProgramRun run(profile, frontend);
    const shell::RunEnd end = run.run(shell::runProgram);
    using Kind = shell::RunEnd::Kind;
    if (end.kind == Kind::Signal) throw platform::TerminatedBySignal{end.signal};
    ScriptRunResult result;
    result.exited = end.kind == Kind::Exited;
    result.exitCode = end.exitCode;
    result.fatal = end.kind == Kind::Fatal;
    result.fatalMessage = end.message;
    result.scriptEnded = end.kind == Kind::ScriptEnded;
    return result;
}

} // namespace muravel::host
