/*
 * Turns tallied combat records into CSV and JSON text. A record, or the totals of a list, is first
 * reduced to a row of typed figures at fixed positions; the CSV header, the CSV rows and the JSON
 * objects then walk that row by index, adding time figures after the damage and declared kinds at
 * the end. Both formats thus carry the same values and differ in how they write a missing one.
 * Text goes straight to the output as it is formed, and no state is kept between calls, so a
 * header and its rows must be given the same rules. Session objects are written before the closing
 * report, which ends the array they leave open.
 */
#include "report/export.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <span>

#include "analysis/rules/patterns.hpp"
#include "report/fights.hpp"
#include "report/figures.hpp"
#include "report/report.hpp"
#include "report/shown_name.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

// One figure of a row: a whole number, a float, or nothing (a kind that never happened).
struct figure {
    // Selects which of the three values below is read. The default is missing, so an empty
    // `figure{}` or `{}` stands for a value that does not exist, which is not the same as zero.
    // Float and double stay apart because shortest digits depend on the type: 0.1F prints as 0.1,
    // but the same value widened to double prints as 0.10000000149011612.
    enum class kind { whole, real, precise, missing } type = kind::missing;
    std::uint64_t whole = 0;
    float real = 0.0F;
    double precise = 0.0;
};

figure whole_figure(std::uint64_t value) { return {figure::kind::whole, value, 0.0F, 0.0}; }
figure real_figure(float value) { return {figure::kind::real, 0, value, 0.0}; }
figure precise_figure(double value) { return {figure::kind::precise, 0, 0.0F, value}; }
// The test is on with_damage, not on the count: events may have been counted without any of them
// carrying a number, and then there is no extreme to show.
figure greatest_figure(const damage_tally& kind) {
    return kind.with_damage == 0 ? figure{} : whole_figure(static_cast<std::uint64_t>(kind.greatest));
}
figure least_figure(const damage_tally& kind) {
    return kind.with_damage == 0 ? figure{} : whole_figure(static_cast<std::uint64_t>(kind.least));
}

// Position is the link between a name and its value: figures_of must return its figures in exactly
// this order, since the header and the JSON keys take the name at the index of the value. A new
// column needs an entry at the same place in both, and damage_place has to follow if "damage"
// moves.
constexpr std::array<std::string_view, 26> figure_names = {"swings",
                                                           "hits",
                                                           "crits",
                                                           "whiffs",
                                                           "max_bs",
                                                           "min_bs",
                                                           "max_crit",
                                                           "min_crit",
                                                           "max_hit",
                                                           "min_hit",
                                                           "avg_bs",
                                                           "avg_crit",
                                                           "avg_hit",
                                                           "crit_rate",
                                                           "accuracy_rate",
                                                           "backstabs",
                                                           "missed_backstabs",
                                                           "crit_rate_low",
                                                           "crit_rate_high",
                                                           "accuracy_rate_low",
                                                           "accuracy_rate_high",
                                                           "damage",
                                                           "avoided",
                                                           "accuracy_unavoided",
                                                           "accuracy_unavoided_low",
                                                           "accuracy_unavoided_high"};

using row_of_figures = std::array<figure, figure_names.size()>;
// Catches a column added here without the published count being changed, or the reverse. It
// compares sizes, so two names swapped would still compile.
static_assert(figure_names.size() == csv_figure_count);

// The Wilson bounds of a rate of `part` in the row's swings; empty without a swing.
struct interval_figures {
    figure low;
    figure high;
};
// The zero test comes before either interval is computed, and the returned pair is then two
// missing figures. The exact form yields doubles and the other 32-bit floats, so the digits
// printed follow the precision chosen for the row.
interval_figures bounds_of(tally part, tally swung, bool exact) {
    if (swung == 0) return {};
    if (exact) {
        const exact_interval interval = wilson_interval_exact(part, swung);
        return {precise_figure(interval.low), precise_figure(interval.high)};
    }
    const rate_interval interval = wilson_interval(part, swung);
    return {real_figure(interval.low), real_figure(interval.high)};
}

