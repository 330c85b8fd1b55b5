#include "analysis/tally/rows.hpp"

#include <algorithm>
#include <cstring>

namespace braxmore {
namespace {

constexpr std::size_t slot_mask = row_index::slot_count - 1;

// Eight bytes of the name at a time, each word mixed in by a multiply: a byte at a time, the
// multiplies of a 12-byte name wait on each other for most of a lookup.
std::uint32_t name_hash(std::string_view name, int attack) {
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15;
    std::uint64_t hash = (static_cast<std::uint64_t>(attack) << 32 | name.size()) * multiplier;
    std::size_t at = 0;
    for (; name.size() - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    std::uint64_t rest = 0;
    for (std::size_t byte = 0; at + byte < name.size(); ++byte)
        rest |= std::uint64_t{static_cast<unsigned char>(name[at + byte])} << (8 * byte);
    hash = (hash ^ rest) * multiplier;
    return static_cast<std::uint32_t>(hash >> 32);
}

// Whether `record` is the row of `name` (at most text_size - 1 bytes) under `attack`: the stored
// name is the same when it ends where `name` does.
bool is_row_of(const monster_tally& record, std::string_view name, int attack) {
    const auto& stored = record.monster_name;
    return record.attack == attack && stored[name.size()] == 0 &&
           std::memcmp(stored.data(), name.data(), name.size()) == 0;
}

// The slot of `name` (with hash `hash`): its row's, or the free one where it would go.
std::size_t slot_of(const row_index& index, const monster_list& list, std::string_view name, int attack,
                    std::uint32_t hash) {
    for (std::size_t slot = hash & slot_mask;; slot = (slot + 1) & slot_mask) {
        const std::int16_t row = index.rows[slot];
        if (row < 0) return slot;
        if (index.hashes[slot] == hash && is_row_of(list.monsters[static_cast<std::size_t>(row)], name, attack)) {
            return slot;
        }
    }
}

// A name as a row holds it: up to a zero byte, at most text_size - 1 bytes.
std::string_view row_text(std::string_view name) { return name.substr(0, std::min(name.find('\0'), text_size - 1)); }

}  // namespace

void index_rows(row_index& index, const monster_list& list) {
    index.rows.fill(-1);
    index.last_row = -1;
    for (int row = 0; row < list.monster_count; ++row) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(row)];
        const std::string_view name = name_of(record);
        const std::uint32_t hash = name_hash(name, record.attack);
        const std::size_t slot = slot_of(index, list, name, record.attack, hash);
        index.rows[slot] = static_cast<std::int16_t>(row);
        index.hashes[slot] = hash;
    }
}

int row_found(const row_index& index, const monster_list& list, std::string_view name, int attack) {
    name = row_text(name);
    return index.rows[slot_of(index, list, name, attack, name_hash(name, attack))];
}

int row_named(row_index& index, monster_list& list, std::string_view name, int attack) {
    name = row_text(name);
    if (const int last = index.last_row; last >= 0 && last < list.monster_count &&
                                         is_row_of(list.monsters[static_cast<std::size_t>(last)], name, attack)) {
        return last;
    }
    const std::uint32_t hash = name_hash(name, attack);
    const std::size_t slot = slot_of(index, list, name, attack, hash);
    std::int16_t& row = index.rows[slot];
    if (row >= 0) return index.last_row = row;
    if (list.monster_count == max_rows) return -1;
    index.hashes[slot] = hash;
    row = list.monster_count;
    add_row(list, name, attack);
    return index.last_row = row;
}

}  // namespace braxmore
