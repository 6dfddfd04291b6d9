#include "room/LateReflections.h"
#include "room/LateScatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "room/BesselI0.h"

namespace muravel::room {

namespace {

static_assert(kImpulseCopies >= 1 && kImpulseCopies <= kLateRunMostCopies, "the run takes 1 to 16 copies");
constexpr int kTableSteps = 1024;     // fractions of a sample the taps are tabulated at
constexpr double kKaiserBeta = 9.25;  // the window's shape: side lobes near -90 dB
constexpr size_t kGuard = kTaps;      // samples before time 0, for the first taps of the earliest image
constexpr size_t kTwiddleRun = 128;   // samples between exact phases in the transform
constexpr int kTapsBefore = kTaps / 2 - 1;  // taps before the sample an image falls after

// The taps at fractions i / kTableSteps of a sample past an image's delay,
// i = 0..kTableSteps (the last repeats the next sample's first for the
// interpolation). Left as the window gives them: scaling each row to sum to 1
// made the band's middle no better and its top worse.
struct TapTable {
    std::vector<double> w;  // [i * kTaps + k], tap k at sample floor(t) - 3 + k
    // Row i's taps, then w at i + 1 less w at i for the interpolation
    // ([i * 2 kTaps + k] and [i * 2 kTaps + kTaps + k]), in single precision
    // for the run of images of one value a sample: the one cache line an
    // image reads.
    alignas(64) std::array<float, size_t(kTableSteps) * 2 * kTaps> rows{};

    TapTable() : w(size_t(kTableSteps + 1) * kTaps) {
        const double norm = besselI0(kKaiserBeta);
        for (int i = 0; i <= kTableSteps; ++i) {
            const double frac = double(i) / kTableSteps;
            for (int k = 0; k < kTaps; ++k)
                w[size_t(i) * kTaps + k] = weightAt(double(k - kTapsBefore) - frac, norm);
        }
        for (size_t i = 0; i < size_t(kTableSteps); ++i)
            for (size_t k = 0; k < kTaps; ++k) {
                rows[i * 2 * kTaps + k] = float(w[i * kTaps + k]);
                rows[i * 2 * kTaps + kTaps + k] = float(w[(i + 1) * kTaps + k] - w[i * kTaps + k]);
            }
    }

    static double weightAt(double x, double norm) {
        const double half = kTaps / 2.0;
        if (std::fabs(x) >= half) return 0.0;
        const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double q = x / half;
        return sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - q * q)) / norm;
    }
};

const TapTable& tapTable() {
    static const TapTable table;
    return table;
}

// Pieces of the band between the octave centres, where every boundary's
// coefficient is linear in the logarithm of frequency (or constant).
struct Piece {
    double lo_hz, hi_hz;
    size_t firstFrequency, frequencyCount;
};

std::vector<Piece> piecesOf(std::span<const double> f) {
    std::vector<double> cuts;
    for (double c : kOctaveBands_hz)
        if (c > f.front() && c < f.back()) cuts.push_back(c);
    std::vector<Piece> pieces;
    size_t next = 0;
    double lo = f.front();
    for (size_t c = 0; c <= cuts.size(); ++c) {
        const double hi = c < cuts.size() ? cuts[c] : f.back();
        const size_t first = next;
        while (next < f.size() && (f[next] <= hi || c == cuts.size())) ++next;
        if (next > first) pieces.push_back(Piece{lo, hi, first, next - first});
        lo = hi;
    }
    return pieces;
}

// The image's amplitude at each node times each tap, into the samples from
// `out` on. Nothing overlaps, so the loop over the nodes runs lane by lane.
void addTaps(double* __restrict out, const double* __restrict w, const double* __restrict amplitude,
             size_t nodes) {
    for (int k = 0; k < kTaps; ++k) {
        double* __restrict row = out + size_t(k) * nodes;
        const double wk = w[k];
#pragma GCC ivdep
        for (size_t j = 0; j < nodes; ++j) row[j] += wk * amplitude[j];
    }
}

} // namespace

double lateTapWeight(double x) {
    return TapTable::weightAt(x, besselI0(kKaiserBeta));
}

