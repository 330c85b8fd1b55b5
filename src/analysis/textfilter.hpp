// Finding, many bytes at a time, the places in a block where an action text starts.
#pragma once

#include <array>
#include <cstddef>

namespace braxmore {

/// The non-empty action texts a filter looks for.
struct filter_texts {
    int count = 0;
    std::array<std::size_t, 5> length{};
    std::array<const char*, 5> text{};
    std::array<int, 5> kind{};
};

/// Returns the first place in [at, end) where a whole text starts (`kind` set to its kind), or a
/// zero byte or a carriage return that no line feed follows stands (`kind` -1); `end` when
/// there is none. Reads up to 32 + 79 bytes past `end`.
using mark_finder = const char* (*)(const filter_texts& texts, const char* at, const char* end, int& kind);

/// Returns the first line feed in [at, end), which must hold one; `clean` tells whether no zero
/// byte and no carriage return stand before it, but for a carriage return right before it.
/// Reads up to 32 bytes past `end`.
using line_end_finder = const char* (*)(const char* at, const char* end, bool& clean);

/// A vector finder of marks and the matching finder of line ends.
struct vector_finders {
    mark_finder find_mark = nullptr;
    line_end_finder find_line_end = nullptr;
};

/// The fastest finders this processor runs; null where no vector finder is built.
vector_finders best_finders();

/// Every set of vector finders built and runnable here (null where not), for tests that hold them equal.
std::array<vector_finders, 2> runnable_finders();

}  // namespace braxmore
