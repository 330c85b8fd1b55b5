// The mark finder, written once over a vector type: see textfilter.hpp.
// Included only by the files that build it for one instruction set each; it uses nothing of
// the standard library, so no inline function built for a wider instruction set can end up
// in code that runs everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/textfilter.hpp"

namespace braxmore::filter_detail {

// V supplies: type vector, width, load, store, splat, equal, both, either, but_not, bits, and
// has_table_lookup; where that is true also table (16 bytes in every lane), look_up (each byte
// below 16 picks a byte of the table), low_nibbles and high_nibbles.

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

// The places among the 64 from `at` where the text's first and last bytes both stand.
template <class V>
inline std::uint64_t candidates(const char* at, const padded_text& text) {
    using vector = typename V::vector;
    const std::size_t last_offset = text.length - 1;
    const vector first = V::splat(text.bytes[0]);
    const vector last = V::splat(text.bytes[last_offset]);
    std::uint64_t found = 0;
    for (int part = 0; part < 64 / V::width; ++part) {
        const char* from = at + part * V::width;
        std::uint64_t bits = V::bits(V::both(V::equal(V::load(from), first), V::equal(V::load(from + last_offset), last)));
        found |= bits << (part * V::width);
    }
    return found;
}

// Whether a non-empty text no longer than the line occurs in it.
template <class V>
inline bool occurs_in(const char* line, std::size_t length, const padded_text& text) {
    const std::size_t starts = length - text.length + 1;  // places the text can start at
    for (std::size_t base = 0; base < starts; base += 64) {
        // Places past the last start are read from the bytes after the line; they are
        // passed over without a compare (rarely are both bytes there).
        for (std::uint64_t found = candidates<V>(line + base, text); found != 0; found &= found - 1) {
            std::size_t start = base + static_cast<std::size_t>(__builtin_ctzll(found));
            if (start >= starts) break;
            if (same_bytes<V>(line + start, text)) return true;
        }
    }
    return false;
}

// The first listed name that occurs in the line, trying the names one by one.
template <class V>
inline int first_name_each(const filter_names& names, const char* line, std::size_t length) {
    for (int index = 0; index < names.count; ++index) {
        const padded_text& name = names.name[index];
        if (name.length <= length && occurs_in<V>(line, length, name)) return index;
    }
    return names.empty;
}

// The first listed name that occurs in the line, searching for all at once: a place is a
// candidate for the names of the buckets whose first three bytes' nibbles it matches.
template <class V>
inline int first_name_by_buckets(const filter_names& names, const char* line, std::size_t length) {
    using vector = typename V::vector;
    const name_buckets& buckets = names.buckets;
    vector low[fingerprint_bytes];
    vector high[fingerprint_bytes];
    for (int at = 0; at < fingerprint_bytes; ++at) {
        low[at] = V::table(buckets.low[at].data());
        high[at] = V::table(buckets.high[at].data());
    }
    const vector none = V::splat(0);
    const vector all = V::equal(none, none);
    int best = names.count;  // the lowest index found so far
    unsigned char bucket_bits[V::width];
    for (std::size_t base = 0; base < length && best > 0; base += V::width) {
        vector hit = all;
        for (int at = 0; at < fingerprint_bytes; ++at) {
            vector bytes = V::load(line + base + at);
            hit = V::both(hit, V::both(V::look_up(low[at], V::low_nibbles(bytes)), V::look_up(high[at], V::high_nibbles(bytes))));
        }
        unsigned places = ~V::bits(V::equal(hit, none)) & V::bits(all);
        std::size_t left = length - base;
        if (left < V::width) places &= (1U << left) - 1;
        if (places == 0) continue;
        V::store(reinterpret_cast<char*>(bucket_bits), hit);
        for (; places != 0; places &= places - 1) {
            auto place = static_cast<std::size_t>(__builtin_ctz(places));
            const char* start = line + base + place;
            std::size_t room = left - place;
            for (unsigned in = bucket_bits[place]; in != 0; in &= in - 1) {
                std::uint64_t tried = buckets.members[static_cast<std::size_t>(__builtin_ctz(in))] &
                                      ((std::uint64_t{1} << best) - 1);
                for (; tried != 0; tried &= tried - 1) {
                    int index = __builtin_ctzll(tried);
                    const padded_text& name = names.name[static_cast<std::size_t>(index)];
                    if (name.length <= room && same_bytes<V>(start, name)) {
                        best = index;  // the lowest of this bucket here: later ones are higher
                        break;
                    }
                }
            }
        }
    }
    return best < names.count ? best : names.empty;
}

template <class V>
inline line_class classify_line(const filter_texts& texts, const filter_names& names, const char* line,
                                std::size_t length, std::size_t mark, int kind) {
    // A lower kind can only start after the mark.
    const char* rest = line + mark + 1;
    std::size_t rest_length = length - mark - 1;
    for (int slot = 0; slot < texts.count && texts.kind[slot] < kind; ++slot) {
        const padded_text& text = texts.text[slot];
        if (text.length <= rest_length && occurs_in<V>(rest, rest_length, text)) {
            kind = texts.kind[slot];
            break;
        }
    }
    if constexpr (V::has_table_lookup) {
        return {kind, first_name_by_buckets<V>(names, line, length)};
    } else {
        return {kind, first_name_each<V>(names, line, length)};
    }
}
// Count is the number of texts, fixed at compile time so that every vector stays in a register.
template <class V, int Count>
inline const char* find_mark_of(const filter_texts& texts, const char* at, const char* end, int& kind) {
    using vector = typename V::vector;
    vector firsts[Count];
    vector lasts[Count];
    std::size_t last_offset[Count];
    for (int slot = 0; slot < Count; ++slot) {
        const padded_text& text = texts.text[slot];
        last_offset[slot] = text.length - 1;
        firsts[slot] = V::splat(text.bytes[0]);
        lasts[slot] = V::splat(text.bytes[last_offset[slot]]);
    }
    const vector returns = V::splat('\r');
    const vector feeds = V::splat('\n');
    const vector zeros = V::splat(0);
    for (; at < end; at += V::width) {
        vector bytes = V::load(at);
        vector lone = V::either(V::but_not(V::equal(bytes, returns), V::equal(V::load(at + 1), feeds)),
                                V::equal(bytes, zeros));
        vector hits[Count];
        vector any = lone;
        for (int slot = 0; slot < Count; ++slot) {
            hits[slot] = V::both(V::equal(bytes, firsts[slot]), V::equal(V::load(at + last_offset[slot]), lasts[slot]));
            any = V::either(any, hits[slot]);
        }
        unsigned marks = V::bits(any);
        if (marks == 0) continue;  // the common case: nothing here
        unsigned lone_marks = V::bits(lone);
        while (marks != 0) {
            unsigned bit = marks & (0U - marks);
            marks ^= bit;
            const char* mark = at + __builtin_ctz(bit);
            if (mark >= end) return end;
            if ((lone_marks & bit) != 0) {
                kind = -1;
                return mark;
            }
            for (int slot = 0; slot < Count; ++slot) {
                if ((V::bits(hits[slot]) & bit) != 0 && mark + texts.text[slot].length <= end &&
                    same_bytes<V>(mark, texts.text[slot])) {
                    kind = texts.kind[slot];
                    return mark;
                }
            }
        }
    }
    return end;
}

template <class V>
inline const char* find_line_end(const char* at, const char* end, bool& clean) {
    using vector = typename V::vector;
    const vector feeds = V::splat('\n');
    const vector returns = V::splat('\r');
    const vector zeros = V::splat(0);
    const char* first_odd = nullptr;  // the first carriage return or zero byte met
    for (;; at += V::width) {
        vector bytes = V::load(at);
        unsigned feed_bits = V::bits(V::equal(bytes, feeds));
        unsigned odd_bits = V::bits(V::either(V::equal(bytes, returns), V::equal(bytes, zeros)));
        if (feed_bits != 0) {
            const char* feed = at + __builtin_ctz(feed_bits);
            unsigned before_feed = (feed_bits & (0U - feed_bits)) - 1;
            if (first_odd == nullptr && (odd_bits & before_feed) != 0) first_odd = at + __builtin_ctz(odd_bits);
            clean = first_odd == nullptr || (first_odd == feed - 1 && *first_odd == '\r');
            return feed < end ? feed : end;
        }
        if (first_odd == nullptr && odd_bits != 0) first_odd = at + __builtin_ctz(odd_bits);
    }
}

template <class V>
inline const char* find_mark(const filter_texts& texts, const char* at, const char* end, int& kind) {
    switch (texts.count) {
        case 1: return find_mark_of<V, 1>(texts, at, end, kind);
        case 2: return find_mark_of<V, 2>(texts, at, end, kind);
        case 3: return find_mark_of<V, 3>(texts, at, end, kind);
        case 4: return find_mark_of<V, 4>(texts, at, end, kind);
        case 5: return find_mark_of<V, 5>(texts, at, end, kind);
        default: return find_mark_of<V, 0>(texts, at, end, kind);  // no texts: lone carriage returns only
    }
}

}  // namespace braxmore::filter_detail
