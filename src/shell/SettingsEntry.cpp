#include "shell/SettingsEntry.h"

#include <optional>
#include <string>

#include "platform/Pc.h"
#include "shell/ReadNumber.h"
#include "shell/RoomSettings.h"
#include "textui/DirectText.h"
#include "textui/FieldEditor.h"

namespace muravel::shell {

namespace {

constexpr int kFieldWidth = 6;
constexpr int16_t kFieldColumn = 40;
constexpr int16_t kDoneAttribute = 0x44;  // red on the red panel: the text vanishes
constexpr int16_t kEditAttribute = 0x0F;  // bright white on black
constexpr int16_t kEnter = 13;

// A number beyond 16 bits is refused on the menu's free row below the hints,
// in light red on blue, until the next key; the row is then blue again. That
// key is the first of the new entry: a user who types the value again at
// once gets it stored whole, not without its first character.
constexpr int16_t kNoticeRow = 21;
constexpr int16_t kNoticeColumn = 6;
constexpr std::string_view kOverflow = "Overflow";

void showOverflowUntilKey() {
    textui::printAt(kOverflow, kNoticeRow, kNoticeColumn, 0x1C);
    platform::pc().waitUntilKeyWaiting();
    textui::clearRegion(kNoticeRow, kNoticeColumn, kNoticeRow, int16_t(kNoticeColumn + kOverflow.size() - 1), 0x1F);
}

// Stores a distance and, for the surfaces, its entry text; false when the
// number overflows, and then nothing is stored.
bool storeDistance(int16_t& distance, std::string* entryText, const std::string& entry) {
    const std::optional<int16_t> value = readNumberChecked(entry);
    if (!value) return false;
    distance = *value;
    if (entryText) *entryText = entry;
    return true;
}

bool store(int16_t key, const std::string& entry) {
    RoomSettings& s = roomSettings();
    switch (key) {
    case '1': return storeDistance(s.roomHeight, nullptr, entry);
    case '2': return storeDistance(s.listenDistance, nullptr, entry);
    case '3': return storeDistance(s.floorDistance, &s.floorEntry, entry);
    case '4': return storeDistance(s.sideDistance, &s.sideEntry, entry);
    case '5': return storeDistance(s.rearDistance, &s.rearEntry, entry);
    default: s.resolutionName = entry; return true;
    }
}

} // namespace

void editSetting(int16_t key) {
    const int16_t row = int16_t(key - 44);
    for (;;) {
        int16_t exitCode = 0;
        int16_t textLength = 0;
        std::string entryBuffer(kFieldWidth, ' ');
        textui::editField(entryBuffer, textLength, exitCode, 0, 1, kDoneAttribute, kEditAttribute, row, kFieldColumn);
        // Only Enter confirms; every other ending key starts the field again.
        if (exitCode != kEnter) continue;
        if (store(key, entryBuffer)) return;
        showOverflowUntilKey();
    }
}

} // namespace muravel::shell