// The average of a kind, in the precision of the row: the weapon file's 32-bit float, or exact.
figure average_of(const damage_tally& kind, float single, bool exact) {
    // Divides by the events that carried a number, not by the count. With five events of which two
    // carried 1 and 4, the sum is 5, with_damage is 2 and the exact average is 2.5.
    if (kind.with_damage == 0) return {};
    return exact ? precise_figure(exact_quotient(kind.sum, kind.with_damage)) : real_figure(single);
}

// A rate of `part` in the row's swings, in the precision of the row; none without a swing.
figure rate_of(tally part, float single, const event_tally& events, bool exact) {
    // `single` is the float rate already worked out by the caller and is passed through unless the
    // row is exact. The exact rate is a percentage: 3 of 8 swings gives 300 / 8 = 37.5. The
    // product is formed in damage_sum, before the division, so nothing is rounded early.
    const tally swung = swings(events);
    if (swung == 0) return {};
    return exact ? precise_figure(exact_quotient(damage_sum{part} * 100, swung)) : real_figure(single);
}

// The accuracy of the swings the target did not avoid: none when it avoided every one.
figure unavoided_accuracy_of(const event_tally& events, bool exact) {
    // With 20 swings of which 15 were not avoided, 10 hits and 2 crits give 12 * 100 / 15 = 80,
    // where the plain accuracy over all 20 would be 60. A row can have swings and still lack this
    // figure, so it needs a zero test of its own.
    const tally unavoided = unavoided_swings(events);
    if (unavoided == 0) return {};
    const tally struck = events.hits.count + events.crits.count;
    return exact ? precise_figure(exact_quotient(damage_sum{struck} * 100, unavoided))
                 : real_figure(accuracy(events.hits.count, events.crits.count, unavoided));
}

// The damage of a row: the sum of every number its hits, crits and backstabs carried.
figure damage_figure(const event_tally& events) { return whole_figure(whole_damage(damage_of(events))); }

// Whether a record has a row: it had any event at all, so the rows add up to the totals.
bool has_row(const monster_tally& record) {
    // Backstabs and missed backstabs are added to the swings so that a record holding nothing but
    // one missed backstab (0 + 0 + 1) still gets its row.
    const event_tally& events = record.events;
    return swings(events) + events.backstabs.count + events.missed_backstabs != 0;
}

// The figures of one row: a monster's record or the run totals.
row_of_figures figures_of(const event_tally& events, bool exact) {
    const derived_figures derived = row_figures(events);
    // The three intervals differ in numerator or denominator: crits over swings, hits plus crits
    // over swings, and hits plus crits over the swings not avoided. Each must use the same pair as
    // the rate it goes with, or the bounds would describe another rate.
    const interval_figures interval = bounds_of(events.crits.count, swings(events), exact);
    const interval_figures accuracy_interval = bounds_of(events.hits.count + events.crits.count, swings(events), exact);
    const interval_figures unavoided_interval =
        bounds_of(events.hits.count + events.crits.count, unavoided_swings(events), exact);
    // The order here is the order of figure_names. Neither the compiler nor the size assertion
    // notices two entries of the same type changing places; the values would simply appear under
    // the wrong names.
    return {whole_figure(swings(events)),
            whole_figure(events.hits.count),
            whole_figure(events.crits.count),
            whole_figure(events.misses),
            greatest_figure(events.backstabs),
            least_figure(events.backstabs),
            greatest_figure(events.crits),
            least_figure(events.crits),
            greatest_figure(events.hits),
            least_figure(events.hits),
            average_of(events.backstabs, derived.bs_avg, exact),
            average_of(events.crits, derived.crit_avg, exact),
            average_of(events.hits, derived.hit_avg, exact),
            rate_of(events.crits.count, derived.crit_rate, events, exact),
            rate_of(events.hits.count + events.crits.count, derived.accuracy_rate, events, exact),
            whole_figure(events.backstabs.count),
            whole_figure(events.missed_backstabs),
            interval.low,
            interval.high,
            accuracy_interval.low,
            accuracy_interval.high,
            damage_figure(events),
            whole_figure(events.avoided),
            unavoided_accuracy_of(events, exact),
            unavoided_interval.low,
            unavoided_interval.high};
}

