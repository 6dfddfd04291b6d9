#pragma once
// The registers of the model's vector code (eight floats, four doubles) and
// the operations on whole registers that its files share. The functions are
// built for AVX2 and always inlined, so they are for code built for AVX2 too
// (a `#pragma GCC target("avx2")` region) and no call ever passes a register:
// the warning about the calling convention for such arguments does not apply.
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MURAVEL_VECTOR_LANES 1

#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace muravel::model::lanes {

using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));
using L4 = int64_t __attribute__((vector_size(32)));

#define MURAVEL_LANES inline __attribute__((always_inline))

template <class V>
MURAVEL_LANES V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
MURAVEL_LANES void store(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
// Eight lanes from an array of their kind.
MURAVEL_LANES F8 load8(const float* p) { return load<F8>(p); }
MURAVEL_LANES I8 load8(const int32_t* p) { return load<I8>(p); }
MURAVEL_LANES I8 bitsOf(const F8& v) { return (I8)v; }
MURAVEL_LANES F8 floatOf(const I8& v) { return (F8)v; }
MURAVEL_LANES F8 splat(float v) { return F8{} + v; }
// mask ? yes : no, lane by lane, for masks of all ones or all zeros.
MURAVEL_LANES F8 pick(const I8& mask, const F8& yes, const F8& no) {
    return floatOf((mask & bitsOf(yes)) | (~mask & bitsOf(no)));
}
MURAVEL_LANES I8 pick(const I8& mask, const I8& yes, const I8& no) { return (mask & yes) | (~mask & no); }

} // namespace muravel::model::lanes

#pragma GCC diagnostic pop
#pragma GCC pop_options

#else
#define MURAVEL_VECTOR_LANES 0
#endif
