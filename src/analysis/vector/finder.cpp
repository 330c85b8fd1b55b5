#include "analysis/vector/finder.hpp"

#include <algorithm>
#include <cstring>

namespace braxmore {

void pad_text(padded_text& padded, std::string_view text) {
    padded = padded_text{};
    padded.length = std::min(text.size(), text_size - 1);
    std::copy_n(text.data(), padded.length, padded.bytes);
    std::memcpy(&padded.head, padded.bytes, sizeof padded.head);
    std::array<unsigned char, sizeof padded.head> mask{};
    std::fill_n(mask.begin(), std::min(padded.length, mask.size()), 0xFF);
    std::memcpy(&padded.head_mask, mask.data(), sizeof padded.head_mask);
    padded.length_bits = padded.length >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << padded.length) - 1;
}

namespace {

// How many table bits `text` would add to `bucket`: the fewer, the fewer false candidates.
int new_bits(const name_buckets& buckets, int bucket, std::string_view text) {
    const auto half = static_cast<std::size_t>(bucket / 8);
    const auto bit = static_cast<std::uint8_t>(1U << (bucket % 8));
    int added = 0;
    for (std::size_t at = 0; at < fingerprint_bytes; ++at) {
        if (at >= text.size()) return added + 32;  // a short text is a candidate nearly everywhere
        auto byte = static_cast<unsigned char>(text[at]);
        added += (buckets.low[half][at][byte & 15U] & bit) == 0;
        added += (buckets.high[half][at][byte >> 4U] & bit) == 0;
    }
    return added;
}

// The name buckets in the order they are filled: the first half's, then the second's.
constexpr std::array<int, bucket_count - 1> name_bucket_order = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// How many places of the action texts and the damage marker each bucket's tables would take
// for candidates with `name` added to it. Nearly every line the name search looks at holds one
// of those, so each such place is a false candidate in nearly every line. A table entry is a
// mask of buckets, so one look-up a byte serves every bucket of a half; the nibble tables are
// looked at, since what the byte tables take they take too.
std::array<int, bucket_count> known_text_candidates(const name_buckets& buckets, std::string_view name,
                                                    const finder_texts& texts) {
    std::array<int, bucket_count> candidates{};
    const auto count_in = [&](const padded_text& text) {
        for (std::size_t at = 0; at + fingerprint_bytes <= text.length; ++at) {
            for (std::size_t half = 0; half < 2; ++half) {
                unsigned taken = 0xFFU;
                for (std::size_t place = 0; place < fingerprint_bytes && place < name.size(); ++place) {
                    const auto byte = static_cast<unsigned char>(text.bytes[at + place]);
                    const auto own = static_cast<unsigned char>(name[place]);
                    // Where the name's own nibble is the byte's, the bucket it goes to has it.
                    const unsigned low =
                        buckets.low[half][place][byte & 15U] | ((byte & 15U) == (own & 15U) ? 0xFFU : 0U);
                    const unsigned high =
                        buckets.high[half][place][byte >> 4U] | ((byte >> 4U) == (own >> 4U) ? 0xFFU : 0U);
                    taken &= low & high;
                }
                for (; taken != 0; taken &= taken - 1)
                    ++candidates[half * 8 + static_cast<unsigned>(__builtin_ctz(taken))];
            }
        }
    };
    for (int slot = 0; slot < texts.count; ++slot) count_in(texts.text[static_cast<std::size_t>(slot)]);
    count_in(texts.marker);
    return candidates;
}

// The bucket for the next name: one with room that it does not widen at all (a name that
// begins like one already there: then a place where both may stand is a candidate for one
// bucket, not two), else an empty one while there is one, else the one with room where it
// makes the fewest candidates in the action texts and the marker, then widens least.
int bucket_for(const name_buckets& buckets, std::string_view name, const finder_texts& texts) {
    for (int bucket : name_bucket_order) {
        const int count = buckets.count[static_cast<std::size_t>(bucket)];
        if (count > 0 && count < bucket_size && new_bits(buckets, bucket, name) == 0) return bucket;
    }
    for (int bucket : name_bucket_order) {
        if (buckets.count[static_cast<std::size_t>(bucket)] == 0) return bucket;
    }
    const std::array<int, bucket_count> known = known_text_candidates(buckets, name, texts);
    constexpr int cost_of_known_candidate = 64;  // more than any name's new bits
    int best = -1;
    int best_cost = 0;
    for (int bucket : name_bucket_order) {
        const int count = buckets.count[static_cast<std::size_t>(bucket)];
        if (count == bucket_size) continue;
        const int cost =
            new_bits(buckets, bucket, name) + cost_of_known_candidate * known[static_cast<std::size_t>(bucket)];
        if (best < 0 || cost < best_cost ||
            (cost == best_cost && count < buckets.count[static_cast<std::size_t>(best)])) {
            best = bucket;
            best_cost = cost;
        }
    }
    return best;
}

// Adds `padded` as `entry` to `bucket`, marking its first bytes in the tables.
void add_to_bucket(name_buckets& buckets, int bucket, const padded_text& padded, int entry) {
    const auto slot = static_cast<std::size_t>(bucket);
    const auto place = static_cast<std::size_t>(buckets.count[slot]++);
    buckets.heads[slot][place] = padded.head;
    buckets.head_masks[slot][place] = padded.head_mask;
    buckets.entry[slot][place] = static_cast<std::int8_t>(entry);
    const std::string_view text(padded.bytes, padded.length);
    const auto half = static_cast<std::size_t>(bucket / 8);
    const auto bit = static_cast<std::uint8_t>(1U << (bucket % 8));
    buckets.second_half = buckets.second_half || half == 1;
    for (std::size_t at = 0; at < fingerprint_bytes; ++at) {
        auto& low = buckets.low[half][at];
        auto& high = buckets.high[half][at];
        auto& classes = buckets.classes[half][at];
        if (at < text.size()) {
            auto byte = static_cast<unsigned char>(text[at]);
            low[byte & 15U] |= bit;
            high[byte >> 4U] |= bit;
            classes[byte & 127U] |= bit;
        } else {  // any byte, or none
            for (auto& buckets_here : low) buckets_here |= bit;
            for (auto& buckets_here : high) buckets_here |= bit;
            for (auto& buckets_here : classes) buckets_here |= bit;
        }
    }
}

}  // namespace

