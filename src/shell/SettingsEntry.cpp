#include "shell/SettingsEntry.h"

namespace muravel::shell {

// The entry field arrives with the field editor.
void editSetting(int16_t) {}

} // namespace muravel::shell
