// The line finder and the colour removal for AVX2; this file alone is built with -mavx2 and
// runs only where the processor reports AVX2.
#include <immintrin.h>

#include "analysis/vector/finder_impl.hpp"

namespace braxmore::finder_detail {
namespace {

// The vector operations of AVX2 (see vector_ops in finder_vector.hpp).
struct avx2 {
    using vector = __m256i;
    using mask = vector;  // a compare gives 0x00 or 0xFF a byte
    static constexpr int width = 32;
    // The unaligned form is needed because a scan may start at any byte; it reads all 32 bytes
    // from `at`, whatever the text's length.
    static vector load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static vector splat(char byte) { return _mm256_set1_epi8(byte); }
    static mask none() { return _mm256_setzero_si256(); }
    static vector equal(vector a, vector b) { return _mm256_cmpeq_epi8(a, b); }
    static vector both(vector a, vector b) { return _mm256_and_si256(a, b); }
    static vector either(vector a, vector b) { return _mm256_or_si256(a, b); }
    // The intrinsic complements its first operand, so the arguments are swapped to give a & ~b.
    static vector but_not(vector a, vector b) { return _mm256_andnot_si256(b, a); }
    // The cast keeps a match in byte 31 from making the result negative, which would fill the
    // upper half with ones when widened to 64 bits.
    static unsigned bits(vector a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
    static void store(char* at, vector a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), a); }
    // Gives 64 when no bit is set.
    static int trailing_zeros(std::uint64_t bits) { return static_cast<int>(_tzcnt_u64(bits)); }
    static int count_bits(std::uint64_t bits) { return static_cast<int>(_mm_popcnt_u64(bits)); }
    // The bits of `value` where `mask` is set, packed to the low end in order (pext).
    static std::uint64_t extract_bits(std::uint64_t value, std::uint64_t mask) { return _pext_u64(value, mask); }
    // The byte shuffle looks up within each 128-bit lane, so both lanes get the same 16 entries.
    static vector table(const std::uint8_t* bytes) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    // An index with its top bit set gives zero instead of an entry, so indices should be nibbles,
    // 0 to 15.
    static vector look_up(vector table, vector indices) { return _mm256_shuffle_epi8(table, indices); }
    static vector low_nibbles(vector a) { return _mm256_and_si256(a, _mm256_set1_epi8(15)); }
    // There is no byte shift, so 16-bit units are shifted and the bits from the neighbouring byte
    // masked off: bytes 0x4D, 0x61 form 0x614D, shifted 0x0614, whose low byte 0x14 is masked to
    // 4.
    static vector high_nibbles(vector a) { return _mm256_and_si256(_mm256_srli_epi16(a, 4), _mm256_set1_epi8(15)); }
    // AVX2 orders bytes only as signed, so the unsigned minimum is compared with `a`: for 0x80 and
    // 0x7F it is 0x7F, not `a`, hence false.
    static vector at_most(vector a, vector b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
    static bool holds_any(vector a) { return _mm256_testz_si256(a, a) == 0; }
    // Byte i of `control` names the byte of `from` that goes to place i, or gives zero if its top
    // bit is set. Eight bytes are always read, then eight written, so `to` needs that room even
    // when fewer are kept.
    static void pack_eight(const char* from, std::uint64_t control, char* to) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        const __m128i packed = _mm_shuffle_epi8(bytes, _mm_cvtsi64_si128(static_cast<long long>(control)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    }
    // Bit e set when `head` under masks[e] equals heads[e], for the eight entries.
    static unsigned heads_at(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
        const __m256i all = _mm256_set1_epi64x(static_cast<long long>(head));
        unsigned found = 0;
        for (int half = 0; half < 2; ++half) {
            const __m256i masked =
                _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks + 4 * half)));
            const __m256i same =
                _mm256_cmpeq_epi64(masked, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(heads + 4 * half)));
            // One sign bit is taken from each 64-bit lane; entry 6 is lane 2 of the second half,
            // so its bit 2 moves up by 4 to bit 6.
            found |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(same))) << (4 * half);
        }
        return found;
    }
};
static_assert(table_lookup_ops<avx2> && packing_ops<avx2>);

}  // namespace

// Since `avx2` is in an unnamed namespace, this instance of the template stays local to this
// object and cannot be linked into code for other processors.
void strip_colour_windows_avx2(char* data, std::size_t size, std::size_t& at, std::size_t& kept) {
    strip_colour_windows<avx2>(data, size, at, kept);
}

const char* find_lines_avx2(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                            std::size_t longest, found_line* lines, int& found, bool& escapes) {
    return find_lines<avx2>(texts, names, at, end, longest, lines, found, escapes);
}

// Pass the same `counted` on to the next block, so that a line split between two blocks is counted
// once.
std::uint64_t count_escape_lines_avx2(const char* data, std::size_t size, bool& counted) {
    return count_escape_lines<avx2>(data, size, counted);
}

int list_line_feeds_avx2(const char* begin, const char* end, std::uint32_t* feeds) {
    return list_line_feeds<avx2>(begin, end, feeds);
}

void classify_lines_avx2(const finder_texts& texts, const finder_names& names, found_line* lines, int count) {
    classify_lines<avx2>(texts, names, lines, count);
}

}  // namespace braxmore::finder_detail
