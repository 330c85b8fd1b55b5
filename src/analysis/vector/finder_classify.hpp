// Classifying a found line: its lowest action kind, its first listed monster and its damage
// marker. Part of the finder's templates (see finder_impl.hpp): in an unnamed namespace, so that
// each instruction set's object has its own copy of every function here.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "analysis/vector/finder.hpp"
#include "analysis/vector/finder_compare.hpp"
#include "analysis/vector/finder_vector.hpp"

namespace braxmore::finder_detail {
namespace {

/// The first listed name that occurs in the line, trying the names one by one: for instruction
/// sets without a table look-up.
template <vector_ops V>
inline int first_name_each(const finder_names& names, const char* line, std::size_t length) {
    for (int index = 0; index < names.count; ++index) {
        const padded_text& name = names.name[index];
        if (name.length <= length && occurs_in<V>(line, length, name)) return index;
    }
    return names.empty;
}

/// The buckets' nibble tables in vectors, made once for a batch of lines.
template <table_lookup_ops V>
struct name_tables {
    typename V::vector low[2][fingerprint_bytes];
    typename V::vector high[2][fingerprint_bytes];
};

/// Where a byte's low seven bits can be looked up at once: the buckets' 128-byte tables.
template <class_lookup_ops V>
struct name_tables<V> {
    typename V::class_table classes[2][fingerprint_bytes];
};

template <table_lookup_ops V>
inline name_tables<V> make_name_tables(const finder_names& names) {
    name_tables<V> tables;
    for (int half = 0; half < 2; ++half) {
        for (int at = 0; at < fingerprint_bytes; ++at) {
            if constexpr (class_lookup_ops<V>) {
                tables.classes[half][at] = V::class_table_at(names.buckets.classes[half][at]);
            } else {
                tables.low[half][at] = V::table(names.buckets.low[half][at]);
                tables.high[half][at] = V::table(names.buckets.high[half][at]);
            }
        }
    }
    return tables;
}

/// The buckets each of 64 places may be a candidate for: a byte for each half.
struct place_buckets {
    unsigned char half[2][64];

