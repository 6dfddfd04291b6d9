#pragma once
#include <vector>

#include "room/Geometry.h"
#include "room/Materials.h"

namespace muravel::room {

enum class ModeKind { Axial, Tangential, Oblique };

// A standing wave of the rigid rectangular room: n half waves along each
// axis, at c/2 sqrt((nx/X)^2 + (ny/Y)^2 + (nz/Z)^2). Axial modes run along one
// axis, tangential ones between four walls, oblique ones between all six.
struct RoomMode {
    int nx = 0, ny = 0, nz = 0;
    double frequency_hz = 0.0;
    ModeKind kind = ModeKind::Axial;
};

// Every mode from lo_hz to hi_hz, both included, by frequency.
std::vector<RoomMode> roomModes(const RoomSize& size, double speedOfSound_mps, double lo_hz, double hi_hz);

// The frequency above which the modes overlap so densely that a room is
// better described statistically, 2000 sqrt(T / V), with the reverberation
// time T of Sabine's formula 0.161 V / A from the boundaries' absorption at
// f_hz. Infinite when nothing absorbs.
double schroederFrequency_hz(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                             double frequency_hz);

} // namespace muravel::room
