/*
 * Writes the comparison of two monster lists as a text table, CSV, HTML with a chart, or JSON.
 * Each printer walks the lists through for_each_row, which pairs the monsters, has compare_events
 * compute the rows and hands them to a callback one at a time, totals last. Monsters with swings
 * on one side alone get no rows; for_each_only names them afterwards. CSV, JSON and the HTML table
 * share the fields of fields_of, so their columns agree, while the text table and the chart lay
 * out their own. Nothing is stored between walks, so a printer needing two passes computes the
 * rows twice.
 */
#include "report/compare_report.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "report/compare.hpp"
#include "report/export.hpp"
#include "report/format.hpp"
#include "report/html.hpp"
#include "report/shown_name.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

constexpr std::string_view totals_name = "Totals";

// Where a monster has swings: on both sides (its rows), or on one only.
enum class presence { both, only_a, only_b, neither };

// A null pointer and a tally without swings mean the same here. A monster that is `neither`
// appears in no row and in neither list of one-sided names.
presence presence_of(const event_tally* a, const event_tally* b) {
    const bool in_a = a != nullptr && swings(*a) > 0;
    const bool in_b = b != nullptr && swings(*b) > 0;
    return in_a && in_b ? presence::both : in_a ? presence::only_a : in_b ? presence::only_b : presence::neither;
}

// The row of `list` named `name`, or -1.
int row_named_in(const monster_list& list, std::string_view name) {
    // A plain search from the top, so the first of several equal names wins.
    for (int row = 0; row < list.monster_count; ++row) {
        if (name_of(list.monsters[static_cast<std::size_t>(row)]) == name) return row;
    }
    return -1;
}

// Calls `visit(name, a, b)` for each monster in order, either side null where it has no row:
// the rows of a list by their place (both sides read the same list), rows the scans named by
// name, A's first.
template <typename Visit>
void for_each_monster(const monster_list& a, const monster_list& b, Visit visit) {
    // Only A's flag is asked, so both lists must have been built in the same way. Rows are then
    // paired by index, and a row past B's end gets a null side.
    if (!a.named_by_scan) {
        for (int row = 0; row < a.monster_count; ++row) {
            const auto at = static_cast<std::size_t>(row);
            visit(name_of(a.monsters[at]), &a.monsters[at].events,
                  row < b.monster_count ? &b.monsters[at].events : nullptr);
        }
        return;
    }
    // Marks B's rows already visited beside one of A's, so the second loop brings only the rest.
    // With x and y in A, and y and z in B, the visits are x with A alone, y with both, then z with
    // B alone.
    std::array<bool, max_rows> paired{};
    for (int row = 0; row < a.monster_count; ++row) {
        const std::string_view name = name_of(a.monsters[static_cast<std::size_t>(row)]);
        const int other = row_named_in(b, name);
        if (other >= 0) paired[static_cast<std::size_t>(other)] = true;
        visit(name, &a.monsters[static_cast<std::size_t>(row)].events,
              other >= 0 ? &b.monsters[static_cast<std::size_t>(other)].events : nullptr);
    }
    for (int row = 0; row < b.monster_count; ++row) {
        if (!paired[static_cast<std::size_t>(row)]) {
            visit(name_of(b.monsters[static_cast<std::size_t>(row)]), nullptr,
                  &b.monsters[static_cast<std::size_t>(row)].events);
        }
    }
}

