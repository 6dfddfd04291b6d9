/*
 * Turns the TOML text of a room file into a room setup and writes a setup back as such text.
 * Reading parses the text, settles the unit of length, then takes the top-level keys one by one
 * through Reader, which checks types and converts lengths to metres. A refusal is thrown as a
 * RoomSettingError that names the path and, once the file's bytes are in hand, the line. Writing
 * goes the other way through small helpers that pick a form the reader takes back as the same
 * double. A key added to one side needs its counterpart on the other.
 */
#include "host/cli/RoomFile.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <toml++/toml.h>

#include "host/InputFile.h"
#include "numbers/RealText.h"
#include "room/LengthText.h"
#include "room/RoomSetupReader.h"

namespace muravel::host {

namespace {

using room::RoomSettingError;

// The largest integer a double holds with every integer below it: beyond it
// a whole number in the file would not be the number read.
constexpr int64_t kLargestExactInteger = int64_t(1) << 53;

// Throws with the text "path:line: reason", as in "room.toml:4: size must be three lengths, [x, y,
// z]". Being noreturn, it lets callers such as length() end on a refusal without a return value.
[[noreturn]] void refuse(const std::string& path, const toml::source_region& where, const std::string& reason) {
    throw RoomSettingError(path + ":" + std::to_string(where.begin.line) + ": " + reason);
}

// Checks and converts nodes for one file. It keeps a reference to the path, so the string must
// outlive it, and its unit has to be set before the first length is read, since bare numbers are
// scaled by it.
struct Reader {
    const std::string& path;
    room::LengthUnit unit = room::LengthUnit::Metre;

    // A TOML number as a double: a float as it is, an integer where a double
    // holds it exactly.
    std::optional<double> numberOf(const toml::node& node, const std::string& what) const {
        if (const toml::value<int64_t>* i = node.as_integer()) {
            const int64_t v = i->get();
            // The bound itself passes: 9007199254740992 is exact as a double, while
            // 9007199254740993 would silently become its neighbour.
            if (v > kLargestExactInteger || v < -kLargestExactInteger)
                refuse(path, node.source(),
                       what + " " + std::to_string(v) + " is beyond 2^53, where a whole number cannot be held exactly");
            return double(v);
        }
        if (const toml::value<double>* f = node.as_floating_point()) {
            // TOML allows inf and nan as floats; stopping them here spares the callers' range
            // checks from having to think of them.
            if (!std::isfinite(f->get())) refuse(path, node.source(), what + " is not a number");
            return f->get();
        }
        // Neither integer nor float: the caller decides whether another type, such as a text, is
        // welcome or refused.
        return std::nullopt;
    }

    // A bare number is in the file's unit, so 240 under units = "cm" gives 2.4 m; a text goes to
    // the length parser, which is handed the same unit. The sign is not checked here, that is left
    // to the caller.
    double length(const toml::node& node, const std::string& what) const {
        if (const std::optional<double> v = numberOf(node, what)) return *v * room::metresPer(unit);
        if (const auto text = node.value<std::string>()) {
            std::string error;
            if (const auto v = room::parseLength(*text, unit, error)) return *v;
            refuse(path, node.source(), what + ": " + error);
        }
        refuse(path, node.source(), what + " must be a length: a number or a text such as \"2.4m\"");
    }

    // Each of the three entries goes through length() by itself, so numbers and texts may be
    // mixed, as in [1.2, "2.4m", 0.9]. The size test comes first because get() gives a null
    // pointer past the end.
    std::array<double, 3> triple(const toml::node& node, const std::string& what) const {
        const toml::array* a = node.as_array();
        if (!a || a->size() != 3) refuse(path, node.source(), what + " must be three lengths, [x, y, z]");
        return {length(*a->get(0), what), length(*a->get(1), what), length(*a->get(2), what)};
    }

    // Entries are named from 1 in messages, so a bad second one is reported as "speaker 2". An
    // empty list is accepted and gives an empty vector.
    std::vector<room::Point> points(const toml::node& node, const std::string& what) const {
        const toml::array* a = node.as_array();
        if (!a) refuse(path, node.source(), what + " must be a list of positions, [[x, y, z], ...]");
        std::vector<room::Point> list;
        for (size_t i = 0; i < a->size(); ++i) {
            const auto v = triple(*a->get(i), what + " " + std::to_string(i + 1));
            list.push_back({v[0], v[1], v[2]});
        }
        return list;
    }

