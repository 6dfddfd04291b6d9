#include <gtest/gtest.h>

#include <optional>

#include "host/script/ScriptFrontend.h"
#include "shell/CurveDisplay.h"
#include "model/Sweep.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"
#include "shell/RoomSettings.h"

using namespace muravel;

namespace {

// The menu on a fresh machine, then key 7's curve display with the given
// resolution name; the text screen is captured at every key wait.
class CurveDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        frontend_.onWait = [this](const platform::Pc& pc) {
            rows21_.push_back(platform::screenRowText(pc, 21));
            cells_.push_back(platform::visibleTextCells(pc));
        };
        run_.emplace(platform::defaultAdapterProfile(), frontend_);
        shell::drawMenuScreen();
        menu_ = platform::visibleTextCells(platform::pc());
    }
    void TearDown() override { run_.reset(); }

    // Runs a curve display; false when it waited for more keys than given.
    bool display(const std::string& resolutionName, const std::vector<platform::PcKey>& keys) {
        shell::roomSettings().resolutionName = resolutionName;
        frontend_.addKeys(keys);
        try {
            shell::displayCurve();
        } catch (const host::ScriptEnded&) {
            return false;
        }
        return true;
    }
    bool refusalShown() const {
        for (const std::string& row : rows21_)
            if (row.find("Resolution must be") != std::string::npos) return true;
        return false;
    }

    host::ScriptFrontend frontend_;
    std::optional<shell::ProgramRun> run_;
    std::vector<std::string> rows21_;
    std::vector<std::vector<platform::TextCell>> cells_;
    std::vector<platform::TextCell> menu_;
};

TEST_F(CurveDisplay, AnUnknownNameBeforeAnyCurveIsRefusedOnTheMenuUntilAKey) {
    ASSERT_TRUE(display(" MED  ", {platform::asciiKey('x')}));
    ASSERT_EQ(frontend_.waits(), 1u);
    EXPECT_EQ(frontend_.keysLeft(), 0u);
    const std::string message = shell::unknownResolutionMessage();
    EXPECT_EQ(message, "Resolution must be LOW, MED, HIGH, VHIGH or SHIGH (key 6). Press any key.");
    EXPECT_NE(rows21_[0].find(message), std::string::npos) << rows21_[0];
    // Light red on blue, in the menu's own empty row; nothing else changed.
    std::vector<platform::TextCell> expected = menu_;
    for (size_t i = 0; i < message.size(); ++i)
        expected[size_t(20 * 80 + 5) + i] = {uint8_t(message[i]), 0x1C};
    EXPECT_EQ(cells_[0], expected);
    EXPECT_FALSE(shell::curveStepFactor(" MED  "));
}

TEST_F(CurveDisplay, AfterACurveAnUnknownNameKeepsTheLastStepFactor) {
    // M leaves the graph once the graph screen is there; until then the
    // display returns without a key.
    ASSERT_TRUE(display("HIGH  ", {platform::asciiKey('M')}));
    ASSERT_TRUE(display("XYZ   ", {platform::asciiKey('M')}));
    EXPECT_FALSE(refusalShown());
    EXPECT_EQ(shell::curveStepFactor("XYZ   "), 1.07f);
    EXPECT_EQ(shell::curveStepFactor("LOW   "), 1.3f);
    EXPECT_EQ(shell::curveStepFactor("low   "), 1.3f);
    // A fresh run forgets it.
    shell::resetCurveState();
    EXPECT_FALSE(shell::curveStepFactor("XYZ   "));
}

TEST_F(CurveDisplay, ComputesThePathTableOfTheCurrentSettings) {
    shell::roomSettings().rearDistance = 70;
    shell::roomSettings().rearEntry = "70";
    ASSERT_TRUE(display("MED   ", {platform::asciiKey('M')}));
    const model::PathTable& table = shell::curvePathTable();
    EXPECT_EQ(table.slots[size_t(model::PathSlot::RearWall)].pathDifference, 140.0f);
    EXPECT_EQ(table.slots[size_t(model::PathSlot::RearWall)].surface, model::SurfaceTreatment::Hard);
    EXPECT_FALSE(refusalShown());
}

} // namespace

namespace {

TEST(CurveDisplayFromTheMenu, AResolutionTypedWrongIsRefusedAndTheMenuComesBack) {
    std::vector<std::string> rows21;
    host::ScriptFrontend frontend({platform::asciiKey('6'), platform::asciiKey('x'), platform::asciiKey('y'),
                                   platform::keys::Enter, platform::asciiKey('7'), platform::asciiKey(' ')});
    frontend.onWait = [&](const platform::Pc& pc) { rows21.push_back(platform::screenRowText(pc, 21)); };
    const host::ScriptRunResult result = host::runScripted(frontend);
    EXPECT_TRUE(result.scriptEnded);
    EXPECT_EQ(shell::roomSettings().resolutionName, "XY    ");
    ASSERT_GE(rows21.size(), 2u);
    // The wait after key 7 shows the message; the one after it the menu again.
    EXPECT_NE(rows21[rows21.size() - 2].find(shell::unknownResolutionMessage()), std::string::npos);
    EXPECT_EQ(rows21.back().find("Resolution"), std::string::npos) << rows21.back();
}

} // namespace
