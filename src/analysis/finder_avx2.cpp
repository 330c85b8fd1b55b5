// The line finder and the colour removal for AVX2; this file alone is built with -mavx2 and
// runs only where the processor reports AVX2.
#include <immintrin.h>

#include <array>

#include "analysis/ansi.hpp"
#include "analysis/finder_impl.hpp"

namespace braxmore::finder_detail {
namespace {

// The vector operations of AVX2 (see vector_ops in finder_vector.hpp).
struct avx2 {
    using vector = __m256i;
    static constexpr int width = 32;
    static vector load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static vector splat(char byte) { return _mm256_set1_epi8(byte); }
    static vector equal(vector a, vector b) { return _mm256_cmpeq_epi8(a, b); }
    static vector both(vector a, vector b) { return _mm256_and_si256(a, b); }
    static vector either(vector a, vector b) { return _mm256_or_si256(a, b); }
    static vector but_not(vector a, vector b) { return _mm256_andnot_si256(b, a); }
    static unsigned bits(vector a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
    static void store(char* at, vector a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), a); }
    static int trailing_zeros(std::uint64_t bits) { return static_cast<int>(_tzcnt_u64(bits)); }
    static int count_bits(std::uint64_t bits) { return static_cast<int>(_mm_popcnt_u64(bits)); }
    static vector table(const std::uint8_t* bytes) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }
    static vector look_up(vector table, vector indices) { return _mm256_shuffle_epi8(table, indices); }
    static vector low_nibbles(vector a) { return _mm256_and_si256(a, _mm256_set1_epi8(15)); }
    static vector high_nibbles(vector a) { return _mm256_and_si256(_mm256_srli_epi16(a, 4), _mm256_set1_epi8(15)); }
    // Bit e set when `head` under masks[e] equals heads[e], for the eight entries.
    static unsigned heads_at(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
        const __m256i all = _mm256_set1_epi64x(static_cast<long long>(head));
        unsigned found = 0;
        for (int half = 0; half < 2; ++half) {
            const __m256i masked =
                _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks + 4 * half)));
            const __m256i same =
                _mm256_cmpeq_epi64(masked, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(heads + 4 * half)));
            found |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(same))) << (4 * half);
        }
        return found;
    }
};
static_assert(table_lookup_ops<avx2>);

// Shuffle controls that move the bytes a mask keeps to the front of eight: entry m lists the
// places of m's set bits in order (the places after them take byte 0: what lands there is
// left over, beyond the bytes kept).
constexpr std::array<std::uint64_t, 256> make_packing() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int out = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if ((mask & (1U << place)) != 0) table[mask] |= std::uint64_t{place} << (8 * out++);
        }
    }
    return table;
}
alignas(64) constexpr std::array<std::uint64_t, 256> packing = make_packing();

// Writes the bytes of the 16 of `lane` that `keep` marks to data[kept] on. Each half is stored
// as eight bytes, of which those after the kept ones are left over: a half is stored at or
// before its own place, so what it overwrites has been read.
void pack_lane(__m128i lane, unsigned keep, char* data, std::size_t& kept) {
    const unsigned low = keep & 0xffU;
    const unsigned high = (keep >> 8U) & 0xffU;
    const __m128i control = _mm_set_epi64x(static_cast<long long>(packing[high] + 0x0808080808080808ULL),
                                           static_cast<long long>(packing[low]));
    const __m128i packed = _mm_shuffle_epi8(lane, control);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(data + kept), packed);
    kept += static_cast<std::size_t>(_mm_popcnt_u32(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(data + kept), _mm_unpackhi_epi64(packed, packed));
    kept += static_cast<std::size_t>(_mm_popcnt_u32(high));
}

// Packs the first `groups` eight-byte groups of the window (`low`, `high`) as `keep` marks, and
// stores nothing for the others, which are still to be read.
void pack_groups(__m256i low, __m256i high, std::uint64_t keep, int groups, char* data, std::size_t& kept) {
    alignas(32) char bytes[64];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes + 32), high);
    for (int group = 0; group < groups; ++group) {
        const unsigned wanted = (keep >> (8 * group)) & 0xffU;
        const __m128i packed = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * group)),
                                                _mm_cvtsi64_si128(static_cast<long long>(packing[wanted])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(data + kept), packed);
        kept += static_cast<std::size_t>(_mm_popcnt_u32(wanted));
    }
}

