// Finding the lines of a range that hold a stop: the stop search over 64-byte windows, the
// bounds of a stop's line, and the batch of found lines. Part of the finder's templates (see
// finder_impl.hpp): in an unnamed namespace, so that each instruction set's object has its own
// copy of every function here.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "analysis/vector/finder.hpp"
#include "analysis/vector/finder_classify.hpp"
#include "analysis/vector/finder_compare.hpp"
#include "analysis/vector/finder_vector.hpp"
#include "sys/textbytes.hpp"

namespace braxmore::finder_detail {
namespace {

/// The vectors the stop search compares every window with, made once per call. Count is the
/// number of byte pairs looked for (the texts', or one for their common beginning), fixed at
/// compile time so that every vector stays in a register.
template <vector_ops V, int Count>
struct stop_search {
    typename V::vector firsts[Count > 0 ? Count : 1];
    typename V::vector lasts[Count > 0 ? Count : 1];
    std::size_t last_offset[Count > 0 ? Count : 1];
    // Whether the pairs are the common beginning's first byte with each byte that follows it;
    // then the quick test of windows in long lines looks for the beginning's first and last
    // bytes instead, one pair (every text's start holds both).
    bool by_follows;
    typename V::vector quick_first;
    typename V::vector quick_last;
    std::size_t quick_offset;
    // The texts' first eight bytes for heads_at; unused places match nothing.
    std::uint64_t heads[bucket_size];
    std::uint64_t head_masks[bucket_size];
};

/// The distinct bytes that follow the texts' common beginning, in `follows`, and how many;
/// 0 when a text is that beginning alone, so that any byte may follow it.
inline int bytes_after_common(const finder_texts& texts, char (&follows)[5]) {
    int count = 0;
    for (int slot = 0; slot < texts.count; ++slot) {
        const padded_text& text = texts.text[slot];
        if (text.length == texts.common.length) return 0;
        const char follow = text.bytes[texts.common.length];
        bool known = false;
        for (int seen = 0; seen < count; ++seen) known = known || follows[seen] == follow;
        if (!known) follows[count++] = follow;
    }
    return count;
}

/// Count pairs of bytes to look for: each text's first and last; or, where the texts share a
/// beginning, its first byte with each of the Count bytes of `follows` (from bytes_after_common),
/// or (Count 1) the beginning's first and last bytes.
template <vector_ops V, int Count>
inline stop_search<V, Count> make_stop_search(const finder_texts& texts, const char (&follows)[5]) {
    stop_search<V, Count> search{};
    const bool by_follows = texts.common.length > 0 && Count > 1;
    search.by_follows = by_follows;
    if (by_follows) {
        search.quick_offset = texts.common.length - 1;
        search.quick_first = V::splat(texts.common.bytes[0]);
        search.quick_last = V::splat(texts.common.bytes[search.quick_offset]);
    }
    for (int slot = 0; slot < Count; ++slot) {
        if (by_follows) {  // "You " then 's', 'c' or 'l', say: a blank and the first letter of each
            search.last_offset[slot] = texts.common.length;
            search.firsts[slot] = V::splat(texts.common.bytes[0]);
            search.lasts[slot] = V::splat(follows[slot]);
            continue;
        }
        const padded_text& text = texts.common.length > 0 ? texts.common : texts.text[slot];
        assert(text.length > 0);
        search.last_offset[slot] = text.length - 1;
        search.firsts[slot] = V::splat(text.bytes[0]);
        search.lasts[slot] = V::splat(text.bytes[search.last_offset[slot]]);
    }
    for (int place = 0; place < bucket_size; ++place) {
        search.heads[place] = place < texts.count ? texts.text[place].head : ~std::uint64_t{0};
        search.head_masks[place] = place < texts.count ? texts.text[place].head_mask : 0;
    }
    return search;
}

/// Whether an odd byte stands at `at`: a zero byte, a byte 26, or a carriage return that no line
/// feed follows. A line that holds one is read byte by byte, as a line read would.
inline bool odd_at(const char* at) {
    return static_cast<bool>(static_cast<int>(at[0] == 0) | static_cast<int>(at[0] == data_end_byte) |
                             (static_cast<int>(at[0] == carriage_return) & static_cast<int>(at[1] != line_feed)));
}

/// What one 64-byte window holds, a bit a place: `stops` where a text may start (its pair of
/// bytes stands there) or an odd byte stands, and bit p of `feeds_after` when a line feed
/// stands at place p + 1.
struct window_bits {
    std::uint64_t stops;
    std::uint64_t feeds_after;
};

/// The window at `at`; its escape bytes are added to `escapes`.
template <vector_ops V, int Count>
[[gnu::always_inline]] inline window_bits window_at(const stop_search<V, Count>& search, const char* at,
                                                    typename V::mask& escapes) {
    const auto escape_bytes = V::splat(escape_byte);
    const auto returns = V::splat(carriage_return);
    const auto feeds = V::splat(line_feed);
    const auto zeros = V::splat(0);
    const auto data_ends = V::splat(data_end_byte);
    window_bits window;
    window_masks<V>(
        [&](int offset) {
            const char* from = at + offset;
            const auto bytes = V::load(from);
            escapes = V::either(escapes, V::equal(bytes, escape_bytes));
            const auto feed_after = V::equal(V::load(from + 1), feeds);
            auto any = V::either(V::but_not(V::equal(bytes, returns), feed_after),
                                 V::either(V::equal(bytes, zeros), V::equal(bytes, data_ends)));
            for (int slot = 0; slot < Count; ++slot) {
                any = V::either(any, V::both(V::equal(bytes, search.firsts[slot]),
                                             V::equal(V::load(from + search.last_offset[slot]), search.lasts[slot])));
            }
            return mask_pair<V>{any, feed_after};
        },
        window.stops, window.feeds_after);
    return window;
}

/// The slot of the lowest kind whose whole text starts at `stop`, ending by `end`, or -1.
template <vector_ops V, int Count>
[[gnu::always_inline]] inline int text_slot_at(const stop_search<V, Count>& search, const finder_texts& texts,
                                               const char* stop, const char* end) {
    const std::uint64_t head = head_at(stop);
    for (unsigned slots = V::heads_at(head, search.heads, search.head_masks); slots != 0; slots &= slots - 1) {
        const int slot = __builtin_ctz(slots);
        const padded_text& text = texts.text[slot];
        if (stop + text.length <= end && (text.length <= sizeof head || same_bytes<V>(stop, text))) return slot;
    }
    return -1;
}

/// Whether no odd byte stands in [at, end), which ends at a line feed.
inline bool no_odd_byte(const char* at, const char* end) {
    for (; at < end; ++at) {
        if (odd_at(at)) return false;
    }
    return true;
}

/// The first byte 26 in [at, end), or null; for the rare lines that hold something odd.
inline const char* first_data_end(const char* at, const char* end) {
    for (; at < end; ++at) {
        if (*at == data_end_byte) return at;
    }
    return nullptr;
}

/// Sets the length and whether the line can be classified, once its line feed is known.
inline void close_line(found_line& line, const char* feed, bool clean, std::size_t longest) {
    auto raw_length = static_cast<std::size_t>(feed - line.begin);
    line.end = feed;
    line.length = raw_length > 0 && feed[-1] == carriage_return ? raw_length - 1 : raw_length;
    line.clean = clean;
    line.classified = clean && raw_length <= longest;
}

/// Windows the finder looks at before it turns to the stops in them.
inline constexpr int group_windows = 32;

/// What a group of windows holds. Entry w + 1 of the bit arrays is window w of the group;
/// entry 0 is the window before the group, the entry after the last the window after it.
struct group_bits {
    std::uint64_t feeds_after[group_windows + 2];
    std::uint64_t stops[group_windows + 2];
    std::uint16_t places[group_windows * 64 + 2];  // the places that may be stops, from the group's start
    int count;                                     // how many
    int windows;                                   // windows of the group before the end of the range
    // Bit e clear: entry e holds neither a line feed nor a stop (a window the quick test passed
    // over), so that the searches along the entries of long lines go past it.
    std::uint64_t busy;
};

/// Whether the window at `at` holds no stop, no line feed and no escape byte: none of its bytes
/// is below 28 (line feed, carriage return, zero byte, byte 26 and the escape byte all are), and
/// no text's pair of bytes stands in it. A line feed at the next window's first place is not
/// looked for: the caller sees it there. A quicker test than window_at's for windows inside long
/// lines, where nearly every window is such a one; a window with an escape byte is looked at in
/// full, which notes it.
template <vector_ops V, int Count>
[[gnu::always_inline]] inline bool window_is_plain(const stop_search<V, Count>& search, const char* at) {
    if constexpr (packing_ops<V>) {
        static_assert(escape_byte == 27 && data_end_byte < escape_byte && carriage_return < escape_byte);
        const auto below_28 = V::splat(escape_byte);
        auto any = V::none();
        for (int offset = 0; offset < 64; offset += V::width) {
            const char* from = at + offset;
            const auto bytes = V::load(from);
            any = V::either(any, V::at_most(bytes, below_28));
            if (Count > 1 && search.by_follows) {
                any = V::either(any, V::both(V::equal(bytes, search.quick_first),
                                             V::equal(V::load(from + search.quick_offset), search.quick_last)));
                continue;
            }
            for (int slot = 0; slot < Count; ++slot) {
                any = V::either(any, V::both(V::equal(bytes, search.firsts[slot]),
                                             V::equal(V::load(from + search.last_offset[slot]), search.lasts[slot])));
            }
        }
        return !V::holds_any(any);
    } else {
        return false;  // without an unsigned compare every window is looked at in full
    }
}

/// Windows of a group in long lines that hold something, at most, for the next group to be
/// looked at with the quick test: where more do, its branch goes either way too often.
inline constexpr int long_lines_busy_windows = 6;

/// Whether the windows after the group of `bits` should be looked at with the quick test: its
/// windows seem to lie in lines longer than a few windows (at most one of four spread over the
/// group holds a line feed), and few of them hold anything (a feed or a stop; with `quick`,
/// when the group itself was looked at so: anything the quick test did not pass over).
inline bool group_in_long_lines(const group_bits& bits, bool quick) {
    if (bits.windows != group_windows ||
        static_cast<int>(bits.feeds_after[8] != 0) + static_cast<int>(bits.feeds_after[16] != 0) +
                static_cast<int>(bits.feeds_after[24] != 0) + static_cast<int>(bits.feeds_after[32] != 0) >
            1) {
        return false;
    }
    int busy = 0;
    if (quick) {
        busy = __builtin_popcountll(bits.busy & through(group_windows) & ~std::uint64_t{1});
    } else {
        for (int entry = 1; entry <= group_windows; ++entry)
            busy += static_cast<int>((bits.feeds_after[entry] | bits.stops[entry]) != 0);
    }
    return busy <= long_lines_busy_windows;
}

/// Lists the stops of a window looked at in full (`seen`, window `window` of the group) in
/// `bits`. No branch depends on how many stops a window holds when it is two or fewer, the
/// common case: their places are written either way.
template <vector_ops V>
[[gnu::always_inline]] inline void take_window_bits(group_bits& bits, int window, window_bits seen, int& count) {
    bits.feeds_after[window + 1] = seen.feeds_after;
    bits.stops[window + 1] = seen.stops;
    const auto base = static_cast<std::uint16_t>(64 * window);
    const std::uint64_t first = seen.stops;
    const std::uint64_t second = first & (first - 1);
    bits.places[count] = static_cast<std::uint16_t>(base + V::trailing_zeros(first));
    bits.places[count + 1] = static_cast<std::uint16_t>(base + V::trailing_zeros(second));
    const int here = V::count_bits(first);
    if (here > 2) {  // rare: a window of more than two
        int at = count + 2;
        for (std::uint64_t more = second & (second - 1); more != 0; more &= more - 1) {
            bits.places[at++] = static_cast<std::uint16_t>(base + __builtin_ctzll(more));
        }
    }
    count += here;
}

/// The windows of the group from `group`: group_windows, or fewer where `end` comes first.
inline int windows_in_group(const char* group, const char* end) {
    const std::ptrdiff_t windows_left = (end - group + 63) / 64;
    return windows_left < group_windows ? static_cast<int>(windows_left) : group_windows;
}

/// Looks at the windows of the group from `group`, up to group_windows of them and none from
/// `end` on, and lists the places that may be stops.
template <vector_ops V, int Count>
inline void look_at_group(const stop_search<V, Count>& search, const char* group, const char* end, group_bits& bits,
                          typename V::mask& escapes) {
    int count = 0;
    const int windows = windows_in_group(group, end);
    for (int window = 0; window < windows; ++window) {
        take_window_bits<V>(bits, window, window_at<V, Count>(search, group + 64 * window, escapes), count);
    }
    bits.windows = windows;
    bits.count = count;
    bits.busy = ~std::uint64_t{0};
    window_bits after{0, 0};  // none past the range
    if (group + 64 * windows < end) after = window_at<V, Count>(search, group + 64 * windows, escapes);
    bits.feeds_after[windows + 1] = after.feeds_after;
    bits.stops[windows + 1] = after.stops;
}

/// look_at_group for groups inside long lines: every window is first put to the quick test,
/// without a branch, and only those that hold something are then looked at in full.
template <vector_ops V, int Count>
inline void look_at_long_group(const stop_search<V, Count>& search, const char* group, const char* end,
                               group_bits& bits, typename V::mask& escapes) {
    int count = 0;
    const int windows = windows_in_group(group, end);
    const auto held_bit = [&](int window) {
        return static_cast<std::uint64_t>(!window_is_plain<V, Count>(search, group + 64 * window)) << window;
    };
    std::uint64_t held = 0;          // bit w: window w holds something
    if (windows == group_windows) {  // nearly always: a whole group, its loop unrolled
#pragma GCC unroll 32
        for (int window = 0; window < group_windows; ++window) held |= held_bit(window);
    } else {
        for (int window = 0; window < windows; ++window) held |= held_bit(window);
    }
    for (int entry = 1; entry <= group_windows; ++entry) {
        bits.feeds_after[entry] = 0;
        bits.stops[entry] = 0;
    }
    std::uint64_t busy_entries = held << 1;
    for (std::uint64_t left = held; left != 0; left &= left - 1) {
        const int window = __builtin_ctzll(left);
        take_window_bits<V>(bits, window, window_at<V, Count>(search, group + 64 * window, escapes), count);
        // A line feed at a window's first place is the last feed bit of the window before,
        // which the quick test does not see.
        if (window > 0 && (held >> (window - 1) & 1U) == 0 && group[64 * window] == line_feed) {
            bits.feeds_after[window] = std::uint64_t{1} << 63;
            busy_entries |= std::uint64_t{1} << window;
        }
    }
    bits.windows = windows;
    bits.count = count;
    window_bits after{0, 0};  // none past the range
    if (group + 64 * windows < end) {
        after = window_at<V, Count>(search, group + 64 * windows, escapes);
        // The same for the window after the group; written out again, as a lambda shared by both
        // made the compiler lay the finder out a quarter larger.
        if ((held >> (windows - 1) & 1U) == 0 && group[64 * windows] == line_feed) {
            bits.feeds_after[windows] = std::uint64_t{1} << 63;
            busy_entries |= std::uint64_t{1} << windows;
        }
    }
    bits.feeds_after[windows + 1] = after.feeds_after;
    bits.stops[windows + 1] = after.stops;
    bits.busy = busy_entries | ~through(windows) | 1U;
}

/// The bounds of a stop's line, where they lie near it.
struct line_bounds {
    const char* begin;  // its first byte
    const char* feed;   // its line feed
    bool more_stops;    // whether another stop stands in the line after this one
    // For a line bounded by the feed bits of the group and those after it: where a text's pair of
    // bytes next stands after the stop (null: nowhere). For one bounded near its stop: the byte
    // after the stop.
    const char* later_stop;
};

/// The bounds of the line of the stop at place `bit` of window `entry` of a group (starting at
/// `window`), when it starts after a line feed in this window or the one before and ends at one
/// in this window or the next; false when it does not (a long line). Which of the two holds, at
/// either end, differs from line to line, so both choices are made with masks, not branches.
[[gnu::always_inline]] inline bool near_line_bounds(const group_bits& bits, const char* window, int entry, int bit,
                                                    line_bounds& bounds) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    const std::uint64_t feeds_here = bits.feeds_after[entry] & ((std::uint64_t{1} << bit) - 1);
    const std::uint64_t feeds_before = bits.feeds_after[entry - 1];
    const std::uint64_t feeds_on = bits.feeds_after[entry] & (~std::uint64_t{0} << bit);
    const std::uint64_t feeds_next = bits.feeds_after[entry + 1];
    if ((feeds_here | feeds_before) == 0 || (feeds_on | feeds_next) == 0) return false;
    const std::uint64_t starts_here = 0 - std::uint64_t{feeds_here != 0};
    const std::uint64_t ends_here = 0 - std::uint64_t{feeds_on != 0};
    const auto start_here = static_cast<std::uint64_t>(65 - __builtin_clzll(feeds_here | 1));
    const auto start_before = static_cast<std::uint64_t>(1 - __builtin_clzll(feeds_before | 1));
    bounds.begin = window + static_cast<std::ptrdiff_t>((start_here & starts_here) | (start_before & ~starts_here));
    const auto last_here = static_cast<std::uint64_t>(__builtin_ctzll(feeds_on | top));
    const auto last_next = static_cast<std::uint64_t>(__builtin_ctzll(feeds_next | top));
    bounds.feed = window + static_cast<std::ptrdiff_t>(((last_here & ends_here) | ((64 + last_next) & ~ends_here)) + 1);
    const std::uint64_t stops_here =
        bits.stops[entry] & ~through(bit) & (through(static_cast<int>(last_here)) | ~ends_here);
    const std::uint64_t stops_next = bits.stops[entry + 1] & through(static_cast<int>(last_next)) & ~ends_here;
    bounds.more_stops = (stops_here | stops_next) != 0;
    return true;
}

/// The first byte of the line that holds place `bit` of window `entry` (64: the line the byte
/// after the window is in), from the feed bits of the windows up to it, back to entry 0, the
/// window before the group; `earlier`, where the line after the last line feed before those
/// windows starts, when none of them holds one.
inline const char* line_start_in_group(const group_bits& bits, const char* group, int entry, int bit,
                                       const char* earlier) {
    const std::uint64_t before = bit < 64 ? (std::uint64_t{1} << bit) - 1 : ~std::uint64_t{0};
    std::uint64_t feeds = bits.feeds_after[entry] & before;
    // Bit p of a window's feed bits is a line feed at place p + 1: the line starts at p + 2.
    if (bits.busy == ~std::uint64_t{0}) {  // short lines: a feed is a window or two back
        for (int at = entry;; feeds = bits.feeds_after[--at]) {
            if (feeds != 0) return group + 64 * (at - 1) + (65 - __builtin_clzll(feeds));
            if (at == 0) return earlier;
        }
    }
    std::uint64_t entries_before = bits.busy & ((std::uint64_t{1} << entry) - 1);  // entry 0 is never quiet
    for (int at = entry;;) {
        if (feeds != 0) return group + 64 * (at - 1) + (65 - __builtin_clzll(feeds));
        if (entries_before == 0) return earlier;
        at = 63 - __builtin_clzll(entries_before);
        entries_before &= ~(std::uint64_t{1} << at);
        feeds = bits.feeds_after[at];
    }
}

/// A found line whose line feed lies past the windows looked at so far: what is known of it.
struct open_line {
    const char* begin;       // its first byte
    const char* stop;        // its first stop
    int slot;                // the text at the stop; -1 for an odd byte
    const char* later_stop;  // where a text's pair of bytes next stands after the stop (null: nowhere yet)
    bool odd_seen;           // whether a stop after the first is an odd byte
};

/// Takes the stops of a window (`stops`, from `window`) that lie in an open line: the first
/// that is no odd byte is where a text may next start, and an odd one makes the line unclean.
inline void take_stops(open_line& line, const char* window, std::uint64_t stops) {
    for (; stops != 0; stops &= stops - 1) {
        const char* stop = window + __builtin_ctzll(stops);
        if (odd_at(stop)) {
            line.odd_seen = true;
        } else if (line.later_stop == nullptr) {
            line.later_stop = stop;
        }
    }
}

/// Takes the stops of one window of an open line (`feeds` and `stops` its bits, from `window`)
/// up to the line's feed; returns the feed, or null when the window holds none.
[[gnu::always_inline]] inline const char* take_window(open_line& line, const char* window, std::uint64_t feeds,
                                                      std::uint64_t stops) {
    if (feeds == 0) {
        take_stops(line, window, stops);
        return nullptr;
    }
    const int last = __builtin_ctzll(feeds);  // the last place before the feed
    take_stops(line, window, stops & through(last));
    return window + last + 1;
}

/// The line feed of an open line, from the feed and stop bits of the group's windows after place
/// `bit` of window `entry` (bit -1: from the window's first place), up to the group's last
/// window; null when none of them holds one, and then the line runs on into the next group.
/// Takes the stops before the feed.
inline const char* open_line_end(const group_bits& bits, const char* group, int entry, int bit, open_line& line) {
    // Bit p of the feed bits is a feed at place p + 1: those from bit `bit` on are after it.
    std::uint64_t feeds = bits.feeds_after[entry] & (bit < 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} << bit);
    std::uint64_t stops = bits.stops[entry] & (bit < 0 ? ~std::uint64_t{0} : ~through(bit));
    if (bits.busy == ~std::uint64_t{0}) {  // short lines: a feed is a window or two on
        for (int at = entry; at <= bits.windows; ++at) {
            if (at != entry) {
                feeds = bits.feeds_after[at];
                stops = bits.stops[at];
            }
            if (const char* feed = take_window(line, group + 64 * (at - 1), feeds, stops)) return feed;
        }
        return nullptr;
    }
    std::uint64_t entries_after = bits.busy & ~through(entry) & through(bits.windows);
    for (int at = entry;;) {
        if (const char* feed = take_window(line, group + 64 * (at - 1), feeds, stops)) return feed;
        if (entries_after == 0) return nullptr;
        at = __builtin_ctzll(entries_after);
        entries_after &= entries_after - 1;
        feeds = bits.feeds_after[at];
        stops = bits.stops[at];
    }
}

