#include "room/PlacementModel.h"
#include "room/PressureLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace muravel::room {

PlacementModel makePlacementModel(const RoomSpec& spec) {
    PlacementModel model;
    model.pair = makePairModel(spec);
    const std::vector<PerBoundary> reflection = reflectionFactors(spec);
    model.mirrored = std::all_of(reflection.begin(), reflection.end(), [](const PerBoundary& r) {
        return r[size_t(Boundary::Left)] == r[size_t(Boundary::Right)];
    });
    return model;
}

namespace {

class RoomLevels : public PlacementLevels {
public:
    RoomLevels(const PlacementGrid& grid, const PlacementModel& model) : grid_(grid), model_(model) {}

    void levels(const PairPlacement& placement, double* level_db) override {
        const std::array<Point, 2> speakers = speakersOf(grid_, placement);
        // A pair off the centre line is no mirror image of itself: each
        // speaker is summed as the room sums it.
        const bool mirror = model_.mirrored && placement.shift_m == 0.0;
        const size_t sources = mirror ? 1 : 2;
        if (placed_ < sources || !(speakers[0] == placedAt_[0]) || !(speakers[1] == placedAt_[1])) {
            for (size_t s = 0; s < sources; ++s)
                placeImages(model_.pair.lattice, model_.pair.size, speakers[s], images_[s]);
            placedAt_ = speakers;
            placed_ = sources;
        }
        const std::vector<Point> seats = seatsOf(grid_, placement);
        const size_t nf = model_.frequencies();
        const auto sum = [&](size_t speaker, const Point& at, std::vector<double>& re, std::vector<double>& im,
                             size_t row) {
            addPairPressure(model_.pair, images_[speaker], speakers[speaker], at,
                            std::span<double>(re.data() + row * nf, nf), std::span<double>(im.data() + row * nf, nf),
                            impulse_);
        };
        re_.assign(seats.size() * nf, 0.0);
        im_.assign(seats.size() * nf, 0.0);
        if (!mirror) {
            // Each speaker's sum alone, the right one's added to the left's
            // as computeRoomResponse adds a seat's speakers.
            rightRe_.assign(nf, 0.0);
            rightIm_.assign(nf, 0.0);
            for (size_t s = 0; s < seats.size(); ++s) {
                sum(0, seats[s], re_, im_, s);
                std::fill(rightRe_.begin(), rightRe_.end(), 0.0);
                std::fill(rightIm_.begin(), rightIm_.end(), 0.0);
                sum(1, seats[s], rightRe_, rightIm_, 0);
                for (size_t f = 0; f < nf; ++f) re_[s * nf + f] += rightRe_[f], im_[s * nf + f] += rightIm_[f];
            }
        } else {
            // The left speaker at every seat and at every mirrored seat that
            // is not itself a seat; the right speaker's sum at a seat is the
            // left one's at its mirror.
            points_.assign(seats.begin(), seats.end());
            mirrorOf_.resize(seats.size());
            for (size_t s = 0; s < seats.size(); ++s) mirrorOf_[s] = pointAt(mirrored(seats[s]));
            leftRe_.assign(points_.size() * nf, 0.0);
            leftIm_.assign(points_.size() * nf, 0.0);
            for (size_t q = 0; q < points_.size(); ++q) sum(0, points_[q], leftRe_, leftIm_, q);
            for (size_t s = 0; s < seats.size(); ++s)
                for (size_t f = 0; f < nf; ++f) {
                    re_[s * nf + f] = leftRe_[s * nf + f] + leftRe_[mirrorOf_[s] * nf + f];
                    im_[s * nf + f] = leftIm_[s * nf + f] + leftIm_[mirrorOf_[s] * nf + f];
                }
        }
        for (size_t i = 0; i < re_.size(); ++i) level_db[i] = pressureLevel_db(re_[i], im_[i]);
    }

private:
    Point mirrored(const Point& p) const { return {model_.pair.size.x_m - p.x_m, p.y_m, p.z_m}; }

    // The index among points_ of a point, added when it is not there. Two
    // points are one where they differ by no more than the rounding of the
    // room's width: the seat an offset puts on one side and the mirror of
    // the seat the same offset puts on the other.
    size_t pointAt(const Point& p) {
        const double slack = 8.0 * std::numeric_limits<double>::epsilon() * model_.pair.size.x_m;
        for (size_t q = 0; q < points_.size(); ++q)
            if (std::fabs(points_[q].x_m - p.x_m) <= slack && points_[q].y_m == p.y_m && points_[q].z_m == p.z_m)
                return q;
        points_.push_back(p);
        return points_.size() - 1;
    }

    const PlacementGrid& grid_;
    const PlacementModel& model_;
    std::vector<double> re_, im_, leftRe_, leftIm_, rightRe_, rightIm_;
    LateImpulse impulse_;
    std::vector<Point> points_;
    std::vector<size_t> mirrorOf_;
    SourceImages images_[2];
    std::array<Point, 2> placedAt_{};
    size_t placed_ = 0;  // how many of the speakers' images are placed at placedAt_
};

} // namespace

PlacementLevelsFactory roomLevels(const PlacementGrid& grid, const PlacementModel& model) {
    return [&grid, &model] { return std::make_unique<RoomLevels>(grid, model); };
}

} // namespace muravel::room
