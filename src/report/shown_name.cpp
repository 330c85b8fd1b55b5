/*
 * Turns a name into the bytes and the column count a table needs. A plain name is cut by bytes. A
 * visible one is walked piece by piece, a piece being an escape or an unescaped character, and
 * multi-byte characters are decoded and looked up in the two range tables for their width. Length
 * counts bytes and columns counts width, so the two part once a wide or combining character
 * appears.
 */
#include "report/shown_name.hpp"

#include "sys/escape.hpp"

namespace braxmore {
namespace {

// Both ends belong to the range, so a lone character has first equal to last.
struct character_range {
    char32_t first;
    char32_t last;
};

// Combining marks and zero-width characters: they take no column of their own.
constexpr character_range no_column[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

// East Asian Wide and Fullwidth characters: two columns each.
constexpr character_range two_columns[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x2E80, 0x303E},
    {0x3041, 0x33FF}, {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool in_ranges(char32_t character, const character_range (&ranges)[N]) {
    for (const character_range& range : ranges) {
        if (character >= range.first && character <= range.last) return true;
    }
    return false;
}

// The character of a well-formed UTF-8 sequence of `length` bytes.
char32_t decoded(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // The lead byte keeps 5, 4 or 3 value bits for 2, 3 or 4 bytes, and each later byte adds 6: E4
    // B8 AD gives 4, then 0x138, then 0x4E2D, which takes two columns. A single byte would be
    // masked as a four-byte lead, so callers pass longer sequences only.
    char32_t character = sequence.size() == 2 ? lead & 0x1FU : sequence.size() == 3 ? lead & 0x0FU : lead & 0x07U;
    for (std::size_t at = 1; at < sequence.size(); ++at) {
        character = (character << 6) | (static_cast<unsigned char>(sequence[at]) & 0x3FU);
    }
    return character;
}

}  // namespace

std::size_t display_columns(char32_t character) {
    if (in_ranges(character, no_column)) return 0;
    return in_ranges(character, two_columns) ? 2 : 1;
}

shown_name show_name(std::string_view name, bool visible, std::size_t most_columns) {
    shown_name shown;
    if (!visible) {  // as it stands, a byte a column
        const std::string_view kept = name.substr(0, most_columns);
        kept.copy(shown.bytes.data(), kept.size());
        shown.length = shown.columns = kept.size();
        return shown;
    }
    for (std::size_t at = 0; at < name.size();) {
        escape_room room;
        std::size_t taken = 1;
        std::string_view piece = escape_at(name, at, true, room, taken);
        std::size_t columns = piece.size();
        // An empty piece means the next `taken` bytes need no escape.
        if (piece.empty()) {
            piece = name.substr(at, taken);
            const bool character = taken > 1 || static_cast<unsigned char>(name[at]) < 0x80;
            columns = character && taken > 1 ? display_columns(decoded(piece)) : 1;
        }
        // Tested before anything is copied, so a two-column character with one column left is
        // dropped whole. A combining mark adds 0 and still fits a full column.
        if (shown.columns + columns > most_columns) break;
        piece.copy(shown.bytes.data() + shown.length, piece.size());
        shown.length += piece.size();
        shown.columns += columns;
        at += taken;
    }
    return shown;
}

}  // namespace braxmore
