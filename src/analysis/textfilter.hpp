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

/// Returns the first place in [at, end) where a whole text starts (`kind` set to its kind) or a
/// carriage return stands that no line feed follows (`kind` -1); `end` when there is none.
/// Reads up to 32 + 79 bytes past `end`.
using mark_finder = const char* (*)(const filter_texts& texts, const char* at, const char* end, int& kind);

/// The fastest finder this processor runs, or null where no vector finder is built.
mark_finder best_mark_finder();

/// Every vector finder built and runnable here, for tests that hold them equal.
std::array<mark_finder, 2> runnable_mark_finders();

}  // namespace braxmore