    // For settings that are not lengths: the file's unit is not applied.
    double number(const toml::node& node, const std::string& what) const {
        const std::optional<double> v = numberOf(node, what);
        if (!v) refuse(path, node.source(), what + " must be a number");
        return *v;
    }

    // Takes TOML integers alone, so 40.0 is refused where 40 is meant. Both bounds are allowed,
    // and they are tested on the 64-bit value before it is narrowed to int, which keeps a huge
    // number from wrapping into range.
    int integer(const toml::node& node, const std::string& what, int lo, int hi) const {
        const toml::value<int64_t>* i = node.as_integer();
        if (!i) refuse(path, node.source(), what + " must be a whole number");
        const int64_t v = i->get();
        if (v < lo || v > hi)
            refuse(path, node.source(), what + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                                            " to " + std::to_string(hi));
        return int(v);
    }

    // subs = [{at = [x, y, z], gain-db = 0, delay-ms = 0, invert = false}, ...]
    std::vector<room::SubSetting> subs(const toml::node& node) const {
        const toml::array* a = node.as_array();
        if (!a) refuse(path, node.source(), "subs must be a list of tables, [{at = [x, y, z], gain-db = 0}, ...]");
        std::vector<room::SubSetting> list;
        for (size_t i = 0; i < a->size(); ++i) {
            const std::string what = "sub " + std::to_string(i + 1);
            const toml::table* t = a->get(i)->as_table();
            if (!t) refuse(path, a->get(i)->source(), what + " must be a table, {at = [x, y, z], gain-db = 0}");
            room::SubSetting sub;
            // The keys of a sub may come in any order, so whether a position was given is known
            // only after the loop. The other keys may be left out and then keep the defaults of
            // SubSetting.
            bool placed = false;
            for (auto&& [key, value] : *t) {
                const std::string_view name = key.str();
                if (name == "at") {
                    const auto v = triple(value, what);
                    sub.at = {v[0], v[1], v[2]};
                    placed = true;
                } else if (name == "gain-db") {
                    sub.gain_db = number(value, what + " gain-db");
                    // The message spells out the limits as text, here and for the delay below, so
                    // a change to the constants must be carried over by hand.
                    if (!(sub.gain_db >= room::kLeastSubGain_db && sub.gain_db <= room::kMostSubGain_db))
                        refuse(path, value.source(), what + " gain-db is outside -60 to +30");
                } else if (name == "delay-ms") {
                    sub.delay_ms = number(value, what + " delay-ms");
                    if (!(sub.delay_ms >= 0.0 && sub.delay_ms <= room::kMostSubDelay_ms))
                        refuse(path, value.source(), what + " delay-ms is outside 0 to 1000");
                } else if (name == "invert") {
                    const std::optional<bool> b = value.value<bool>();
                    // The is_boolean test matters because value<bool>() also converts integers:
                    // without it, invert = 1 would pass as true.
                    if (!b || !value.is_boolean()) refuse(path, value.source(), what + " invert must be true or false");
                    sub.invert = *b;
                } else {
                    refuse(path, key.source(),
                           what + ": unknown key '" + std::string(name) + "' (a sub holds at, gain-db, delay-ms and invert)");
                }
            }
            if (!placed) refuse(path, a->get(i)->source(), what + " needs its position, at = [x, y, z]");
            list.push_back(sub);
        }
        return list;
    }

    std::string text(const toml::node& node, const std::string& what) const {
        const auto v = node.value<std::string>();
        if (!v || !node.is_string()) refuse(path, node.source(), what + " must be a text");
        return *v;
    }

    // A setting the one reader reads, its refusal placed at its line.
    template <typename Read>
    auto read(const toml::node& node, Read&& reading) const {
        // The reading must throw its error without a place, since the path and line are put in
        // front here. A callable that called refuse() itself would get them twice.
        try {
            return reading();
        } catch (const RoomSettingError& error) {
            refuse(path, node.source(), error.what());
        }
    }

