// Finding and classifying, many bytes at a time, the lines of a block that hold an action text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/tally/tally.hpp"

namespace braxmore {

/// Bytes after a text that whole-vector compares with it may read.
inline constexpr std::size_t text_padding = 64;

// The structures below are read by the finders, which are compiled once for each instruction
// set: they hold plain arrays, so that no function of the standard library (std::array's
// operator[], say) is instantiated in a finder's object, where the linker could pick the copy
// built for a wider instruction set for code that runs everywhere.

/// A text followed by zero bytes, so that it can be compared a whole vector at a time, and its
/// first eight bytes (fewer if it is shorter) for a quick first compare.
struct padded_text {
    char bytes[text_size + text_padding]{};
    std::size_t length = 0;
    std::uint64_t head = 0;         // the first eight bytes, as a load from memory gives them
    std::uint64_t head_mask = 0;    // which bits of `head` belong to the text
    std::uint64_t length_bits = 0;  // one bit for each of its first 64 bytes
};

/// Copies `text` (at most text_size - 1 bytes) into `padded`.
void pad_text(padded_text& padded, std::string_view text);

/// The non-empty action texts a finder looks for, in kind order, and the damage marker.
/// Texts the vector search looks for at most.
inline constexpr int finder_slots = 5;

struct finder_texts {
    int count = 0;
    padded_text text[finder_slots]{};
    int kind[finder_slots]{};
    padded_text marker;  // " damage"
    // The beginning all texts share when it is two bytes or more, else empty.
    padded_text common;
};

/// Bytes at the start of a name that sort it into a bucket.
inline constexpr int fingerprint_bytes = 3;

/// Buckets of the name search: two halves of eight, each half with tables of its own. The
/// fewer names share a bucket, the fewer places of a line are candidates for one.
inline constexpr int bucket_count = 16;

/// The bucket of the action texts and the damage marker, in the first half; the names fill the
/// others, the first half's before the second's, which is looked at only once it is used.
inline constexpr int text_bucket = 7;

/// Entries a bucket holds at most.
inline constexpr int bucket_size = 8;

/// The entry of the damage marker in the text bucket; the action texts' entries are their slots.
inline constexpr int marker_entry = 5;
static_assert((bucket_count - 1) * bucket_size >= max_monsters && marker_entry < bucket_size);

/// Names, action texts and the damage marker sorted into buckets, so that one search finds the
/// places where any of them may start: bit b of low[h][j][n] (high[h][j][n]) is set when a text
/// of bucket 8h + b has low (high) nibble n at its byte j, or is shorter than j + 1 bytes. Each
/// bucket lists its entries (names in list order) with their first eight bytes, to be compared
/// at once.
struct name_buckets {
    std::uint8_t low[2][fingerprint_bytes][16]{};
    std::uint8_t high[2][fingerprint_bytes][16]{};
    // The same for a byte's low seven bits at once, for processors that look up a byte in a
    // 128-byte table: bit b of classes[h][j][i] is set when a text of bucket 8h + b has a byte
    // whose low seven bits are i at its byte j, or is shorter than j + 1 bytes.
    std::uint8_t classes[2][fingerprint_bytes][128]{};
    // An unused entry's head is all ones under an empty mask, so that nothing matches it.
    std::uint64_t heads[bucket_count][bucket_size]{};
    std::uint64_t head_masks[bucket_count][bucket_size]{};
    std::int8_t entry[bucket_count][bucket_size]{};  // a name's index, or a text's slot
    int count[bucket_count]{};
    bool second_half = false;  // whether a name is in a bucket of the second half
};

/// The monster names the vector name search tries, in list order.
struct finder_names {
    int count = 0;   // the names before the first empty one
    int empty = -1;  // the index of the first empty name, which every line holds; -1: none
    padded_text name[max_monsters]{};
    name_buckets buckets;
};

/// Prepares the names of the list, and the action texts and damage marker of `texts`, for the
/// vector search.
void prepare_names(finder_names& names, const monster_list& list, const finder_texts& texts);

/// A found line's later_stop when no text can start after its first.
inline constexpr std::size_t no_later_stop = ~std::size_t{0};

/// A found line's name_place when the name search did not note where the name stands.
inline constexpr std::uint32_t no_name_place = ~std::uint32_t{0};

/// A line the vector scan stopped in, and what it holds.
struct found_line {
    const char* begin = nullptr;  // its first byte
    const char* end = nullptr;    // its line feed
    std::size_t length = 0;       // its text: the bytes before a carriage return that ends it
    std::size_t first_text = 0;   // where, from `begin`, the first action text starts (0 for an odd byte)
    // Where, from `begin`, a text may next start after the first (its pair of bytes stands
    // there), or no_later_stop; a line bounded near its stop gives the place after the first.
    std::size_t later_stop = 0;
    // Whether it holds an action text, no zero byte, no other carriage return, and no more bytes
    // before its line feed than `longest`: only then do the fields below hold.
    bool classified = false;
    bool clean = false;            // no zero byte, byte 26 or carriage return inside: countable in place
    std::int16_t first_slot = -1;  // the slot in finder_texts of the text at `first_text`; -1 for an odd byte
    int kind = -1;                 // the lowest kind whose text occurs
    int monster = -1;              // the index of the first listed name that occurs; -1: none
    // Where, from `begin`, that name first stands; no_name_place where the search does not say.
    std::uint32_t name_place = no_name_place;
    std::size_t marker = 0;  // where the first " damage" starts; std::string_view::npos: nowhere
};

// A batch of found lines is written and read one line after another: a line takes no more
// than 64 bytes, so a batch of them spans no more cache lines than there are lines.
static_assert(sizeof(found_line) <= 64);

/// Bytes past the end of its range that a line finder may read.
inline constexpr std::size_t finder_overread = 64 + text_size;

/// Most lines one call of a line finder returns.
inline constexpr int found_batch = 128;

/// Finds, in [at, end), which ends with a line feed, the lines that hold an action text, a zero
/// byte, or a carriage return that no line feed follows, up to found_batch of them (`found`
/// tells how many), and classifies those it can. Returns where it stopped: `end` when no line
/// is left; at the first byte 26, the end of the data, when one stands in a line after those
/// found. Reads up to finder_overread bytes past `end`. Sets `escapes` (and never clears it)
/// when an escape byte stands in a window it looked at, which may reach past the place it
/// returns: left unset, it says that [at, that place) holds none.
using line_finder = const char* (*)(const finder_texts& texts, const finder_names& names, const char* at,
                                    const char* end, std::size_t longest, found_line* lines, int& found, bool& escapes);

/// Classifies lines in place as a line finder classifies those it finds, for the pieces of long
/// lines, which need not end with a line feed: in each, the text of `first_slot` starts at
/// `first_text`, no text starts before it, and none after it before `later_stop`. Reads up to
/// finder_overread bytes past a line's text.
using line_classifier = void (*)(const finder_texts& texts, const finder_names& names, found_line* lines, int count);

/// Counts the lines of `size` bytes that hold an escape byte; `counted` says whether the line in
/// progress was counted already, before the bytes and after them.
using escape_line_counter = std::uint64_t (*)(const char* data, std::size_t size, bool& counted);

/// Most bytes a line feed lister takes at a time.
inline constexpr std::size_t feed_list_span = 512;

/// Room a line feed lister needs: more entries than it lists, for those written but not counted.
inline constexpr std::size_t feed_list_room = feed_list_span + 4;

/// Lists the line feeds of [begin, end), at most feed_list_span bytes, as offsets from `begin`
/// into `feeds` (feed_list_room entries), in order; returns how many. Reads up to 63 bytes past
/// `end`.
using line_feed_lister = int (*)(const char* begin, const char* end, std::uint32_t* feeds);

/// Removes the colour sequences (ESC [ parameters, up to a final byte or a line feed, which
/// stays) of whole 64-byte windows of text from data[at] on, moving what stays down to
/// data[kept]; `at` and `kept` are where it stopped: before the first window that holds any
/// other sequence or one that runs past the window, or at the last 63 bytes before `size`.
using colour_window_stripper = void (*)(char* data, std::size_t size, std::size_t& at, std::size_t& kept);

/// The vector kernels of one instruction set, which work together: a line finder, the line
/// classifier built with it, the colour stripper of --strip-ansi (null where it has none), the
/// escape line count and the line feed lister.
struct vector_kernels {
    std::string_view name;  // "avx512", "avx2", "sse2", "neon", or "portable" for none
    line_finder finder = nullptr;
    line_classifier classifier = nullptr;
    colour_window_stripper colour_stripper = nullptr;
    escape_line_counter escape_lines = nullptr;
    line_feed_lister feed_lister = nullptr;
};

/// The fastest kernels this processor runs, chosen once for the run.
const vector_kernels& chosen_kernels();

/// The kernels of each width built here, 16-, 32- and 64-byte, those this processor does not
/// run with no finder, for tests and the benchmark.
std::array<vector_kernels, 3> runnable_kernels();

/// Every line finder built and runnable here (null where not), for tests that hold them equal.
std::array<line_finder, 3> runnable_finders();

/// Every vector window stripper built and runnable here (null where not), for tests.
std::array<colour_window_stripper, 2> runnable_colour_window_strippers();

}  // namespace braxmore