/// A found line's stop, for its classification.
struct found_stop {
    const char* at;       // where the stop is
    int slot;             // the text that starts there; -1 for an odd byte
    bool lower_possible;  // another stop in the line: a text of a lower kind may stand there
};

/// Keeps a found line in `line` and `kept`, once its line feed is known; `later_stop` as in
/// line_bounds. Returns the first byte 26 in the line from its stop on, where the data ends
/// (then nothing is kept), or null.
[[gnu::always_inline]] inline const char* keep_line(found_line& line, found_stop& kept, const char* begin,
                                                    const char* stop, int slot, const char* feed, bool clean,
                                                    bool more_stops, const char* later_stop, std::size_t longest) {
    if (!clean) {
        if (const char* data_end = first_data_end(stop, feed)) return data_end;
    }
    line.begin = begin;
    line.first_text = slot >= 0 ? static_cast<std::size_t>(stop - begin) : 0;
    line.first_slot = slot;
    line.later_stop = slot < 0                ? 0
                      : later_stop != nullptr ? static_cast<std::size_t>(later_stop - begin)
                                              : no_later_stop;
    kept = {stop, slot, more_stops};
    close_line(line, feed, clean && slot >= 0, longest);
    return nullptr;
}

/// What a stop of a group turned out to be.
enum class stop_kind {
    passed_over,  // only the pair of bytes of a text stood there
    candidate,    // a text starts there (its slot), or an odd byte stands there (slot -1)
    data_end,     // a byte 26: no line counts from here on
};