    // Overwrites the boundaries named in the table and leaves the others as the setup had them.
    void absorption(const toml::node& node, room::RoomSetup& setup) const {
        const toml::table* t = node.as_table();
        if (!t) refuse(path, node.source(), "absorption must be a table of boundaries");
        for (auto&& [boundary, value] : *t) {
            // Finds the boundary's index by name; reaching kBoundaryCount means no name matched,
            // and the index must not be used then.
            size_t b = 0;
            while (b < room::kBoundaryCount && room::kBoundaryNames[b] != boundary.str()) ++b;
            const std::string name(boundary.str());
            if (b == room::kBoundaryCount)
                refuse(path, boundary.source(),
                       "absorption: no boundary is named '" + name + "' (left, right, front, back, floor, ceiling)");
            if (const std::optional<double> v = numberOf(value, "absorption " + name)) {
                if (!(*v >= 0.0 && *v <= 1.0)) refuse(path, value.source(), "absorption " + name + " is outside 0 to 1");
                // The empty material marks a plain coefficient, and roomFileText relies on it to
                // choose between writing the number and the name.
                setup.absorption[b] = room::AbsorptionSetting{"", *v};
                continue;
            }
            const auto text = value.value<std::string>();
            if (!text) refuse(path, value.source(), "absorption must be a number from 0 to 1 or a material name");
            std::string error;
            const std::optional<room::AbsorptionSetting> setting = room::absorptionOf(*text, error);
            if (!setting) refuse(path, value.source(), std::string("absorption ").append(name).append(": ").append(error));
            setup.absorption[b] = *setting;
        }
    }
};

} // namespace

// Reads the bytes, with kLargestRoomFile as the limit, and hands them to readRoomText. A file that
// cannot be read becomes a RoomSettingError too, so callers have one type to catch for both kinds
// of failure.
void readRoomFile(const std::string& path, room::RoomSetup& setup) {
    std::string bytes;
    try {
        bytes = readInputFile(path, kLargestRoomFile);
    } catch (const InputFileError& error) {
        throw RoomSettingError(error.what());
    }
    readRoomText(bytes, path, setup);
}

// Lays the file's settings over those already in the setup: keys not in the text leave their
// settings untouched. Settings are stored as they are read, so after an exception the setup may
// hold part of the file.
void readRoomText(std::string_view text, const std::string& path, room::RoomSetup& setup) {
    toml::table table;
    try {
        table = toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        throw RoomSettingError(path + ":" + std::to_string(error.source().begin.line) + ": " +
                               std::string(error.description()));
    }

    Reader reader{path};
    // The unit is settled before the loop because a toml++ table iterates in the order of its
    // sorted keys, not of the file: "size" and "seats" come before "units". Without the key, bare
    // numbers are metres and setup.unit stays as it came.
    if (const toml::node* units = table.get("units")) {
        const auto name = units->value<std::string>();
        const auto unit = name ? room::lengthUnitNamed(*name) : std::nullopt;
        if (!unit) refuse(path, units->source(), "units must be \"m\", \"cm\", \"mm\", \"ft\" or \"in\"");
        reader.unit = *unit;
        setup.unit = *unit;
    }
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        // Already handled above; without this skip it would fall through to the unknown key
        // refusal.
        if (name == "units") continue;
        if (name == "size") {
            const auto v = reader.triple(node, "size");
            for (double d : v)
                if (!(d > 0.0)) refuse(path, node.source(), "size: every dimension must be above 0");
            setup.size = room::RoomSize{v[0], v[1], v[2]};
        } else if (name == "speakers") {
            setup.speakers = reader.points(node, "speaker");
        } else if (name == "pair") {
            const auto v = reader.triple(node, "pair");
            // The three values are front, apart and height, so v[1] is the distance between the
            // two speakers.
            if (!(v[1] > 0.0)) refuse(path, node.source(), "pair: the speakers must stand apart (APART above 0)");
            setup.pair = room::PairSetting{v[0], v[1], v[2]};
        } else if (name == "seats") {
            setup.seats = reader.points(node, "seat");
        } else if (name == "order") {
            // "auto" clears the optional, and an empty order is what stands for the automatic
            // choice. Other texts are refused here, so that the message can mention "auto", which
            // integer() does not know.
            if (const auto text = node.value<std::string>(); text && *text == "auto") setup.order.reset();
            else if (node.is_string()) refuse(path, node.source(), "order must be \"auto\" or a whole number");
            else setup.order = reader.integer(node, "order", 0, room::kMaxOrder);
        } else if (name == "points-per-octave") {
            setup.pointsPerOctave = reader.integer(node, "points-per-octave", 1, 1000);
        } else if (name == "speed-of-sound") {
            // Read as a plain number in metres per second whatever the file's units: a room given
            // in feet still writes 343, not its value in feet.
            const double c = reader.number(node, "speed-of-sound");
            if (!(c > 0.0)) refuse(path, node.source(), "speed-of-sound must be above 0 m/s");
            setup.speedOfSound_mps = c;
        } else if (name == "band") {
            const toml::array* a = node.as_array();
            if (!a || a->size() != 2) refuse(path, node.source(), "band must be [LO, HI] in hertz");
            const double lo = reader.number(*a->get(0), "band"), hi = reader.number(*a->get(1), "band");
            if (!(lo > 0.0)) refuse(path, node.source(), "band: the lowest frequency must be above 0 Hz");
            setup.bandLow_hz = lo;
            setup.bandHigh_hz = hi;
        } else if (name == "absorption") {
            reader.absorption(node, setup);
        } else if (name == "subs") {
            setup.subs = reader.subs(node);
        } else if (name == "crossover") {
            const double f = reader.number(node, "crossover");
            // The number is turned back into text because crossoverOf takes one; the shortest text
            // reads back as the same double, so nothing is lost. It is read outside the lambda, as
            // number() places its own refusals.
            setup.crossover_hz = reader.read(node, [&] { return room::crossoverOf(numbers::shortest(f), "crossover"); });
        } else if (name == "mains-rolloff" || name == "sub-rolloff") {
            const std::string what(name);
            const std::string value = reader.text(node, what);
            // Both keys share this branch. The value is parsed in full before the assignment picks
            // its target, so a refused text changes neither roll-off.
            const room::RollOff r = reader.read(node, [&] { return room::rollOffOf(value, what); });
            (name == "mains-rolloff" ? setup.mainsRollOff : setup.subRollOff) = r;
        } else {
            refuse(path, key.source(),
                   "unknown key '" + std::string(name) +
                       "' (a room file holds units, size, speakers, pair, subs, crossover, mains-rolloff, "
                       "sub-rolloff, seats, absorption, order, band, points-per-octave and speed-of-sound)");
        }
    }
}

