#pragma once
#include <cstddef>
#include <cstdint>

namespace muravel::model {

// The arctangent, tangent, sine, cosine and natural logarithm of a block of
// single-precision values at a time, each result the very bits the C
// library's atanf, tanf, sinf, cosf and logf give for that value (its sincosf
// gives the same sines and cosines).
//
// Where the program is built for x86-64 with the GNU C library, these are
// the library's own algorithms written out lane by lane in vector code: the
// same single-precision operations (double-precision in the tangent's
// reduction and in the whole of the sine, cosine and logarithm, with the fused
// multiply-adds where the library's build fuses them) in the same order, each lane taking its own branch by selection
// rather than by a jump. Values the library hands to a slower path of its
// own (the tangent, sine and cosine of infinities, NaNs and magnitudes of 120
// and more; the logarithm of 1, of anything but a positive normal number, and
// of infinity) go to the library call itself.
//
// That is exact only against the library those algorithms were read from.
// At first use the program checks that it runs on that library's version and
// that the vector forms agree with the library on a set of values taken at
// every branch of the algorithms; where either check fails, the blocks call
// the library value by value. The test suite compares the vector forms with
// the library on every one of the 2^32 inputs.
// 80 values: ten registers of eight, enough independent work for the
// processor to overlap the long chains of each function, and the 158
// frequencies of the search's default band in two blocks.
inline constexpr size_t kMathBlock = 80;

// out[i] = atanf(x[i]) and out[i] = tanf(x[i]) for i below kMathBlock; x and
// out may be the same array.
void atanBlock(const float* x, float* out);
void tanBlock(const float* x, float* out);
// sine[i] = sinf(x[i]) and cosine[i] = cosf(x[i]); x may be either of them.
void sinCosBlock(const float* x, float* sine, float* cosine);
// Only the signs of those: sineBelowZero[i] is -1 where sinf(x[i]) < 0 and
// 0 where not (0, NaN or above), cosineBelowZero[i] the same for cosf. Below
// 120 in magnitude they come from the quarter turn x lies in, found in
// double precision: a float never lies near enough to a multiple of pi/2
// for that to err, and the library's results carry the true signs.
void sinCosSignsBlock(const float* x, int32_t* sineBelowZero, int32_t* cosineBelowZero);
// out[i] = logf(x[i]); x and out may be the same array.
void logBlock(const float* x, float* out);

// True when the blocks run the vector forms: they are built in
// and passed the checks at first use.
bool vectorMathInUse();

// The vector forms themselves, whatever the checks say, for the check over
// every input. vectorMathBuiltIn: they are built in and the processor can
// run them (AVX2 and FMA); without, these call the library value by value.
bool vectorMathBuiltIn();
void atanBlockVector(const float* x, float* out);
void tanBlockVector(const float* x, float* out);
void sinCosBlockVector(const float* x, float* sine, float* cosine);
void sinCosSignsBlockVector(const float* x, int32_t* sineBelowZero, int32_t* cosineBelowZero);
void logBlockVector(const float* x, float* out);

} // namespace muravel::model
