/*
 * Prepares the names that the vector finders compare and picks the finders this processor can run.
 * prepare_names pads each name with zeros and enters it in the nibble tables, which narrow down
 * the places worth a full compare. Without BRAXMORE_X86_FILTERS the finders come back null, so
 * callers must test them before a call.
 */
#include "analysis/textfilter.hpp"

#include <algorithm>

namespace braxmore {

void pad_text(padded_text& padded, std::string_view text) {
    padded = padded_text{};
    // Cut to 79 bytes, a text still has at least 33 zero bytes after it, enough for a compare that
    // reads 32 bytes on.
    padded.length = std::min(text.size(), text_size - 1);
    std::copy_n(text.data(), padded.length, padded.bytes.data());
}

namespace {

void add_to_bucket(name_buckets& buckets, int index, std::string_view name) {
    // Names 0, 8, 16 and so on share bucket 0; the index must stay below 64 for its member bit to
    // fit.
    const int bucket = index % 8;
    const auto bit = static_cast<std::uint8_t>(1U << bucket);
    buckets.members[static_cast<std::size_t>(bucket)] |= std::uint64_t{1} << index;
    for (std::size_t at = 0; at < fingerprint_bytes; ++at) {
        auto& low = buckets.low[at];
        auto& high = buckets.high[at];
        if (at < name.size()) {
            auto byte = static_cast<unsigned char>(name[at]);
            // A byte 0x47 marks low[7] and high[4]. Nibbles of names in one bucket can mix: 0x47
            // and 0x52 together also let 0x42 through, so a match only proposes a place and the
            // name itself must still be compared.
            low[byte & 15U] |= bit;
            high[byte >> 4U] |= bit;
        } else {  // any byte, or none
            for (auto& entry : low) entry |= bit;
            for (auto& entry : high) entry |= bit;
        }
    }
}

}  // namespace

// The names up to the first empty one, which occurs in every line and so ends the search.
void prepare_names(filter_names& names, const monster_list& list) {
    names.count = 0;
    names.empty = -1;
    names.buckets = name_buckets{};
    for (int index = 0; index < list.monster_count; ++index) {
        std::string_view name = name_of(list.monsters[static_cast<std::size_t>(index)]);
        if (name.empty()) {
            names.empty = index;
            return;
        }
        // No name is skipped before the first empty one, so count equals index here and the bucket
        // bits match the slots. There are max_monsters slots, so the list must not bring more
        // names than that.
        pad_text(names.name[static_cast<std::size_t>(names.count++)], name);
        add_to_bucket(names.buckets, index, name);
    }
}

#if defined(BRAXMORE_X86_FILTERS)
namespace filter_detail {
const char* find_mark_sse2(const filter_texts& texts, const char* at, const char* end, int& kind);
const char* find_mark_avx2(const filter_texts& texts, const char* at, const char* end, int& kind);
const char* find_line_end_sse2(const char* at, const char* end, bool& clean);
const char* find_line_end_avx2(const char* at, const char* end, bool& clean);
line_class classify_line_sse2(const filter_texts& texts, const filter_names& names, const char* line, std::size_t length,
                              std::size_t mark, int kind);
line_class classify_line_avx2(const filter_texts& texts, const filter_names& names, const char* line, std::size_t length,
                              std::size_t mark, int kind);
}  // namespace filter_detail

namespace {
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

constexpr vector_finders sse2{filter_detail::find_mark_sse2, filter_detail::find_line_end_sse2,
                              filter_detail::classify_line_sse2};
constexpr vector_finders avx2{filter_detail::find_mark_avx2, filter_detail::find_line_end_avx2,
                              filter_detail::classify_line_avx2};
}  // namespace

vector_finders best_finders() { return has_avx2() ? avx2 : sse2; }

// The second set keeps its place, with null pointers, where AVX2 is absent.
std::array<vector_finders, 2> runnable_finders() { return {sse2, has_avx2() ? avx2 : vector_finders{}}; }
#else
vector_finders best_finders() { return {}; }

std::array<vector_finders, 2> runnable_finders() { return {}; }
#endif

}  // namespace braxmore
