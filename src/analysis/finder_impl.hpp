// The line finder and classifier, written once over a vector type: see finder.hpp.
// Included only by the files that build it for one instruction set each; it uses nothing of
// the standard library, so no inline function built for a wider instruction set can end up
// in code that runs everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/finder.hpp"
#include "sys/textbytes.hpp"

namespace braxmore::finder_detail {

// V supplies: type vector, width, load, store, splat, equal, both, either, but_not, bits,
// heads_at (which of eight masked 64-bit heads equal a value), trailing_zeros (64 for 0, without
// a branch), count_bits and has_table_lookup; where that
// is true also table (16 bytes in every lane), look_up (each byte below 16 picks a byte of the
// table), low_nibbles and high_nibbles.

// Bit e set when `head` under masks[e] equals heads[e], for the eight entries, one by one: for
// vector types without a quick compare of 64-bit lanes. A template, like everything here, so
// that each instruction set keeps its own copy.
template <class V>
inline unsigned heads_at_each(std::uint64_t head, const std::uint64_t* heads, const std::uint64_t* masks) {
    unsigned found = 0;
    for (int entry = 0; entry < 8; ++entry) found |= static_cast<unsigned>((head & masks[entry]) == heads[entry]) << entry;
    return found;
}

// Whether the text stands at `at`, compared a whole vector at a time.
template <class V>
inline bool same_bytes(const char* at, const padded_text& text) {
    constexpr unsigned all = V::width == 32 ? ~0U : (1U << V::width) - 1;
    if (text.length <= V::width) {  // most texts and names: one compare, under a mask made once
        const auto wanted = static_cast<unsigned>(text.length_bits) & all;
        return (V::bits(V::equal(V::load(at), V::load(text.bytes.data()))) & wanted) == wanted;
    }
    for (std::size_t offset = 0;; offset += V::width) {
        unsigned equal = V::bits(V::equal(V::load(at + offset), V::load(text.bytes.data() + offset)));
        std::size_t left = text.length - offset;
        if (left <= V::width) {
            unsigned wanted = left == V::width ? all : (1U << left) - 1;
            return (equal & wanted) == wanted;
        }
        if (equal != all) return false;
    }
}

// Bits of the places among the 64 from `at`, `wanted` of them at least, where the text's bytes
// at `first` and at `second` both stand.
template <class V>
inline std::uint64_t candidates(const char* at, std::size_t wanted, const padded_text& text, std::size_t first,
                                std::size_t second) {
    using vector = typename V::vector;
    const vector first_byte = V::splat(text.bytes[first]);
    const vector second_byte = V::splat(text.bytes[second]);
    std::uint64_t found = 0;
    for (std::size_t part = 0; part < 64 / V::width && part * V::width < wanted; ++part) {
        const char* from = at + part * V::width;
        std::uint64_t bits =
            V::bits(V::both(V::equal(V::load(from + first), first_byte), V::equal(V::load(from + second), second_byte)));
        found |= bits << (part * V::width);
    }
    return found;
}

// Where a non-empty text no longer than the line first occurs in it, or `length`. Candidates
// are the places where its bytes at `first` and `second` both stand.
template <class V>
inline std::size_t first_place(const char* line, std::size_t length, const padded_text& text, std::size_t first,
                               std::size_t second) {
    const std::size_t starts = length - text.length + 1;  // places the text can start at
    for (std::size_t base = 0; base < starts; base += 64) {
        // Places past the last start are read from the bytes after the line; they are
        // passed over without a compare (rarely are both bytes there).
        for (std::uint64_t found = candidates<V>(line + base, starts - base, text, first, second); found != 0;
             found &= found - 1) {
            std::size_t start = base + static_cast<std::size_t>(__builtin_ctzll(found));
            if (start >= starts) return length;
            if (same_bytes<V>(line + start, text)) return start;
        }
    }
    return length;
}

// Whether a non-empty text no longer than the line occurs in it.
template <class V>
inline bool occurs_in(const char* line, std::size_t length, const padded_text& text) {
    return first_place<V>(line, length, text, 0, text.length - 1) < length;
}

// The first listed name that occurs in the line, trying the names one by one.
template <class V>
inline int first_name_each(const finder_names& names, const char* line, std::size_t length) {
    for (int index = 0; index < names.count; ++index) {
        const padded_text& name = names.name[index];
        if (name.length <= length && occurs_in<V>(line, length, name)) return index;
    }
    return names.empty;
}

// Whether the text, whose first eight bytes (or fewer) are known to stand at `at`, stands
// there whole, where `room` bytes of the line are left.
template <class V>
[[gnu::always_inline]] inline bool rest_stands_at(const char* at, std::size_t room, const padded_text& text) {
    return text.length <= room && (text.length <= sizeof text.head || same_bytes<V>(at, text));
}

template <class V>
struct name_tables {
    typename V::vector low[fingerprint_bytes];
    typename V::vector high[fingerprint_bytes];
};

// The buckets' tables in vectors, made once for a batch of lines.
template <class V>
inline name_tables<V> make_name_tables(const finder_names& names) {
    name_tables<V> tables;
    for (int at = 0; at < fingerprint_bytes; ++at) {
        tables.low[at] = V::table(names.buckets.low[at].data());
        tables.high[at] = V::table(names.buckets.high[at].data());
    }
    return tables;
}

// The places among the 64 of the line from `base` (before `length`) whose first three bytes'
// nibbles match a bucket of `wanted_buckets`, and in `bucket_bits` the buckets of each place.
template <class V>
[[gnu::always_inline]] inline std::uint64_t bucket_places(const name_tables<V>& tables, const char* text,
                                                          std::size_t base, std::size_t length,
                                                          unsigned char* bucket_bits, unsigned wanted_buckets) {
    using vector = typename V::vector;
    const vector none = V::splat(0);
    std::uint64_t places = 0;
    for (int part = 0; part < 64 / V::width && base + part * V::width < length; ++part) {
        const char* from = text + base + part * V::width;
        vector hit = V::splat(static_cast<char>(wanted_buckets));
        for (int at = 0; at < fingerprint_bytes; ++at) {
            vector bytes = V::load(from + at);
            hit = V::both(hit, V::both(V::look_up(tables.low[at], V::low_nibbles(bytes)),
                                       V::look_up(tables.high[at], V::high_nibbles(bytes))));
        }
        V::store(reinterpret_cast<char*>(bucket_bits) + part * V::width, hit);
        places |= std::uint64_t{~V::bits(V::equal(hit, none)) & V::bits(V::equal(none, none))} << (part * V::width);
    }
    const std::size_t left = length - base;
    if (left < 64) places &= (std::uint64_t{1} << left) - 1;
    return places;
}

// Classifies the line, in which the text of `slot` starts, by one search for all names, the
// texts of lower kinds and the damage marker at once: a place is a candidate for the texts of
// the buckets whose first three bytes' nibbles it matches, and its first eight bytes pick the
// entries that can stand there.
template <class V>
inline void classify_by_buckets(const finder_texts& texts, const finder_names& names, const name_tables<V>& tables,
                                found_line& line, std::size_t stop, int slot) {
    const char* text = line.begin;
    const std::size_t length = line.length;
    const name_buckets& buckets = names.buckets;
    int best = names.count;  // the lowest name index found so far
    std::size_t marker = ~std::size_t{0};
    int kind = texts.kind[slot];
    // The text bucket's entries still wanted: the texts of lower kinds (slots stand in kind
    // order; only those can start after the stop) and the marker until it is found.
    unsigned wanted = ((1U << slot) - 1) | (1U << marker_entry);
    unsigned char bucket_bits[64];
    for (std::size_t base = 0; base < length; base += 64) {  // 64 places at a time: most lines in one
        std::uint64_t places = bucket_places<V>(tables, text, base, length, bucket_bits, 0xffU);
        const std::size_t left = length - base;
        if (stop - base < 64) {
            // At the stop stands the line's own text: no text of a lower kind, and the marker
            // only if the text begins like it; so the text bucket is passed over there.
            std::uint64_t head;
            __builtin_memcpy(&head, text + stop, sizeof head);
            if (((head ^ texts.marker.head) & texts.marker.head_mask) != 0) {
                unsigned char& at_stop = bucket_bits[stop - base];
                at_stop &= static_cast<unsigned char>(~(1U << text_bucket));
                if (at_stop == 0) places &= ~(std::uint64_t{1} << (stop - base));
            }
        }
        for (; places != 0; places &= places - 1) {
            auto place = static_cast<std::size_t>(__builtin_ctzll(places));
            const char* start = text + base + place;
            const std::size_t room = left - place;
            std::uint64_t head;
            __builtin_memcpy(&head, start, sizeof head);
            for (unsigned in = bucket_bits[place]; in != 0; in &= in - 1) {
                const auto bucket = static_cast<std::size_t>(__builtin_ctz(in));
                unsigned entries = V::heads_at(head, buckets.heads[bucket].data(), buckets.head_masks[bucket].data());
                if (bucket == text_bucket) {
                    for (entries &= wanted; entries != 0;) {
                        const int entry = __builtin_ctz(entries);  // the text bucket's entries are in place
                        entries &= entries - 1;
                        if (entry == marker_entry) {
                            if (texts.marker.length <= room) {
                                marker = base + place;
                                wanted &= ~(1U << marker_entry);
                            }
                        } else if (rest_stands_at<V>(start, room, texts.text[static_cast<std::size_t>(entry)])) {
                            kind = texts.kind[entry];
                            wanted &= ((1U << entry) - 1) | (1U << marker_entry);
                            entries &= wanted;  // no text of a higher kind after it
                        }
                    }
                    continue;
                }
                for (; entries != 0; entries &= entries - 1) {
                    const int entry = buckets.entry[bucket][static_cast<std::size_t>(__builtin_ctz(entries))];
                    if (entry >= best) break;  // names stand in list order
                    if (rest_stands_at<V>(start, room, names.name[static_cast<std::size_t>(entry)])) {
                        best = entry;
                        break;
                    }
                }
            }
        }
    }
    line.kind = kind;
    line.monster = best < names.count ? best : names.empty;
    line.marker = marker;
}

// Where the first " damage" starts, or npos. Candidates are the places of its 'd' and 'g',
// rarer together than the blank and the 'e'.
template <class V>
inline std::size_t first_marker(const padded_text& marker, const char* line, std::size_t length) {
    if (marker.length > length) return ~std::size_t{0};
    std::size_t place = first_place<V>(line, length, marker, 1, 5);
    return place < length ? place : ~std::size_t{0};
}

// Where " damage" first starts in a line of at most 64 bytes, or npos. Whether a line holds it
// differs from line to line, so the common cases, one place or none, take no branch on it.
template <class V>
inline std::size_t marker_in_short_line(const padded_text& marker, const char* line, std::size_t length) {
    if (marker.length > length) return ~std::size_t{0};
    const std::size_t starts = length - marker.length + 1;  // places the marker can start at
    // All 64 places: no branch on how many of them the line holds.
    std::uint64_t places = candidates<V>(line, 64, marker, 1, 5);
    if (starts < 64) places &= (std::uint64_t{1} << starts) - 1;
    const int place = V::trailing_zeros(places);  // 64 when there is none
    std::uint64_t head;
    __builtin_memcpy(&head, line + place, sizeof head);  // within the bytes a finder may read
    const bool there = static_cast<bool>(static_cast<int>(places != 0) &
                                         static_cast<int>(((head ^ marker.head) & marker.head_mask) == 0));
    if (!there && places != 0) return first_marker<V>(marker, line, length);  // its 'd' and 'g' alone
    return there ? static_cast<std::size_t>(place) : ~std::size_t{0};
}

// The first listed name that occurs in the line, by one search for all names: a place is a
// candidate for the names of the buckets whose first three bytes' nibbles it matches, and its
// first eight bytes pick the names that can stand there.
// The lowest of `best` and the names after the first of `entries` in the bucket that stand
// at `start` whole, where `room` bytes of the line are left.
template <class V>
inline int later_name_at(const finder_names& names, std::size_t bucket, unsigned entries, const char* start,
                         std::size_t room, int best) {
    for (entries &= entries - 1; entries != 0; entries &= entries - 1) {
        const int entry = names.buckets.entry[bucket][static_cast<std::size_t>(__builtin_ctz(entries))];
        if (entry >= best) break;  // names stand in list order
        if (rest_stands_at<V>(start, room, names.name[static_cast<std::size_t>(entry)])) return entry;
    }
    return best;
}

template <class V>
[[gnu::always_inline]] inline int first_name_by_buckets(const finder_names& names, const name_tables<V>& tables,
                                                        const char* text, std::size_t length) {
    const name_buckets& buckets = names.buckets;
    int best = names.count;  // the lowest name index found so far
    unsigned char bucket_bits[64];
    for (std::size_t base = 0; base < length; base += 64) {
        std::uint64_t places =
            bucket_places<V>(tables, text, base, length, bucket_bits, ~(1U << text_bucket) & 0xffU);
        const std::size_t left = length - base;
        for (; places != 0; places &= places - 1) {
            auto place = static_cast<std::size_t>(__builtin_ctzll(places));
            const char* start = text + base + place;
            const std::size_t room = left - place;
            std::uint64_t head;
            __builtin_memcpy(&head, start, sizeof head);
            for (unsigned in = bucket_bits[place]; in != 0; in &= in - 1) {
                const auto bucket = static_cast<std::size_t>(__builtin_ctz(in));
                const unsigned entries =
                    V::heads_at(head, buckets.heads[bucket].data(), buckets.head_masks[bucket].data());
                // The first name whose head stands here is nearly always there whole: it is
                // compared, and taken if it stands, with no branch on whether one was found
                // (any entry is compared when none was; the result is then not taken).
                const auto first = static_cast<std::size_t>(V::trailing_zeros(entries) & (bucket_size - 1));
                const int entry = buckets.entry[bucket][first];
                const padded_text& name = names.name[static_cast<std::size_t>(entry)];
                const bool stands = static_cast<bool>(static_cast<int>(entries != 0) &
                                                      static_cast<int>(name.length <= room) &
                                                      static_cast<int>(same_bytes<V>(start, name)));
                const int taken = stands ? entry : best;
                best = taken < best ? taken : best;
                if (!stands && (entries & (entries - 1)) != 0) {
                    best = later_name_at<V>(names, bucket, entries, start, room, best);
                }
            }
        }
    }
    return best < names.count ? best : names.empty;
}

// Classifies a line without carriage return or zero byte in which the text of `slot` starts
// at `stop`, no text starts before it and none of a lower kind at it. `lower_possible` is false
// when the stop search saw no place after the stop where a text could start.
template <class V, class Tables>
[[gnu::always_inline]] inline void classify_line(const finder_texts& texts, const finder_names& names,
                                                 const Tables& tables, found_line& line, std::size_t stop, int slot,
                                                 bool lower_possible) {
    const char* text = line.begin;
    const std::size_t length = line.length;
    if constexpr (V::has_table_lookup) {
        if (lower_possible) {
            classify_by_buckets<V>(texts, names, tables, line, stop, slot);
            return;
        }
        line.monster = first_name_by_buckets<V>(names, tables, text, length);
    } else {
        line.monster = first_name_each<V>(names, text, length);
    }
    int kind = texts.kind[slot];
    // A lower kind can only start after the stop.
    const char* rest = text + stop + 1;
    std::size_t rest_length = length - stop - 1;
    for (int lower = 0; lower_possible && lower < slot; ++lower) {  // slots stand in kind order
        const padded_text& action = texts.text[lower];
        if (action.length <= rest_length && occurs_in<V>(rest, rest_length, action)) {
            kind = texts.kind[lower];
            break;
        }
    }
    line.kind = kind;
    line.marker = length <= 64 ? marker_in_short_line<V>(texts.marker, text, length)
                               : first_marker<V>(texts.marker, text, length);
}

// The vectors the stop search compares every block with, made once per call. Count is the
// number of byte pairs looked for (the texts', or one for their common beginning), fixed at
// compile time so that every vector stays in a register.
template <class V, int Count>
struct stop_search {
    typename V::vector firsts[Count > 0 ? Count : 1];
    typename V::vector lasts[Count > 0 ? Count : 1];
    std::size_t last_offset[Count > 0 ? Count : 1];
    // The texts' first eight bytes for heads_at; unused places match nothing.
    std::uint64_t heads[bucket_size];
    std::uint64_t head_masks[bucket_size];
};

// Count pairs of bytes to look for: those of the texts, or (Count 1) those of their common start.
template <class V, int Count>
inline stop_search<V, Count> make_stop_search(const finder_texts& texts) {
    stop_search<V, Count> search{};
    for (int slot = 0; slot < Count; ++slot) {
        const padded_text& text = Count == 1 && texts.common.length > 0 ? texts.common : texts.text[slot];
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

// What one 64-byte window holds, a bit a place: `stops` where a text may start (its pair of
// bytes stands there) or an odd byte stands (see odd_at), and bit p of `feeds_after` when a
// line feed stands at place p + 1.
struct window_bits {
    std::uint64_t stops;
    std::uint64_t feeds_after;
};

// Whether a zero byte, a byte 26 or a carriage return that no line feed follows stands at `at`.
inline bool odd_at(const char* at) {
    return static_cast<bool>(static_cast<int>(at[0] == 0) | static_cast<int>(at[0] == data_end_byte) |
                             (static_cast<int>(at[0] == carriage_return) & static_cast<int>(at[1] != line_feed)));
}

template <class V, int Count>
[[gnu::always_inline]] inline window_bits window_at(const stop_search<V, Count>& search, const char* at) {
    using vector = typename V::vector;
    const vector returns = V::splat(carriage_return);
    const vector feeds = V::splat(line_feed);
    const vector zeros = V::splat(0);
    const vector data_ends = V::splat(data_end_byte);
    window_bits window{0, 0};
    for (int part = 0; part < 64 / V::width; ++part) {
        const char* from = at + part * V::width;
        const vector bytes = V::load(from);
        const vector feed_after = V::equal(V::load(from + 1), feeds);
        const vector lone = V::either(V::but_not(V::equal(bytes, returns), feed_after),
                                      V::either(V::equal(bytes, zeros), V::equal(bytes, data_ends)));
        vector any = lone;
        for (int slot = 0; slot < Count; ++slot) {
            any = V::either(any, V::both(V::equal(bytes, search.firsts[slot]),
                                         V::equal(V::load(from + search.last_offset[slot]), search.lasts[slot])));
        }
        window.stops |= std::uint64_t{V::bits(any)} << (part * V::width);
        window.feeds_after |= std::uint64_t{V::bits(feed_after)} << (part * V::width);
    }
    return window;
}

// The bits of places 0 to `place`.
inline std::uint64_t through(int place) { return ~std::uint64_t{0} >> (63 - place); }

// The slot of the lowest kind whose whole text starts at `stop`, ending by `end`, or -1.
template <class V, int Count>
[[gnu::always_inline]] inline int text_slot_at(const stop_search<V, Count>& search, const finder_texts& texts,
                                               const char* stop, const char* end) {
    std::uint64_t head;
    __builtin_memcpy(&head, stop, sizeof head);
    for (unsigned slots = V::heads_at(head, search.heads, search.head_masks); slots != 0; slots &= slots - 1) {
        const int slot = __builtin_ctz(slots);
        const padded_text& text = texts.text[slot];
        if (stop + text.length <= end && (text.length <= sizeof head || same_bytes<V>(stop, text))) return slot;
    }
    return -1;
}

// The line feed that ends the line holding `at`; `clean` tells whether no zero byte, no byte 26
// and no carriage return but one right before it stands in the line. The range ends with a line feed
// (find_lines makes sure), so the one found is never past `end`.
template <class V>
inline const char* find_line_end(const char* at, const char* end, bool& clean) {
    static_cast<void>(end);
    using vector = typename V::vector;
    const vector feeds = V::splat(line_feed);
    const vector returns = V::splat(carriage_return);
    const vector zeros = V::splat(0);
    const vector data_ends = V::splat(data_end_byte);
    // Most lines end within 64 bytes: those are settled without a loop.
    std::uint64_t feed_bits = 0;
    std::uint64_t odd_bits = 0;
    for (int part = 0; part < 64 / V::width; ++part) {
        vector bytes = V::load(at + part * V::width);
        feed_bits |= std::uint64_t{V::bits(V::equal(bytes, feeds))} << (part * V::width);
        odd_bits |= std::uint64_t{V::bits(V::either(V::equal(bytes, returns), V::either(V::equal(bytes, zeros),
                                                                                        V::equal(bytes, data_ends))))}
                    << (part * V::width);
    }
    if (feed_bits != 0) {
        const char* feed = at + __builtin_ctzll(feed_bits);
        const std::uint64_t before = (feed_bits & (0 - feed_bits)) - 1;  // the places before the feed
        const std::uint64_t odd_before = odd_bits & before;
        clean = odd_before == 0 || (odd_before == (before ^ (before >> 1)) && feed[-1] == carriage_return);
        return feed;
    }
    const char* first_odd = odd_bits != 0 ? at + __builtin_ctzll(odd_bits) : nullptr;  // the first carriage return or zero byte met
    for (at += 64;; at += V::width) {
        vector bytes = V::load(at);
        unsigned feed_bits = V::bits(V::equal(bytes, feeds));
        unsigned odd_bits =
            V::bits(V::either(V::equal(bytes, returns), V::either(V::equal(bytes, zeros), V::equal(bytes, data_ends))));
        if (feed_bits != 0) {
            const char* feed = at + __builtin_ctz(feed_bits);
            unsigned before_feed = (feed_bits & (0U - feed_bits)) - 1;
            if (first_odd == nullptr && (odd_bits & before_feed) != 0) first_odd = at + __builtin_ctz(odd_bits);
            clean = first_odd == nullptr || (first_odd == feed - 1 && *first_odd == carriage_return);
            return feed;
        }
        if (first_odd == nullptr && odd_bits != 0) first_odd = at + __builtin_ctz(odd_bits);
    }
}

// Whether no odd byte (see odd_at) stands in [at, end), which ends at a line feed.
inline bool no_odd_byte(const char* at, const char* end) {
    for (; at < end; ++at) {
        if (odd_at(at)) return false;
    }
    return true;
}

// The first byte 26 in [at, end), or null; for the rare lines that hold something odd.
inline const char* first_data_end(const char* at, const char* end) {
    for (; at < end; ++at) {
        if (*at == data_end_byte) return at;
    }
    return nullptr;
}

// Sets the length and whether the line can be classified, once its line feed is known.
inline void close_line(found_line& line, const char* feed, bool clean, std::size_t longest) {
    auto raw_length = static_cast<std::size_t>(feed - line.begin);
    line.end = feed;
    line.length = raw_length > 0 && feed[-1] == carriage_return ? raw_length - 1 : raw_length;
    line.classified = clean && raw_length <= longest;
}

// Windows the finder looks at before it turns to the stops in them.
inline constexpr int group_windows = 32;

// What a group of windows holds. Entry w + 1 of the bit arrays is window w of the group;
// entry 0 is the window before the group, the entry after the last the window after it.
struct group_bits {
    std::uint64_t feeds_after[group_windows + 2];
    std::uint64_t stops[group_windows + 2];
    std::uint16_t places[group_windows * 64 + 2];  // the places that may be stops, from the group's start
    int count;                                     // how many
    int windows;                                   // windows of the group before the end of the range
};

// Looks at the windows of the group from `group`, up to group_windows of them and none from
// `end` on, and lists the places that may be stops. No branch depends on how many stops a
// window holds when it is two or fewer, the common case: their places are written either way.
template <class V, int Count>
inline void look_at_group(const stop_search<V, Count>& search, const char* group, const char* end, group_bits& bits) {
    int count = 0;
    const std::ptrdiff_t windows_left = (end - group + 63) / 64;
    const int windows = windows_left < group_windows ? static_cast<int>(windows_left) : group_windows;
    for (int window = 0; window < windows; ++window) {
        const window_bits seen = window_at<V, Count>(search, group + 64 * window);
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
    bits.windows = windows;
    bits.count = count;
    window_bits after{0, 0};  // none past the range
    if (group + 64 * windows < end) after = window_at<V, Count>(search, group + 64 * windows);
    bits.feeds_after[windows + 1] = after.feeds_after;
    bits.stops[windows + 1] = after.stops;
}

template <class V, int Count>
inline const char* find_lines_of(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                                 std::size_t longest, found_line* lines, int& found) {
    // Two passes, so that each keeps its own vectors in registers: first the lines of a batch
    // are found, then they are classified. The first pass looks at each 64-byte window once;
    // the line-feed bits of a stop's window and its neighbours give the bounds of its line, so
    // that a line is found without a branch on where it ends, as long as it ends in the next
    // window and starts in the one before.
    const stop_search<V, Count> search = make_stop_search<V, Count>(texts);
    const char* stops[found_batch];
    int slots[found_batch];
    bool lower_possible[found_batch];
    group_bits bits;
    found = 0;
    const char* next_line = at;  // the start of the first line not yet found or passed over
    // The range starts a line: as if a line feed stood right before it.
    std::uint64_t feeds_before_group = std::uint64_t{1} << 62;
    for (const char* group = at; group < end; group += 64 * group_windows) {
        look_at_group<V, Count>(search, group, end, bits);
        bits.feeds_after[0] = feeds_before_group;
        for (int index = 0; index < bits.count; ++index) {
            const int place = bits.places[index];
            const char* stop = group + place;
            if (stop >= end) break;  // read past the range
            if (stop < next_line) continue;  // in a line already found
            const int entry = (place >> 6) + 1;
            const int bit = place & 63;
            int slot = -1;
            if (odd_at(stop)) {
                if (*stop == data_end_byte) {  // the end of the data: no line counts from here on
                    at = stop;
                    goto classify;
                }
            } else {
                slot = text_slot_at<V, Count>(search, texts, stop, end);
                if (slot < 0) continue;  // only the pair of bytes stood there
            }
            const char* window = group + 64 * (entry - 1);
            // The line starts after the last line feed before the stop, in its window or the
            // one before, and ends at the first after it, in its window or the next. Both
            // choices are made with masks: which one holds differs from line to line. Any
            // other stop before that line feed may be an odd byte (then the line is looked at
            // byte by byte) or a text of a lower kind.
            constexpr std::uint64_t top = std::uint64_t{1} << 63;
            const std::uint64_t feeds_here = bits.feeds_after[entry] & ((std::uint64_t{1} << bit) - 1);
            const std::uint64_t feeds_before = bits.feeds_after[entry - 1];
            const std::uint64_t feeds_on = bits.feeds_after[entry] & (~std::uint64_t{0} << bit);
            const std::uint64_t feeds_next = bits.feeds_after[entry + 1];
            const char* begin;
            const char* feed;
            bool clean;
            bool more_stops = true;  // another stop in the line after this one
            if ((feeds_here | feeds_before) != 0 && (feeds_on | feeds_next) != 0) {
                const std::uint64_t starts_here = 0 - std::uint64_t{feeds_here != 0};
                const std::uint64_t ends_here = 0 - std::uint64_t{feeds_on != 0};
                const auto start_here = static_cast<std::uint64_t>(65 - __builtin_clzll(feeds_here | 1));
                const auto start_before = static_cast<std::uint64_t>(1 - __builtin_clzll(feeds_before | 1));
                begin = window + static_cast<std::ptrdiff_t>((start_here & starts_here) | (start_before & ~starts_here));
                const auto last_here = static_cast<std::uint64_t>(__builtin_ctzll(feeds_on | top));
                const auto last_next = static_cast<std::uint64_t>(__builtin_ctzll(feeds_next | top));
                feed = window + static_cast<std::ptrdiff_t>(((last_here & ends_here) | ((64 + last_next) & ~ends_here)) + 1);
                const std::uint64_t stops_here =
                    bits.stops[entry] & ~through(bit) & (through(static_cast<int>(last_here)) | ~ends_here);
                const std::uint64_t stops_next = bits.stops[entry + 1] & through(static_cast<int>(last_next)) & ~ends_here;
                more_stops = (stops_here | stops_next) != 0;
                clean = !more_stops || no_odd_byte(stop + 1, feed);
            } else {  // a long line
                begin = stop;
                while (begin > next_line && begin[-1] != line_feed) --begin;
                feed = find_line_end<V>(stop, end, clean);
            }
            if (!clean) {
                if (const char* data_end = first_data_end(stop, feed)) {
                    at = data_end;
                    goto classify;
                }
            }
            lines[found].begin = begin;
            stops[found] = stop;
            slots[found] = slot;
            lower_possible[found] = more_stops;
            close_line(lines[found++], feed, clean && slot >= 0, longest);
            next_line = feed + 1;
            if (found == found_batch) {
                at = next_line;
                goto classify;
            }
        }
        feeds_before_group = bits.feeds_after[bits.windows];
    }
    at = end;
classify:
    name_tables<V> tables{};  // the vectors for the name search, made once per batch
    if constexpr (V::has_table_lookup) tables = make_name_tables<V>(names);
    for (int index = 0; index < found; ++index) {
        found_line& line = lines[index];
        if (line.classified) {
            classify_line<V>(texts, names, tables, line, static_cast<std::size_t>(stops[index] - line.begin),
                             slots[index], lower_possible[index]);
        }
    }
    return at;
}

template <class V>
inline const char* find_lines(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                              std::size_t longest, found_line* lines, int& found) {
    // Every line end search relies on the range ending with a line feed: without one it would
    // read on past the range, so a caller that breaks this stops here instead.
    if (at < end && end[-1] != line_feed) __builtin_trap();
    // Texts that all begin alike are looked for by that beginning alone: one pair of bytes a place.
    if (texts.common.length > 0) return find_lines_of<V, 1>(texts, names, at, end, longest, lines, found);
    switch (texts.count) {
        case 1: return find_lines_of<V, 1>(texts, names, at, end, longest, lines, found);
        case 2: return find_lines_of<V, 2>(texts, names, at, end, longest, lines, found);
        case 3: return find_lines_of<V, 3>(texts, names, at, end, longest, lines, found);
        case 4: return find_lines_of<V, 4>(texts, names, at, end, longest, lines, found);
        case 5: return find_lines_of<V, 5>(texts, names, at, end, longest, lines, found);
        default: return find_lines_of<V, 0>(texts, names, at, end, longest, lines, found);  // odd bytes only
    }
}

}  // namespace braxmore::finder_detail
