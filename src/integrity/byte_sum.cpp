/*
 * Adds up the bytes of a buffer into a 64-bit total, by whichever of several equivalent routines
 * suits the processor. On x86-64 with GCC or Clang, SumBytes chooses between an AVX2 and an SSE2
 * routine at run time; other builds have one plain C++ loop. The vector routines take big strides,
 * then single registers, and leave the last few bytes to SumTail. SumVariants hands out the same
 * routines by name, so a routine added to one function belongs in the other too.
 */
#include "integrity/byte_sum.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector code relies on the target attribute and __builtin_cpu_supports, hence the compiler
// test beside the processor test.
#define ZEL_BYTE_SUM_X86 1
#endif

namespace zel::integrity {

namespace {

std::uint64_t SumTail(const unsigned char* data, std::size_t size) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    return sum;
}

#if defined(ZEL_BYTE_SUM_X86)

// psadbw against zero adds 8 bytes into each 64-bit lane of a register, so the lanes
// cannot overflow; four registers in flight keep the loads streaming.
__attribute__((target("avx2"))) std::uint64_t SumAvx2(const unsigned char* data, std::size_t size) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc0 = zero;
    __m256i acc1 = zero;
    __m256i acc2 = zero;
    __m256i acc3 = zero;
    std::size_t i = 0;
    // With 200 bytes, this loop takes 128, the next takes two registers of 32, and SumTail gets
    // the last 8.
    for (; i + 128 <= size; i += 128) {
        const auto* p = reinterpret_cast<const __m256i*>(data + i);
        acc0 = _mm256_add_epi64(acc0, _mm256_sad_epu8(_mm256_loadu_si256(p), zero));
        acc1 = _mm256_add_epi64(acc1, _mm256_sad_epu8(_mm256_loadu_si256(p + 1), zero));
        acc2 = _mm256_add_epi64(acc2, _mm256_sad_epu8(_mm256_loadu_si256(p + 2), zero));
        acc3 = _mm256_add_epi64(acc3, _mm256_sad_epu8(_mm256_loadu_si256(p + 3), zero));
    }
    for (; i + 32 <= size; i += 32) {
        const auto* p = reinterpret_cast<const __m256i*>(data + i);
        acc0 = _mm256_add_epi64(acc0, _mm256_sad_epu8(_mm256_loadu_si256(p), zero));
    }
    const __m256i acc =
        _mm256_add_epi64(_mm256_add_epi64(acc0, acc1), _mm256_add_epi64(acc2, acc3));
    // The aligned store below faults on an address that is not a multiple of 32.
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + SumTail(data + i, size - i);
}

// SSE2 is part of every x86-64 processor.
std::uint64_t SumSse2(const unsigned char* data, std::size_t size) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero;
    __m128i acc1 = zero;
    __m128i acc2 = zero;
    __m128i acc3 = zero;
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const auto* p = reinterpret_cast<const __m128i*>(data + i);
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(_mm_loadu_si128(p), zero));
        acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(_mm_loadu_si128(p + 1), zero));
        acc2 = _mm_add_epi64(acc2, _mm_sad_epu8(_mm_loadu_si128(p + 2), zero));
        acc3 = _mm_add_epi64(acc3, _mm_sad_epu8(_mm_loadu_si128(p + 3), zero));
    }
    // At most three rounds remain here, so one accumulator is enough.
    for (; i + 16 <= size; i += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(data + i);
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(_mm_loadu_si128(p), zero));
    }
    const __m128i acc = _mm_add_epi64(_mm_add_epi64(acc0, acc1), _mm_add_epi64(acc2, acc3));
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    return lanes[0] + lanes[1] + SumTail(data + i, size - i);
}

#else

// Blocks of at most 2^24 bytes cannot overflow a 32-bit sum, which lets the compiler keep
// the inner loop in narrow vector lanes.
std::uint64_t SumPortable(const unsigned char* data, std::size_t size) {
    std::uint64_t sum = 0;
    std::size_t i = 0;
    while (i < size) {
        // The largest block sums to 2^24 * 255 = 4278190080, just under 2^32; doubling the block
        // size could wrap part.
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

} // namespace

std::uint64_t SumBytes(const unsigned char* data, std::size_t size) {
#if defined(ZEL_BYTE_SUM_X86)
    // The processor is asked once, on the first call; SumAvx2 must not run without this test,
    // since its instructions would be illegal there.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? SumAvx2(data, size) : SumSse2(data, size);
#else
    return SumPortable(data, size);
#endif
}

std::vector<SumVariant> SumVariants() {
    std::vector<SumVariant> variants;
#if defined(ZEL_BYTE_SUM_X86)
    // Same test and order as in SumBytes, which keeps its choice at the front.
    if (__builtin_cpu_supports("avx2")) {
        variants.push_back({"avx2", &SumAvx2});
    }
    variants.push_back({"sse2", &SumSse2});
#else
    variants.push_back({"portable", &SumPortable});
#endif
    return variants;
}

} // namespace zel::integrity
