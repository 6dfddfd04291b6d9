#pragma once
// The image sum's loop, written once for any vector width: each form of it
// (room/ImageSum.cpp, ImageSumAvx.cpp, ImageSumAvx512.cpp) instantiates it
// with a lanes type of its own, declared in an unnamed namespace of that
// file, so every instantiation is private to the file that was compiled for
// its processor. For the same reason nothing here calls a function of
// another header: a shared inline function compiled for a wider processor
// might be the copy the linker keeps for everyone.
//
// A lanes type L gives: the vector type V and its width kWidth in doubles;
// load, store (unaligned), splat, add, sub, mul, each one rounding per lane
// as the scalar operation rounds; phaseOf(k), the phase per metre in the
// unit its sinCos takes; and sinCos(t, sine, cosine).
#include <cmath>
#include <cstddef>

#include "room/ImageSum.h"

namespace muravel::room::kernel {

// Every so many octaves a frequency takes a sine and cosine of its own
// rather than the square of the one an octave down: each squaring doubles
// the relative error it is handed, so the chain stays short.
inline constexpr size_t kOctavesPerSeed = 8;
// What one pass over the lattice keeps on the stack: the phases and the x
// and y gains of at most kPassValues frequencies, at most kPassColumns of
// the lowest octave's.
inline constexpr size_t kPassValues = 1024;
inline constexpr size_t kPassColumns = 256;

// Images summed together: their sums share the loads and stores of the sums
// and of the x and y gains, and each frequency's sum still adds them one by
// one in the lattice's order, so the bits are those of one at a time.
inline constexpr size_t kImagesAtOnce = 2;

// The frequencies of one pass: the columns j0 <= j < j0 + used of the lowest
// octave and the octaves m0 <= m < m0 + octaves above them, frequency
// m * stride + j. Its arrays hold a row of `columns` values (a whole number
// of vectors) per octave; the lanes past the band are worked out too, from
// phases and gains of 0, and dropped.
//
// These types are plain aggregates, with no constructor of their own: a
// constructor would be an inline function shared by every form's file.
struct Pass {
    size_t j0, used, m0, octaves, columns;
    size_t vectors;  // the lanes worked in the lowest octave: used, rounded up to whole vectors
    // The lanes each octave works: whole vectors up to its last frequency,
    // so no gain is read more than a vector's width past the band's end.
    // Only the last octave can end early.
    size_t rowEnd[kPassValues];
    // The octaves in runs that start from one seed's sine and cosine (the
    // seed's row of the sine and cosine arrays), each octave of a run the
    // square of the one before. The first run of a pass that starts between
    // seeds takes the seed below it squared that many times.
    struct Run {
        size_t row, rows, seed, squares;
    };
    Run runs[kPassValues / kOctavesPerSeed + 2];
    size_t runCount;
    // The phase rows of the seeds, in the order of their sine and cosine rows.
    const double* seedPhase[kPassValues / kOctavesPerSeed + 2];
};

// What a pass keeps on the stack: per frequency the phase per metre, the x
// and y images' gain product and the sums; per seed the sines and cosines of
// the images at hand. Each array is a different number of cache lines past a
// multiple of 4 KB: the processor takes a load that follows a store to an
// address 4 KB apart (the same lowest twelve bits) for a load of what was
// stored, and waits.
inline constexpr size_t kSeedValues = kPassValues / kOctavesPerSeed + 2 * kPassColumns;
struct PassArrays {
    alignas(64) double phase[kPassValues + 8];
    alignas(64) double gxy[kPassValues + 16];
    alignas(64) double re[kPassValues + 24];
    alignas(64) double im[kPassValues + 40];
    alignas(64) double lead[kPassColumns + 8];  // the phases of the seed below the pass's first octave
    alignas(64) double sine[kImagesAtOnce][kSeedValues + 56];
    alignas(64) double cosine[kImagesAtOnce][kSeedValues + 8];
};

// exp(-2 i theta) from exp(-i theta): cos 2t = (c + s)(c - s), sin 2t = 2 s c.
template <class L>
void square(typename L::V& cosine, typename L::V& sine) {
    const typename L::V c = L::mul(L::add(cosine, sine), L::sub(cosine, sine));
    sine = L::mul(L::add(sine, sine), cosine);
    cosine = c;
}

// The seeds' sines and cosines for one image at distance r, into its rows:
// every call to the library together, so that the sums keep their registers.
template <class L>
void seedsOf(const Pass& pass, double r, double* sine, double* cosine) {
    using V = typename L::V;
    constexpr size_t W = L::kWidth;
    const V distance = L::splat(r);
    for (size_t q = 0; q < pass.runCount; ++q) {
        const double* phase = pass.seedPhase[q];
        double* s = sine + q * pass.columns;
        double* c = cosine + q * pass.columns;
        for (size_t jj = 0; jj < pass.vectors; jj += W) {
            V vs, vc;
            L::sinCos(L::mul(L::load(phase + jj), distance), vs, vc);
            L::store(s + jj, vs);
            L::store(c + jj, vc);
        }
    }
}

// Adds B images to the pass's sums: image b's seeds' sines and cosines are
// in a.sine[b] and a.cosine[b], its z gains at gz[b] (from the pass's first
// frequency), its spreading factor at spread[b].
template <class L, size_t B>
void addImages(const Pass& pass, PassArrays& a, size_t stride, const double* const* gz, const double* spread) {
    using V = typename L::V;
    constexpr size_t W = L::kWidth;
    const size_t columns = pass.columns;
    V spreadOf[B];
    for (size_t b = 0; b < B; ++b) spreadOf[b] = L::splat(spread[b]);
    for (size_t jj = 0; jj < pass.vectors; jj += W) {
        const bool shortLast = jj >= pass.rowEnd[pass.octaves - 1];
        for (size_t g = 0; g < pass.runCount; ++g) {
            const Pass::Run& run = pass.runs[g];
            const size_t rows = run.rows - (shortLast && g + 1 == pass.runCount ? 1 : 0);
            if (rows == 0) continue;
            V cosine[B], sine[B];
            for (size_t b = 0; b < B; ++b) {
                cosine[b] = L::load(a.cosine[b] + run.seed * columns + jj);
                sine[b] = L::load(a.sine[b] + run.seed * columns + jj);
                for (size_t k = 0; k < run.squares; ++k) square<L>(cosine[b], sine[b]);
            }
            const size_t at = run.row * columns + jj;
            const double* gxy = a.gxy + at;
            double* re = a.re + at;
            double* im = a.im + at;
            size_t z = run.row * stride + jj;
            for (size_t t = 0;;) {
                const V g = L::load(gxy);
                V sumRe = L::load(re), sumIm = L::load(im);
                for (size_t b = 0; b < B; ++b) {
                    const V gain = L::mul(L::mul(g, L::load(gz[b] + z)), spreadOf[b]);
                    sumRe = L::add(sumRe, L::mul(gain, cosine[b]));
                    sumIm = L::sub(sumIm, L::mul(gain, sine[b]));
                }
                L::store(re, sumRe);
                L::store(im, sumIm);
                if (++t == rows) break;
                for (size_t b = 0; b < B; ++b) square<L>(cosine[b], sine[b]);
                gxy += columns;
                re += columns;
                im += columns;
                z += stride;
            }
        }
    }
}

template <class L>
void sumPass(const ImageSumTask& task, Pass& pass, PassArrays& a) {
    constexpr size_t W = L::kWidth;
    const size_t nf = task.frequencyCount, stride = task.octaveStride, columns = pass.columns;
    const size_t seedOctave = pass.m0 - pass.m0 % kOctavesPerSeed;
    const auto phaseOf = [&](size_t m, size_t jj) {
        const size_t f = m * stride + pass.j0 + jj;
        return jj < pass.used && f < nf ? L::phaseOf(task.wavenumber_per_m[f]) : 0.0;
    };
    for (size_t jj = 0; jj < columns; ++jj) a.lead[jj] = phaseOf(seedOctave, jj);
    pass.runCount = 0;
    if (seedOctave != pass.m0) {
        pass.seedPhase[0] = a.lead;
        pass.runs[pass.runCount++] = Pass::Run{0, 0, 0, pass.m0 - seedOctave};
    }
    size_t inBand[kPassValues];
    for (size_t mm = 0; mm < pass.octaves; ++mm) {
        for (size_t jj = 0; jj < columns; ++jj) {
            a.phase[mm * columns + jj] = phaseOf(pass.m0 + mm, jj);
            a.gxy[mm * columns + jj] = 0.0;
            a.re[mm * columns + jj] = 0.0;
            a.im[mm * columns + jj] = 0.0;
        }
        const size_t f0 = (pass.m0 + mm) * stride + pass.j0;
        inBand[mm] = nf - f0 < pass.used ? nf - f0 : pass.used;
        pass.rowEnd[mm] = (inBand[mm] + W - 1) / W * W;
        if ((pass.m0 + mm) % kOctavesPerSeed == 0) {
            const size_t q = pass.runCount++;
            pass.seedPhase[q] = a.phase + mm * columns;
            pass.runs[q] = Pass::Run{mm, 0, q, 0};
        }
        ++pass.runs[pass.runCount - 1].rows;
    }
    pass.vectors = (pass.used + W - 1) / W * W;

    const size_t n = task.axisImageCount;
    const int order = task.maxOrder;
    const double* cx = task.coord_m[0];
    const double* cy = task.coord_m[1];
    const double* cz = task.coord_m[2];
    const double sx = task.seat_m[0], sy = task.seat_m[1], sz = task.seat_m[2];
    for (size_t ix = 0; ix < n; ++ix) {
        const int ox = int((ix + 1) / 2);
        const double dx = cx[ix] - sx;
        const double* gx = task.gain[0] + ix * nf;
        const size_t ny = size_t(2 * (order - ox) + 1);
        for (size_t iy = 0; iy < ny; ++iy) {
            const int oxy = ox + int((iy + 1) / 2);
            const double dy = cy[iy] - sy;
            const double dxy = dx * dx + dy * dy;
            const double* gy = task.gain[1] + iy * nf;
            for (size_t mm = 0; mm < pass.octaves; ++mm) {
                const size_t f0 = (pass.m0 + mm) * stride + pass.j0;
                double* out = a.gxy + mm * columns;
                for (size_t jj = 0; jj < inBand[mm]; ++jj) out[jj] = gx[f0 + jj] * gy[f0 + jj];
            }
            const size_t nz = size_t(2 * (order - oxy) + 1);
            size_t iz = 0;
            const double* gz[kImagesAtOnce];
            double spread[kImagesAtOnce];
            const auto image = [&](size_t b) {
                const double dz = cz[iz + b] - sz;
                const double r = std::sqrt(dxy + dz * dz);
                seedsOf<L>(pass, r, a.sine[b], a.cosine[b]);
                gz[b] = task.gain[2] + (iz + b) * nf + pass.m0 * stride + pass.j0;
                spread[b] = task.spreadingLoss ? 1.0 / r : 1.0;
            };
            for (; iz + kImagesAtOnce <= nz; iz += kImagesAtOnce) {
                for (size_t b = 0; b < kImagesAtOnce; ++b) image(b);
                addImages<L, kImagesAtOnce>(pass, a, stride, gz, spread);
            }
            for (; iz < nz; ++iz) {
                image(0);
                addImages<L, 1>(pass, a, stride, gz, spread);
            }
        }
    }
    for (size_t mm = 0; mm < pass.octaves; ++mm) {
        const size_t f0 = (pass.m0 + mm) * stride + pass.j0;
        for (size_t jj = 0; jj < inBand[mm]; ++jj) {
            task.re[f0 + jj] += a.re[mm * columns + jj];
            task.im[f0 + jj] += a.im[mm * columns + jj];
        }
    }
}

// The whole sum: the frequencies in passes of what the stack holds (one
// pass for any ordinary band), each pass over the whole lattice.
template <class L>
void sumImagesWith(const ImageSumTask& task) {
    constexpr size_t W = L::kWidth;
    static_assert(kPassColumns % W == 0);
    const size_t nf = task.frequencyCount, stride = task.octaveStride;
    if (nf == 0 || stride == 0) return;
    const size_t octaves = (nf + stride - 1) / stride;
    const size_t lowest = stride < kPassColumns ? stride : kPassColumns;
    const size_t columns = (lowest + W - 1) / W * W;
    const size_t octavesPerPass = kPassValues / columns;
    PassArrays arrays;
    Pass pass;
    for (size_t j0 = 0; j0 < stride; j0 += columns)
        for (size_t m0 = 0; m0 < octaves; m0 += octavesPerPass) {
            pass.j0 = j0;
            pass.used = j0 + columns < stride ? columns : stride - j0;
            pass.m0 = m0;
            // The octaves of the pass that hold a frequency of these columns.
            pass.octaves = m0 + octavesPerPass < octaves ? octavesPerPass : octaves - m0;
            while (pass.octaves > 0 && (m0 + pass.octaves - 1) * stride + j0 >= nf) --pass.octaves;
            if (pass.octaves == 0) continue;
            pass.columns = columns;
            sumPass<L>(task, pass, arrays);
        }
}

// sin and cos of count phases in the form's unit, as the sum takes them.
template <class L>
void sinCosWith(const double* t, size_t count, double* sine, double* cosine) {
    using V = typename L::V;
    constexpr size_t W = L::kWidth;
    size_t i = 0;
    for (; i + W <= count; i += W) {
        V s, c;
        L::sinCos(L::load(t + i), s, c);
        L::store(sine + i, s);
        L::store(cosine + i, c);
    }
    if (i == count) return;
    double in[W] = {}, s[W], c[W];
    for (size_t l = 0; i + l < count; ++l) in[l] = t[i + l];
    V vs, vc;
    L::sinCos(L::load(in), vs, vc);
    L::store(s, vs);
    L::store(c, vc);
    for (size_t l = 0; i + l < count; ++l) {
        sine[i + l] = s[l];
        cosine[i + l] = c[l];
    }
}

} // namespace muravel::room::kernel