/// The candidate step: what stands at `stop`, a place the vector look marked.
template <vector_ops V, int Count>
[[gnu::always_inline]] inline stop_kind candidate_at(const stop_search<V, Count>& search, const finder_texts& texts,
                                                     const char* stop, const char* end, int& slot) {
    slot = -1;
    if (odd_at(stop)) return *stop == data_end_byte ? stop_kind::data_end : stop_kind::candidate;
    slot = text_slot_at<V, Count>(search, texts, stop, end);
    return slot < 0 ? stop_kind::passed_over : stop_kind::candidate;
}

/// The line bound step: the bounds of the line that holds the candidate at `place` of `group`
/// (`stop`, of text `slot`), and whether the line is clean. Any other stop before the line's
/// feed may be an odd byte (then the line is looked at byte by byte) or a text of a lower kind.
/// False when the line's feed lies past the group: `open` then holds what is known of it.
[[gnu::always_inline]] inline bool bound_line(const group_bits& bits, const char* group, int place, const char* stop,
                                              int slot, const char* line_start_before_group, line_bounds& bounds,
                                              bool& clean, open_line& open) {
    const int entry = (place >> 6) + 1;
    if (near_line_bounds(bits, group + 64 * (entry - 1), entry, place & 63, bounds)) {
        clean = !bounds.more_stops || no_odd_byte(stop + 1, bounds.feed);
        bounds.later_stop = stop + 1;
        return true;
    }
    open = {line_start_in_group(bits, group, entry, place & 63, line_start_before_group), stop, slot, nullptr, false};
    bounds.begin = open.begin;
    bounds.feed = open_line_end(bits, group, entry, place & 63, open);
    if (bounds.feed == nullptr) return false;  // the rest of the group lies in this line
    bounds.more_stops = true;
    bounds.later_stop = open.later_stop;
    clean = !open.odd_seen;
    return true;
}

