#include "room/PlacementModel.h"
#include "room/PressureLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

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

// The late reflections of a search, half by half (LateHalf), shared between
// its placements and threads. Along the run axis a half's images depend on
// the speaker's and the seat's coordinates only through their difference
// (the even half) or their sum (the odd half), which a grid repeats: along
// the length, a speaker's distance from the front wall less the seat's
// takes some tens of values where the pairs of the two take hundreds. So a
// half is keyed by the two coordinates on each of the other axes and that
// difference or sum, held to kHalfKeyStep_m, and worked out once for every
// placement with the same key, from the key alone: the same bits whichever
// thread works it out first.
constexpr double kHalfKeyStep_m = 0x1p-30;  // about 1e-9 m, far below anything a delay resolves
constexpr size_t kMostHalfBytes = size_t(64) << 20;

struct HalfKey {
    double other[4];  // source and seat on the first other axis, then on the second
    double along;     // the held difference or sum along the run axis
    int half;

    bool operator==(const HalfKey& k) const {
        return other[0] == k.other[0] && other[1] == k.other[1] && other[2] == k.other[2] &&
               other[3] == k.other[3] && along == k.along && half == k.half;
    }
};

struct HalfKeyHash {
    size_t operator()(const HalfKey& k) const {
        uint64_t h = uint64_t(k.half) * 0x9e3779b97f4a7c15ull;
        const auto mix = [&h](double v) {
            v += 0.0;  // -0 as +0, which it equals
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        };
        for (double v : k.other) mix(v);
        mix(k.along);
        return size_t(h);
    }
};

class LateHalves {
public:
    explicit LateHalves(size_t frequencies)
        : most_(std::max<size_t>(1, kMostHalfBytes / (2 * frequencies * sizeof(double) + 128))) {}

    // The half's pressure at every frequency (re, then im), worked out by
    // `work` where no thread has yet; null where the store is full, for the
    // caller to work it out itself.
    template <class Work>
    std::shared_ptr<const std::vector<double>> find(const HalfKey& key, Work&& work) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto it = halves_.find(key);
            if (it != halves_.end()) return it->second;
        }
        auto value = std::make_shared<std::vector<double>>(work());
        std::lock_guard<std::mutex> lock(mutex_);
        if (halves_.size() >= most_) return value;
        // Another thread's value for the key, where it came first, has the
        // same bits.
        return halves_.emplace(key, std::move(value)).first->second;
    }

private:
    const size_t most_;
    std::mutex mutex_;
    std::unordered_map<HalfKey, std::shared_ptr<const std::vector<double>>, HalfKeyHash> halves_;
};

class RoomLevels : public PlacementLevels {
public:
    RoomLevels(const PlacementGrid& grid, const PlacementModel& model, std::shared_ptr<LateHalves> halves)
        : grid_(grid), model_(model), halves_(std::move(halves)) {}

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
            const std::span<double> reAt(re.data() + row * nf, nf), imAt(im.data() + row * nf, nf);
            const PairModel& pair = model_.pair;
            addImagePressure(pair.lattice, images_[speaker], pair.gains, pair.wavenumber_per_m, at,
                             pair.spreadingLoss, reAt, imAt);
            if (!pair.late) return;
            for (LateHalf half : {LateHalf::Even, LateHalf::Odd}) {
                const std::shared_ptr<const std::vector<double>> p = lateHalf(speakers[speaker], at, half);
                for (size_t f = 0; f < nf; ++f) reAt[f] += (*p)[f], imAt[f] += (*p)[nf + f];
            }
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

    // One half of the late reflections of a speaker at a seat: worked out
    // from its key, the speaker's coordinate along the run axis the held
    // difference or sum and the seat's 0 there, so that the images' offsets
    // along it are the key's (LateHalf).
    std::shared_ptr<const std::vector<double>> lateHalf(const Point& source, const Point& seat, LateHalf half) {
        const LateModel& late = model_.pair.lateModel;
        const size_t b = lateRunAxis(late), a1 = (b + 1) % kAxisCount, a2 = (b + 2) % kAxisCount;
        HalfKey key{};
        key.other[0] = source[a1], key.other[1] = seat[a1], key.other[2] = source[a2], key.other[3] = seat[a2];
        const double along = half == LateHalf::Even ? source[b] - seat[b] : source[b] + seat[b];
        key.along = std::nearbyint(along / kHalfKeyStep_m) * kHalfKeyStep_m;
        key.half = half == LateHalf::Even ? 0 : 1;
        return halves_->find(key, [&] {
            Point from = source, to = seat;
            double* fromAlong[kAxisCount] = {&from.x_m, &from.y_m, &from.z_m};
            double* toAlong[kAxisCount] = {&to.x_m, &to.y_m, &to.z_m};
            *fromAlong[b] = key.along;
            *toAlong[b] = 0.0;
            const size_t nf = model_.frequencies();
            std::vector<double> pressure(2 * nf, 0.0);
            scatterLateImages(late, from, to, kEarlyOrder, model_.pair.order, impulse_, half);
            addLateTransform(late, impulse_, std::span<double>(pressure.data(), nf),
                             std::span<double>(pressure.data() + nf, nf));
            impulse_.clear();
            return pressure;
        });
    }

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
    std::shared_ptr<LateHalves> halves_;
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
    auto halves = std::make_shared<LateHalves>(model.frequencies());
    return [&grid, &model, halves] { return std::make_unique<RoomLevels>(grid, model, halves); };
}

} // namespace muravel::room