    /// The buckets of `place`, bit b for bucket b; SecondHalf: whether the second half was
    /// looked at (else it is taken as empty, and not read).
    template <bool SecondHalf>
    [[nodiscard]] unsigned at(std::size_t place) const {
        if constexpr (!SecondHalf) return half[0][place];
        return half[0][place] | static_cast<unsigned>(half[1][place]) << 8U;
    }
};

/// One half's buckets of `wanted` at the places of the vector `from`: those whose first three
/// bytes match the bucket's tables (by their nibbles, or by their low seven bits at once).
template <table_lookup_ops V>
[[gnu::always_inline]] inline typename V::vector buckets_in_half(const name_tables<V>& tables, int half,
                                                                 const char* from, unsigned wanted) {
    auto in_buckets = V::splat(static_cast<char>(wanted));
    for (int at = 0; at < fingerprint_bytes; ++at) {
        const auto bytes = V::load(from + at);
        if constexpr (class_lookup_ops<V>) {
            in_buckets = V::both(in_buckets, V::classes_of(tables.classes[half][at], bytes));
        } else {
            in_buckets = V::both(in_buckets, V::both(V::look_up(tables.low[half][at], V::low_nibbles(bytes)),
                                                     V::look_up(tables.high[half][at], V::high_nibbles(bytes))));
        }
    }
    return in_buckets;
}

/// The places among the 64 of the line from `base` (before `length`) that are candidates for a
/// bucket of `wanted_buckets`, and in `buckets` the buckets of each place. SecondHalf: whether
/// the second half's buckets are looked at (else they are taken as empty).
template <table_lookup_ops V, bool SecondHalf>
[[gnu::always_inline]] inline std::uint64_t bucket_places(const name_tables<V>& tables, const char* text,
                                                          std::size_t base, std::size_t length, place_buckets& buckets,
                                                          unsigned wanted_buckets) {
    const auto none = V::splat(0);
    const auto every = V::equal(none, none);
    std::uint64_t places = window_mask<V>(
        [&](int offset) {
            const char* from = text + base + offset;
            const auto in_first = buckets_in_half<V>(tables, 0, from, wanted_buckets & 0xffU);
            auto in_buckets = in_first;
            typename V::vector in_second{};
            if constexpr (SecondHalf) {
                in_second = buckets_in_half<V>(tables, 1, from, wanted_buckets >> 8U);
                in_buckets = V::either(in_buckets, in_second);
            }
            const auto candidates = V::but_not(every, V::equal(in_buckets, none));
            // Stored only where a place is a candidate: most lines hold none of a short list,
            // and a wide store costs more than the branch.
            if (V::bits(candidates) != 0) {
                V::store(reinterpret_cast<char*>(buckets.half[0]) + offset, in_first);
                if constexpr (SecondHalf) V::store(reinterpret_cast<char*>(buckets.half[1]) + offset, in_second);
            }
            return candidates;
        },
        parts_for<V>(length - base));
    const std::size_t left = length - base;
    if (left < 64) places &= (std::uint64_t{1} << left) - 1;
    return places;
}

/// The lowest of `best` and the names after the first of `entries` in the bucket that stand
/// at `start` whole, where `room` bytes of the line are left.
template <vector_ops V>
inline int later_name_at(const finder_names& names, std::size_t bucket, unsigned entries, const char* start,
                         std::size_t room, int best) {
    for (entries &= entries - 1; entries != 0; entries &= entries - 1) {
        const int entry = names.buckets.entry[bucket][__builtin_ctz(entries)];
        if (entry >= best) break;  // names stand in list order
        if (rest_stands_at<V>(start, room, names.name[entry])) return entry;
    }
    return best;
}

/// The lowest name index of `in` (a place's buckets, without the text bucket) that stands whole
/// at `start`, or `best` if that is lower.
template <vector_ops V>
[[gnu::always_inline]] inline int name_at(const finder_names& names, unsigned in, const char* start, std::size_t room,
                                          int best, const char*& best_start) {
    const name_buckets& buckets = names.buckets;
    const std::uint64_t head = head_at(start);
    for (; in != 0; in &= in - 1) {
        const auto bucket = static_cast<std::size_t>(__builtin_ctz(in));
        const unsigned entries = V::heads_at(head, buckets.heads[bucket], buckets.head_masks[bucket]);
        // A place whose first bytes match a bucket's tables but no entry's head is passed over:
        // such places are common enough (in the pieces of long lines above all) that the branch
        // costs less than comparing an entry there anyway.
        if (entries == 0) continue;
        // The first name whose head stands here is nearly always there whole: it is compared,
        // and taken if it stands, with no branch on whether it did.
        const auto first = static_cast<std::size_t>(V::trailing_zeros(entries) & (bucket_size - 1));
        const int entry = buckets.entry[bucket][first];
        const padded_text& name = names.name[entry];
        const bool stands = static_cast<bool>(static_cast<int>(entries != 0) & static_cast<int>(name.length <= room) &
                                              static_cast<int>(same_bytes<V>(start, name)));
        const int taken = stands ? entry : best;
        best_start = taken < best ? start : best_start;  // the first place a name stands is kept
        best = taken < best ? taken : best;
        if (!stands && (entries & (entries - 1)) != 0) {
            const int later = later_name_at<V>(names, bucket, entries, start, room, best);
            best_start = later < best ? start : best_start;
            best = later;
        }
    }
    return best;
}

/// The place of `start` in a line from `text`, as a found line keeps it.
inline std::uint32_t place_in(const char* text, const char* start) {
    return start == nullptr ? no_name_place : static_cast<std::uint32_t>(start - text);
}

/// Every bucket's bit.
inline constexpr unsigned all_buckets = (1U << bucket_count) - 1;

/// The first listed name that occurs in the line, by one search for all names: a place is a
/// candidate for the names of the buckets whose first three bytes' nibbles it matches, and its
/// first eight bytes pick the names that can stand there.
template <table_lookup_ops V, bool SecondHalf>
[[gnu::always_inline]] inline int first_name_by_buckets(const finder_names& names, const name_tables<V>& tables,
                                                        const char* text, std::size_t length, const char*& best_start) {
    int best = names.count;  // the lowest name index found so far
    place_buckets buckets;
    for (std::size_t base = 0; base < length; base += 64) {
        const std::size_t left = length - base;
        for (std::uint64_t places =
                 bucket_places<V, SecondHalf>(tables, text, base, length, buckets, all_buckets & ~(1U << text_bucket));
             places != 0; places &= places - 1) {
            const auto place = static_cast<std::size_t>(__builtin_ctzll(places));
            const unsigned in = buckets.at<SecondHalf>(place);
            best = name_at<V>(names, in, text + base + place, left - place, best, best_start);
        }
    }
    return best < names.count ? best : names.empty;
}

/// What the text bucket's entries at one place tell: a text of a lower kind, the damage marker.
struct text_entries_found {
    int kind;
    std::size_t marker;
    unsigned wanted;  // the text bucket's entries still wanted
};

/// Takes the text bucket's `entries` that stand at `start` (the line's place `place`, `room`
/// bytes left): the lowest-kind text, and the marker if it is still wanted.
template <vector_ops V>
[[gnu::always_inline]] inline void take_text_entries(const finder_texts& texts, unsigned entries, const char* start,
                                                     std::size_t place, std::size_t room, text_entries_found& found) {
    for (entries &= found.wanted; entries != 0;) {
        const int entry = __builtin_ctz(entries);  // the text bucket's entries are in place
        entries &= entries - 1;
        if (entry == marker_entry) {
            if (texts.marker.length <= room) {
                found.marker = place;
                found.wanted &= ~(1U << marker_entry);
            }
        } else if (rest_stands_at<V>(start, room, texts.text[entry])) {
            found.kind = texts.kind[entry];
            found.wanted &= ((1U << entry) - 1) | (1U << marker_entry);
            entries &= found.wanted;  // no text of a higher kind after it
        }
    }
}

/// Classifies the line, in which the text of `slot` starts at `stop`, by one search for all
/// names, the texts of lower kinds and the damage marker at once: a place is a candidate for
/// the texts of the buckets whose first three bytes' nibbles it matches, and its first eight
/// bytes pick the entries that can stand there.
template <table_lookup_ops V, bool SecondHalf>
[[gnu::always_inline]] inline void classify_by_buckets(const finder_texts& texts, const finder_names& names,
                                                       const name_tables<V>& tables, found_line& line, std::size_t stop,
                                                       int slot) {
    const char* text = line.begin;
    const std::size_t length = line.length;
    const name_buckets& buckets = names.buckets;
    int best = names.count;  // the lowest name index found so far
    const char* best_start = nullptr;
    // The text bucket's entries wanted at first: the texts of lower kinds (slots stand in kind
    // order; only those can start after the stop) and the marker.
    text_entries_found found{texts.kind[slot], ~std::size_t{0}, ((1U << slot) - 1) | (1U << marker_entry)};
    place_buckets buckets_here;
    for (std::size_t base = 0; base < length; base += 64) {  // 64 places at a time: most lines in one
        std::uint64_t places = bucket_places<V, SecondHalf>(tables, text, base, length, buckets_here, all_buckets);
        const std::size_t left = length - base;
        if (stop - base < 64 && ((head_at(text + stop) ^ texts.marker.head) & texts.marker.head_mask) != 0) {
            // At the stop stands the line's own text: no text of a lower kind, and the marker
            // only if the text begins like it; so the text bucket is passed over there.
            const std::size_t at_stop = stop - base;
            buckets_here.half[0][at_stop] &= static_cast<unsigned char>(~(1U << text_bucket));
            if (buckets_here.at<SecondHalf>(at_stop) == 0) places &= ~(std::uint64_t{1} << at_stop);
        }
        for (; places != 0; places &= places - 1) {
            const auto place = static_cast<std::size_t>(__builtin_ctzll(places));
            const char* start = text + base + place;
            const std::size_t room = left - place;
            const unsigned in = buckets_here.at<SecondHalf>(place);
            if ((in & (1U << text_bucket)) != 0) {
                const unsigned entries =
                    V::heads_at(head_at(start), buckets.heads[text_bucket], buckets.head_masks[text_bucket]);
                take_text_entries<V>(texts, entries, start, base + place, room, found);
            }
            best = name_at<V>(names, in & ~(1U << text_bucket), start, room, best, best_start);
        }
    }
    line.kind = found.kind;
    line.monster = best < names.count ? best : names.empty;
    line.name_place = best < names.count ? place_in(text, best_start) : no_name_place;
    line.marker = found.marker;
}

/// Classifies a line without carriage return or zero byte in which the text of `slot` starts
/// at `stop`, no text starts before it and none of a lower kind at it. `lower_possible` is false
/// when the stop search saw no place after the stop where a text could start.
template <vector_ops V, class Tables>
[[gnu::always_inline]] inline void classify_line(const finder_texts& texts, const finder_names& names,
                                                 const Tables& tables, found_line& line, std::size_t stop, int slot,
                                                 bool lower_possible) {
    assert(line.classified && stop < line.length && slot >= 0 && slot < texts.count);
    const char* text = line.begin;
    const std::size_t length = line.length;
    if constexpr (table_lookup_ops<V>) {
        const bool second_half = names.buckets.second_half;
        if (lower_possible) {
            if (second_half) {
                classify_by_buckets<V, true>(texts, names, tables, line, stop, slot);
            } else {
                classify_by_buckets<V, false>(texts, names, tables, line, stop, slot);
            }
            return;
        }
        const char* best_start = nullptr;
        line.monster = second_half ? first_name_by_buckets<V, true>(names, tables, text, length, best_start)
                                   : first_name_by_buckets<V, false>(names, tables, text, length, best_start);
        line.name_place = line.monster >= 0 && line.monster != names.empty ? place_in(text, best_start) : no_name_place;
    } else {
        line.monster = first_name_each<V>(names, text, length);
        line.name_place = no_name_place;
    }
    int kind = texts.kind[slot];
    // A lower kind can only start after the stop.
    const char* rest = text + stop + 1;
    const std::size_t rest_length = length - stop - 1;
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

}  // namespace
}  // namespace braxmore::finder_detail
