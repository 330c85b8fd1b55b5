/*
 * Reads overlapping blocks from the start of a file and searches each one twice per action text,
 * first as typed and then with block and text folded to lower case. The findings gather in
 * text_search, whose flags and remaining byte allowance carry over from one call to the next.
 */
#include "analysis/lettercase.hpp"

#include <algorithm>
#include <string_view>

namespace braxmore {
namespace {

char folded(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

// The text in lower case, in `room`.
std::string_view fold_text(std::string_view text, std::array<char, text_size>& room) {
    // The text must fit in text_size bytes, as nothing here checks the length.
    std::transform(text.begin(), text.end(), room.begin(), folded);
    return {room.data(), text.size()};
}

bool all_found(const text_search& search) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        // An unwanted kind never holds the search up, so with nothing wanted no block is read.
        if (search.wanted[at] && !search.as_typed[at] && !search.other_case[at]) return false;
    }
    return true;
}

// Looks for the wanted texts in one block, then folds the block and looks again.
void search_block(const action_table& actions, text_search& search, char* data, std::size_t size) {
    const std::string_view bytes(data, size);
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        const std::string_view text = action_text(actions, kind);
        if (search.wanted[at] && !text.empty() && bytes.find(text) != std::string_view::npos)
            search.as_typed[at] = true;
    }
    // Folding overwrites the block that bytes views, so the search as typed has to come before it.
    std::transform(data, data + size, data, folded);
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        if (!search.wanted[at] || search.as_typed[at] || search.other_case[at]) continue;
        std::array<char, text_size> room;
        const std::string_view text = fold_text(action_text(actions, kind), room);
        if (!text.empty() && bytes.find(text) != std::string_view::npos) search.other_case[at] = true;
    }
}

}  // namespace

bool search_texts(platform::file_handle file, capture_storage& storage, const action_table& actions,
                  text_search& search) {
    // Copied because bytes_left shrinks inside the loop, while the offsets need a fixed bound.
    const std::uint64_t limit = search.bytes_left;
    // Blocks overlap by a text's length, so that a text across two blocks is found.
    constexpr std::size_t overlap = text_size;
    // With blocks of 1000 bytes and an overlap of 100, reads start at 0, 900 and 1800.
    for (std::uint64_t offset = 0; offset < limit && !all_found(search); offset += capture_block_size - overlap) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(capture_block_size, limit - offset));
        const platform::read_result got = platform::read_at(file, offset, storage.block.data(), wanted);
        if (got < 0) return false;
        if (got == 0) break;
        search_block(actions, search, storage.block.data(), static_cast<std::size_t>(got));
        // Overlapped bytes are charged twice, so the sum can pass the limit; the minimum stops the
        // unsigned count at zero instead of wrapping.
        search.bytes_left -= std::min<std::uint64_t>(search.bytes_left, static_cast<std::uint64_t>(got));
        if (static_cast<std::size_t>(got) < wanted) break;
    }
    return true;
}

}  // namespace braxmore
