// Fights: each monster's runs of events. A fight opens with an event for a monster that has none
// open, takes that monster's events (of every attack), and ends at an end line for it, when a
// line's time comes more than the gap after its last event, or at the end of its capture.
#pragma once

#include <array>
#include <cstdint>
#include <new>

#include "analysis/rules/timestamps.hpp"
#include "analysis/tally/tally.hpp"

namespace braxmore {

/// Most fights a run keeps; later ones count in the monster rows only.
inline constexpr int max_fights = 100'000;

/// What ended a fight.
enum class fight_end : std::uint8_t { open, end_line, gap, capture_end, start_over };

/// One fight: its monster, the times of its first and last events that had one, and its events.
struct fight_record {
    std::array<char, text_size> monster;
    int row;  // the row of the event that opened it, whose fight seconds it adds to
    bool timed;
    time_stamp first;
    time_stamp last;
    fight_end ended_by;
    std::uint64_t last_event;  // the order of its last event in the capture's
    tally misses;
    tally avoided;
    tally missed_backstabs;
    damage_tally hits;
    damage_tally crits;
    damage_tally backstabs;
};

/// The fights of a run, in the order they opened: each record is written whole when its fight
/// opens, so the memory of those never used is never touched.
struct fight_store {
    std::array<fight_record, max_fights> fights;
    int count = 0;
    tally past_last = 0;  // fights opened when the store was full: in the monster rows only
};

/// A fight store with none of its records touched, so that the system makes their pages only as
/// fights open (value-made records would touch all 35 MB at once); null when memory is lacking.
/// The store is an aggregate, so its life begins with the memory; delete frees it.
inline fight_store* new_fight_store() {
    void* memory = ::operator new(sizeof(fight_store), std::nothrow);
    if (memory == nullptr) return nullptr;
    auto* store = static_cast<fight_store*>(memory);
    store->count = 0;
    store->past_last = 0;
    return store;
}

/// Whole seconds a fight lasted whose first and last events with a time fell in whole seconds
/// `first` and `last`: a fight of one second lasts 1.
inline std::int64_t fight_length(std::int64_t first, std::int64_t last) { return last - first + 1; }

/// Whole seconds a fight lasted; 0 without a time.
inline std::int64_t fight_seconds(const fight_record& fight) {
    return fight.timed ? fight_length(fight.first.seconds, fight.last.seconds) : 0;
}

/// A fight's events as a monster row's, for the same figures.
inline event_tally events_of(const fight_record& fight) {
    event_tally events;
    events.misses = fight.misses;
    events.avoided = fight.avoided;
    events.missed_backstabs = fight.missed_backstabs;
    events.hits = fight.hits;
    events.crits = fight.crits;
    events.backstabs = fight.backstabs;
    return events;
}

/// How a scan splits its capture into fights: where they are kept, and the gap that ends one.
struct fight_tracking {
    fight_store* store = nullptr;  // null: no fights
    std::int64_t gap = 30;         // seconds; 0: a pause ends none
    // Whether every fight is kept in the store, in the order they opened, for a list. Else only
    // their lengths reach the rows, and a fight's record is the one of its monster's row, written
    // anew as each opens: a few records stay in the cache instead of a new one each fight.
    bool kept = true;
};

}  // namespace braxmore