// Calls `row(name, comparison_row)` for each measure of each monster with swings on both sides,
// then of the totals.
template <typename Row>
void for_each_row(const monster_list& a, const monster_list& b, Row row) {
    // One buffer serves all monsters and is overwritten for the next, so a callback must not keep
    // a reference to its row after it returns.
    std::array<comparison_row, measure_count> rows;
    const auto rows_of = [&](std::string_view name, const event_tally& side_a, const event_tally& side_b) {
        const int count = compare_events(side_a, side_b, rows);
        for (int at = 0; at < count; ++at) row(name, rows[static_cast<std::size_t>(at)]);
    };
    for_each_monster(a, b, [&](std::string_view name, const event_tally* side_a, const event_tally* side_b) {
        // The presence test comes first because it also proves both pointers non-null before they
        // are dereferenced.
        if (presence_of(side_a, side_b) == presence::both) rows_of(name, *side_a, *side_b);
    });
    // The totals are taken from the whole lists, not from the rows just visited. They skip the
    // presence test; compare_events itself drops a measure that either side lacks data for.
    const event_tally totals_a = totals_of(a);
    const event_tally totals_b = totals_of(b);
    rows_of(totals_name, totals_a, totals_b);
}

// Calls `only(name)` for each monster with swings on side `side` alone.
template <typename Only>
void for_each_only(const monster_list& a, const monster_list& b, presence side, Only only) {
    // `side` is meant to be only_a or only_b. The order is that of for_each_monster, so names come
    // out in the same order in each format.
    for_each_monster(a, b, [&](std::string_view name, const event_tally* side_a, const event_tally* side_b) {
        if (presence_of(side_a, side_b) == side) only(name);
    });
}

// The wording for CSV, JSON, HTML and the chart; the text table uses the single letters of
// table_verdict instead.
std::string_view verdict_text(verdict outcome) {
    switch (outcome) {
        case verdict::a_higher: return "A higher";
        case verdict::b_higher: return "B higher";
        case verdict::no_clear_difference: break;
    }
    return "no clear difference";
}

// --- CSV and JSON: the fields of a row, in order, each a number, a text or empty ---

struct export_field {
    std::string_view key;
    // Says which one of the three members below holds the value; the other two keep their defaults
    // and are not printed.
    enum class kind { empty, whole, real, text } type = kind::empty;
    std::uint64_t whole = 0;
    double real = 0.0;
    std::string_view text{};
};

// Must equal the number of entries fields_of lists: a smaller number does not compile, and a
// larger one leaves fields with empty keys at the end. It also sets the padding of the one-sided
// CSV lines.
constexpr std::size_t field_count = 20;

// The order here is the column order of CSV and HTML and the key order of JSON. Keys do not depend
// on the row, which lets a default row supply the headers. The fields hold views, so `name` must
// outlive the returned array.
std::array<export_field, field_count> fields_of(std::string_view name, const comparison_row& row) {
    using kind = export_field::kind;
    // Rates have trials and no deviation, damages the reverse. The field that does not apply is
    // left empty rather than dropped, so columns stay in place. For a damage, a_rate and b_rate
    // carry the mean.
    const bool rate = is_rate(row.what);
    const auto real = [](std::string_view key, double value) { return export_field{key, kind::real, 0, value, {}}; };
    const auto whole = [](std::string_view key, std::uint64_t value) {
        return export_field{key, kind::whole, value, 0.0, {}};
    };
    const auto empty = [](std::string_view key) { return export_field{key, kind::empty, 0, 0.0, {}}; };
    return {export_field{"monster", kind::text, 0, 0.0, name},
            export_field{"measure", kind::text, 0, 0.0, measure_name(row.what)},
            whole("a_count", row.a.count),
            rate ? whole("a_trials", row.a.trials) : empty("a_trials"),
            real("a_rate", row.a.value),
            real("a_low", row.a.low),
            real("a_high", row.a.high),
            whole("b_count", row.b.count),
            rate ? whole("b_trials", row.b.trials) : empty("b_trials"),
            real("b_rate", row.b.value),
            real("b_low", row.b.low),
            real("b_high", row.b.high),
            real("difference", row.difference),
            real("difference_low", row.difference_low),
            real("difference_high", row.difference_high),
            real("p_value", row.p_value),
            export_field{"verdict", kind::text, 0, 0.0, verdict_text(row.outcome)},
            row.has_swings_needed ? real("swings_needed", row.swings_needed) : empty("swings_needed"),
            rate ? empty("a_sd") : real("a_sd", row.a.deviation),
            rate ? empty("b_sd") : real("b_sd", row.b.deviation)};
}

