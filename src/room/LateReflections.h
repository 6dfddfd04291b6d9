#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "room/Geometry.h"
#include "room/Materials.h"

namespace muravel::room {

// The late reflections of a room, the images of more than kEarlyOrder
// reflections, summed another way than term by term at every frequency: each
// image is scattered into a band-limited impulse response, sampled at
// kOversampling times the band's top frequency, as an 8-tap Kaiser-windowed
// sinc at its delay r / c with its amplitude gain / r; the response is then
// evaluated at the band's frequencies by a direct transform. An image costs
// eight multiply-adds in place of a sine and a cosine per frequency.
//
// The images are scattered by groups: one image along one axis (the group
// axis) with every image along the other two. Where only the group axis's
// boundaries change with frequency, an image's gain at every node is its
// group's gain along that axis times one number of the other two axes, so
// the group's images are scattered once, each with that one number, into a
// buffer of one value a sample, and the buffer is added into the band
// responses of every node at the group's gains: eight multiply-adds an image
// and a pass over the buffer a group, where scattering each image at every
// node would cost eight a node. Where the other axes' boundaries change too,
// the group's buffer holds every node.
//
// A boundary's absorption depends on frequency, and so does an image's gain.
// The band is cut at the octave centres, where the materials' curves bend
// (their coefficients are linear in the logarithm of frequency between
// centres and held below 125 Hz and above 4 kHz). In a piece of the band where
// no boundary's coefficient changes, one impulse response with the gains of
// that piece is exact; in a piece where some change, the response is made at
// a few Chebyshev nodes in the logarithm of frequency, with the gains of each
// node, and the transforms are interpolated between them (Lagrange, the
// piece's own nodes only: no node of another piece across a bend).
inline constexpr int kEarlyOrder = 20;
inline constexpr double kOversampling = 8.0;
inline constexpr int kTaps = 8;
inline constexpr int kNodesPerPiece = 5;  // Chebyshev nodes of a piece whose absorption varies
// A group's images go in turn into this many copies of its buffer, added
// when the group is done: neighbouring images overlap their taps, and
// writing them into one buffer would make each wait for the last.
inline constexpr size_t kImpulseCopies = 4;
// The most values one impulse response may hold, its nodes and its group
// buffer's copies counted (32 MB): its length grows with the order, the
// room's longest side and the band's top frequency, its nodes with the
// frequencies where the absorption changes.
inline constexpr size_t kMostImpulseValues = size_t(1) << 22;

// An axis image of the late sum: its coordinate is (1 - 2u) s + 2 l D, its
// sound met the low wall `low` and the high wall `high` times.
struct LateAxisImage {
    int u = 0;
    int l = 0;
    int low = 0;
    int high = 0;
};

// What the late sum of one room and band needs, built once and shared by
// every seat and speaker (read only, so by any number of threads).
struct LateModel {
    RoomSize size;
    double speedOfSound_mps = 343.0;
    double sampleRate_hz = 0.0;
    int maxOrder = 0;
    // The axis images of order 0 to maxOrder, by order: order 0 at index 0,
    // order n >= 1 at 2n - 1 and 2n.
    std::vector<LateAxisImage> axisImages;
    // The band responses: their frequencies (where the gains are taken) and
    // per axis and axis image the gain at each node:
    // gain[(axis * axisImages.size() + image) * nodes + node].
    std::vector<double> node_hz;
    std::vector<double> gain;
    // Per band frequency, its piece's first node, node count and the
    // interpolation weight of each (weight[frequency * kNodesPerPiece + k]).
    std::vector<double> frequency_hz;
    std::vector<size_t> firstNode;
    std::vector<size_t> nodeCount;
    std::vector<double> weight;
    // The impulse response's length in samples for an image of maxOrder,
    // and the samples kept before time 0 for the first taps.
    size_t length = 0;
    // The axis whose images make the groups: the one whose boundaries change
    // with frequency where only one does. The nodes a group's buffer holds:
    // 1 where the two other axes' gains are the same at every node (each
    // image's gain along them is then the one at node 0), else all of them.
    size_t groupAxis = 2;
    size_t groupNodes = 1;
    // Per axis image along the group axis, its gain split in two: the
    // product of the powers of its boundaries whose reflection changes with
    // frequency, per node (groupRow[image * nodes + node]), and of those
    // whose reflection does not (groupScale[image]). Images with the same
    // groupKey meet the changing boundaries alike, so they have the same
    // row and share one buffer (four images running along the axis where
    // one of its two boundaries changes).
    std::vector<double> groupRow;
    std::vector<double> groupScale;
    std::vector<int64_t> groupKey;

