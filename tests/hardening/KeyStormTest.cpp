// The key storm: the whole program on the script frontend under 100,000
// random keys (a fixed seed; printable, control and extended keys, with the
// menu's digits and Enter often enough to open every screen). After every key
// the program must wait in a known screen with its records within their types
// and the settings file whole (hardening/ProgramChecks.h); a run may end only
// in one of the known ways, and the exit key starts the program again so the
// storm goes on. A watchdog fails the test when no key is taken for a minute.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "hardening/KeyVocabulary.h"
#include "hardening/ProgramChecks.h"
#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "hardening/MemoryDirectory.h"
#include "printer/PrinterTestSupport.h"
#include "printer/SettingsFile.h"

using namespace muravel;
using hardening::Screen;

namespace {

// Keys drawn with the weights of a user who knows the menu and a cat on the
// keyboard: a fifth are menu choices, one in seven Enter, a quarter printable
// characters, the rest the graph's M and P, control characters and extended
// keys. The exit key is rare, so most runs reach deep into the screens, and
// so is the printer set-up, which takes only a few keys and would otherwise
// hold the storm in its prompts.
class StormKeys {
public:
    explicit StormKeys(uint32_t seed) : random_(seed) {}

    platform::PcKey next() {
        if (!burst_.empty()) {
            const platform::PcKey key = burst_.front();
            burst_.pop_front();
            return key;
        }
        const uint32_t r = pick(1000);
        // Now and then five digits and Enter: in a distance's field mostly a
        // number beyond 16 bits, which must be refused with nothing stored.
        if (r < 2) {
            for (int i = 0; i < 5; ++i) burst_.push_back(platform::asciiKey(uint8_t('0' + pick(10))));
            burst_.push_back(platform::keys::Enter);
            return platform::asciiKey(uint8_t('1' + pick(5)));
        }
        if (r < 190) return platform::asciiKey(uint8_t('1' + pick(7)));
        if (r < 196) return platform::asciiKey('8');
        if (r < 199) return platform::asciiKey('9');
        if (r < 340) return platform::keys::Enter;
        if (r < 600) return platform::asciiKey(uint8_t(0x20 + pick(0x5F)));
        if (r < 680) return platform::asciiKey(uint8_t("MmPp"[pick(4)]));
        if (r < 760) {
            const uint32_t c = pick(32);
            return c == 0 ? platform::asciiKey(0x7F) : platform::asciiKey(uint8_t(c));
        }
        return extended_[pick(uint32_t(extended_.size()))];
    }

private:
    // mt19937's output is fixed by the standard (unlike the distributions), so
    // the storm is the same everywhere.
    uint32_t pick(uint32_t n) { return uint32_t(random_() % n); }

    std::mt19937 random_;
    std::deque<platform::PcKey> burst_;
    std::vector<platform::PcKey> extended_ = hardening::extendedKeys();
};

std::string describeKey(platform::PcKey key) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X:%02X", key.character, key.scan);
    return text;
}

// A printer that is ready for most jobs and fails some part way, and checks
// that the program only ever addresses printers 0 to 2.
class StormPrinter : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t printer, uint8_t byte) override {
        if (printer > 2) wrongPrinter = true;
        ++bytes;
        if (byte == 0x0C) ++pageEnds;
        return bytes % 70001 == 0 ? 0x28 : 0x90;  // out of paper now and then
    }
    bool wrongPrinter = false;
    uint64_t bytes = 0;
    uint64_t pageEnds = 0;
};

// Fails the test, with the last keys, when the program stops taking keys.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void keyTaken(const std::string& recentKeys) {
        std::lock_guard lock(mutex_);
        ++keys_;
        recent_ = recentKeys;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const uint64_t seen = keys_;
            if (wake_.wait_for(lock, limit_, [&] { return done_ || keys_ != seen; })) {
                if (done_) return;
                continue;
            }
            std::fprintf(stderr, "key storm: no key taken for %lld s after %llu keys; the last keys: %s\n",
                         static_cast<long long>(limit_.count()), static_cast<unsigned long long>(keys_), recent_.c_str());
            std::abort();
        }
    }

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t keys_ = 0;
    std::string recent_;
    bool done_ = false;
    std::thread thread_;
};

struct StormReport {
    std::array<uint64_t, hardening::kScreenKinds> visits{};
    uint64_t keys = 0;
    int runs = 0;
    int exits = 0;
    int overflows = 0;
    int refusedModes = 0;
    uint64_t printedBytes = 0;
    uint64_t pages = 0;
    std::string problem;

    uint64_t visitsOf(Screen screen) const { return visits[size_t(screen)]; }
    std::string summary() const {
        std::string text = std::to_string(keys) + " keys, " + std::to_string(runs) + " runs (" + std::to_string(exits) +
                           " exits, " + std::to_string(overflows) + " overflows, " + std::to_string(refusedModes) +
                           " refused modes), " + std::to_string(pages) + " pages printed; waits:";
        for (int s = 0; s < hardening::kScreenKinds; ++s)
            text += " " + std::string(hardening::screenName(Screen(s))) + " " + std::to_string(visits[size_t(s)]);
        return text;
    }
};

std::optional<std::string> settingsFileNow() {
    if (!std::filesystem::exists(printer::kSettingsFileName)) return std::nullopt;
    return fileBytes(std::string(printer::kSettingsFileName));
}