namespace {

// No image of order N lies farther than (N + 3) times the longest side from a
// seat inside the room: per axis it is at most (n + 1) sides off. The
// response holds the taps of the latest, and the guard before time 0.
size_t lengthFor(const RoomSize& size, double sampleRate_hz, double speedOfSound_mps, int order) {
    const double longest = std::max({size.x_m, size.y_m, size.z_m});
    const double lastDelay = (double(order) + 3.0) * longest / speedOfSound_mps * sampleRate_hz;
    return size_t(std::ceil(lastDelay)) + 2 * kGuard + kTaps;
}

} // namespace

int lateOrderLimit(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                   std::span<const double> frequency_hz, double speedOfSound_mps) {
    const LateModel nodes = makeLateModel(size, absorption, frequency_hz, speedOfSound_mps, 0);
    const double perSample = double(nodes.valuesPerSample());
    const double longest = std::max({size.x_m, size.y_m, size.z_m});
    const double samples = double(kMostImpulseValues) / perSample - double(2 * kGuard + kTaps) - 1.0;
    const double order = std::floor(samples * speedOfSound_mps / (nodes.sampleRate_hz * longest)) - 3.0;
    int limit = int(std::clamp(order, -1.0, 1e6));
    while (limit >= 0 && nodes.valuesPerSample() * lengthFor(size, nodes.sampleRate_hz, speedOfSound_mps, limit) >
                             kMostImpulseValues)
        --limit;
    return limit;
}