namespace {

// A TOML basic string: the names and lengths written hold no control
// characters, only quotes and backslashes need escaping.
std::string tomlString(std::string_view text) {
    std::string s = "\"";
    for (char c : text) {
        // The inch mark is the usual case: 17'1" is written as "17'1\"".
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

// A real as TOML reads it back: the shortest text of a whole number past 2^53
// has no point and would read as an integer, which the reader refuses there
// (it cannot be held exactly); it is written as a float.
std::string tomlReal(std::string text) {
    // Skips the sign, then asks whether digits alone remain. A text with a point or an exponent is
    // a float to TOML already and is left alone; 9007199254740994 becomes 9007199254740994.0,
    // while 2^53 itself stays an integer, which numberOf accepts.
    const size_t digits = text.find_first_not_of('-');
    if (digits != std::string::npos && text.find_first_not_of("0123456789", digits) == std::string::npos &&
        std::fabs(std::strtod(text.c_str(), nullptr)) > double(kLargestExactInteger))
        text += ".0";
    return text;
}

// A length in the file's unit: the feet and inches as typed where they read
// back exactly (17'1" is the same double typed either way), else the
// shortest number that does, else a text in metres.
std::string lengthValue(double length_m, room::LengthUnit unit) {
    const room::ExactLength exact = room::exactLength(length_m, unit);
    if (unit == room::LengthUnit::Foot || unit == room::LengthUnit::Inch) {
        const std::string tape = room::tapeLength(length_m, unit);
        std::string error;
        const std::optional<double> back = room::parseLength(tape, unit, error);
        // The comparison is exact on purpose: a tape text that is off by the last bit would change
        // the room on each save. Where a bare number would do as well, the tape text must be
        // shorter even with its two quotes: 17'1" takes 7 characters and beats 17.0833... with its
        // long tail, but 12 feet stays 12.
        if (back && *back == length_m && (!exact.bare || tape.size() + 2 < exact.text.size()))
            return tomlString(tape);
    }
    return exact.bare ? tomlReal(exact.text) : tomlString(exact.text);
}

// Writes the [x, y, z] form that Reader::triple takes, each coordinate choosing its own form,
// number or text.
std::string pointValue(const room::Point& p, room::LengthUnit unit) {
    return "[" + lengthValue(p.x_m, unit) + ", " + lengthValue(p.y_m, unit) + ", " + lengthValue(p.z_m, unit) + "]";
}

std::string pointsValue(const std::vector<room::Point>& points, room::LengthUnit unit) {
    std::string text = "[";
    for (size_t i = 0; i < points.size(); ++i) text += (i ? ", " : "") + pointValue(points[i], unit);
    return text + "]";
}

const char* unitWords(room::LengthUnit unit) {
    switch (unit) {
    case room::LengthUnit::Metre: return "metres";
    case room::LengthUnit::Centimetre: return "centimetres";
    case room::LengthUnit::Millimetre: return "millimetres";
    case room::LengthUnit::Foot: return "feet";
    case room::LengthUnit::Inch: return "inches";
    }
    // Reached only by a value outside the enumeration; a new unit needs its own case, or the
    // heading would say metres.
    return "metres";
}

} // namespace

// Settings that are unset or empty are left out, the rest are written even at their defaults.
// Lengths are in setup.unit, which is why the units line is written along with them.
std::string roomFileText(const room::RoomSetup& setup) {
    using numbers::shortest;
    const room::LengthUnit unit = setup.unit;
    std::ostringstream out;
    out << "# A room for 'muravel room --room-file' and 'muravel place --room-file'; lengths in " << unitWords(unit)
        << ", frequencies in hertz.\n";
    out << "units = " << tomlString(room::lengthUnitName(unit)) << "\n";
    if (setup.size)
        out << "size = [" << lengthValue(setup.size->x_m, unit) << ", " << lengthValue(setup.size->y_m, unit) << ", "
            << lengthValue(setup.size->z_m, unit) << "]\n";
    if (!setup.speakers.empty()) out << "speakers = " << pointsValue(setup.speakers, unit) << "\n";
    // A Point is borrowed to carry front, apart and height in the order the reader expects them;
    // it is not a position here.
    if (setup.pair)
        out << "pair = " << pointValue({setup.pair->front_m, setup.pair->apart_m, setup.pair->height_m}, unit) << "\n";
    if (!setup.subs.empty()) {
        out << "subs = [";
        for (size_t i = 0; i < setup.subs.size(); ++i) {
            const room::SubSetting& sub = setup.subs[i];
            out << (i ? ", " : "") << "{at = " << pointValue(sub.at, unit) << ", gain-db = " << tomlReal(shortest(sub.gain_db))
                << ", delay-ms = " << tomlReal(shortest(sub.delay_ms)) << ", invert = " << (sub.invert ? "true" : "false")
                << "}";
        }
        out << "]\n";
    }
    if (setup.crossover_hz) out << "crossover = " << tomlReal(shortest(*setup.crossover_hz)) << "\n";
    if (setup.mainsRollOff) out << "mains-rolloff = " << tomlString(room::rollOffText(*setup.mainsRollOff)) << "\n";
    if (setup.subRollOff) out << "sub-rolloff = " << tomlString(room::rollOffText(*setup.subRollOff)) << "\n";
    if (!setup.seats.empty()) out << "seats = " << pointsValue(setup.seats, unit) << "\n";
    // The automatic order is written out rather than omitted, so that reading the file also clears
    // an order the setup held before.
    if (setup.order) out << "order = " << *setup.order << "\n";
    else out << "order = \"auto\"\n";
    out << "band = [" << tomlReal(shortest(setup.bandLow_hz)) << ", " << tomlReal(shortest(setup.bandHigh_hz)) << "]\n";
    out << "points-per-octave = " << setup.pointsPerOctave << "\n";
    out << "speed-of-sound = " << tomlReal(shortest(setup.speedOfSound_mps)) << "\n";
    // This table has to stay last: in TOML, keys after a header belong to that table, so a
    // top-level setting written below it would be read as a boundary and refused.
    out << "\n[absorption]\n";
    for (size_t b = 0; b < room::kBoundaryCount; ++b) {
        const room::AbsorptionSetting& a = setup.absorption[b];
        out << room::kBoundaryNames[b] << " = "
            << (a.material.empty() ? shortest(a.value) : tomlString(a.material)) << "\n";
    }
    return out.str();
}

} // namespace muravel::host