// A figure's digits into `digits` (32 bytes); none for one that never happened.
std::size_t figure_digits(const figure& value, char* digits) {
    // `end` starts at `digits`, so a missing figure yields length 0. The longest results, 20
    // digits for a 64-bit whole number and 24 characters for a double in shortest form, fit the 32
    // bytes, which is why the error code of to_chars is not looked at. No terminating zero is
    // written; callers must use the returned length.
    char* end = digits;
    switch (value.type) {
        case figure::kind::missing: break;
        case figure::kind::whole: end = std::to_chars(digits, digits + 32, value.whole).ptr; break;
        case figure::kind::real:
            end = std::to_chars(digits, digits + 32, value.real).ptr;
            break;  // shortest that reads back
        case figure::kind::precise: end = std::to_chars(digits, digits + 32, value.precise).ptr; break;
    }
    return static_cast<std::size_t>(end - digits);
}

// Writes a figure; `missing` stands for one that never happened.
void say_figure(const figure& value, std::string_view missing) {
    char digits[32];
    if (value.type == figure::kind::missing) {
        output::say(missing);
        return;
    }
    output::say(std::string_view(digits, figure_digits(value, digits)));
}

// Whether a spreadsheet would take a field beginning so as a formula (or the start of one).
// A tab or a carriage return first, or one of = + - @ after any blanks: spreadsheets pass over
// blanks before a formula.
bool starts_like_formula(std::string_view text) {
    if (!text.empty() && (text.front() == '\t' || text.front() == '\r')) return true;
    // For "  =1" the first non-blank is at 2 and is '=', so the field is guarded. A text that is
    // empty or all blanks finds none and is left as it is.
    const std::size_t first = text.find_first_not_of(' ');
    return first != std::string_view::npos && std::string_view("=+-@").find(text[first]) != std::string_view::npos;
}

// A CSV field, quoted when it holds a comma, a quote or a line end (quotes doubled inside). A
// field a spreadsheet would evaluate gets a ' before it, which shows it as the text it is.
void say_csv_field(std::string_view text) {
    // The guard is chosen from the text before any quoting and, in a quoted field, goes inside the
    // quotes, so that it is part of the value: =1,2 becomes "'=1,2".
    const std::string_view formula_guard = starts_like_formula(text) ? "'" : "";
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        output::say(formula_guard);
        output::say(text);
        return;
    }
    output::say("\"");
    output::say(formula_guard);
    // Each pass writes up to and including the next quote, then a second quote, and drops that
    // part from `text`. For a"b it writes a" and ", leaving b for the line after the loop, so the
    // whole field reads "a""b". The part after the last quote, or a text with a comma but no
    // quote, is written there too.
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
        output::say(text.substr(0, quote + 1));
        output::say("\"");
    }
    output::say(text);
    output::say("\"");
}

// Whether a declared kind's class carries damage: hit, crit or backstab.
bool carries_damage(const declared_kind& kind) {
    return kind.kind == hit || kind.kind == crit || kind.kind == backstab;
}

// The declared kinds' figures of a row: each kind's count and, for a kind that carries damage,
// its least, greatest and average damage (none when no event of it carried a number).
template <typename Say>
void for_each_kind_figure(const pattern_set* rules, const kind_tallies& kinds, bool exact, Say say) {
    // Calls `say` with the kind, a suffix and the figure, in a fixed order: the count with an
    // empty suffix, then "_min", "_max" and "_avg" for kinds that carry damage. The CSV header and
    // rows both run through this one walk, which keeps their columns aligned, and say_json_row
    // relies on the empty suffix coming first to open a kind's object.
    if (rules == nullptr) return;
    for (int index = 0; index < rules->kind_count; ++index) {
        const declared_kind& kind = rules->kinds[static_cast<std::size_t>(index)];
        const damage_tally& counted = kinds[static_cast<std::size_t>(index)];
        say(kind, "", whole_figure(counted.count));
        // Depends on the declared class alone, never on the tallies, so the number of columns for
        // a kind is the same in the header and in all rows.
        if (!carries_damage(kind)) continue;
        say(kind, "_min", least_figure(counted));
        say(kind, "_max", greatest_figure(counted));
        // The argument is evaluated before average_of can test for zero, so the division has to be
        // avoided here as well; the 0.0F given instead is never shown.
        say(kind, "_avg",
            average_of(counted, counted.with_damage == 0 ? 0.0F : average(counted.sum, counted.with_damage), exact));
    }
}