LateModel makeLateModel(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                        std::span<const double> frequency_hz, double speedOfSound_mps, int maxOrder,
                        LateNodes nodeChoice) {
    if (maxOrder < 0 || frequency_hz.empty() || !(speedOfSound_mps > 0.0))
        throw std::invalid_argument("late reflections of an empty band or a negative order");
    LateModel model;
    model.size = size;
    model.speedOfSound_mps = speedOfSound_mps;
    model.maxOrder = maxOrder;
    const double top_hz = *std::max_element(frequency_hz.begin(), frequency_hz.end());
    model.sampleRate_hz = kOversampling * top_hz;
    model.frequency_hz.assign(frequency_hz.begin(), frequency_hz.end());

    model.axisImages.push_back({0, 0, 0, 0});
    for (int n = 1; n <= maxOrder; ++n) {
        // Odd orders: u 1, l = (n + 1) / 2 or -(n - 1) / 2; even: u 0, l = +-n / 2.
        if (n % 2 == 1) {
            const int l = (n + 1) / 2;
            model.axisImages.push_back({1, l, l - 1, l});
            model.axisImages.push_back({1, 1 - l, l, l - 1});
        } else {
            model.axisImages.push_back({0, n / 2, n / 2, n / 2});
            model.axisImages.push_back({0, -n / 2, n / 2, n / 2});
        }
    }

    // The nodes: one for a piece where no coefficient changes, the band's own
    // frequencies where a piece holds no more than the Chebyshev nodes would
    // be, the Chebyshev nodes in the logarithm of frequency otherwise.
    const std::vector<Piece> pieces = piecesOf(frequency_hz);
    const size_t nf = frequency_hz.size();
    model.firstNode.resize(nf);
    model.nodeCount.resize(nf);
    model.weight.assign(nf * kNodesPerPiece, 0.0);
    std::vector<size_t> constantNodes;
    for (const Piece& p : pieces) {
        bool varies = false;
        for (const OctaveCoefficients& a : absorption)
            varies = varies || absorptionAt(a, p.lo_hz) != absorptionAt(a, p.hi_hz);
        size_t first = model.node_hz.size();
        if (!varies) {
            // A piece of constant absorption shares the node of an earlier
            // one with the same coefficients: a flat room has one node.
            const double at_hz = std::sqrt(p.lo_hz * p.hi_hz);
            bool shared = false;
            for (size_t j = 0; j < constantNodes.size() && !shared; ++j) {
                bool same = true;
                for (const OctaveCoefficients& a : absorption)
                    same = same && absorptionAt(a, model.node_hz[constantNodes[j]]) == absorptionAt(a, at_hz);
                if (same) first = constantNodes[j], shared = true;
            }
            if (!shared) {
                constantNodes.push_back(first);
                model.node_hz.push_back(at_hz);
            }
            for (size_t q = p.firstFrequency; q < p.firstFrequency + p.frequencyCount; ++q) {
                model.firstNode[q] = first, model.nodeCount[q] = 1;
                model.weight[q * kNodesPerPiece] = 1.0;
            }
        } else if (p.frequencyCount <= size_t(kNodesPerPiece) || nodeChoice == LateNodes::EveryFrequency) {
            for (size_t q = p.firstFrequency; q < p.firstFrequency + p.frequencyCount; ++q) {
                model.firstNode[q] = model.node_hz.size(), model.nodeCount[q] = 1;
                model.weight[q * kNodesPerPiece] = 1.0;
                model.node_hz.push_back(frequency_hz[q]);
            }
        } else {
            const double uLo = std::log(p.lo_hz), uHi = std::log(p.hi_hz);
            double u[kNodesPerPiece];
            for (int j = 0; j < kNodesPerPiece; ++j) {
                u[j] = 0.5 * (uLo + uHi) +
                       0.5 * (uHi - uLo) * std::cos(std::numbers::pi * (2.0 * j + 1.0) / (2.0 * kNodesPerPiece));
                model.node_hz.push_back(std::exp(u[j]));
            }
            for (size_t q = p.firstFrequency; q < p.firstFrequency + p.frequencyCount; ++q) {
                model.firstNode[q] = first, model.nodeCount[q] = kNodesPerPiece;
                const double x = std::log(frequency_hz[q]);
                for (int j = 0; j < kNodesPerPiece; ++j) {
                    double l = 1.0;
                    for (int i = 0; i < kNodesPerPiece; ++i)
                        if (i != j) l *= (x - u[i]) / (u[j] - u[i]);
                    model.weight[q * kNodesPerPiece + size_t(j)] = l;
                }
            }
        }
    }

    const size_t nodes = model.nodes();
    const size_t na = model.axisImages.size();
    model.gain.resize(kAxisCount * na * nodes);
    for (size_t j = 0; j < nodes; ++j) {
        for (size_t axis = 0; axis < kAxisCount; ++axis) {
            const double rLo = reflectionFactorOf(absorptionAt(absorption[lowBoundaryOf(axis)], model.node_hz[j]));
            const double rHi = reflectionFactorOf(absorptionAt(absorption[highBoundaryOf(axis)], model.node_hz[j]));
            for (size_t i = 0; i < na; ++i) {
                const LateAxisImage& a = model.axisImages[i];
                // pow(0, 0) is 1: a wall that reflects nothing, met no time, passes the image.
                model.gain[(axis * na + i) * nodes + j] = std::pow(rLo, a.low) * std::pow(rHi, a.high);
            }
        }
    }

    // The group axis: the one axis whose gains differ between nodes, where
    // only one does; where two or three do, the groups' buffers hold every
    // node. Gains are compared bit for bit, each axis image at every node
    // against node 0.
    std::array<bool, kAxisCount> varies{};
    for (size_t axis = 0; axis < kAxisCount; ++axis)
        for (size_t i = 0; i < na && !varies[axis]; ++i) {
            const double* g = model.gainOf(axis, i);
            for (size_t j = 1; j < nodes && !varies[axis]; ++j) varies[axis] = g[j] != g[0];
        }
    const size_t varying = size_t(std::count(varies.begin(), varies.end(), true));
    model.groupAxis = 2;
    for (size_t axis = 0; axis < kAxisCount; ++axis)
        if (varies[axis]) model.groupAxis = axis;
    model.groupNodes = varying <= 1 ? 1 : nodes;
    {
        const size_t g = model.groupAxis;
        const OctaveCoefficients& lo = absorption[lowBoundaryOf(g)];
        const OctaveCoefficients& hi = absorption[highBoundaryOf(g)];
        std::vector<double> rLo(nodes), rHi(nodes);
        for (size_t j = 0; j < nodes; ++j) {
            rLo[j] = reflectionFactorOf(absorptionAt(lo, model.node_hz[j]));
            rHi[j] = reflectionFactorOf(absorptionAt(hi, model.node_hz[j]));
        }
        const bool loVaries = std::any_of(rLo.begin(), rLo.end(), [&](double r) { return r != rLo[0]; });
        const bool hiVaries = std::any_of(rHi.begin(), rHi.end(), [&](double r) { return r != rHi[0]; });
        model.groupRow.resize(na * nodes);
        model.groupScale.resize(na);
        model.groupKey.resize(na);
        for (size_t i = 0; i < na; ++i) {
            const LateAxisImage& im = model.axisImages[i];
            const int loChanging = loVaries ? im.low : 0, hiChanging = hiVaries ? im.high : 0;
            model.groupScale[i] = std::pow(rLo[0], im.low - loChanging) * std::pow(rHi[0], im.high - hiChanging);
            model.groupKey[i] = int64_t(loChanging) * (int64_t(1) << 32) + int64_t(hiChanging);
            for (size_t j = 0; j < nodes; ++j)
                model.groupRow[i * nodes + j] = std::pow(rLo[j], loChanging) * std::pow(rHi[j], hiChanging);
        }
    }

    model.length = lengthFor(size, model.sampleRate_hz, speedOfSound_mps, maxOrder);
    if (maxOrder > 0 && double(model.valuesPerSample()) * double(model.length) > double(kMostImpulseValues))
        throw std::length_error("the late reflections' impulse response would be too long");
    return model;
}

