// The line finder for SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include "analysis/vector/finder_impl.hpp"

namespace braxmore::finder_detail {
namespace {

// The vector operations of SSE2 (see vector_ops in finder_vector.hpp).
struct sse2 {
    using vector = __m128i;
    using mask = vector;  // a compare gives 0x00 or 0xFF a byte
    static constexpr int width = 16;
    static vector load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static vector splat(char byte) { return _mm_set1_epi8(byte); }
    static mask none() { return _mm_setzero_si128(); }
    static vector equal(vector a, vector b) { return _mm_cmpeq_epi8(a, b); }
    static vector both(vector a, vector b) { return _mm_and_si128(a, b); }
    static vector either(vector a, vector b) { return _mm_or_si128(a, b); }
    // The intrinsic complements its first operand, so b goes first: a = 0xFF and b = 0x0F give
    // 0xF0.
    static vector but_not(vector a, vector b) { return _mm_andnot_si128(b, a); }
    // The result lies in 0 to 0xFFFF, so window_mask can shift the four parts by 0, 16, 32 and 48
    // without overlap.
    static unsigned bits(vector a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
    static void store(char* at, vector a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), a); }
    // The builtin is undefined for 0, hence the test.
    static int trailing_zeros(std::uint64_t bits) { return bits != 0 ? __builtin_ctzll(bits) : 64; }
    // Without the POPCNT instruction: the bits summed in parallel, no call and no loop.
    static int count_bits(std::uint64_t bits) {
        // Each pair of bits becomes its own count: 11 becomes 11 - 01 = 10.
        bits -= (bits >> 1) & 0x5555555555555555ULL;
        // Masked before adding, since a sum of up to 4 needs more than two bits.
        bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
        // Two counts of at most 4 fit in four bits, so one mask after the addition is enough.
        bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
        // The product's top byte sums all eight byte counts, at most 64. For 0xFF the steps give
        // 0xAA, 0x44, 0x08, then 8.
        return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
    }
    static unsigned heads_at(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
        return heads_at_each(head, heads, masks);
    }
};
// Without packing_ops there is no colour removal here, and runnable_kernels lists a null pointer
// for it.
static_assert(vector_ops<sse2> && !table_lookup_ops<sse2>);

}  // namespace

// The declaration in finder_x86.cpp is written by hand: change the parameters in both places, or
// the link fails.
const char* find_lines_sse2(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                            std::size_t longest, found_line* lines, int& found, bool& escapes) {
    return find_lines<sse2>(texts, names, at, end, longest, lines, found, escapes);
}

std::uint64_t count_escape_lines_sse2(const char* data, std::size_t size, bool& counted) {
    return count_escape_lines<sse2>(data, size, counted);
}

int list_line_feeds_sse2(const char* begin, const char* end, std::uint32_t* feeds) {
    return list_line_feeds<sse2>(begin, end, feeds);
}

void classify_lines_sse2(const finder_texts& texts, const finder_names& names, found_line* lines, int count) {
    classify_lines<sse2>(texts, names, lines, count);
}

}  // namespace braxmore::finder_detail
