#include "room/RoomModes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace muravel::room {

namespace {

// The most steps of the outer loops one count or listing of a kind may take;
// beyond it a count is estimated and a list left out.
constexpr double kMostSteps = 4e6;

// The axes a mode's half waves run along (its nonzero n), the loops' outer
// axes first and the inner one, the longest, last.
struct Support {
    int axes = 0;
    size_t axis[3] = {0, 0, 0};
};

// The supports of a kind: one axis, two or all three.
std::vector<Support> supportsOf(ModeKind kind, const RoomSize& size) {
    static const std::vector<std::vector<size_t>> kAxial{{0}, {1}, {2}}, kTangential{{0, 1}, {0, 2}, {1, 2}},
        kOblique{{0, 1, 2}};
    const auto& sets = kind == ModeKind::Axial ? kAxial : kind == ModeKind::Tangential ? kTangential : kOblique;
    std::vector<Support> supports;
    for (const std::vector<size_t>& set : sets) {
        Support s;
        s.axes = int(set.size());
        std::copy(set.begin(), set.end(), s.axis);
        // The longest axis innermost: the fewest outer steps.
        for (int i = 1; i < s.axes; ++i)
            for (int j = i; j > 0 && size[s.axis[j]] < size[s.axis[j - 1]]; --j) std::swap(s.axis[j], s.axis[j - 1]);
        supports.push_back(s);
    }
    return supports;
}

class ModeLattice {
public:
    ModeLattice(const RoomSize& size, double c) : size_(size), c_(c) {}

    double frequency(const int64_t n[3]) const {
        const double a = double(n[0]) / size_.x_m, b = double(n[1]) / size_.y_m, d = double(n[2]) / size_.z_m;
        return 0.5 * c_ * std::sqrt(a * a + b * b + d * d);
    }

    // Outer steps of the loops over a support up to u_hz; infinite where a
    // count of half waves would not be exact in a double.
    double steps(const Support& s, double u_hz) const {
        double steps = 1.0;
        for (int i = 0; i + 1 < s.axes; ++i) steps *= 2.0 * u_hz * size_[s.axis[i]] / c_ + 1.0;
        if (!(2.0 * u_hz * size_[s.axis[s.axes - 1]] / c_ < 1e15)) return INFINITY;
        return steps;
    }

    // Calls each(n) for the runs of modes of the support from lo_hz to u_hz:
    // each(n, first, last) with n's inner axis running first..last.
    template <class Each>
    void forEachRun(const Support& s, double lo_hz, double u_hz, Each each) const {
        int64_t n[3] = {0, 0, 0};
        const size_t inner = s.axis[s.axes - 1];
        // The outer axes at 1 and up while the lowest inner mode stays in.
        auto run = [&] {
            n[inner] = 1;
            if (frequency(n) > u_hz) return false;
            const double d = size_[inner];
            double rest = 0.0;
            for (int i = 0; i + 1 < s.axes; ++i) {
                const double a = double(n[s.axis[i]]) / size_[s.axis[i]];
                rest += a * a;
            }
            const double lo = 2.0 * lo_hz / c_, hi = 2.0 * u_hz / c_;
            int64_t first = std::max<int64_t>(1, int64_t(std::ceil(d * std::sqrt(std::max(0.0, lo * lo - rest)))));
            int64_t last = int64_t(std::floor(d * std::sqrt(std::max(0.0, hi * hi - rest))));
            // The square roots may miss by one either way: the frequencies decide.
            n[inner] = first - 1;
            while (first > 1 && frequency(n) >= lo_hz) --first, --n[inner];
            n[inner] = first;
            while (frequency(n) < lo_hz) ++first, ++n[inner];
            n[inner] = last + 1;
            while (frequency(n) <= u_hz) ++last, ++n[inner];
            n[inner] = last;
            while (last >= first && frequency(n) > u_hz) --last, --n[inner];
            if (last >= first) each(n, inner, first, last);
            return true;
        };
        if (s.axes == 1) {
            run();
        } else if (s.axes == 2) {
            for (n[s.axis[0]] = 1; run(); ++n[s.axis[0]]) {
            }
        } else {
            for (n[s.axis[0]] = 1;; ++n[s.axis[0]]) {
                n[s.axis[1]] = 1;
                if (!run()) break;
                for (++n[s.axis[1]]; run(); ++n[s.axis[1]]) {
                }
                n[s.axis[1]] = 0;
            }
        }
    }

    double exactCount(const Support& s, double lo_hz, double u_hz) const {
        double count = 0.0;
        forEachRun(s, lo_hz, u_hz, [&](const int64_t*, size_t, int64_t first, int64_t last) {
            count += double(last - first + 1);
        });
        return count;
    }

    // The lattice points of the support below f_hz, by the volume, area and
    // edge terms of the ellipsoid's part with every n of the support >= 1.
    double estimatedBelow(const Support& s, double f_hz) const {
        const double rho = 2.0 * f_hz / c_;
        const double a = size_[s.axis[0]], b = s.axes > 1 ? size_[s.axis[1]] : 0.0,
                     e = s.axes > 2 ? size_[s.axis[2]] : 0.0;
        double n = 0.0;
        if (s.axes == 1) n = rho * a - 0.5;
        if (s.axes == 2) n = std::numbers::pi / 4.0 * rho * rho * a * b - rho / 2.0 * (a + b) + 0.25;
        if (s.axes == 3)
            n = std::numbers::pi / 6.0 * rho * rho * rho * a * b * e -
                std::numbers::pi / 8.0 * rho * rho * (a * b + b * e + a * e) + rho / 4.0 * (a + b + e) - 0.125;
        return std::max(0.0, n);
    }

private:
    RoomSize size_;
    double c_;
};

} // namespace

