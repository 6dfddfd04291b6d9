#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "room/Geometry.h"
#include "room/Materials.h"

namespace muravel::room {

enum class ModeKind { Axial, Tangential, Oblique };
inline constexpr size_t kModeKinds = 3;

// A standing wave of the rigid rectangular room: n half waves along each
// axis, at c/2 sqrt((nx/X)^2 + (ny/Y)^2 + (nz/Z)^2). Axial modes run along one
// axis, tangential ones between four walls, oblique ones between all six.
struct RoomMode {
    int64_t nx = 0, ny = 0, nz = 0;
    double frequency_hz = 0.0;
    ModeKind kind = ModeKind::Axial;
};

// The modes of one kind in a band: how many, counted one by one where that
// takes at most a few million steps, otherwise estimated from the modal
// density of the box (the volume, area and edge terms of the lattice points
// in the ellipsoid, the axial and tangential kinds always counted).
struct ModeCount {
    double count = 0.0;
    bool exact = true;
};

// Those listed of each kind; the rest are counted only.
inline constexpr size_t kMostModesListed = 100;

struct ModeSurvey {
    std::array<ModeCount, kModeKinds> count{};  // by ModeKind
    // The lowest modes of each kind from lo_hz on, at most mostPerKind of
    // each, by frequency; of a kind too dense to list in a few million steps,
    // none (listed[kind] false).
    std::vector<RoomMode> lowest;
    std::array<bool, kModeKinds> listed{true, true, true};
};

// The modes from lo_hz to hi_hz, both included. Bounded work and memory for
// any room, band and speed of sound: counts that do not fit a 64-bit integer
// are estimated.
ModeSurvey surveyModes(const RoomSize& size, double speedOfSound_mps, double lo_hz, double hi_hz,
                       size_t mostPerKind = kMostModesListed);

// The lowest modes of each kind from lo_hz to hi_hz (at most mostPerKind of
// each), by frequency.
std::vector<RoomMode> roomModes(const RoomSize& size, double speedOfSound_mps, double lo_hz, double hi_hz,
                                size_t mostPerKind = kMostModesListed);

// The frequency above which the modes overlap so densely that a room is
// better described statistically, 2000 sqrt(T / V), with the reverberation
// time T of Sabine's formula 0.161 V / A from the boundaries' absorption at
// f_hz. Infinite when nothing absorbs.
double schroederFrequency_hz(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                             double frequency_hz);

} // namespace muravel::room