// The place of "damage" among a row's figures: with a time layout, fight_seconds and dps follow it.
constexpr std::size_t damage_place = 21;
// Ties the index to the name, so inserting a column before "damage" without changing damage_place
// stops the build instead of moving the time columns.
static_assert(figure_names[damage_place] == "damage");

// Whether rows have fight figures: the rules read time stamps.
bool timed(const pattern_set* rules) { return rules != nullptr && rules->time_line != 0; }

// fight_seconds (the lengths of the row's fights) and dps (its damage per second of them; none
// without a second).
template <typename Say>
void for_each_time_figure(const event_tally& events, Say say) {
    // The dps figure is a double whether or not the row is exact: 300 damage over 40 seconds gives
    // 7.5. With no seconds it is missing, while fight_seconds itself is still written as 0.
    say(std::string_view("fight_seconds"), whole_figure(events.fight_seconds));
    say(std::string_view("dps"),
        events.fight_seconds == 0 ? figure{} : precise_figure(exact_quotient(damage_of(events), events.fight_seconds)));
}

void say_csv_row(std::string_view name, const row_of_figures& figures, const pattern_set* rules,
                 const event_tally& events, const kind_tallies& kinds, bool exact) {
    say_csv_name(name);
    for (std::size_t index = 0; index < figures.size(); ++index) {
        output::say(",");
        say_figure(figures[index], "");
        // print_csv_header tests the same place and the same rules when it writes the two names,
        // so header and row gain these columns together. A change to either condition has to be
        // made in both.
        if (index == damage_place && timed(rules)) {
            for_each_time_figure(events, [](std::string_view, const figure& value) {
                output::say(",");
                say_figure(value, "");
            });
        }
    }
    for_each_kind_figure(rules, kinds, exact, [](const declared_kind&, std::string_view, const figure& value) {
        output::say(",");
        say_figure(value, "");
    });
    output::say("\r\n");
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when there is none.
std::size_t utf8_sequence(std::string_view text) {
    // `text` must not be empty, since byte 0 is read without a test. The later bytes go through
    // `continuation`, which checks the length first, so a sequence cut off by the end of the text
    // returns 0 and is not read past. ASCII also returns 0; say_json_string deals with it before
    // calling.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const auto continuation = [&](std::size_t at) { return at < text.size() && (byte(at) & 0xC0U) == 0x80U; };
    const unsigned lead = byte(0);
    // Lead bytes C0 and C1 are left out because they could only begin overlong forms of ASCII. C3
    // A9 is accepted with length 2.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        // The second byte decides these limits: after E0, anything below A0 would encode a value
        // under 0x800, which has a shorter form, and after ED, A0 and above would encode the
        // surrogates from U+D800.
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && byte(1) > 0x9F) return 0;  // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && byte(1) > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

void say_json_row(const row_of_figures& figures, const pattern_set* rules, const event_tally& events,
                  const kind_tallies& kinds, bool exact) {
    for (std::size_t index = 0; index < figures.size(); ++index) {
        output::say(index == 0 ? "\"" : ", \"");
        output::say(figure_names[index]);
        output::say("\": ");
        say_figure(figures[index], "null");
        if (index == damage_place && timed(rules)) {
            for_each_time_figure(events, [](std::string_view name, const figure& value) {
                output::say(", \"");
                output::say(name);
                output::say("\": ");
                say_figure(value, "null");
            });
        }
    }
    // The "kinds" key is left out altogether when no kinds are declared. This also guards the
    // address comparison below, which needs a first element.
    if (rules == nullptr || rules->kind_count == 0) return;
    // "kinds": {"parry": {"count": 3}, "glancing": {"count": 2, "min": 1, "max": 4, "avg": 2.5}}
    output::say(", \"kinds\": {");
    for_each_kind_figure(rules, kinds, exact,
                         [&](const declared_kind& kind, std::string_view part, const figure& value) {
                             if (part.empty()) {
                                 // An empty part starts a new kind. Comparing addresses tells the
                                 // first one, because for_each_kind_figure passes references into
                                 // this same array; for the others the brace of the previous kind
                                 // is closed first. The last kind has no successor, so its brace
                                 // is closed after the walk, together with that of "kinds". The
                                 // suffix loses its underscore to become the key: "_min" gives
                                 // "min".
                                 output::say(&kind == &rules->kinds[0] ? "\"" : "}, \"");
                                 output::say(name_of(kind));
                                 output::say("\": {\"count\": ");
                             } else {
                                 output::say(", \"");
                                 output::say(part.substr(1));
                                 output::say("\": ");
                             }
                             say_figure(value, "null");
                         });
    output::say("}}");
}

// Indexed by the numeric value of a kind in say_texts and say_rules, so the order must follow
// those values.
constexpr std::array<std::string_view, action_kinds> kind_names = {"miss", "hit", "crit", "backstab",
                                                                   "missed_backstab"};

}  // namespace