ModeSurvey surveyModes(const RoomSize& size, double speedOfSound_mps, double lo_hz, double hi_hz,
                       size_t mostPerKind) {
    ModeSurvey survey;
    const double c = speedOfSound_mps;
    if (!(c > 0.0) || !(hi_hz > 0.0) || !(hi_hz >= lo_hz) || !std::isfinite(c) || !std::isfinite(hi_hz))
        return survey;
    lo_hz = std::max(lo_hz, 0.0);
    const ModeLattice lattice(size, c);
    for (ModeKind kind : {ModeKind::Axial, ModeKind::Tangential, ModeKind::Oblique}) {
        const std::vector<Support> supports = supportsOf(kind, size);
        auto steps = [&](double u_hz) {
            double total = 0.0;
            for (const Support& s : supports) total += lattice.steps(s, u_hz);
            return total;
        };
        auto estimated = [&](double from_hz, double to_hz) {
            double total = 0.0;
            for (const Support& s : supports)
                total += std::max(0.0, lattice.estimatedBelow(s, to_hz) - lattice.estimatedBelow(s, from_hz));
            return total;
        };
        ModeCount& count = survey.count[size_t(kind)];
        if (steps(hi_hz) <= kMostSteps) {
            for (const Support& s : supports) count.count += lattice.exactCount(s, lo_hz, hi_hz);
        } else {
            count.count = estimated(lo_hz, hi_hz);
            count.exact = false;
        }
        if (mostPerKind == 0) continue;

        // The top of the list: where the estimate holds twice the modes
        // listed, widened while the modes found fall short.
        double u_hz = hi_hz;
        if (!count.exact || count.count > double(mostPerKind)) {
            double low = lo_hz, high = hi_hz;
            for (int i = 0; i < 100 && low < high; ++i) {
                const double middle = 0.5 * (low + high);
                (estimated(lo_hz, middle) >= 2.0 * double(mostPerKind) ? high : low) = middle;
            }
            u_hz = std::min(hi_hz, std::max(high, std::nextafter(lo_hz, INFINITY)));
        }
        // A list far longer than asked (an estimate far off) is cut to a
        // narrower band and made again.
        constexpr size_t kMostFound = 1'000'000;
        std::vector<RoomMode> found;
        for (int tries = 0;; ++tries) {
            if (steps(u_hz) > kMostSteps || tries == 60) {
                survey.listed[size_t(kind)] = false;
                found.clear();
                break;
            }
            found.clear();
            bool full = false;
            for (const Support& s : supports)
                lattice.forEachRun(s, lo_hz, u_hz, [&](const int64_t* at, size_t inner, int64_t first, int64_t last) {
                    int64_t n[3] = {at[0], at[1], at[2]};
                    for (n[inner] = first; n[inner] <= last && !full; ++n[inner]) {
                        found.push_back(RoomMode{n[0], n[1], n[2], lattice.frequency(n), kind});
                        full = found.size() >= kMostFound;
                    }
                });
            if (full) {
                u_hz = lo_hz + 0.25 * (u_hz - lo_hz);
                continue;
            }
            if (found.size() >= mostPerKind || u_hz >= hi_hz) break;
            u_hz = std::min(hi_hz, lo_hz + 2.0 * (u_hz - lo_hz));
        }
        std::sort(found.begin(), found.end(), [](const RoomMode& p, const RoomMode& q) {
            if (p.frequency_hz != q.frequency_hz) return p.frequency_hz < q.frequency_hz;
            if (p.nx != q.nx) return p.nx < q.nx;
            if (p.ny != q.ny) return p.ny < q.ny;
            return p.nz < q.nz;
        });
        if (found.size() > mostPerKind) found.resize(mostPerKind);
        survey.lowest.insert(survey.lowest.end(), found.begin(), found.end());
    }
    std::stable_sort(survey.lowest.begin(), survey.lowest.end(),
                     [](const RoomMode& p, const RoomMode& q) { return p.frequency_hz < q.frequency_hz; });
    return survey;
}

std::vector<RoomMode> roomModes(const RoomSize& size, double speedOfSound_mps, double lo_hz, double hi_hz,
                                size_t mostPerKind) {
    return surveyModes(size, speedOfSound_mps, lo_hz, hi_hz, mostPerKind).lowest;
}

double schroederFrequency_hz(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                             double frequency_hz) {
    const double areas[kBoundaryCount] = {size.y_m * size.z_m, size.y_m * size.z_m, size.x_m * size.z_m,
                                          size.x_m * size.z_m, size.x_m * size.y_m, size.x_m * size.y_m};
    double sabins = 0.0;
    for (size_t b = 0; b < kBoundaryCount; ++b) sabins += areas[b] * absorptionAt(absorption[b], frequency_hz);
    if (!(sabins > 0.0)) return std::numeric_limits<double>::infinity();
    const double volume = size.x_m * size.y_m * size.z_m;
    const double t60 = 0.161 * volume / sabins;
    return 2000.0 * std::sqrt(t60 / volume);
}

} // namespace muravel::room
