// What every path of the capture scan shares: the set-up of one scan and the scanning of one
// block as read. Used by the single-threaded scan, each worker of the parallel scan, and the
// test entry points.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis/lines/ansi.hpp"
#include "analysis/lines/line_model.hpp"
#include "analysis/rules/actions.hpp"
#include "analysis/rules/patterns.hpp"
#include "analysis/scan/explain.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/tally/tally.hpp"
#include "analysis/vector/finder.hpp"

namespace braxmore {

/// An event of a pattern scan, held back until the lines after it show whether a then rule turns it.
struct pattern_event {
    int row = -1;  // -1: past the rows, in the totals only
    int kind = 0;
    bool avoid = false;  // a miss the target avoided
    int declared = -1;   // the pattern file's own kind, or -1
    int attack = 0;      // then rules of this attack alone turn it
    int fight = -1;      // the fight open for its monster at its own line, or -1
    extreme damage = 0;
    bool has_damage = false;  // its rule read a number: it counts in the sum and extremes
    std::uint64_t line_number = 0;
};

/// The names of a pattern file's list by their first two bytes: bit i of first[b] (second[b])
/// is set when name i begins with byte b (has b second, or is one byte long).
struct listed_names {
    std::array<std::uint64_t, 256> first{};
    std::array<std::uint64_t, 256> second{};
    std::uint64_t one_byte = 0;  // the names of one byte
    int empty = -1;              // the first empty name, which occurs in every text; -1: none
};
static_assert(max_monsters <= 64);

/// An event that waits for a then line: one to turn it, or to name its monster.
struct waiting_event {
    pattern_event event;
    std::uint64_t last_line = 0;  // the last line that may turn it
    std::uint64_t sequence = 0;   // events in the order of their lines, for the lines explained
    bool decided = false;         // turned, or past its last line: it counts as it stands
    bool monster_known = true;    // false: its line named none, a then rule with {monster} may
    bool named_by_then = false;   // a then rule named its monster
    // With rows the scan names: its monster as written, where its row is named when the event
    // is added (rows_named_when_added), a then rule compares it, or a line explained shows it.
    std::array<char, text_size> monster{};
    std::size_t monster_length = 0;
};

/// The events that wait, oldest first: at most one a line, for at most max_then_lines lines.
struct waiting_events {
    static constexpr int slot_count = 32;  // a power of two above max_then_lines + 1
    static_assert(slot_count > max_then_lines + 1 && (slot_count & (slot_count - 1)) == 0);
    std::array<waiting_event, slot_count> slots;
    int first = 0;
    int count = 0;
    std::uint64_t next_sequence = 0;
};

/// The explained lines held while an earlier event waits, so that they are written in the order
/// of their lines with each event as decided: a line, and the then line that turned its event.
struct held_explanation {
    explained_line line;
    std::uint64_t sequence = UINT64_MAX;  // the event it counted; UINT64_MAX: none
    bool has_turn = false;
    explained_line turn;
    std::array<char, text_size> monster{};  // the monster its verdicts name, kept with them
};

/// Room for the lines held: those of the lines an event waits for, and its own.
inline constexpr int most_held_lines = max_then_lines + 2;

/// The explained lines held, in a ring; each slot keeps its texts in its own part of `bytes`.
struct explanation_hold {
    std::array<held_explanation, most_held_lines> slots;
    int first = 0;
    int count = 0;
    std::array<char, 2 * most_held_lines * longest_matched_line> bytes;
};

/// A fight open without a record of its own: only its length reaches the rows.
inline constexpr std::int32_t no_fight_record = -2;

/// The fights open in a capture, and the time of the line in hand.
struct fight_progress {
    int earliest_key = -1;  // of the open fights in the order of their last events' times, below
    int latest_key = -1;
    int open = 0;                  // fights open
    std::uint64_t events = 0;      // events met, in the order of their lines
    bool timed = false;            // a line had a stamp: lines after it have a time
    time_stamp time;               // of the line in hand
    std::int64_t day_start = 0;    // without a date in the layout: the day the times are of
    std::int64_t last_of_day = 0;  // ... and the last time of day read
    std::uint64_t piece_line = 0;  // under "rules: classic": the line of the last piece
    // Under a layout of a time of day alone, the fixed start of the last stamp read: a line that
    // begins alike has its time, one that differs in the last field only is read there alone.
    bool stamp_kept = false;
    held_stamp stamp;
    // By the row of a monster's first attack: its open fight's record, no_fight_record when it is
    // open without one (not kept, or past the store's last), or -1 when none is open; and of the
    // open one, the row of the event that opened it, its first and last events' times (INT64_MAX
    // before one has a time) and its last event's order.
    std::array<std::int32_t, max_rows> open_of_row;
    std::array<std::int32_t, max_rows> open_row;
    std::array<std::int64_t, max_rows> open_first;
    std::array<std::int64_t, max_rows> open_last;
    std::array<std::uint64_t, max_rows> open_last_event;
    // The open fights with a time, in the order of their last events' times (as the capture's
    // lines have them, nearly always): the one before and after each, -1 at the ends.
    std::array<std::int32_t, max_rows> earlier;
    std::array<std::int32_t, max_rows> later;
};

/// Where a pattern scan stands between lines and blocks.
struct pattern_progress {
    waiting_events waiting;
    std::uint64_t step = 0;                      // lines (pieces, under "rules: classic") counted so far
    std::array<bool, max_attacks> then_names{};  // of each attack: a then rule has {monster}
    bool carrying = false;                       // a line runs on into the next block: its start is in carried_line
    std::size_t carried_kept = 0;                // bytes of it kept
    std::uint64_t carried_all = 0;               // bytes of it met
    char carried_last = 0;                       // the last byte of it met
    std::uint64_t whole_length = 0;              // of the line being counted, its line end not counted
    std::array<std::uint32_t, max_rules> anchor_pick{};  // the byte of each rule's anchor to search for
    std::array<int, max_rules> anchor_slot{};            // the vector finder's text that is each rule's anchor
    // Where that text stands in the literal each rule's first block is looked for by, or -1: a
    // found line's first text then bounds where the block can start.
    std::array<int, max_rules> slot_in_first_literal{};
    // For each first slot a found line may have (its lowest text's; 0 without the finder), the
    // rules but then rules that can match it, in file order: those whose text is not in a slot
    // before it.
    std::array<std::array<std::int8_t, max_rules>, finder_slots> rules_from_slot{};
    std::array<int, finder_slots> rules_from_slot_count{};
    std::array<std::int8_t, max_rules> then_rules{};  // the then rules, in file order
    int then_rule_count = 0;
    listed_names names;    // a list's names, for the name search
    fight_progress fight;  // last: its tables by row are large, and the lines of most scans never touch them
};

/// Whether an event waits for a then line: then every line is tried.
inline bool events_wait(const pattern_progress& progress) { return progress.waiting.count > 0; }

/// How a scan reads and counts its lines, as its rule set says.
enum class scan_policy : std::uint8_t {
    weapon_texts,   // a weapon file's texts (or a "rules: classic" file that says no more): pieces, the
                    // counting rule of classify.hpp, the vector finder where it runs
    pattern_lines,  // pattern rules on whole lines
    classic_rules,  // "rules: classic" rules on pieces, counted as a weapon file counts
};

/// Everything one scan works with.
struct scan_context {
    capture_storage& storage;
    const action_table& actions;
    monster_list& list;
    line_tally& lines;
    finder_texts texts{};                  // the present action texts, all non-empty when a finder is set
    line_finder finder = nullptr;          // null: every line is looked at
    line_classifier classifier = nullptr;  // the finder's, for pieces of long lines in place
    bool escape_line_counted = false;      // the line in progress holds an escape byte already counted
    bool at_data_start = true;             // the next block is the data's first: a byte-order mark is passed over
    std::array<char, 3> mark_held{};       // first reads shorter than a byte-order mark and its start
    std::size_t mark_bytes_held = 0;
    bool line_feed_met = false;        // the data held a line feed: line ends need no more looks
    bool carriage_return_met = false;  // ... or a carriage return before any line feed
    // The stretch of the block in hand that the line finder looked at, and whether it may have
    // met an escape byte there: the escape count searches only the rest when it met none.
    const char* searched_from = nullptr;
    const char* searched_to = nullptr;
    bool escapes_met = false;
    // Bytes every line that can count holds (the beginning all action texts share, of two bytes
    // or more, or the one text); empty when there is none, or a text is empty.
    std::string_view every_text_holds{};
    const pattern_set* patterns = nullptr;  // the rules, but for weapon texts
    // Set: every line is looked at in file order, and each that held a text goes here.
    const explain_sink* explain = nullptr;
    explanation_hold* hold = nullptr;        // with then rules: where explained lines wait for their events
    fight_tracking fights{};                 // with a store: the capture split into fights
    std::uint64_t line_number = 1;           // of the line in progress
    std::size_t pieces_gathered = 0;         // bytes of long lines' pieces in storage.long_line_pieces, not yet counted
    int pieces_in_place = 0;                 // pieces in storage.pieces_in_place, not yet counted
    line_feed_lister feed_lister = nullptr;  // the finder's, for the time stamps of lines it passed over
    pattern_progress pattern{};              // last, for the size of its fights' tables
};

/// The policy of a scan's rule set.
inline scan_policy policy_of(const scan_context& context) {
    if (context.patterns == nullptr) return scan_policy::weapon_texts;
    return context.patterns->classic ? scan_policy::classic_rules : scan_policy::pattern_lines;
}

/// The beginning `texts` all share, if two bytes or more (a text can start only where it stands);
/// else empty.
std::string_view common_beginning(const finder_texts& texts);

/// A scan from the start of a line, with the finder `choice` asks for where it may be used.
scan_context make_context(capture_storage& storage, const action_table& actions, monster_list& list, line_tally& lines,
                          scan_finder choice);

/// Applies the text-file rule to one block as read (escape sequences first when `strip`, then the
/// byte 26) and counts what is left; a line may run on into the next block. True when a byte 26
/// ended the data.
bool scan_read_block(scan_context& context, ansi_state& escapes, bool strip, char* data, std::size_t size);

/// Counts the lines of a block as read that hold an escape byte, up to a byte 26; a line that runs
/// on into the next block counts once. With the chosen vector kernels where there are some.
void count_escape_lines(scan_context& context, const char* data, std::size_t size);

/// count_escape_lines with a search for each escape byte and line feed, where no vector kernel is.
void count_escape_lines_per_line(scan_context& context, const char* data, std::size_t size);

/// Notes, until the scan meets a line feed, whether a block as read (up to a byte 26) holds line
/// feeds or carriage returns, in the context's line_feed_scans and carriage_return_scans.
void note_line_ends(scan_context& context, const char* data, std::size_t size);

/// Counts the line in progress, if any: a last line without a line end counts with every character.
void finish_scan(scan_context& context);

/// Reads the open file from where it stands to its end, or to a byte 26, a block at a time, and
/// counts it in `context`; `progress` is told the bytes read after every block.
scan_status scan_in_order(platform::file_handle capture_file, scan_context& context, bool strip_ansi,
                          progress_sink progress = {});

}  // namespace braxmore