/// The vector look at one group of windows: the quick one, or the one for long lines when the
/// group before seemed to lie in them.
template <vector_ops V, int Count>
[[gnu::always_inline]] inline void look_at_next_group(const stop_search<V, Count>& search, const char* group,
                                                      const char* end, group_bits& bits, bool long_lines,
                                                      typename V::mask& escapes) {
    if (long_lines) {
        look_at_long_group<V, Count>(search, group, end, bits, escapes);
    } else {
        look_at_group<V, Count>(search, group, end, bits, escapes);
    }
}

/// Finds the lines of [at, end) that hold a stop, up to found_batch of them (`found` tells how
/// many), with their bounds and stops. Returns where it stopped: past the last line found when
/// the batch is full, at a byte 26 when one ends the data, else `end`. The escape bytes of the
/// windows looked at are added to `escapes`.
///
/// Each group of windows is looked at once; each stop in it goes through the candidate step,
/// the line bound step and the keep step (keep_line). A line that runs past the group its stop
/// is in stays open: the groups after it are looked at as always, and the first line feed in
/// them ends it, so that no byte is looked at twice.
template <vector_ops V, int Count>
inline const char* find_batch(const stop_search<V, Count>& search, const finder_texts& texts, const char* at,
                              const char* end, std::size_t longest, found_line* lines, found_stop* stops, int& found,
                              typename V::mask& escapes) {
    group_bits bits;
    found = 0;
    const char* next_line = at;  // the start of the first line not yet found or passed over
    // The range starts a line: as if a line feed stood right before it. One at its first byte
    // (an empty first line) is the last place of the window before, which is not looked at.
    std::uint64_t feeds_before_group =
        (std::uint64_t{1} << 62) | (at < end && *at == line_feed ? std::uint64_t{1} << 63 : 0);
    const char* line_start_before_group = at;  // where the line after the last feed of the groups before starts
    bool long_lines = false;                   // whether the group before seemed to lie in long lines
    bool is_open = false;                      // whether `open` is a line found whose feed is still ahead
    open_line open{};
    for (const char* group = at; group < end; group += 64 * group_windows) {
        look_at_next_group<V, Count>(search, group, end, bits, long_lines, escapes);
        long_lines = group_in_long_lines(bits, long_lines);
        bits.feeds_after[0] = feeds_before_group;
        if (is_open) {
            if (const char* feed = open_line_end(bits, group, 1, -1, open)) {
                is_open = false;
                if (const char* data_end = keep_line(lines[found], stops[found], open.begin, open.stop, open.slot, feed,
                                                     !open.odd_seen, true, open.later_stop, longest)) {
                    return data_end;
                }
                next_line = feed + 1;
                if (++found == found_batch) return next_line;
            }
        }
        // A line still open takes the whole group: no stop in it starts a line.
        for (int index = is_open ? bits.count : 0; index < bits.count; ++index) {
            const int place = bits.places[index];
            const char* stop = group + place;
            if (stop >= end) break;          // read past the range
            if (stop < next_line) continue;  // in a line already found
            int slot = -1;
            const stop_kind kind = candidate_at<V, Count>(search, texts, stop, end, slot);
            if (kind == stop_kind::passed_over) continue;
            if (kind == stop_kind::data_end) return stop;
            line_bounds bounds;
            bool clean = false;
            if (!bound_line(bits, group, place, stop, slot, line_start_before_group, bounds, clean, open)) {
                is_open = true;
                break;
            }
            if (const char* data_end = keep_line(lines[found], stops[found], bounds.begin, stop, slot, bounds.feed,
                                                 clean, bounds.more_stops, bounds.later_stop, longest)) {
                return data_end;
            }
            next_line = bounds.feed + 1;
            if (++found == found_batch) return next_line;
        }
        feeds_before_group = bits.feeds_after[bits.windows];
        line_start_before_group = line_start_in_group(bits, group, bits.windows, 64, line_start_before_group);
    }
    // The range ends with a line feed, so no line is open at its end.
    assert(!is_open);
    return end;
}

