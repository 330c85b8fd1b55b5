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
// heads_at (which of eight masked 64-bit heads equal a value) and has_table_lookup; where that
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

// Classifies the line, in which the text of `slot` starts, by one search for all names, the
// texts of lower kinds and the damage marker at once: a place is a candidate for the texts of
// the buckets whose first three bytes' nibbles it matches, and its first eight bytes pick the
// entries that can stand there.
template <class V>
inline void classify_by_buckets(const finder_texts& texts, const finder_names& names, found_line& line,
                                std::size_t stop, int slot) {
    using vector = typename V::vector;
    const char* text = line.begin;
    const std::size_t length = line.length;
    const name_buckets& buckets = names.buckets;
    vector low[fingerprint_bytes];
    vector high[fingerprint_bytes];
    for (int at = 0; at < fingerprint_bytes; ++at) {
        low[at] = V::table(buckets.low[at].data());
        high[at] = V::table(buckets.high[at].data());
    }
    const vector none = V::splat(0);
    const vector all = V::equal(none, none);
    int best = names.count;  // the lowest name index found so far
    std::size_t marker = ~std::size_t{0};
    int kind = texts.kind[slot];
    // The text bucket's entries still wanted: the texts of lower kinds (slots stand in kind
    // order; only those can start after the stop) and the marker until it is found.
    unsigned wanted = ((1U << slot) - 1) | (1U << marker_entry);
    unsigned char bucket_bits[64];
    for (std::size_t base = 0; base < length; base += 64) {  // 64 places at a time: most lines in one
        std::uint64_t places = 0;
        for (int part = 0; part < 64 / V::width && base + part * V::width < length; ++part) {
            const char* from = text + base + part * V::width;
            vector hit = all;
            for (int at = 0; at < fingerprint_bytes; ++at) {
                vector bytes = V::load(from + at);
                hit = V::both(hit, V::both(V::look_up(low[at], V::low_nibbles(bytes)),
                                           V::look_up(high[at], V::high_nibbles(bytes))));
            }
            V::store(reinterpret_cast<char*>(bucket_bits) + part * V::width, hit);
            places |= std::uint64_t{~V::bits(V::equal(hit, none)) & V::bits(all)} << (part * V::width);
        }
        std::size_t left = length - base;
        if (left < 64) places &= (std::uint64_t{1} << left) - 1;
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

// Classifies a line without carriage return or zero byte in which the text of `slot` starts
// at `stop`, no text starts before it and none of a lower kind at it.
template <class V>
inline void classify_line(const finder_texts& texts, const finder_names& names, found_line& line, std::size_t stop,
                          int slot) {
    if constexpr (V::has_table_lookup) {
        classify_by_buckets<V>(texts, names, line, stop, slot);
        return;
    }
    int kind = texts.kind[slot];
    const char* text = line.begin;
    const std::size_t length = line.length;
    // A lower kind can only start after the stop.
    const char* rest = text + stop + 1;
    std::size_t rest_length = length - stop - 1;
    for (int lower = 0; lower < slot; ++lower) {  // slots stand in kind order
        const padded_text& action = texts.text[lower];
        if (action.length <= rest_length && occurs_in<V>(rest, rest_length, action)) {
            kind = texts.kind[lower];
            break;
        }
    }
    line.kind = kind;
    line.monster = first_name_each<V>(names, text, length);
    line.marker = first_marker<V>(texts.marker, text, length);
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

// The first place in [at, end) where a whole text starts (`slot` set to its slot, the lowest
// kind of those starting there), or a zero byte or a carriage return that no line feed follows
// stands (`slot` -1); `end` when there is none.
template <class V, int Count>
[[gnu::always_inline]] inline const char* find_stop(const stop_search<V, Count>& search, const finder_texts& texts,
                                                      const char* at, const char* end, int& slot_found) {
    using vector = typename V::vector;
    const vector returns = V::splat(carriage_return);
    const vector feeds = V::splat(line_feed);
    const vector zeros = V::splat(0);
    for (; at < end; at += 64) {  // 64 bytes a round, one branch for them
        std::uint64_t stops = 0;
        std::uint64_t lone_stops = 0;
        for (int part = 0; part < 64 / V::width; ++part) {
            const char* from = at + part * V::width;
            vector bytes = V::load(from);
            vector lone = V::either(V::but_not(V::equal(bytes, returns), V::equal(V::load(from + 1), feeds)),
                                    V::equal(bytes, zeros));
            vector any = lone;
            for (int slot = 0; slot < Count; ++slot) {
                any = V::either(any, V::both(V::equal(bytes, search.firsts[slot]),
                                             V::equal(V::load(from + search.last_offset[slot]), search.lasts[slot])));
            }
            stops |= std::uint64_t{V::bits(any)} << (part * V::width);
            lone_stops |= std::uint64_t{V::bits(lone)} << (part * V::width);
        }
        if (stops == 0) continue;  // the common case: nothing here
        for (; stops != 0; stops &= stops - 1) {
            const auto place = static_cast<std::size_t>(__builtin_ctzll(stops));
            const char* stop = at + place;
            if (stop >= end) return end;
            if (((lone_stops >> place) & 1U) != 0) {
                slot_found = -1;
                return stop;
            }
            // The texts whose first eight bytes (or fewer) stand here, tried in kind order.
            std::uint64_t head;
            __builtin_memcpy(&head, stop, sizeof head);
            unsigned slots = V::heads_at(head, search.heads, search.head_masks);
            for (; slots != 0; slots &= slots - 1) {
                const int slot = __builtin_ctz(slots);
                const padded_text& text = texts.text[slot];
                if (stop + text.length <= end && (text.length <= sizeof head || same_bytes<V>(stop, text))) {
                    slot_found = slot;
                    return stop;
                }
            }
        }
    }
    return end;
}

// The line feed that ends the line holding `at`; `clean` tells whether no zero byte and no
// carriage return but one right before it stands in the line. The range ends with a line feed
// (find_lines makes sure), so the one found is never past `end`.
template <class V>
inline const char* find_line_end(const char* at, const char* end, bool& clean) {
    static_cast<void>(end);
    using vector = typename V::vector;
    const vector feeds = V::splat(line_feed);
    const vector returns = V::splat(carriage_return);
    const vector zeros = V::splat(0);
    // Most lines end within 64 bytes: those are settled without a loop.
    std::uint64_t feed_bits = 0;
    std::uint64_t odd_bits = 0;
    for (int part = 0; part < 64 / V::width; ++part) {
        vector bytes = V::load(at + part * V::width);
        feed_bits |= std::uint64_t{V::bits(V::equal(bytes, feeds))} << (part * V::width);
        odd_bits |= std::uint64_t{V::bits(V::either(V::equal(bytes, returns), V::equal(bytes, zeros)))} << (part * V::width);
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
        unsigned odd_bits = V::bits(V::either(V::equal(bytes, returns), V::equal(bytes, zeros)));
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

template <class V, int Count>
inline const char* find_lines_of(const finder_texts& texts, const finder_names& names, const char* at, const char* end,
                                 std::size_t longest, found_line* lines, int& found) {
    // Two passes, so that each keeps its own vectors in registers: first the marked lines of
    // a batch are found, then they are classified.
    const char* first_line = at;
    const stop_search<V, Count> search = make_stop_search<V, Count>(texts);
    const char* stops[found_batch];
    int slots[found_batch];
    found = 0;
    while (found < found_batch) {
        int slot = -1;
        const char* stop = find_stop<V, Count>(search, texts, at, end, slot);
        if (stop >= end) {
            at = end;
            break;
        }
        // The search passed over the line's bytes before the stop: no zero byte or stray
        // carriage return there, else it had stopped on them.
        bool clean = false;
        const char* feed = find_line_end<V>(stop, end, clean);
        stops[found] = stop;
        slots[found] = clean ? slot : -1;
        lines[found++].end = feed;
        at = feed + 1;
    }
    for (int index = 0; index < found; ++index) {
        found_line& line = lines[index];
        const char* stop = stops[index];
        const char* earliest = index == 0 ? first_line : lines[index - 1].end + 1;
        const char* begin = stop;
        while (begin > earliest && begin[-1] != line_feed) --begin;
        const char* feed = line.end;
        auto raw_length = static_cast<std::size_t>(feed - begin);
        line.begin = begin;
        line.length = raw_length > 0 && feed[-1] == carriage_return ? raw_length - 1 : raw_length;
        line.classified = slots[index] >= 0 && raw_length <= longest;
        if (line.classified) classify_line<V>(texts, names, line, static_cast<std::size_t>(stop - begin), slots[index]);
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
        default: return find_lines_of<V, 0>(texts, names, at, end, longest, lines, found);  // lone carriage returns only
    }
}

}  // namespace braxmore::finder_detail