constexpr std::string_view few_swings = " (few swings)";

// Also used for the cells of the HTML table, except the monster's name. An empty field prints
// nothing, which leaves two separators side by side in CSV.
void say_csv_value(const export_field& field, bool few) {
    switch (field.type) {
        case export_field::kind::empty: break;
        case export_field::kind::whole: say_whole_number(field.whole); break;
        case export_field::kind::real: say_shortest(field.real); break;
        case export_field::kind::text:
            // The name comes from the data and goes through the CSV name writer. The other texts
            // are fixed words without commas or quotes and can be written as they are.
            if (field.key == "monster") {
                say_csv_name(field.text);
            } else {
                output::say(field.text);
                if (field.key == "verdict" && few) output::say(few_swings);
            }
            break;
    }
}

// An empty field becomes null, so each object has the same keys whether its row is a rate or a
// damage.
void say_json_value(const export_field& field, bool few) {
    switch (field.type) {
        case export_field::kind::empty: output::say("null"); break;
        case export_field::kind::whole: say_whole_number(field.whole); break;
        case export_field::kind::real: say_shortest(field.real); break;
        case export_field::kind::text:
            // The verdict and its suffix must form one JSON string, so the quotes are written by
            // hand around both pieces. Neither piece holds a character that needs escaping.
            if (field.key == "verdict" && few) {
                output::say("\"");
                output::say(field.text);
                output::say(few_swings);
                output::say("\"");
            } else {
                say_json_string(field.text);
            }
            break;
    }
}

// --- The table ---

constexpr std::size_t name_width = 10;

// Shorter than measure_name so that each text fits the table's column of 9; the chart's labels use
// these too.
std::string_view table_measure(measure which) {
    switch (which) {
        case measure::accuracy: return "accuracy";
        case measure::crit_rate: return "crit rate";
        case measure::backstab_rate: return "bs rate";
        case measure::hit_damage: return "hit dmg";
        case measure::crit_damage: return "crit dmg";
        case measure::backstab_damage: return "bs dmg";
    }
    return "";
}

// `value` with two decimals, a sign before a positive one when asked.
std::string_view fixed_two(double value, bool sign, std::array<char, 48>& room) {
    // The returned view points into `room`, so it must be printed before the same buffer is filled
    // again.
    char* at = room.data();
    // The sign is chosen before rounding, so 0.004 prints as +0.00. A negative value gets its
    // minus from to_chars, and zero gets no sign.
    if (sign && value > 0.0) *at++ = '+';
    at = std::to_chars(at, room.data() + room.size(), value, std::chars_format::fixed, 2).ptr;
    return std::string_view(room.data(), static_cast<std::size_t>(at - room.data()));
}

// p with four decimals, "<0.0001" below.
std::string_view p_text(double p_value, std::array<char, 48>& room) {
    // Four decimals would turn a smaller p into 0.0000. Rounding can also show 0.04996 as 0.0500
    // while the verdict, taken from the unrounded value, still names a side.
    if (p_value < 0.0001) return "<0.0001";
    const char* end = std::to_chars(room.data(), room.data() + room.size(), p_value, std::chars_format::fixed, 4).ptr;
    return std::string_view(room.data(), static_cast<std::size_t>(end - room.data()));
}

// "620/1000" for a rate, the count of numbers for a damage.
std::string_view count_text(const side_figures& side, bool rate, std::array<char, 48>& room) {
    char* at = std::to_chars(room.data(), room.data() + room.size(), side.count).ptr;
    if (rate) {
        *at++ = '/';
        at = std::to_chars(at, room.data() + room.size(), side.trials).ptr;
    }
    return std::string_view(room.data(), static_cast<std::size_t>(at - room.data()));
}