// Runs the storm in the current directory until the keys are used up or a
// rule is broken.
StormReport runStorm(size_t keyCount, uint32_t seed, const platform::AdapterProfile& profile) {
    StormKeys source(seed);
    std::vector<platform::PcKey> keys;
    keys.reserve(keyCount);
    for (size_t i = 0; i < keyCount; ++i) keys.push_back(source.next());

    StormReport report;
    host::ScriptFrontend frontend(keys);
    StormPrinter printer;
    platform::pc().attachPrinter(&printer);
    Watchdog watchdog(std::chrono::seconds(60));

    std::deque<platform::PcKey> recent;
    std::optional<hardening::WaitChecker> checker;
    shell::RoomSettings lastSeen;
    frontend.onWait = [&](const platform::Pc& pc) {
        if (!report.problem.empty()) throw host::ScriptEnded{};
        std::string problem = checker->check(pc);
        ++report.visits[size_t(checker->screen())];
        lastSeen = shell::roomSettings();
        const size_t taken = keyCount - frontend.keysLeft();
        const auto recentText = [&] {
            std::string text;
            for (const auto& key : recent) text += describeKey(key) + " ";
            return text;
        };
        if (!problem.empty()) {
            report.problem = "after key " + std::to_string(taken) + " (the last: " + recentText() + "): " + problem;
            throw host::ScriptEnded{};
        }
        // The key about to be taken, so a hang names the key that caused it.
        if (frontend.keysLeft() > 0) {
            recent.push_back(keys[taken]);
            if (recent.size() > 24) recent.pop_front();
        }
        watchdog.keyTaken(recentText());
    };

    while (frontend.keysLeft() > 0 && report.problem.empty()) {
        // Every other restart finds the settings file the last run saved; the
        // others start without one, where the printer rules are strictest.
        if (report.runs % 2 == 1) std::filesystem::remove(printer::kSettingsFileName);
        checker.emplace(hardening::RunStart{settingsFileNow()});
        ++report.runs;
        const host::ScriptRunResult result = host::runScripted(frontend, profile);
        if (!report.problem.empty()) break;
        if (std::string problem = hardening::endProblem(result, lastSeen); !problem.empty()) {
            report.problem = "run " + std::to_string(report.runs) + " ended wrongly: " + problem;
            break;
        }
        report.exits += result.exited;
        report.overflows += result.fatal && result.fatalMessage == "Overflow";
        report.refusedModes += result.fatal && result.fatalMessage == "Illegal function call";
    }
    platform::pc().attachPrinter(nullptr);
    report.keys = keyCount - frontend.keysLeft();
    report.printedBytes = printer.bytes;
    report.pages = printer.pageEnds;
    if (printer.wrongPrinter && report.problem.empty()) report.problem = "a printer number beyond 2 reached the printer BIOS";
    return report;
}

// Whether a short key script brings the program to a screen at all: a screen
// still to be built is not asked of the storm, one that exists must be met.
bool reachable(const std::string& script, Screen screen) {
    MemoryDirectory directory;
    host::ScriptFrontend frontend(*platform::parseKeyScript(script));
    bool seen = false;
    frontend.onWait = [&](const platform::Pc& pc) { seen = seen || hardening::recogniseScreen(pc) == screen; };
    host::runScripted(frontend);
    return seen;
}

constexpr uint32_t kSeed = 0x4D555241;

TEST(KeyStorm, HundredThousandKeysKeepTheProgramInItsScreens) {
    MemoryDirectory directory;
    const StormReport report = runStorm(100000, kSeed, platform::defaultAdapterProfile());
    RecordProperty("storm", report.summary());
    std::printf("key storm: %s\n", report.summary().c_str());
    ASSERT_EQ(report.problem, "") << report.summary();
    EXPECT_EQ(report.keys, 100000u);
    EXPECT_GT(report.exits, 10) << "the exit key restarts the storm";

    // Every screen the program has is visited, and often.
    EXPECT_GT(report.visitsOf(Screen::Menu), 1000u);
    EXPECT_GT(report.visitsOf(Screen::PrinterSetup), 100u);
    EXPECT_EQ(report.visitsOf(Screen::Unknown), 0u);
    const struct {
        Screen screen;
        const char* script;
    } probes[] = {
        {Screen::EntryField, "1"},
        {Screen::NumberRefused, "140000<Enter>"},
        {Screen::Graph, "7"},
        {Screen::CurveRefused, "6X<Enter>7"},
    };
    for (const auto& probe : probes) {
        if (reachable(probe.script, probe.screen)) {
            EXPECT_GT(report.visitsOf(probe.screen), 20u) << "the storm hardly met the " << hardening::screenName(probe.screen);
        }
    }
}

// A shorter storm on every other display adapter: the graph modes differ, and
// where the display shows none the curve key ends the run with its error.
class KeyStormOnAdapter : public testing::TestWithParam<int> {};

TEST_P(KeyStormOnAdapter, KeepsTheProgramInItsScreens) {
    const platform::AdapterProfile& profile = platform::adapterProfiles()[size_t(GetParam())];
    MemoryDirectory directory;
    const StormReport report = runStorm(10000, kSeed + uint32_t(GetParam()), profile);
    std::printf("key storm on %s: %s\n", std::string(profile.name).c_str(), report.summary().c_str());
    ASSERT_EQ(report.problem, "") << profile.name << ": " << report.summary();
    EXPECT_EQ(report.keys, 10000u);
    EXPECT_EQ(report.visitsOf(Screen::Unknown), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryAdapter, KeyStormOnAdapter, testing::Range(1, int(platform::adapterProfiles().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name(platform::adapterProfiles()[size_t(info.param)].name);
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

} // namespace
