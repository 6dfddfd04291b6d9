#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace muravel::printer {

// The printer set-up screen as a state machine: the port prompt, then the
// printer kind prompt, then the choice is saved. There is no way back and no
// cancel key.
enum class SetupStep { PortEntry, KindEntry, Saved };

struct SetupState {
    SetupStep step = SetupStep::PortEntry;
    int16_t port = 0;
    std::string dpiText = " ";
    friend bool operator==(const SetupState&, const SetupState&) = default;
};

// One key's character in, the next state out. At the port prompt the port
// takes the digit's value (0 for any other character) and only 1 to 3 move
// on; at the kind prompt 5 chooses "150", 1 "100" and 0 the dot-matrix
// printer (the empty text), and every other character leaves it waiting. A
// key without a character (function, cursor, Alt keys) comes in as 0 and is
// ignored like any other key the step does not take.
SetupState afterKey(SetupState state, uint8_t character);

// The drawing of the screen, over the main menu.
void drawSetupBox();
void drawKindChoices();
void drawKindPrompt();
// The box that says the settings file could not be written, over the menu.
void drawNotSavedMessage(std::string_view message);

} // namespace muravel::printer