// The bytes of the first `cut` of a window (64, or fewer at a group's border) that stay when its
// colour sequences are removed, in `keep`; false when a sequence that starts there is not a
// colour, runs to `cut` or past it, or holds an ESC among its parameters. `escape_all` marks the
// window's ESCs, `bracket` its '[' bytes, `ends` the bytes a sequence may end at (final bytes and
// line feeds), `feed` the line feeds.
bool colour_keep(std::uint64_t escape_all, int cut, std::uint64_t bracket, std::uint64_t ends, std::uint64_t feed,
                 std::uint64_t& keep) {
    const std::uint64_t before_cut = cut >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << cut) - 1;
    const std::uint64_t escape = escape_all & before_cut;
    const std::uint64_t after_escape = escape << 1U;
    if ((escape >> 62U) != 0 || (after_escape & ~bracket) != 0) return false;  // cut by the end, or no colour
    const std::uint64_t may_end = ends & ~after_escape;
    std::uint64_t carried;
    if (__builtin_add_overflow(~may_end, escape << 2U, &carried)) return false;  // runs past the window
    const std::uint64_t parameters = ~may_end & ~carried;
    if ((parameters & escape_all) != 0) return false;  // an ESC among a sequence's parameters
    const std::uint64_t sequence_ends = carried & may_end;
    if (((after_escape | parameters | sequence_ends) & ~before_cut) != 0) return false;  // runs to the cut
    keep = ~(escape | after_escape | parameters | (sequence_ends & ~feed));
    return true;
}

// The 64-bit mask of a window's two vectors.
std::uint64_t window_bits(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32U;
}

}  // namespace

// A colour sequence is ESC [ parameters, up to a final byte (0x40-0x7E) or a line feed. In a
// window whose every ESC starts one, the bytes each may end at are marked; adding, at the place
// after each ESC's '[', one to the marks' complement carries through the parameters and stops
// at the first end: the bits it cleared are the parameters, the one it set the end. A window
// whose last sequence runs on past it is taken up to the group of eight bytes that sequence
// starts in, and the next window starts there.
void strip_colour_windows_avx2(char* data, std::size_t size, std::size_t& at_start, std::size_t& kept_start) {
    std::size_t at = at_start;
    std::size_t kept = kept_start;
    const __m256i escapes = _mm256_set1_epi8(escape_byte);
    const __m256i brackets = _mm256_set1_epi8('[');
    const __m256i feeds = _mm256_set1_epi8(line_feed);
    const __m256i final_first = _mm256_set1_epi8(0x40);
    const __m256i final_span = _mm256_set1_epi8(0x7E - 0x40);
    const auto finals = [&](__m256i bytes) {
        const __m256i above = _mm256_sub_epi8(bytes, final_first);
        return _mm256_cmpeq_epi8(_mm256_min_epu8(above, final_span), above);
    };
    while (size - at >= 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
        const std::uint64_t escape = window_bits(_mm256_cmpeq_epi8(low, escapes), _mm256_cmpeq_epi8(high, escapes));
        if (escape == 0) {  // plain text: both vectors were read before either is stored
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + kept), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + kept + 32), high);
            kept += 64;
            at += 64;
            continue;
        }
        const std::uint64_t bracket = window_bits(_mm256_cmpeq_epi8(low, brackets), _mm256_cmpeq_epi8(high, brackets));
        const std::uint64_t feed = window_bits(_mm256_cmpeq_epi8(low, feeds), _mm256_cmpeq_epi8(high, feeds));
        const std::uint64_t ends = window_bits(finals(low), finals(high)) | feed;
        std::uint64_t keep;
        if (colour_keep(escape, 64, bracket, ends, feed, keep)) {
            pack_lane(_mm256_castsi256_si128(low), static_cast<unsigned>(keep), data, kept);
            pack_lane(_mm256_extracti128_si256(low, 1), static_cast<unsigned>(keep >> 16U), data, kept);
            pack_lane(_mm256_castsi256_si128(high), static_cast<unsigned>(keep >> 32U), data, kept);
            pack_lane(_mm256_extracti128_si256(high, 1), static_cast<unsigned>(keep >> 48U), data, kept);
            at += 64;
            continue;
        }
        const int cut = (63 - __builtin_clzll(escape)) / 8 * 8;  // the group the last ESC stands in
        if (cut == 0 || !colour_keep(escape, cut, bracket, ends, feed, keep)) break;
        pack_groups(low, high, keep, cut / 8, data, kept);
        at += static_cast<std::size_t>(cut);
    }
    at_start = at;
    kept_start = kept;
}

// The template is instantiated on a type of the unnamed namespace, so this AVX2 code stays local
// to this object and the linker cannot share it with code that runs everywhere.
const char* find_lines_avx2(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                            std::size_t longest, found_line* lines, int& found) {
    return find_lines<avx2>(texts, names, at, end, longest, lines, found);
}

}  // namespace braxmore::finder_detail
