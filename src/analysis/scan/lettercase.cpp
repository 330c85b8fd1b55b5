#include "analysis/scan/lettercase.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "analysis/lines/ansi.hpp"
#include "analysis/lines/line_model.hpp"
#include "analysis/scan/pattern_scan.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

char folded(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

// The text in lower case, in `room`.
std::string_view fold_text(std::string_view text, std::array<char, text_size>& room) {
    std::transform(text.begin(), text.end(), room.begin(), folded);
    return {room.data(), text.size()};
}

// The wanted names not found yet.
std::uint64_t names_left(const text_search& search) {
    return search.names_wanted & ~(search.names_as_typed | search.names_other_case);
}

// Looks for the names left in one block of data: as typed, or with `folded` in a block folded to
// lower case.
void search_names(const monster_list& list, text_search& search, std::string_view bytes, bool folded) {
    for (std::uint64_t left = names_left(search); left != 0; left &= left - 1) {
        const int index = std::countr_zero(left);
        const std::string_view name = name_of(list.monsters[static_cast<std::size_t>(index)]);
        std::array<char, text_size> room;
        if (name.empty() || bytes.find(folded ? fold_text(name, room) : name) == std::string_view::npos) continue;
        (folded ? search.names_other_case : search.names_as_typed) |= std::uint64_t{1} << index;
    }
}

bool all_found(const text_search& search) {
    if (names_left(search) != 0) return false;
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        if (search.wanted[at] && !search.as_typed[at] && !search.other_case[at] && !search.after_data_end[at])
            return false;
    }
    return true;
}

// Notes the wanted texts that stand, as typed, in bytes after the data's end.
void search_after_data_end(const action_table& actions, text_search& search, std::string_view bytes,
                           std::string_view name) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        const std::string_view text = action_text(actions, kind);
        if (!search.wanted[at] || search.as_typed[at] || search.other_case[at] || search.after_data_end[at] ||
            text.empty() || bytes.find(text) == std::string_view::npos) {
            continue;
        }
        search.after_data_end[at] = true;
        auto& file = search.after_data_end_file[at];
        file.fill(0);
        name.copy(file.data(), std::min(name.size(), file.size() - 1));
    }
}

// Looks for the wanted texts and names in one block of data, then folds the block and looks again.
void search_block(const action_table& actions, const monster_list& list, text_search& search, char* data,
                  std::size_t size) {
    const std::string_view bytes(data, size);
    search_names(list, search, bytes, false);
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        const std::string_view text = action_text(actions, kind);
        if (search.wanted[at] && !text.empty() && bytes.find(text) != std::string_view::npos)
            search.as_typed[at] = true;
    }
    std::transform(data, data + size, data, folded);
    search_names(list, search, bytes, true);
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
                  const monster_list& list, text_search& search, std::string_view name) {
    const std::uint64_t limit = search.bytes_left;
    // Blocks overlap by a text's length, so that a text across two blocks is found.
    constexpr std::size_t overlap = text_size;
    std::uint64_t data_end_at = UINT64_MAX;  // where the first byte 26 stands: the data ends there
    for (std::uint64_t offset = 0; offset < limit && !all_found(search); offset += capture_block_size - overlap) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(capture_block_size, limit - offset));
        const platform::read_result got = platform::read_at(file, offset, storage.block.data(), wanted);
        if (got < 0) return false;
        if (got == 0) break;
        char* const data = storage.block.data();
        const std::string_view bytes(data, static_cast<std::size_t>(got));
        if (data_end_at == UINT64_MAX) {
            if (const char* at = data_end_in(data, data + bytes.size()))
                data_end_at = offset + static_cast<std::uint64_t>(at - data);
        }
        const std::size_t data_end =
            data_end_at <= offset
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(data_end_at - offset, bytes.size()));
        search_after_data_end(actions, search, bytes.substr(data_end), name);
        search_block(actions, list, search, data, data_end);
        search.bytes_left -= std::min<std::uint64_t>(search.bytes_left, static_cast<std::uint64_t>(got));
        if (static_cast<std::size_t>(got) < wanted) break;
    }
    return true;
}