void LateImpulse::clear() {
    if (first < end)
        std::fill(h.begin() + std::ptrdiff_t(first * nodes), h.begin() + std::ptrdiff_t(end * nodes), 0.0);
    first = end = 0;
}

namespace {

// The axis images of order n lie at firstOfOrder(n) up to endOfOrder(n).
size_t firstOfOrder(int n) { return n <= 0 ? size_t(0) : size_t(2 * n - 1); }
size_t endOfOrder(int n) { return size_t(2 * n + 1); }

// Where an image at `t` samples (the guard counted) puts its taps: the
// first sample and the taps' weights, interpolated in the table.
struct TapsAt {
    size_t start;
    double w[kTaps];
};

inline void tapsAt(double t, const double* table, TapsAt& taps) {
    const size_t n0 = size_t(t);
    const double step = (t - double(n0)) * kTableSteps;
    const size_t row = size_t(step);
    const double mu = step - double(row);
    const double* t0 = table + row * kTaps;
    const double* t1 = t0 + kTaps;
    for (int k = 0; k < kTaps; ++k) taps.w[k] = t0[k] + mu * (t1[k] - t0[k]);
    taps.start = n0 - size_t(kTapsBefore);
}

} // namespace

void scatterLateImages(const LateModel& model, const Point& source, const Point& seat, int fromOrder, int toOrder,
                       LateImpulse& impulse, LateHalf half) {
    if (toOrder > model.maxOrder) throw std::invalid_argument("late images beyond the model's order");
    fromOrder = std::max(fromOrder, -1);
    if (toOrder <= fromOrder) return;
    const size_t nodes = model.nodes();
    const size_t groupNodes = model.groupNodes;
    const size_t length = model.length;
    // A group buffer of one value a sample is of floats (the run's), of
    // every node of doubles.
    const size_t singleSize = groupNodes == 1 ? kImpulseCopies * length : 0;
    const size_t groupSize = groupNodes == 1 ? 0 : kImpulseCopies * length * groupNodes;
    if (impulse.h.size() != length * nodes || impulse.single.size() != singleSize ||
        impulse.group.size() != groupSize) {
        impulse.h.assign(length * nodes, 0.0);
        impulse.single.assign(singleSize, 0.0f);
        impulse.group.assign(groupSize, 0.0);
        impulse.length = length;
        impulse.nodes = nodes;
        impulse.groupNodes = groupNodes;
        impulse.first = impulse.end = 0;
    }
    const size_t g = model.groupAxis, a = (g + 1) % kAxisCount, b = (g + 2) % kAxisCount;
    const size_t count = size_t(2 * toOrder + 1);
    // Per axis, each axis image's offset from the seat, squared; along the
    // two axes within a group, each axis image's gain at node 0 (all of them
    // where the group's buffer holds one node).
    std::vector<double> d2[kAxisCount];
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        d2[axis].resize(count);
        for (size_t i = 0; i < count; ++i) {
            const LateAxisImage& im = model.axisImages[i];
            const double d = double(1 - 2 * im.u) * source[axis] + 2.0 * double(im.l) * model.size[axis] - seat[axis];
            d2[axis][i] = d * d;
        }
    }
    std::vector<double> gainA(count), gainB(count);
    for (size_t i = 0; i < count; ++i) gainA[i] = model.gainOf(a, i)[0], gainB[i] = model.gainOf(b, i)[0];
    // The axis images along the run's axis that the scatter takes, in their
    // order: all, or those of even or odd order (one of each order below
    // 1, two of each above, as in the whole list, so an order's images lie
    // at the same places of the half as a whole list's at half the order).
    std::vector<size_t> along;
    for (size_t i = 0; i < count; ++i) {
        const bool even = ((i + 1) / 2) % 2 == 0;
        if (half == LateHalf::All || even == (half == LateHalf::Even)) along.push_back(i);
    }
    {
        std::vector<double> d2b(along.size()), gainBh(along.size());
        for (size_t k = 0; k < along.size(); ++k) d2b[k] = d2[b][along[k]], gainBh[k] = gainB[along[k]];
        d2[b] = std::move(d2b);
        gainB = std::move(gainBh);
    }
    // The places in `along` of the images of orders lo to hi.
    const auto alongRange = [half](int lo, int hi) -> std::pair<size_t, size_t> {
        if (half == LateHalf::All) return {firstOfOrder(lo), endOfOrder(hi)};
        if (half == LateHalf::Even) {
            const int mLo = (lo + 1) / 2, mHi = hi / 2;
            return mLo > mHi ? std::pair<size_t, size_t>{0, 0} : std::pair{firstOfOrder(mLo), endOfOrder(mHi)};
        }
        if (hi < 1) return {0, 0};
        const int mLo = lo / 2, mHi = (hi - 1) / 2;
        return mLo > mHi ? std::pair<size_t, size_t>{0, 0} : std::pair{size_t(2 * mLo), size_t(2 * mHi + 2)};
    };

    const double perMetre = model.sampleRate_hz / model.speedOfSound_mps;
    const double* table = tapTable().w.data();
    double* const h = impulse.h.data();
    double* const buffer = impulse.group.data();
    float* const single = impulse.single.data();
    const size_t copyStride = length * groupNodes;
    size_t copy = 0;  // the copy the next image goes into, in turn (the run's where it scatters)
    size_t lowest = length, highest = 0;        // the group buffer's samples written (the run's likewise)
    size_t allLowest = length, allHighest = 0;  // the band responses'
    std::vector<double> amplitude(groupNodes);
    TapsAt taps;
    LateRun run;
    run.perMetre = perMetre;
    run.guard = double(kGuard);
    run.rows = tapTable().rows.data();
    run.tableSteps = kTableSteps;
    run.tapsBefore = kTapsBefore;
    run.buffer = single;
    run.copyStride = copyStride;
    run.copies = kImpulseCopies;
    run.lowest = length;

    // The group's buffer added into the band responses at the group axis
    // image's gains, its copies in their order, and left empty.
    const auto flush = [&](const double* gainG) {
        if (groupNodes == 1) lowest = run.lowest, highest = run.highest;
        if (lowest >= highest) return;
        for (size_t n = lowest; n < highest; ++n) {
            double* out = h + n * nodes;
            if (groupNodes == 1) {
                double v = double(single[n]);
                single[n] = 0.0f;
                for (size_t c = 1; c < kImpulseCopies; ++c) {
                    float& at = single[c * copyStride + n];
                    v += double(at), at = 0.0f;
                }
                for (size_t j = 0; j < nodes; ++j) out[j] += gainG[j] * v;
            } else {
                for (size_t j = 0; j < nodes; ++j) {
                    double v = buffer[n * nodes + j];
                    buffer[n * nodes + j] = 0.0;
                    for (size_t c = 1; c < kImpulseCopies; ++c) {
                        double& at = buffer[c * copyStride + n * nodes + j];
                        v += at, at = 0.0;
                    }
                    out[j] += gainG[j] * v;
                }
            }
        }
        allLowest = std::min(allLowest, lowest);
        allHighest = std::max(allHighest, highest);
        lowest = length, highest = 0;
        run.lowest = length, run.highest = 0;
    };

    for (int og = 0; og <= toOrder; ++og) {
        for (size_t ig = firstOfOrder(og); ig < endOfOrder(og); ++ig) {
            const double dg2 = d2[g][ig];
            const double scaleG = model.groupScale[ig];
            for (int oa = 0; og + oa <= toOrder; ++oa) {
                const int obLo = std::max(0, fromOrder + 1 - og - oa), obHi = toOrder - og - oa;
                const auto [ibFirst, ibEnd] = alongRange(obLo, obHi);
                if (ibFirst >= ibEnd) continue;
                for (size_t ia = firstOfOrder(oa); ia < endOfOrder(oa); ++ia) {
                    const double dga2 = dg2 + d2[a][ia];
                    if (groupNodes == 1) {
                        run.base2 = dga2;
                        run.baseGain = gainA[ia] * scaleG;
                        run.offset2 = d2[b].data() + ibFirst;
                        run.gain = gainB.data() + ibFirst;
                        run.count = ibEnd - ibFirst;
                        scatterLateRun(run);
                    } else {
                        const double* ga = model.gainOf(a, ia);
                        for (size_t ib = ibFirst; ib < ibEnd; ++ib) {
                            const double r = std::sqrt(dga2 + d2[b][ib]);
                            tapsAt(r * perMetre + double(kGuard), table, taps);
                            const double* gb = model.gainOf(b, along[ib]);
                            const double spread = scaleG / r;
                            for (size_t j = 0; j < nodes; ++j) amplitude[j] = ga[j] * gb[j] * spread;
                            addTaps(buffer + copy * copyStride + taps.start * nodes, taps.w, amplitude.data(), nodes);
                            copy = copy + 1 == kImpulseCopies ? 0 : copy + 1;
                            lowest = std::min(lowest, taps.start);
                            highest = std::max(highest, taps.start + kTaps);
                        }
                    }
                }
            }
            // The next image along the group axis with the same row shares
            // the buffer.
            if (ig + 1 < endOfOrder(toOrder) && model.groupKey[ig + 1] == model.groupKey[ig]) continue;
            flush(model.groupRow.data() + ig * nodes);
        }
    }
    if (allLowest < allHighest) {
        if (impulse.first == impulse.end) {
            impulse.first = allLowest, impulse.end = allHighest;
        } else {
            impulse.first = std::min(impulse.first, allLowest);
            impulse.end = std::max(impulse.end, allHighest);
        }
    }
}