void say_json_string(std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    output::say("\"");
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        std::size_t taken = 1;
        if (byte == '"' || byte == '\\') {
            char escaped[2] = {'\\', static_cast<char>(byte)};
            output::say(std::string_view(escaped, 2));
        } else if (byte < 0x20) {
            char escaped[6] = {'\\', 'u', '0', '0', hex[byte >> 4U], hex[byte & 15U]};
            output::say(std::string_view(escaped, 6));
        } else if (byte < 0x80) {
            output::say(text.substr(0, 1));
        } else if ((taken = utf8_sequence(text)) > 0) {
            output::say(text.substr(0, taken));
        } else {  // not UTF-8: the byte as a Latin-1 character
            // The failed test just above has set `taken` to 0. Without this reset nothing would be
            // removed from `text` and the loop would never end. The byte E9 splits into C0 | 3 and
            // 80 | 29 (hex), giving C3 A9.
            taken = 1;
            char encoded[2] = {static_cast<char>(0xC0U | (byte >> 6U)), static_cast<char>(0x80U | (byte & 0x3FU))};
            output::say(std::string_view(encoded, 2));
        }
        text.remove_prefix(taken);
    }
    output::say("\"");
}

namespace {

// The weapon's five texts, each by its kind; null for a kind the file gave no line for.
void say_texts(const action_table& actions) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        output::say(kind == 0 ? "\"" : ", \"");
        output::say(kind_names[static_cast<std::size_t>(kind)]);
        output::say("\": ");
        // A kind that has a line with an empty text is written as "", so a reader can tell it from
        // a kind without a line, which is null.
        if (actions.present[static_cast<std::size_t>(kind)]) {
            say_json_string(action_text(actions, kind));
        } else {
            output::say("null");
        }
    }
}

// A pattern file's rules in file order: where each stands, its kind, and its template as written.
void say_rules(const pattern_set& set) {
    output::say("\"rules\": [");
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        output::say(index == 0 ? "{\"line\": " : ", {\"line\": ");
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, rule.file_line).ptr;
        output::say(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        output::say(rule.then ? ", \"then\": true, \"kind\": \"" : ", \"then\": false, \"kind\": \"");
        // The order of the tests sets which label wins: an end rule first, then a declared kind's
        // own name, then "avoid", and the built-in kind name last. A negative `declared` means no
        // declared kind, so it must be ruled out before it is used as an index.
        if (rule.end) {
            output::say("end");
        } else if (rule.declared >= 0) {
            output::say(name_of(set.kinds[static_cast<std::size_t>(rule.declared)]));
        } else {
            output::say(rule.avoid ? "avoid" : kind_names[static_cast<std::size_t>(rule.kind)]);
        }
        output::say("\", \"template\": ");
        say_json_string(template_of(set, rule));
        output::say("}");
    }
    output::say("]");
}

}  // namespace

// A pattern set takes precedence over the classic rules. The result is null when there is neither,
// and print_json then writes the weapon's texts instead of a rule list.
const pattern_set* rules_of(const action_table& actions) {
    return actions.patterns != nullptr ? actions.patterns : actions.classic_rules;
}

// A single attack does not count: the CSV gets its attack column from two attacks upwards.
bool has_attacks(const pattern_set* rules) { return rules != nullptr && rules->attack_count > 1; }

void print_csv(const monster_list& list, const pattern_set* rules, bool exact) {
    print_csv_header(false, rules);
    print_csv_rows(list, csv_lead{}, rules, exact);
}