/// The vectors of the name search, where the instruction set has a table look-up.
struct no_name_tables {};

template <vector_ops V>
struct name_tables_for {
    using type = no_name_tables;
};

template <table_lookup_ops V>
struct name_tables_for<V> {
    using type = name_tables<V>;
};

/// Classifies the found lines that can be classified in place.
template <vector_ops V>
inline void classify_batch(const finder_texts& texts, const finder_names& names, found_line* lines,
                           const found_stop* stops, int found) {
    typename name_tables_for<V>::type tables{};  // made once per batch
    if constexpr (table_lookup_ops<V>) tables = make_name_tables<V>(names);
    for (int index = 0; index < found; ++index) {
        found_line& line = lines[index];
        if (!line.classified) continue;
        const found_stop& stop = stops[index];
        classify_line<V>(texts, names, tables, line, static_cast<std::size_t>(stop.at - line.begin), stop.slot,
                         stop.lower_possible);
    }
}

/// The line classifier for instruction set V (see line_classifier in finder.hpp).
template <vector_ops V>
inline void classify_lines(const finder_texts& texts, const finder_names& names, found_line* lines, int count) {
    typename name_tables_for<V>::type tables{};
    if constexpr (table_lookup_ops<V>) tables = make_name_tables<V>(names);
    for (int index = 0; index < count; ++index) {
        found_line& line = lines[index];
        classify_line<V>(texts, names, tables, line, line.first_text, line.first_slot, line.later_stop < line.length);
    }
}