void addLateTransform(const LateModel& model, LateImpulse& impulse, std::span<double> re, std::span<double> im) {
    const size_t nf = model.frequency_hz.size();
    if (re.size() < nf || im.size() < nf) throw std::invalid_argument("frequency arrays shorter than the band");
    if (impulse.first >= impulse.end) return;
    const size_t nodes = model.nodes();
    const double* const h = impulse.h.data();
    for (size_t q = 0; q < nf; ++q) {
        const double omega = 2.0 * std::numbers::pi * model.frequency_hz[q] / model.sampleRate_hz;
        const double stepRe = std::cos(omega), stepIm = -std::sin(omega);
        const size_t n0 = model.firstNode[q], count = model.nodeCount[q];
        const double* weight = model.weight.data() + q * kNodesPerPiece;
        double sumRe = 0.0, sumIm = 0.0;
        for (size_t run = impulse.first; run < impulse.end; run += kTwiddleRun) {
            // The phase exp(-i omega (n - guard)) exactly at the start of each
            // run, by rotation within it.
            const double phase = omega * (double(run) - double(kGuard));
            double zRe = std::cos(phase), zIm = -std::sin(phase);
            const size_t runEnd = std::min(impulse.end, run + kTwiddleRun);
            for (size_t n = run; n < runEnd; ++n) {
                const double* at = h + n * nodes + n0;
                double v = at[0];
                if (count > 1) {
                    v *= weight[0];
                    for (size_t j = 1; j < count; ++j) v += weight[j] * at[j];
                }
                sumRe += v * zRe;
                sumIm += v * zIm;
                const double nextRe = zRe * stepRe - zIm * stepIm;
                zIm = zRe * stepIm + zIm * stepRe;
                zRe = nextRe;
            }
        }
        re[q] += sumRe;
        im[q] += sumIm;
    }
}

} // namespace muravel::room