namespace {

// A line break and the indentation after it, or nothing in the one-line form.
void say_break(bool one_line, std::string_view indentation) {
    if (one_line) return;
    output::say("\n");
    output::say(indentation);
}

// `"monsters": [...], "totals": {...}` of a list, indented by `indentation`, its rows by `rows`.
void say_monsters_and_totals(const monster_list& list, const pattern_set* rules, bool one_line, bool exact,
                             std::string_view indentation, std::string_view rows) {
    output::say("\"monsters\": [");
    // Follows rows written, not the index, because records without events are skipped. If the
    // first record is skipped, a test for index 0 would put a comma before the first row.
    bool first = true;
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (!has_row(record)) continue;
        if (!first) output::say(",");
        first = false;
        say_break(one_line, rows);
        output::say("{\"monster\": ");
        say_json_string(name_of(record));
        output::say(", ");
        // The kinds are looked up by the position in the list, not by the number of rows written
        // so far, so `index` must keep counting over skipped records.
        say_json_row(figures_of(record.events, exact), rules, record.events, kinds_of(list, index), exact);
        output::say("}");
    }
    // With no row written the brackets stay together as []. The totals follow in any case.
    if (!first) say_break(one_line, indentation);
    output::say("],");
    say_break(one_line, indentation);
    output::say("\"totals\": {");
    const event_tally totals = totals_of(list);
    say_json_row(figures_of(totals, exact), rules, totals, kind_totals_of(list), exact);
    output::say("}");
}

// `"attacks": [{"name": ..., "monsters": [...], "totals": {...}}, ...]`, each attack's rows
// gathered from those of all.
void say_attacks(const attack_rows& attacks, bool one_line, bool exact, std::string_view indentation,
                 std::string_view inner) {
    // `attacks.rules` is dereferenced without a test, so it must be set by whoever asks for
    // attacks.
    const pattern_set& rules = *attacks.rules;
    output::say("\"attacks\": [");
    for (int attack = 0; attack < rules.attack_count; ++attack) {
        const attack_label& label = rules.attacks[static_cast<std::size_t>(attack)];
        output::say(attack == 0 ? "" : ",");
        say_break(one_line, inner);
        output::say("{\"name\": ");
        if (label.named) {
            say_json_string(name_of(label));
        } else {
            output::say("null");
        }
        output::say(", ");
        // The same view serves all attacks in turn, so its rows must be written before the next
        // pass selects again. The rows are printed in the one-line form even in an indented
        // report, which is why the indentations passed are empty.
        select_attack(*attacks.rows, attack, *attacks.view);
        say_monsters_and_totals(*attacks.view, attacks.rules, true, exact, "", "");
        output::say("}");
    }
    say_break(one_line, indentation);
    output::say("]");
}

}  // namespace

// The span refers to a constant array with static storage, so callers may keep it.
std::span<const std::string_view> csv_figure_names() { return figure_names; }

bool has_csv_row(const monster_tally& record) { return has_row(record); }

csv_figures csv_figures_of(const event_tally& events, bool exact) {
    csv_figures row;
    const row_of_figures figures = figures_of(events, exact);
    for (std::size_t at = 0; at < figures.size(); ++at) {
        // Each text buffer must offer the 32 bytes figure_digits may use, and a length up to 32
        // fits the 8-bit field. A missing figure gets length 0; the texts have no terminator, so
        // the length is what bounds them.
        row.lengths[at] = static_cast<std::uint8_t>(figure_digits(figures[at], row.text[at].data()));
    }
    return row;
}

// The shown form of the name is made and written within one expression, so a temporary that holds
// its text lives until the field is out.
void say_csv_name(std::string_view name) { say_csv_field(show_name(name, true, shown_name::whole).text()); }

void print_csv_header(bool file_column, const pattern_set* rules) {
    output::say(file_column ? "file," : "");
    output::say(has_attacks(rules) ? "attack,monster" : "monster");
    for (std::size_t index = 0; index < figure_names.size(); ++index) {
        output::say(",");
        output::say(figure_names[index]);
        if (index == damage_place && timed(rules)) output::say(",fight_seconds,dps");
    }
    // Empty tallies are enough here, since the walk chooses its columns from the rules and the
    // callback ignores the figures. A damage kind named glancing gives kind_glancing,
    // kind_glancing_min, kind_glancing_max and kind_glancing_avg.
    for_each_kind_figure(rules, kind_tallies{}, false,
                         [](const declared_kind& kind, std::string_view part, const figure&) {
                             output::say(",kind_");
                             output::say(name_of(kind));
                             output::say(part);
                         });
    output::say("\r\n");
}