/// Two passes, so that each keeps its own vectors in registers: first the lines of a batch are
/// found, then they are classified.
template <vector_ops V, int Count>
inline const char* find_lines_of(const finder_texts& texts, const char (&follows)[5], const finder_names& names,
                                 const char* at, const char* end, std::size_t longest, found_line* lines, int& found,
                                 bool& escapes) {
    const stop_search<V, Count> search = make_stop_search<V, Count>(texts, follows);
    found_stop stops[found_batch];
    typename V::mask escapes_met = V::none();
    const char* stopped = find_batch<V, Count>(search, texts, at, end, longest, lines, stops, found, escapes_met);
    escapes = escapes || V::bits(escapes_met) != 0;
    classify_batch<V>(texts, names, lines, stops, found);
    return stopped;
}

/// The line finder for instruction set V (see line_finder in finder.hpp).
template <vector_ops V>
inline const char* find_lines(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                              std::size_t longest, found_line* lines, int& found, bool& escapes) {
    // Every line end search relies on the range ending with a line feed: without one it would
    // read on past the range, so a caller that breaks this stops here instead.
    if (at < end && end[-1] != line_feed) __builtin_trap();
    // Texts that all begin alike are looked for by that beginning's first byte and each byte
    // that follows it (lines that begin alike but go on otherwise are common: "You are"); where
    // more than three bytes follow it, which would cost every window more than the places they
    // rule out save, by its first and last bytes, one pair of bytes a place.
    char follows[5]{};
    if (texts.common.length > 0) {
        switch (bytes_after_common(texts, follows)) {
            case 2: return find_lines_of<V, 2>(texts, follows, names, at, end, longest, lines, found, escapes);
            case 3: return find_lines_of<V, 3>(texts, follows, names, at, end, longest, lines, found, escapes);
            default: return find_lines_of<V, 1>(texts, follows, names, at, end, longest, lines, found, escapes);
        }
    }
    switch (texts.count) {
        case 1: return find_lines_of<V, 1>(texts, follows, names, at, end, longest, lines, found, escapes);
        case 2: return find_lines_of<V, 2>(texts, follows, names, at, end, longest, lines, found, escapes);
        case 3: return find_lines_of<V, 3>(texts, follows, names, at, end, longest, lines, found, escapes);
        case 4: return find_lines_of<V, 4>(texts, follows, names, at, end, longest, lines, found, escapes);
        case 5: return find_lines_of<V, 5>(texts, follows, names, at, end, longest, lines, found, escapes);
        // No text: only the odd bytes are looked for.
        default: return find_lines_of<V, 0>(texts, follows, names, at, end, longest, lines, found, escapes);
    }
}

}  // namespace
}  // namespace braxmore::finder_detail
