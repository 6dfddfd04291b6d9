#include "host/cli/RoomFile.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <toml++/toml.h>

namespace muravel::host {

namespace {

// A room file is a few hundred bytes; anything far larger is not one.
constexpr std::streamoff kLargestRoomFile = 1 << 20;

[[noreturn]] void refuse(const std::string& path, const toml::source_region& where, const std::string& reason) {
    throw RoomSettingError(path + ":" + std::to_string(where.begin.line) + ": " + reason);
}

struct Reader {
    const std::string& path;
    room::LengthUnit unit = room::LengthUnit::Metre;

    double length(const toml::node& node, const std::string& what) const {
        if (node.is_integer() || node.is_floating_point()) {
            const double v = *node.value<double>();
            if (!std::isfinite(v)) refuse(path, node.source(), what + " is not a number");
            return v * room::metresPer(unit);
        }
        if (const auto text = node.value<std::string>()) {
            std::string error;
            if (const auto v = room::parseLength(*text, unit, error)) return *v;
            refuse(path, node.source(), what + ": " + error);
        }
        refuse(path, node.source(), what + " must be a length: a number or a text such as \"2.4m\"");
    }

    std::array<double, 3> triple(const toml::node& node, const std::string& what) const {
        const toml::array* a = node.as_array();
        if (!a || a->size() != 3) refuse(path, node.source(), what + " must be three lengths, [x, y, z]");
        return {length(*a->get(0), what), length(*a->get(1), what), length(*a->get(2), what)};
    }

    std::vector<room::Point> points(const toml::node& node, const std::string& what) const {
        const toml::array* a = node.as_array();
        if (!a || a->empty()) refuse(path, node.source(), what + " must be a list of positions, [[x, y, z], ...]");
        std::vector<room::Point> list;
        for (size_t i = 0; i < a->size(); ++i) {
            const auto v = triple(*a->get(i), what + " " + std::to_string(i + 1));
            list.push_back({v[0], v[1], v[2]});
        }
        return list;
    }

    double number(const toml::node& node, const std::string& what) const {
        if (!(node.is_integer() || node.is_floating_point()) || !std::isfinite(*node.value<double>()))
            refuse(path, node.source(), what + " must be a number");
        return *node.value<double>();
    }

    int integer(const toml::node& node, const std::string& what, int lo, int hi) const {
        if (!node.is_integer()) refuse(path, node.source(), what + " must be a whole number");
        const int64_t v = *node.value<int64_t>();
        if (v < lo || v > hi)
            refuse(path, node.source(), what + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                                            " to " + std::to_string(hi));
        return int(v);
    }
};

} // namespace

void readRoomFile(const std::string& path, RoomSetup& setup) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RoomSettingError(path + ":0: cannot be read");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > kLargestRoomFile) throw RoomSettingError(path + ":0: is too large for a room file");
    in.seekg(0);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw RoomSettingError(path + ":0: cannot be read");
    readRoomText(bytes.str(), path, setup);
}

void readRoomText(std::string_view text, const std::string& path, RoomSetup& setup) {
    toml::table table;
    try {
        table = toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        throw RoomSettingError(path + ":" + std::to_string(error.source().begin.line) + ": " +
                               std::string(error.description()));
    }

    Reader reader{path};
    if (const toml::node* units = table.get("units")) {
        const auto name = units->value<std::string>();
        const auto unit = name ? room::lengthUnitNamed(*name) : std::nullopt;
        if (!unit) refuse(path, units->source(), "units must be \"m\", \"cm\", \"mm\", \"ft\" or \"in\"");
        reader.unit = *unit;
    }
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        if (name == "units") continue;
        if (name == "size") {
            const auto v = reader.triple(node, "size");
            for (double d : v)
                if (!(d > 0.0)) refuse(path, node.source(), "size: every dimension must be above 0");
            setup.size = room::RoomSize{v[0], v[1], v[2]};
        } else if (name == "speakers") {
            setup.speakers = reader.points(node, "speaker");
        } else if (name == "seats") {
            setup.seats = reader.points(node, "seat");
        } else if (name == "order") {
            setup.order = reader.integer(node, "order", 0, room::kMaxImageOrder);
        } else if (name == "points-per-octave") {
            setup.pointsPerOctave = reader.integer(node, "points-per-octave", 1, 1000);
        } else if (name == "speed-of-sound") {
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
            const toml::table* t = node.as_table();
            if (!t) refuse(path, node.source(), "absorption must be a table of boundaries");
            for (auto&& [boundary, value] : *t) {
                size_t b = 0;
                while (b < room::kBoundaryCount && room::kBoundaryNames[b] != boundary.str()) ++b;
                if (b == room::kBoundaryCount)
                    refuse(path, boundary.source(),
                           "absorption: no boundary is named '" + std::string(boundary.str()) +
                               "' (left, right, front, back, floor, ceiling)");
                std::string text;
                if (const auto s = value.value<std::string>()) text = *s;
                else if (value.is_integer() || value.is_floating_point()) {
                    const double v = *value.value<double>();
                    if (!(v >= 0.0 && v <= 1.0))
                        refuse(path, value.source(),
                               "absorption " + std::string(boundary.str()) + " is outside 0 to 1");
                    setup.absorption[b] = AbsorptionSetting{"", v};
                    continue;
                } else {
                    refuse(path, value.source(), "absorption must be a number from 0 to 1 or a material name");
                }
                std::string error;
                const AbsorptionSetting setting = absorptionOf(text, error);
                if (!error.empty()) refuse(path, value.source(), "absorption " + std::string(boundary.str()) + ": " + error);
                setup.absorption[b] = setting;
            }
        } else {
            refuse(path, key.source(),
                   "unknown key '" + std::string(name) +
                       "' (a room file holds units, size, speakers, seats, absorption, order, band, "
                       "points-per-octave and speed-of-sound)");
        }
    }
}

std::string roomFileText(const RoomSetup& setup) {
    toml::table table;
    table.insert("units", "m");
    const auto triple = [](double a, double b, double c) { return toml::array{a, b, c}; };
    if (setup.size) table.insert("size", triple(setup.size->x_m, setup.size->y_m, setup.size->z_m));
    const auto points = [&](const std::vector<room::Point>& list) {
        toml::array a;
        for (const room::Point& p : list) a.push_back(triple(p.x_m, p.y_m, p.z_m));
        return a;
    };
    if (!setup.speakers.empty()) table.insert("speakers", points(setup.speakers));
    if (!setup.seats.empty()) table.insert("seats", points(setup.seats));
    table.insert("order", setup.order);
    table.insert("band", toml::array{setup.bandLow_hz, setup.bandHigh_hz});
    table.insert("points-per-octave", setup.pointsPerOctave);
    table.insert("speed-of-sound", setup.speedOfSound_mps);
    toml::table absorption;
    for (size_t b = 0; b < room::kBoundaryCount; ++b) {
        const AbsorptionSetting& a = setup.absorption[b];
        if (a.material.empty()) absorption.insert(room::kBoundaryNames[b], a.value);
        else absorption.insert(room::kBoundaryNames[b], a.material);
    }
    table.insert("absorption", std::move(absorption));
    std::ostringstream out;
    out << "# A room for 'muravel room --room-file'; lengths in metres, frequencies in hertz.\n";
    out << table << '\n';
    return out.str();
}

} // namespace muravel::host
