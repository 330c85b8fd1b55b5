// Finding, many bytes at a time, the places in a block where an action text starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/tally.hpp"

namespace braxmore {

/// Bytes after a text that whole-vector compares with it may read.
inline constexpr std::size_t text_padding = 32;

/// A text followed by zero bytes, so that it can be compared a whole vector at a time.
struct padded_text {
    std::array<char, text_size + text_padding> bytes{};
    std::size_t length = 0;
};

/// Copies `text` (at most text_size - 1 bytes) into `padded`.
void pad_text(padded_text& padded, std::string_view text);

/// The non-empty action texts a filter looks for, in kind order.
struct filter_texts {
    int count = 0;
    std::array<padded_text, 5> text{};
    std::array<int, 5> kind{};
};

/// Bytes at the start of a name that sort it into a bucket.
inline constexpr int fingerprint_bytes = 3;

/// The names sorted into eight buckets, so that one search finds the places where any name may
/// start: bit b of low[j][n] (high[j][n]) is set when a name of bucket b has low (high) nibble n
/// at its byte j, or is shorter than j + 1 bytes.
struct name_buckets {
    std::array<std::array<std::uint8_t, 16>, fingerprint_bytes> low{};
    std::array<std::array<std::uint8_t, 16>, fingerprint_bytes> high{};
    std::array<std::uint64_t, 8> members{};  // bit i: name i is in the bucket
};

/// The monster names the vector name search tries, in list order.
struct filter_names {
    int count = 0;   // the names before the first empty one
    int empty = -1;  // the index of the first empty name, which every line holds; -1: none
    std::array<padded_text, max_monsters> name{};
    name_buckets buckets;
};

/// Prepares the names of the list for the vector name search.
void prepare_names(filter_names& names, const monster_list& list);

/// The action kind of a line and the index of its monster in the list (-1: none).
struct line_class {
    int kind;
    int monster;
};

/// Returns the first place in [at, end) where a whole text starts (`kind` set to its kind), or a
/// zero byte or a carriage return that no line feed follows stands (`kind` -1); `end` when
/// there is none. Reads up to 32 + 79 bytes past `end`.
using mark_finder = const char* (*)(const filter_texts& texts, const char* at, const char* end, int& kind);

/// Returns the first line feed in [at, end), which must hold one; `clean` tells whether no zero
/// byte and no carriage return stand before it, but for a carriage return right before it.
/// Reads up to 32 bytes past `end`.
using line_end_finder = const char* (*)(const char* at, const char* end, bool& clean);

/// Classifies a line of `length` bytes without carriage return or zero byte, in which the text
/// of `kind` starts at `mark`, no text before it and none of a lower kind at it: its kind is the
/// lowest whose text occurs, its monster the first listed name that occurs. Reads up to 32 + 79
/// bytes past the line.
using line_classifier = line_class (*)(const filter_texts& texts, const filter_names& names, const char* line,
                                       std::size_t length, std::size_t mark, int kind);

/// A vector finder of marks and the matching finders of line ends and of what a line holds.
struct vector_finders {
    mark_finder find_mark = nullptr;
    line_end_finder find_line_end = nullptr;
    line_classifier classify_line = nullptr;
};

/// The fastest finders this processor runs; null where no vector finder is built.
vector_finders best_finders();

/// Every set of vector finders built and runnable here (null where not), for tests that hold them equal.
std::array<vector_finders, 2> runnable_finders();

}  // namespace braxmore