// The lead columns have to match the header: a file when it was printed with the file column, an
// attack when has_attacks holds for the rules. Null means no such column at all.
void print_csv_rows(const monster_list& list, const csv_lead& lead, const pattern_set* rules, bool exact) {
    const auto say_row = [&](std::string_view name, const event_tally& events, const kind_tallies& kinds) {
        if (lead.file != nullptr) {
            say_csv_name(*lead.file);
            output::say(",");
        }
        if (lead.attack != nullptr) {
            // An empty attack name still writes its comma, leaving a blank field, so the columns
            // after it stay in place.
            if (!lead.attack->empty()) say_csv_name(*lead.attack);
            output::say(",");
        }
        say_csv_row(name, figures_of(events, exact), rules, events, kinds, exact);
    };
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (has_row(record)) say_row(name_of(record), record.events, kinds_of(list, index));
    }
    // Written even when no monster had a row, so an empty list still gives one line of totals.
    say_row("Totals", totals_of(list), kind_totals_of(list));
}

void print_json_session(std::string_view file, const monster_list& list, bool first, const pattern_set* rules,
                        bool exact, const attack_rows* attacks, const fight_view* fights) {
    // The first session opens the outer object and the "sessions" array, and later ones add a
    // comma. The array is left open on purpose: print_json, called once afterwards with
    // after_sessions set, closes it and finishes the object.
    output::say(first ? "{\n  \"sessions\": [\n    {\"file\": " : ",\n    {\"file\": ");
    say_json_string(file);
    output::say(",\n      ");
    say_monsters_and_totals(list, rules, false, exact, "      ", "        ");
    if (fights != nullptr) {
        output::say(",\n      ");
        say_json_fights(*fights, false, "      ", exact);
    }
    if (attacks != nullptr) {
        output::say(",\n      ");
        say_attacks(*attacks, false, exact, "      ", "        ");
    }
    output::say("}");
}

void print_json(const monster_list& list, const action_table& actions, const report_sources& sources,
                const json_options& options) {
    const bool one_line = options.one_line;
    // In this branch the outer brace is already out, from the first session, so only the array is
    // closed before "weapon" follows as the next key.
    if (options.after_sessions) {
        output::say("\n  ],\n  \"weapon\": {");
    } else {
        output::say("{");
        say_break(one_line, "  ");
        output::say("\"weapon\": {");
    }
    const pattern_set* rules = rules_of(actions);
    if (rules != nullptr) {
        say_rules(*rules);
    } else {
        say_texts(actions);
    }
    output::say("},");
    say_break(one_line, "  ");
    if (rules != nullptr) {
        output::say("\"files\": {\"patterns\": ");
        say_json_string(sources.weapon_file);
    } else {
        output::say("\"files\": {\"weapon\": ");
        say_json_string(sources.weapon_file);
        output::say(", \"monsters\": ");
        say_json_string(sources.monster_file);
    }
    output::say(", \"captures\": [");
    // The capture names arrive through a callback without an index, so this flag, shared by
    // reference, places the commas.
    bool first = true;
    for_each_capture_name(sources, [&](std::string_view name) {
        if (!first) output::say(", ");
        first = false;
        say_json_string(name);
    });
    output::say("]},");
    say_break(one_line, "  ");
    say_monsters_and_totals(list, rules, one_line, options.exact, "  ", "    ");
    if (options.fights != nullptr) {
        output::say(",");
        say_break(one_line, "  ");
        say_json_fights(*options.fights, one_line, "  ", options.exact);
    }
    if (options.attacks != nullptr) {
        output::say(",");
        say_break(one_line, "  ");
        say_attacks(*options.attacks, one_line, options.exact, "  ", "    ");
    }
    // Closes the outer object, whichever call opened it. The line end is written in the one-line
    // form too, so each report ends its line.
    say_break(one_line, "");
    output::say("}\n");
}

}  // namespace braxmore
