// The room file reader on any text. Beyond "no fault": a refusal is a
// RoomSettingError naming the file and a line; a text it takes gives values
// in their ranges (a positive size, absorption from 0 to 1, an order the
// model takes, finite lengths), and the file written from them reads back to
// the same file.
//
// Input: the text of the file.
#include <cmath>
#include <string>

#include "hardening/fuzzing/FuzzInputs.h"
#include "host/cli/RoomFile.h"

namespace muravel::hardening {

namespace {

bool finite(const room::Point& p) { return std::isfinite(p.x_m) && std::isfinite(p.y_m) && std::isfinite(p.z_m); }

} // namespace

std::string roomFileInput(FuzzInput input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    room::RoomSetup setup;
    try {
        host::readRoomText(text, "in.toml", setup);
    } catch (const room::RoomSettingError& error) {
        const std::string message = error.what();
        if (message.rfind("in.toml:", 0) != 0 || message.size() < 10 || !std::isdigit(uint8_t(message[8])))
            return "a refusal without the file and line: " + message;
        return {};
    } catch (const std::exception& error) {
        return std::string("a fault other than a refusal: ") + error.what();
    }
    if (setup.size && !(setup.size->x_m > 0.0 && setup.size->y_m > 0.0 && setup.size->z_m > 0.0))
        return "a size that is not positive was taken";
    for (const room::AbsorptionSetting& a : setup.absorption)
        if (a.material.empty() && !(a.value >= 0.0 && a.value <= 1.0)) return "an absorption outside 0 to 1 was taken";
    if (setup.order && (*setup.order < 0 || *setup.order > room::kMaxOrder)) return "an order outside the model's was taken";
    for (const room::Point& p : setup.speakers)
        if (!finite(p)) return "a speaker position that is not a number was taken";
    for (const room::Point& p : setup.seats)
        if (!finite(p)) return "a seat position that is not a number was taken";
    const std::string written = host::roomFileText(setup);
    room::RoomSetup again;
    try {
        host::readRoomText(written, "out.toml", again);
    } catch (const std::exception& error) {
        return std::string("the file written from a room it took is refused: ") + error.what();
    }
    if (host::roomFileText(again) != written) return "the written file does not read back to itself";
    return {};
}

} // namespace muravel::hardening
