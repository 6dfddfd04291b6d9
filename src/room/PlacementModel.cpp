#include "room/PlacementModel.h"

#include <cmath>
#include <span>

namespace muravel::room {

PlacementModel makePlacementModel(const RoomSpec& spec) {
    PlacementModel model;
    model.size = spec.size;
    model.spreadingLoss = spec.spreadingLoss;
    model.lattice = makeImageLattice(spec.order);
    model.gains = makeImageGains(model.lattice, reflectionFactors(spec));
    model.wavenumber_per_m = wavenumbersOf(spec.frequencies_hz, spec.speedOfSound_mps);
    return model;
}

namespace {

class RoomLevels : public PlacementLevels {
public:
    RoomLevels(const PlacementGrid& grid, const PlacementModel& model)
        : grid_(grid), model_(model), re_((1 + grid.seatOffsets.size()) * model.frequencies()),
          im_(re_.size()) {}

    void levels(const PairPlacement& placement, double* level_db) override {
        const std::array<Point, 2> speakers = speakersOf(grid_, placement);
        if (!placed_ || !(speakers[0] == placedAt_[0]) || !(speakers[1] == placedAt_[1])) {
            for (size_t s = 0; s < 2; ++s) placeImages(model_.lattice, model_.size, speakers[s], images_[s]);
            placedAt_ = speakers;
            placed_ = true;
        }
        const std::vector<Point> seats = seatsOf(grid_, placement);
        const size_t nf = model_.frequencies();
        std::fill(re_.begin(), re_.end(), 0.0);
        std::fill(im_.begin(), im_.end(), 0.0);
        for (const SourceImages& images : images_)
            for (size_t s = 0; s < seats.size(); ++s)
                addImagePressure(model_.lattice, images, model_.gains, model_.wavenumber_per_m, seats[s],
                                 model_.spreadingLoss, std::span<double>(re_.data() + s * nf, nf),
                                 std::span<double>(im_.data() + s * nf, nf));
        for (size_t i = 0; i < re_.size(); ++i) level_db[i] = 20.0 * std::log10(std::hypot(re_[i], im_[i]));
    }

private:
    const PlacementGrid& grid_;
    const PlacementModel& model_;
    std::vector<double> re_, im_;
    SourceImages images_[2];
    std::array<Point, 2> placedAt_{};
    bool placed_ = false;
};

} // namespace

PlacementLevelsFactory roomLevels(const PlacementGrid& grid, const PlacementModel& model) {
    return [&grid, &model] { return std::make_unique<RoomLevels>(grid, model); };
}

} // namespace muravel::room
