// A second look at the start of a capture for the action texts that never counted: whether
// they occur there as typed, or in another letter case (the usual mistake in a weapon file).
#pragma once

#include <array>
#include <cstdint>

#include "analysis/actions.hpp"
#include "analysis/scan.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// Bytes a run's second looks read at most, over all its captures.
inline constexpr std::uint64_t second_look_bytes = 64 << 20;

/// The texts looked for, and what was found of each.
struct text_search {
    std::array<bool, action_kinds> wanted{};
    std::array<bool, action_kinds> as_typed{};
    std::array<bool, action_kinds> other_case{};   // only in another ASCII letter case
    std::uint64_t bytes_left = second_look_bytes;  // what the run's second looks may still read
};

/// Searches the start of a regular file, read at offsets so that its position stays, for each
/// wanted text of `actions`, as typed and ignoring ASCII letter case, reading no more than the
/// search has left; stops early once every wanted text was found. False when a read failed
/// (what was found stands).
bool search_texts(platform::file_handle file, capture_storage& storage, const action_table& actions,
                  text_search& search);

}  // namespace braxmore