namespace {

// The bit of one pair of bytes in a pair mask.
std::uint64_t pair_bit(char first, char second) {
    const std::uint32_t pair =
        static_cast<std::uint32_t>(static_cast<unsigned char>(first)) << 8U | static_cast<unsigned char>(second);
    return std::uint64_t{1} << ((pair * 0x9E3779B1U) >> 26U);
}

// The pairs of bytes that stand next to each other in `text`, hashed to a bit each of 64.
std::uint64_t pair_mask(std::string_view text) {
    std::uint64_t mask = 0;
    for (std::size_t at = 1; at < text.size(); ++at) mask |= pair_bit(text[at - 1], text[at]);
    return mask;
}

// The pairs every line `rule` matches holds: those of each of its literal parts.
std::uint64_t rule_pair_mask(const pattern_set& set, const pattern_rule& rule) {
    std::uint64_t mask = 0;
    for (int index = 0; index < rule.part_count; ++index) {
        const template_part& part = set.parts[static_cast<std::size_t>(rule.first_part + index)];
        if (part.kind == part_kind::literal) mask |= pair_mask({set.text.data() + part.offset, part.length});
    }
    return mask;
}

// Notes of the wanted rules that `line` beats: those it matches, which an earlier rule took. A
// rule is matched only against a line that holds every pair of bytes its literals hold
// (`rule_pairs`): most rules that never counted stand in no line at all.
void look_at_rule_line(const pattern_set& set, const std::array<std::uint64_t, max_rules>& rule_pairs,
                       std::string_view line, std::uint64_t number, text_search& search, std::string_view name) {
    rule_match match;
    const std::uint64_t line_pairs = pair_mask(line);
    for (int index = 0; index < set.rule_count; ++index) {
        const auto at = static_cast<std::size_t>(index);
        const pattern_rule& rule = set.rules[at];
        if (!search.rules_wanted[at] || rule.then || (rule_pairs[at] & ~line_pairs) != 0) continue;
        if (!match_rule(set, rule, line, match)) continue;
        for (int earlier = 0; earlier < index; ++earlier) {
            const pattern_rule& taker = set.rules[static_cast<std::size_t>(earlier)];
            if (taker.then || !match_rule(set, taker, line, match)) continue;
            search.rules_wanted[at] = false;
            search.beaten_line[at] = number;
            search.beaten_by[at] = taker.file_line;
            auto& file = search.beaten_file[at];
            file.fill(0);
            name.copy(file.data(), std::min(name.size(), file.size() - 1));
            break;
        }
    }
}

bool any_rule_wanted(const text_search& search) {
    return std::find(search.rules_wanted.begin(), search.rules_wanted.end(), true) != search.rules_wanted.end();
}

}  // namespace

bool search_beaten_rules(platform::file_handle file, capture_storage& storage, const pattern_set& set, bool strip,
                         text_search& search, std::string_view name) {
    char* const block = storage.block.data();
    char* const carried = storage.carried_line.data();  // a line that runs on from the block before
    std::size_t carried_size = 0;
    ansi_state escapes = ansi_state::text;
    std::uint64_t number = 1;
    std::uint64_t offset = 0;
    bool data_ended = false;
    std::array<std::uint64_t, max_rules> rule_pairs{};
    for (int index = 0; index < set.rule_count; ++index) {
        rule_pairs[static_cast<std::size_t>(index)] = rule_pair_mask(set, set.rules[static_cast<std::size_t>(index)]);
    }
    while (!data_ended && search.bytes_left > 0 && any_rule_wanted(search)) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capture_block_size, search.bytes_left));
        const platform::read_result got = platform::read_at(file, offset, block, wanted);
        if (got < 0) return false;
        if (got == 0) break;
        offset += static_cast<std::uint64_t>(got);
        search.bytes_left -= static_cast<std::uint64_t>(got);
        std::size_t size = static_cast<std::size_t>(got);
        if (strip) size = strip_ansi(escapes, block, size);
        data_ended = cut_at_data_end(block, size);
        std::size_t start = 0;
        for (const char* feed; (feed = line_feed_in(block + start, block + size));) {
            const auto end = static_cast<std::size_t>(feed - block);
            bool cut = false;
            if (carried_size > 0) {  // the line began in an earlier block
                const std::size_t taken = std::min(end - start, storage.carried_line.size() - carried_size);
                std::memcpy(carried + carried_size, block + start, taken);
                look_at_rule_line(set, rule_pairs, matched_text(carried, carried_size + taken, cut), number, search,
                                  name);
                carried_size = 0;
            } else {
                look_at_rule_line(set, rule_pairs, matched_text(block + start, end - start, cut), number, search, name);
            }
            ++number;
            start = end + 1;
        }
        const std::size_t taken = std::min(size - start, storage.carried_line.size() - carried_size);
        std::memcpy(carried + carried_size, block + start, taken);
        carried_size += taken;
    }
    if (carried_size > 0) {  // a last line without its line feed
        bool cut = false;
        look_at_rule_line(set, rule_pairs, matched_last_text(carried, carried_size, cut), number, search, name);
    }
    return true;
}

}  // namespace braxmore