// The star is independent of the letter, so a row with few swings can read A*, B* or -*.
std::string_view table_verdict(const comparison_row& row, std::array<char, 48>& room) {
    char* at = room.data();
    *at++ = row.outcome == verdict::a_higher ? 'A' : row.outcome == verdict::b_higher ? 'B' : '-';
    if (row.few) *at++ = '*';
    return std::string_view(room.data(), static_cast<std::size_t>(at - room.data()));
}

void say_rule(std::size_t width) {
    static constexpr std::string_view dashes =
        "----------------------------------------------------------------------------------------------------";
    // Prints whole runs of dashes until the rest fits into one, which substr then cuts to length.
    for (; width > dashes.size(); width -= dashes.size()) output::say(dashes);
    output::say(dashes.substr(0, width));
    output::say("\n");
}

}  // namespace

void print_comparison_table(const monster_list& a, const monster_list& b, bool wide) {
    std::size_t names = name_width;
    if (wide) {
        // A first walk only measures the names, because the column must be known before the first
        // line is printed. The column never gets narrower than name_width.
        for_each_row(a, b, [&](std::string_view name, const comparison_row&) {
            names = std::max(names, show_name(name, true, shown_name::whole).columns);
        });
    }
    // The 69 columns after the name are the measure (9), two counts (10 each), two figures (6
    // each), the difference and p (7 each) and the heading "higher" (6), with a space before each
    // of the eight.
    const std::size_t width = names + 69;
    output::say("Side A against side B: rates in per cent, damage as the mean\n");
    say_rule(width);
    say_padded("Monster", names, true);
    output::say(" Measure      A count   rate    B count   rate    diff       p higher\n");
    say_rule(width);
    std::string_view last_name;
    // Needed beside last_name, which starts out empty: a first monster with an empty name would
    // otherwise look like a repeated one.
    bool first = true;
    for_each_row(a, b, [&](std::string_view name, const comparison_row& row) {
        const bool rate = is_rate(row.what);
        // All the cells of a line share this buffer; each is printed before the next call
        // overwrites it.
        std::array<char, 48> room;
        const bool new_monster = first || name != last_name;
        first = false;
        last_name = name;
        const shown_name shown = show_name(name, true, wide ? shown_name::whole : names);
        output::say(new_monster ? shown.text() : std::string_view{});
        // The name is already out, so only the blanks that remain are padded: a name of 7 columns
        // in a column of 10 gets 3. A repeated name counts as 0 and leaves the column blank. The
        // min keeps the subtraction from going below zero.
        say_padded("", names - std::min(names, new_monster ? shown.columns : 0), true);
        output::say(" ");
        say_padded(table_measure(row.what), 9, true);
        output::say(" ");
        say_padded(count_text(row.a, rate, room), 10, false);
        output::say(" ");
        say_padded(fixed_two(row.a.value, false, room), 6, false);
        output::say(" ");
        say_padded(count_text(row.b, rate, room), 10, false);
        output::say(" ");
        say_padded(fixed_two(row.b.value, false, room), 6, false);
        output::say(" ");
        say_padded(fixed_two(row.difference, true, room), 7, false);
        output::say(" ");
        say_padded(p_text(row.p_value, room), 7, false);
        output::say(" ");
        output::say(table_verdict(row, room));
        output::say("\n");
    });
    say_rule(width);
    // The heading is printed with the first name, so a side without names of its own leaves no
    // line behind.
    for (const presence side : {presence::only_a, presence::only_b}) {
        bool any = false;
        for_each_only(a, b, side, [&](std::string_view name) {
            output::say(any ? ", " : side == presence::only_a ? "Swings in A only: " : "Swings in B only: ");
            output::say(show_name(name, true, shown_name::whole).text());
            any = true;
        });
        if (any) output::say("\n");
    }
    output::say("higher: A or B where p < 0.05, - where the difference is not clear;\n");
    output::say("* fewer than 30 swings (or damage numbers) on a side.\n");
    output::say("Intervals and the swings needed: --format=csv or --format=json.\n");
}

