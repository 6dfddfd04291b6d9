/*
 * Splits the scoring of subwoofer settings into a costly part done once and a cheap part done per
 * trial. makeSubPressureTable computes each source's pressure at each seat, folds the mains into
 * one sum through their chains, and keeps the candidate positions separate and unfiltered.
 * SubTrial then starts from the mains' sum, adds the chosen positions through their chains,
 * converts to levels and scores them. The stages share one layout, with frequency running fastest,
 * then seat, then position.
 */
#include "room/SubPressures.h"

#include <complex>
#include <mutex>
#include <stdexcept>

#include "room/PressureLevel.h"
#include "room/ShareOut.h"

namespace muravel::room {

// The filters' chain is copied first and its gain, delay and polarity then overwritten, so
// whatever it held for those three is dropped. A delay of 12.5 ms becomes 0.0125 s.
SourceChain subChainOf(const SubTuning& setting, const SourceChain& filters) {
    SourceChain chain = filters;
    chain.gain_db = setting.gain_db;
    chain.delay_s = setting.delay_ms / 1000.0;
    chain.invert = setting.invert;
    return chain;
}

SubPressureTable makeSubPressureTable(const RoomSpec& spec, const std::vector<Point>& positions,
                                      const SourceChain& subFilters, unsigned jobs,
                                      const ResponseProgress& progress) {
    // The room with every position a subwoofer: what room would check.
    RoomSpec all = spec;
    const size_t mains = spec.speakers.size();
    // Chains are matched to speakers by index, so mains without chains get plain ones before the
    // subwoofers' are appended; otherwise the first subwoofer's chain would fall to the first
    // main.
    if (all.chains.empty()) all.chains.assign(mains, SourceChain{});
    for (const Point& p : positions) {
        all.speakers.push_back(p);
        all.chains.push_back(subChainOf({}, subFilters));
    }
    all.subwoofers = positions.size();
    // Checked before the buffers are sized and the threads start, so a bad room costs no
    // computation.
    if (const auto problem = checkRoomSpec(all)) throw std::invalid_argument(*problem);

    SubPressureTable table;
    table.frequencies_hz = spec.frequencies_hz;
    table.seats = spec.seats.size();
    table.positions = positions;
    table.subFilters = subFilters;
    table.filters = chainFiltersOf(subFilters, spec.frequencies_hz);
    const size_t nf = table.frequencies(), seats = table.seats, sources = all.speakers.size();
    const PairModel model = makePairModel(all);

    // Each source's sum at each seat alone, into zeros, as room makes it.
    std::vector<double> re(sources * seats * nf, 0.0), im(re.size(), 0.0);
    // Zero jobs still gives one worker. Each worker has its own image and impulse buffers, so the
    // sums share no scratch memory.
    const unsigned threads = std::max(1u, jobs);
    std::vector<SourceImages> images(threads);
    std::vector<LateImpulse> impulses(threads);
    std::mutex progressLock;
    size_t done = 0;
    shareOut(sources * seats, threads, [&](size_t item, unsigned worker) {
        // Items count seats within sources: with 4 seats, item 9 is source 2, seat 1. Each item
        // writes only its own nf values from item * nf on, so the results need no lock.
        const size_t source = item / seats, seat = item % seats;
        placeImages(model.lattice, all.size, all.speakers[source], images[worker]);
        addPairPressure(model, images[worker], all.speakers[source], all.seats[seat],
                        std::span<double>(re.data() + item * nf, nf), std::span<double>(im.data() + item * nf, nf),
                        impulses[worker]);
        if (progress) {
            // The count is raised and reported under the same lock, so progress sees it rise by
            // one each time.
            const std::lock_guard lock(progressLock);
            progress(++done, sources * seats);
        }
    });

    // The mains added seat by seat in their order, each through its chain
    // where it has one that is not plain, as room adds them.
    table.mainsRe.assign(seats * nf, 0.0);
    table.mainsIm.assign(seats * nf, 0.0);
    for (size_t k = 0; k < mains; ++k) {
        const SourceChain& chain = all.chains[k];
        // Left empty for a plain chain, which the inner loop takes as the sign to add the pressure
        // unmultiplied.
        const std::vector<std::complex<double>> factors =
            chain.plain() ? std::vector<std::complex<double>>{} : chainFactors(chain, spec.frequencies_hz);
        for (size_t s = 0; s < seats; ++s)
            for (size_t f = 0; f < nf; ++f) {
                const size_t from = (k * seats + s) * nf + f;
                if (factors.empty()) {
                    table.mainsRe[s * nf + f] += re[from];
                    table.mainsIm[s * nf + f] += im[from];
                } else {
                    const std::complex<double> p = std::complex<double>(re[from], im[from]) * factors[f];
                    table.mainsRe[s * nf + f] += p.real();
                    table.mainsIm[s * nf + f] += p.imag();
                }
            }
    }
    // The mains come first in the buffers, so their part is cut off and position 0 starts at index
    // 0, as SubPressureTable::at expects. With 2 mains, 3 seats and 100 frequencies the copy
    // starts at 600.
    table.re.assign(re.begin() + std::ptrdiff_t(mains * seats * nf), re.end());
    table.im.assign(im.begin() + std::ptrdiff_t(mains * seats * nf), im.end());
    return table;
}

// Holds the table by reference, so the table must outlive the trial. The buffer sizes are taken
// from re_, which therefore has to stay declared before im_ and level_.
SubTrial::SubTrial(const SubPressureTable& table)
    : table_(table), re_(table.seats * table.frequencies()), im_(re_.size()), level_(re_.size()),
      extremes_(table.seats) {}

// level_db needs room for seats times frequencies values, and the position indices are not checked
// against the table.
void SubTrial::levels(const size_t* position, const SubTuning* settings, size_t subs, double* level_db) {
    const size_t nf = table_.frequencies(), seats = table_.seats;
    // Starting from a fresh copy of the mains clears the previous trial's sums; with no subwoofers
    // the result is the mains alone.
    re_ = table_.mainsRe;
    im_ = table_.mainsIm;
    for (size_t j = 0; j < subs; ++j) {
        const SourceChain chain = subChainOf(settings[j], table_.subFilters);
        const bool plain = chain.plain();
        for (size_t f = 0; f < nf; ++f) {
            // The stored filters fit because subChainOf changes only gain, delay and polarity. The
            // factor doesn't depend on the seat, so it is worked out once per frequency, outside
            // the seat loop.
            const std::complex<double> factor =
                plain ? std::complex<double>(1.0)
                      : chainFactor(chain, table_.frequencies_hz[f], table_.filters, f);
            for (size_t s = 0; s < seats; ++s) {
                const size_t from = table_.at(position[j], s) + f;
                if (plain) {
                    re_[s * nf + f] += table_.re[from];
                    im_[s * nf + f] += table_.im[from];
                } else {
                    const std::complex<double> p = std::complex<double>(table_.re[from], table_.im[from]) * factor;
                    re_[s * nf + f] += p.real();
                    im_[s * nf + f] += p.imag();
                }
            }
        }
    }
    // Levels are taken only after all sources are in, since pressures add with their phase and
    // decibels do not.
    for (size_t i = 0; i < re_.size(); ++i) level_db[i] = pressureLevel_db(re_[i], im_[i]);
}

double SubTrial::score(const size_t* position, const SubTuning* settings, size_t subs, PlaceMetric metric,
                       SeatExtremes* extremes) {
    levels(position, settings, subs, level_.data());
    // Without a caller's buffer the seats' extremes go into the trial's own, which the next such
    // call reuses.
    return placementScore(level_.data(), table_.seats, table_.frequencies(), metric,
                          extremes ? extremes : extremes_.data());
}

} // namespace muravel::room
