#include "integrity/byte_sum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel::integrity {

#if defined(__SSE2__)

std::uint64_t SumBytes(const unsigned char* data, std::size_t size) {
    // psadbw against zero adds 8 bytes into each 64-bit half of a register: 16 bytes a
    // step, with four registers in flight to keep the loads streaming.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero;
    __m128i acc1 = zero;
    __m128i acc2 = zero;
    __m128i acc3 = zero;
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 48));
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a, zero));
        acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(b, zero));
        acc2 = _mm_add_epi64(acc2, _mm_sad_epu8(c, zero));
        acc3 = _mm_add_epi64(acc3, _mm_sad_epu8(d, zero));
    }
    for (; i + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a, zero));
    }
    const __m128i acc = _mm_add_epi64(_mm_add_epi64(acc0, acc1), _mm_add_epi64(acc2, acc3));
    alignas(16) std::uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), acc);
    std::uint64_t sum = halves[0] + halves[1];
    for (; i < size; ++i) {
        sum += data[i];
    }
    return sum;
}

#else

std::uint64_t SumBytes(const unsigned char* data, std::size_t size) {
    // Blocks of at most 2^24 bytes cannot overflow a 32-bit lane sum, which lets the
    // compiler keep the inner loop in narrow vector lanes.
    std::uint64_t sum = 0;
    std::size_t i = 0;
    while (i < size) {
        const std::size_t block = size - i < (1u << 24) ? size - i : (1u << 24);
        std::uint32_t part = 0;
        for (std::size_t j = 0; j < block; ++j) {
            part += data[i + j];
        }
        sum += part;
        i += block;
    }
    return sum;
}

#endif

} // namespace zel::integrity
