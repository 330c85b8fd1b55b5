// The mark finder, written once over a vector type: see textfilter.hpp.
// Included only by the files that build it for one instruction set each; it uses nothing of
// the standard library, so no inline function built for a wider instruction set can end up
// in code that runs everywhere.
#pragma once

#include <cstddef>
#include <cstring>

#include "analysis/textfilter.hpp"

namespace braxmore::filter_detail {

// V supplies: type vector, width, load, splat, equal, both, either, but_not, bits.
// Count is the number of texts, fixed at compile time so that every vector stays in a register.
template <class V, int Count>
inline const char* find_mark_of(const filter_texts& texts, const char* at, const char* end, int& kind) {
    using vector = typename V::vector;
    vector firsts[Count];
    vector lasts[Count];
    std::size_t last_offset[Count];
    for (int slot = 0; slot < Count; ++slot) {
        last_offset[slot] = texts.length[slot] - 1;
        firsts[slot] = V::splat(texts.text[slot][0]);
        lasts[slot] = V::splat(texts.text[slot][last_offset[slot]]);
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
                if ((V::bits(hits[slot]) & bit) != 0 && mark + texts.length[slot] <= end &&
                    std::memcmp(mark, texts.text[slot], texts.length[slot]) == 0) {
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
