/*
 * Runs the textui keyboard and file helpers against an emulated PC and a scratch directory. The
 * key tests reset the shared PC object, attach a scripted frontend or push keys straight into the
 * PC's buffer, then check the returned codes and buffer state. The file tests work on real files
 * through relative names, with -1 meaning found and 0 not found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "textui/FileTest.h"
#include "support/UnprivilegedUser.h"
#include "textui/Keyboard.h"

using namespace muravel;
namespace keys = platform::keys;

namespace {

// The PC object outlives this call while the frontend is a local, so it is detached before
// returning; otherwise the PC would keep a dangling pointer.
int16_t keyCodeOf(platform::PcKey key) {
    platform::pc().reset(platform::defaultAdapterProfile());
    host::ScriptFrontend frontend({key});
    platform::pc().attach(&frontend);
    const int16_t code = textui::getKey();
    platform::pc().attach(nullptr);
    return code;
}

TEST(GetKey, CodesOfOrdinaryAndExtendedKeys) {
    EXPECT_EQ(keyCodeOf(keys::Enter), 13);
    EXPECT_EQ(keyCodeOf(keys::Esc), 27);
    EXPECT_EQ(keyCodeOf(platform::asciiKey('a')), 97);
    // Extended keys come back as the negated scan code, which keeps them apart from ASCII: F1 has
    // scan code 3Bh, so -59.
    EXPECT_EQ(keyCodeOf(keys::F1), -59);
    EXPECT_EQ(keyCodeOf(platform::altKey('a')), -30);
    EXPECT_EQ(keyCodeOf(platform::altKey('c')), -46);
    EXPECT_EQ(keyCodeOf(keys::Up), -72);
}

TEST(GetKey, DropsKeysTypedAheadAndWaitsForANewOne) {
    platform::pc().reset(platform::defaultAdapterProfile());
    host::ScriptFrontend frontend({platform::asciiKey('n')});
    platform::pc().attach(&frontend);
    // One stale key sits in the PC's buffer and another in the frontend; neither may be returned
    // in place of the scripted 'n'.
    platform::pc().pushKey('o', 0x18);
    frontend.typeAhead({platform::asciiKey('x')});
    EXPECT_EQ(textui::getKey(), 'n');
    platform::pc().attach(nullptr);
}

TEST(FlushKeyboard, EmptiesTheBufferAtItsStandardPlace) {
    platform::pc().reset(platform::defaultAdapterProfile());
    platform::pc().pushKey('a', 0x1E);
    platform::pc().pushKey('b', 0x30);
    textui::flushKeyboard();
    EXPECT_FALSE(platform::pc().keyWaiting());
    // The BIOS data area keeps the buffer's head at 40h:1Ah and its tail at 40h:1Ch; equal values
    // mean empty, and 1Eh is where the standard buffer starts.
    EXPECT_EQ(platform::pc().peekWord(0x40, 0x1A), 0x1E);
    EXPECT_EQ(platform::pc().peekWord(0x40, 0x1C), 0x1E);
    EXPECT_TRUE(platform::pc().interruptsEnabled());
}

class FileExists : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("muravel-files-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "ADIR");
        std::ofstream(dir_ / ".hidden") << "x";
        std::ofstream(dir_ / "MURAVPR.INI") << " 1";
        previous_ = std::filesystem::current_path();
        // The current directory is process-wide, so the old one is saved first and restored in
        // TearDown before the scratch directory is deleted.
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, previous_;
};

TEST_F(FileExists, AnswersByTheDosRules) {
    EXPECT_EQ(textui::fileExists("MURAVPR.INI"), -1);
    EXPECT_EQ(textui::fileExists(".hidden"), -1);
    EXPECT_EQ(textui::fileExists("ADIR"), 0);
    EXPECT_EQ(textui::fileExists("*.INI"), -1);
    EXPECT_EQ(textui::fileExists("MURAV??.INI"), -1);
    EXPECT_EQ(textui::fileExists("A*"), 0);  // only the directory matches
    EXPECT_EQ(textui::fileExists("NOFILE.TXT"), 0);
    EXPECT_EQ(textui::fileExists("NODIR/X.INI"), 0);
    EXPECT_EQ(textui::fileExists(""), 0);
    EXPECT_EQ(textui::fileExists(std::string(65, 'A')), 0);
    // A path over 64 characters answers 0 even though the file exists, so the expected value
    // depends on the temporary directory's length.
    EXPECT_EQ(textui::fileExists((dir_ / "MURAVPR.INI").string()), (dir_ / "MURAVPR.INI").string().size() <= 64 ? -1 : 0);
}

TEST_F(FileExists, AFileSystemErrorAnswersNoAndTheProgramGoesOn) {
    std::filesystem::create_directories(dir_ / "LOCKED");
    std::ofstream(dir_ / "LOCKED" / "MURAVPR.INI") << " 1";
    // Permission bits do not stop root, so the locked directory is probed as an ordinary user.
    asUnprivilegedUser(dir_, [&] {
        std::filesystem::permissions(dir_ / "LOCKED", std::filesystem::perms::none);
        EXPECT_EQ(textui::fileExists("LOCKED/*"), 0);
        EXPECT_EQ(textui::fileExists("LOCKED/MURAVPR.INI"), 0);
        // Without access restored, remove_all in TearDown could not empty the directory.
        std::filesystem::permissions(dir_ / "LOCKED", std::filesystem::perms::owner_all);
    });
}

TEST(CriticalErrorGuard, ResumesWithItsAnswerAfterAnError) {
    textui::CriticalErrorGuard guard(0);
    EXPECT_EQ(guard.call([]() -> int16_t { throw std::runtime_error("drive not ready"); }), 0);
    EXPECT_TRUE(guard.errorSeen());
    textui::CriticalErrorGuard quiet(0);
    // The callee's -1 differs from the guard's own answer 0, so this proves the result is passed
    // through.
    EXPECT_EQ(quiet.call([]() -> int16_t { return -1; }), -1);
    EXPECT_FALSE(quiet.errorSeen());
}

} // namespace