// The names up to the first empty one, which occurs in every line and so ends the search.
void prepare_names(finder_names& names, const monster_list& list, const finder_texts& texts) {
    names.count = 0;
    names.empty = -1;
    names.buckets = name_buckets{};
    for (auto& heads : names.buckets.heads) std::fill(std::begin(heads), std::end(heads), ~std::uint64_t{0});
    for (int index = 0; index < listed_name_count(list); ++index) {
        std::string_view name = name_of(list.monsters[static_cast<std::size_t>(index)]);
        if (name.empty()) {
            names.empty = index;
            break;
        }
        padded_text& padded = names.name[static_cast<std::size_t>(names.count++)];
        pad_text(padded, name);
        add_to_bucket(names.buckets, bucket_for(names.buckets, name, texts), padded, index);
    }
    for (int slot = 0; slot < texts.count; ++slot) {
        add_to_bucket(names.buckets, text_bucket, texts.text[static_cast<std::size_t>(slot)], slot);
    }
    // The text bucket's entries stand at their own places: the texts at their slots, the marker after.
    names.buckets.count[text_bucket] = marker_entry;
    add_to_bucket(names.buckets, text_bucket, texts.marker, marker_entry);
}

const vector_kernels& chosen_kernels() {
    // The widest set this processor runs; the processor is asked once.
    static const vector_kernels chosen = [] {
        const std::array<vector_kernels, 3> built = runnable_kernels();
        for (auto set = built.rbegin(); set != built.rend(); ++set) {
            if (set->finder != nullptr) return *set;
        }
        return vector_kernels{"portable", nullptr, nullptr, nullptr, nullptr, nullptr};
    }();
    return chosen;
}

std::array<line_finder, 3> runnable_finders() {
    const std::array<vector_kernels, 3> built = runnable_kernels();
    return {built[0].finder, built[1].finder, built[2].finder};
}

std::array<colour_window_stripper, 2> runnable_colour_window_strippers() {
    std::array<colour_window_stripper, 2> strippers{};
    std::size_t count = 0;
    for (const vector_kernels& set : runnable_kernels()) {
        if (set.colour_stripper != nullptr && count < strippers.size()) strippers[count++] = set.colour_stripper;
    }
    return strippers;
}

}  // namespace braxmore