    size_t nodes() const { return node_hz.size(); }
    // The values of one sample: the band responses' and the group buffer's.
    size_t valuesPerSample() const { return nodes() + kImpulseCopies * groupNodes; }
    const double* gainOf(size_t axis, size_t image) const {
        return gain.data() + (axis * axisImages.size() + image) * nodes();
    }
};

// The highest order whose impulse response stays within kMostImpulseValues
// for the room, absorption, band and speed of sound (below kEarlyOrder when
// not even the early orders' would).
int lateOrderLimit(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                   std::span<const double> frequency_hz, double speedOfSound_mps);

// Where the band responses of a piece whose absorption varies are made: at
// kNodesPerPiece Chebyshev nodes, interpolated between (measured against the
// next: 3 nodes 0.03 dB off, 4 nodes 0.003 dB, 5 nodes 0.0005 dB at orders 60
// to 300 in a room of carpet on pad, heavy drapes and plasterboard), or at
// every frequency of the band, exact in the gains and the reference.
enum class LateNodes { Chebyshev, EveryFrequency };

// The model for orders up to maxOrder (any order; above kEarlyOrder it is
// used) of a room with those boundaries' absorption, band and speed of sound;
// throws std::length_error beyond lateOrderLimit.
LateModel makeLateModel(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                        std::span<const double> frequency_hz, double speedOfSound_mps, int maxOrder,
                        LateNodes nodeChoice = LateNodes::Chebyshev);

// A band-limited impulse response being filled: `length` samples, node by
// node per sample (h[sample * nodes + node]), with the range of samples
// written so far; and the buffer of a group being scattered, in
// kImpulseCopies copies, empty between calls: of one value a sample in
// single precision (single[copy * length + sample]) where the group's
// images differ only in a number, else of every node
// (group[(copy * length + sample) * groupNodes + node]).
struct LateImpulse {
    std::vector<double> h;
    std::vector<float> single;
    std::vector<double> group;
    size_t length = 0;
    size_t nodes = 1;
    size_t groupNodes = 1;
    size_t first = 0;
    size_t end = 0;  // one past the last sample written; first == end when empty

    void clear();
};

// Which images a scatter takes: all of them, or those whose axis image along
// the run axis (lateRunAxis) is of even order (u 0: its offset from the seat
// along that axis s - r + 2 l D) or of odd order (u 1: -(s + r) + 2 l D). The
// two halves add up to the whole; each depends on the source's and seat's
// coordinates along that axis only through s - r or s + r.
enum class LateHalf { All, Even, Odd };

// The axis of the runs of images that differ along one axis only: the one
// after the other axis of a group.
inline size_t lateRunAxis(const LateModel& model) { return (model.groupAxis + 2) % kAxisCount; }

// Scatters the images of orders fromOrder + 1 to toOrder (toOrder at most the
// model's maxOrder) of a source at `source` into the impulse response at
// `seat`, all of them or one half. Images of a source are added in a fixed
// order, so the same call gives the same bits whichever thread makes it.
void scatterLateImages(const LateModel& model, const Point& source, const Point& seat, int fromOrder, int toOrder,
                       LateImpulse& impulse, LateHalf half = LateHalf::All);

// Adds the impulse response's transform at the band's frequencies to (re, im):
// the pressure of the images scattered into it, exp(-i k r) convention.
void addLateTransform(const LateModel& model, LateImpulse& impulse, std::span<double> re, std::span<double> im);

// The windowed sinc's weight at x samples from an image's delay (|x| < 4),
// from the table the scatter reads; for tests.
double lateTapWeight(double x);

} // namespace muravel::room
