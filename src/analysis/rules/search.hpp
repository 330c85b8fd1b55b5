// Substring search for short lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace braxmore {

/// Index of the character of `text` least likely in game text, to anchor a search on (0 for empty).
inline std::size_t rarest_index(std::string_view text) {
    // Most common first; anything not listed (capitals, digits, punctuation) counts as rare.
    constexpr std::string_view common = " etaoinshrdlcumwfgypbvkjxqz";
    std::size_t best = 0;
    std::size_t best_rank = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::size_t rank = common.find(text[at]);
        if (rank == std::string_view::npos) rank = common.size();
        if (at == 0 || rank > best_rank) {
            best = at;
            best_rank = rank;
        }
    }
    return best;
}

/// Whether the `text.size()` bytes at `at` are `text`: short texts, the rules' literals most
/// often, by two overlapping words each instead of a call.
inline bool same_text(const char* at, std::string_view text) {
    const std::size_t size = text.size();
    const char* want = text.data();
    const auto same_ends = [&](auto word) {
        decltype(word) a_first = 0;
        decltype(word) a_last = 0;
        decltype(word) b_first = 0;
        decltype(word) b_last = 0;
        std::memcpy(&a_first, at, sizeof word);
        std::memcpy(&a_last, at + size - sizeof word, sizeof word);
        std::memcpy(&b_first, want, sizeof word);
        std::memcpy(&b_last, want + size - sizeof word, sizeof word);
        return ((a_first ^ b_first) | (a_last ^ b_last)) == 0;
    };
    if (size > 16) return std::memcmp(at, want, size) == 0;
    if (size >= 8) return same_ends(std::uint64_t{});
    if (size >= 4) return same_ends(std::uint32_t{});
    if (size >= 2) return same_ends(std::uint16_t{});
    return size == 0 || at[0] == want[0];
}

/// Position of the first occurrence of `text` in `line`, searching for its character at `anchor`.
inline std::size_t find_text_anchored(std::string_view line, std::string_view text, std::size_t anchor) {
    if (text.empty()) return 0;
    if (text.size() > line.size()) return std::string_view::npos;
    const char* begin = line.data();
    const char* first = begin + anchor;                               // first place the anchor can stand
    const char* last = begin + (line.size() - text.size()) + anchor;  // last place
    for (const char* at = first; at <= last; ++at) {
        at = static_cast<const char*>(std::memchr(at, text[anchor], static_cast<std::size_t>(last - at) + 1));
        if (at == nullptr) break;
        if (std::memcmp(at - anchor, text.data(), text.size()) == 0)
            return static_cast<std::size_t>(at - anchor - begin);
    }
    return std::string_view::npos;
}

/// Position of the first occurrence of `text` in `line`, or npos; an empty text occurs at 0.
inline std::size_t find_text(std::string_view line, std::string_view text) {
    return find_text_anchored(line, text, rarest_index(text));
}

}  // namespace braxmore