void print_comparison_csv(const monster_list& a, const monster_list& b) {
    // A default row is enough here, as only the keys of its fields are printed.
    const comparison_row header_row;
    const auto header = fields_of("", header_row);
    for (std::size_t at = 0; at < header.size(); ++at) {
        if (at > 0) output::say(",");
        output::say(header[at].key);
    }
    output::say("\r\n");
    for_each_row(a, b, [&](std::string_view name, const comparison_row& row) {
        const auto fields = fields_of(name, row);
        for (std::size_t at = 0; at < fields.size(); ++at) {
            if (at > 0) output::say(",");
            say_csv_value(fields[at], row.few);
        }
        output::say("\r\n");
    });
    for (const presence side : {presence::only_a, presence::only_b}) {
        for_each_only(a, b, side, [&](std::string_view name) {
            say_csv_name(name);
            output::say(side == presence::only_a ? ",only A" : ",only B");
            // The name and the "only" text fill the first two columns; the 18 commas that follow
            // open the other 18, so the line has 20 fields like the rest.
            for (std::size_t at = 2; at < field_count; ++at) output::say(",");
            output::say("\r\n");
        });
    }
}

namespace {

// One row of the compare chart: A's and B's intervals on the row's own axis (0 to 100 % for a
// rate), with the verdict.
void say_compare_row(std::string_view name, const comparison_row& row, double top) {
    // The axis runs from x = 230 to 670, between the label that ends at 222 and the verdict that
    // starts at 680. A rate of 62 % lands at 230 + 440 * 0.62 = 502.8.
    constexpr double left = 230;
    constexpr double width = 440;
    double low = 0.0;
    double high = 100.0;
    if (!is_rate(row.what)) {
        low = std::min(row.a.low, row.b.low);
        high = std::max(row.a.high, row.b.high);
        // Intervals from 10 to 20 get a pad of 1 and an axis from 9 to 21. The constant 0.5 keeps
        // the axis from having zero length when all the numbers are equal, which would make x_of
        // divide by zero.
        const double pad = (high - low) * 0.05 + 0.5;
        low -= pad;
        high += pad;
    }
    const auto x_of = [&](double value) { return left + width * (value - low) / (high - low); };
    output::say("<text x=\"222\" y=\"");
    say_decimal(top + 14, 1);
    output::say("\" text-anchor=\"end\">");
    say_html_name(name, 18);
    output::say(" ");
    output::say(table_measure(row.what));
    output::say("</text>\n");
    const std::array<std::pair<const side_figures*, std::string_view>, 2> sides = {std::pair{&row.a, "side-a"},
                                                                                   std::pair{&row.b, "side-b"}};
    // A is drawn at top + 6 and B 12 below it, so the pair lies around the text's baseline at top
    // + 14.
    double y = top + 6;
    for (const auto& [side, kind] : sides) {
        output::say("<line class=\"interval ");
        output::say(kind);
        output::say("\" x1=\"");
        say_decimal(x_of(side->low), 2);
        output::say("\" x2=\"");
        say_decimal(x_of(side->high), 2);
        output::say("\" y1=\"");
        say_decimal(y, 1);
        output::say("\" y2=\"");
        say_decimal(y, 1);
        // The dot follows its line because SVG paints later elements over earlier ones.
        output::say("\"/><circle class=\"mark ");
        output::say(kind);
        output::say("\" cx=\"");
        say_decimal(x_of(side->value), 2);
        output::say("\" cy=\"");
        say_decimal(y, 1);
        output::say("\" r=\"4\"/>");
        y += 12;
    }
    output::say("<text x=\"680\" y=\"");
    say_decimal(top + 14, 1);
    output::say("\">");
    output::say(verdict_text(row.outcome));
    if (row.few) output::say(few_swings);
    output::say("</text>\n");
}

}  // namespace

