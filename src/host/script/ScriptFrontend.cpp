#include "host/script/ScriptFrontend.h"

#include "shell/MainMenu.h"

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
    if (onWait) onWait(pc);
    if (keys_.empty()) throw ScriptEnded{};
    pc.pushKey(keys_.front().character, keys_.front().scan);
    keys_.pop_front();
}

ScriptRunResult runScripted(ScriptFrontend& frontend, const platform::AdapterProfile& profile) {
    platform::Pc& machine = platform::pc();
    machine.reset(profile);
    shell::resetRunState();
    platform::Frontend* previous = machine.frontend();
    machine.attach(&frontend);
    ScriptRunResult result;
    try {
        shell::runProgram();
    } catch (const platform::ProgramExit& exit) {
        result.exited = true;
        result.exitCode = exit.code;
    } catch (const platform::FatalError& error) {
        result.fatal = true;
        result.fatalMessage = error.what();
    } catch (const ScriptEnded&) {
        result.scriptEnded = true;
    }
    machine.attach(previous);
    return result;
}

} // namespace muravel::host