void print_html_comparison(const monster_list& a, const monster_list& b) {
    output::say(
        "<section>\n<h2>Side A against side B</h2>\n<div class=\"scroll\"><table class=\"comparison\">\n<thead><tr>");
    const comparison_row header_row;
    for (const export_field& field : fields_of("", header_row)) {
        output::say("<th>");
        output::say(field.key);
        output::say("</th>");
    }
    output::say("</tr></thead>\n<tbody>\n");
    // Counted while the table is written, because the chart's height must be known before its
    // first row is drawn.
    int rows = 0;
    for_each_row(a, b, [&](std::string_view name, const comparison_row& row) {
        ++rows;
        output::say("<tr>");
        for (const export_field& field : fields_of(name, row)) {
            output::say("<td>");
            // The name needs HTML escaping, not the CSV quoting that say_csv_value would give it.
            // The other fields are numbers or fixed words without HTML's special characters.
            if (field.key == "monster") {
                say_html_name(field.text, shown_name::whole);
            } else {
                say_csv_value(field, row.few);
            }
            output::say("</td>");
        }
        output::say("</tr>\n");
    });
    output::say("</tbody></table></div>\n");
    // Without rows there is nothing to draw, and the chart is left out altogether.
    if (rows > 0) {
        constexpr int row_height = 40;
        // The extra 20 leaves a margin of 10 above the first row and below the last: 7 rows make a
        // height of 300, with rows starting at 10, 50 and so on to 250.
        open_chart("compare", 900, rows * row_height + 20, "Side A against side B, measure by measure",
                   "For each monster and measure, side A's and side B's figure as dots with their 95 % intervals as "
                   "bars (rates on 0 to 100 %, damage on its own scale), and the verdict the numbers support.");
        int at = 0;
        // This walk must produce the same rows as the one that was counted, which holds because
        // both read the same unchanged lists.
        for_each_row(a, b, [&](std::string_view name, const comparison_row& row) {
            say_compare_row(name, row, 10 + at * row_height);
            ++at;
        });
        output::say(
            "</svg>\n<figcaption><span class=\"key\" style=\"background:#0072B2\"></span>side A"
            "<span class=\"key\" style=\"background:#E69F00\"></span>side B; bars: 95 % intervals."
            "</figcaption>");
        close_chart("");
    }
    for (const presence side : {presence::only_a, presence::only_b}) {
        bool any = false;
        for_each_only(a, b, side, [&](std::string_view name) {
            output::say(any ? ", " : side == presence::only_a ? "<p>Swings in A only: " : "<p>Swings in B only: ");
            say_html_name(name, shown_name::whole);
            any = true;
        });
        if (any) output::say("</p>\n");
    }
    output::say("</section>\n");
}

void print_comparison_json(const monster_list& a, const monster_list& b) {
    output::say("{\n  \"comparison\": [");
    bool first = true;
    for_each_row(a, b, [&](std::string_view name, const comparison_row& row) {
        // The comma goes before each object but the first, since the callback cannot tell which
        // row is the last.
        output::say(first ? "\n    {" : ",\n    {");
        first = false;
        const auto fields = fields_of(name, row);
        for (std::size_t at = 0; at < fields.size(); ++at) {
            output::say(at == 0 ? "\"" : ", \"");
            output::say(fields[at].key);
            output::say("\": ");
            say_json_value(fields[at], row.few);
        }
        output::say("}");
    });
    // `first` is still true when no row was written, and the array then closes on the same line as
    // an empty one.
    output::say(first ? "]" : "\n  ]");
    for (const presence side : {presence::only_a, presence::only_b}) {
        // Both arrays are written even when they are empty, so a reader finds both keys in any
        // output; the text table and the HTML leave an empty side out.
        output::say(side == presence::only_a ? ",\n  \"only_a\": [" : ",\n  \"only_b\": [");
        bool any = false;
        for_each_only(a, b, side, [&](std::string_view name) {
            if (any) output::say(", ");
            say_json_string(name);
            any = true;
        });
        output::say("]");
    }
    output::say("\n}\n");
}

}  // namespace braxmore
