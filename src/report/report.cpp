#include "report/report.hpp"

#include <string_view>

#include "report/format.hpp"
#include "sys/console.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

constexpr std::string_view title = "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n";
constexpr std::string_view dashes = "-------------------------------------------------------------------------------\n";
constexpr std::string_view header_1 =
    "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy\n";
constexpr std::string_view header_2 =
    "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate\n";
// A row: the name left-aligned in its column (9 characters, or wider with --wide), a space,
// then the figures.
constexpr std::size_t name_width = 9;
constexpr std::string_view figures_format =
    "%5.0f %5.0f %5.0f %5.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %4.1f %4.1f\n";
constexpr std::string_view formula_accuracy =
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n";
constexpr std::string_view formula_crit = "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";
constexpr std::string_view backstab_title = "Backstab Info:    Successful     Missed\n";
constexpr std::string_view short_dashes = "---------------------------------------\n";
constexpr std::size_t backstab_name_width = 15;
constexpr std::string_view backstab_figures_format = "     %5.0f         %5.0f\n";
constexpr std::string_view backstab_totals_name = "Totals";

// The average damage of a kind, or 0 when it never carried damage.
float average_or_zero(const damage_tally& kind) {
    return kind.with_damage == 0 ? 0.0F : average(kind.sum, kind.with_damage);
}

// The greatest and least damage of a kind as the table shows them: 0 when it never carried
// damage (its least is still the starting 999).
field greatest_shown(const damage_tally& kind) { return whole_field(static_cast<std::uint64_t>(kind.greatest)); }
field least_shown(const damage_tally& kind) {
    return whole_field(kind.with_damage == 0 ? 0 : static_cast<std::uint64_t>(kind.least));
}

// Writes `text` left-aligned in a column of `width`.
void say_in_column(std::string_view text, std::size_t width) { say_padded(text, width, true); }

// Writes `count` spaces.
void say_spaces(std::size_t count) { say_padded({}, count, true); }

// Writes `line` with `extra` more of its first character before it: a rule widened with its column.
void say_widened(std::string_view line, std::size_t extra) {
    for (; extra > 0; --extra) output::say(line.substr(0, 1));
    output::say(line);
}

// The average of a kind as the table shows it: the exact quotient rounded to a whole number,
// halves to the even one; 0 when it never carried damage.
field exact_average_shown(const damage_tally& kind) {
    return whole_field(
        kind.with_damage == 0 ? 0 : static_cast<std::uint64_t>(rounded_quotient(kind.sum, kind.with_damage)));
}

// A rate as the table shows it: the exact per cent rounded to tenths, halves to the even tenth.
field exact_rate_shown(tally part, tally swung) {
    if (swung == 0) return real_field(0.0F);
    const auto tenths = static_cast<std::uint64_t>(rounded_quotient(damage_sum{part} * 1000, swung));
    return real_field(static_cast<float>(tenths) / 10.0F);  // near enough to X.Y that it prints as it
}

void print_row(std::string_view name, const event_tally& events, std::size_t width, bool exact) {
    const derived_figures figures = row_figures(events);
    say_in_column(name, width);
    output::say(" ");
    const tally swung = swings(events);
    printformat(
        figures_format,
        {whole_field(swung), whole_field(events.hits.count), whole_field(events.crits.count),
         whole_field(events.misses), greatest_shown(events.backstabs), least_shown(events.backstabs),
         greatest_shown(events.crits), least_shown(events.crits), greatest_shown(events.hits), least_shown(events.hits),
         exact ? exact_average_shown(events.backstabs) : real_field(figures.bs_avg),
         exact ? exact_average_shown(events.crits) : real_field(figures.crit_avg),
         exact ? exact_average_shown(events.hits) : real_field(figures.hit_avg),
         exact ? exact_rate_shown(events.crits.count, swung) : real_field(figures.crit_rate),
         exact ? exact_rate_shown(events.hits.count + events.crits.count, swung) : real_field(figures.accuracy_rate)});
}

// The width of a name column: `narrowest`, or with `wide` the longest name it shows if longer.
std::size_t column_width(const monster_list& list, bool wide, std::size_t narrowest, bool backstab_column) {
    std::size_t width = narrowest;
    for (int index = 0; wide && index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        const bool shown = backstab_column ? record.events.backstabs.count != 0 : swings(record.events) != 0;
        if (shown && name_of(record).size() > width) width = name_of(record).size();
    }
    return width;
}

// A name as its column shows it: cut to the column unless the column is as wide as the longest.
std::string_view shown_name(const monster_tally& record, std::size_t narrowest, bool wide) {
    return wide ? name_of(record) : name_of(record).substr(0, narrowest);
}

void print_backstab_table(const monster_list& list, const event_tally& totals, bool wide) {
    const std::size_t width = column_width(list, wide, backstab_name_width, true);
    const std::size_t extra = width - backstab_name_width;
    constexpr std::string_view label = "Backstab Info:";
    output::say(label);
    say_spaces(extra);
    output::say(backstab_title.substr(label.size()));
    say_widened(short_dashes, extra);
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (record.events.backstabs.count == 0) continue;
        say_in_column(shown_name(record, backstab_name_width, wide), width);
        printformat(backstab_figures_format,
                    {whole_field(record.events.backstabs.count), whole_field(record.events.missed_backstabs)});
    }
    say_in_column(backstab_totals_name, width);
    printformat(backstab_figures_format, {whole_field(totals.backstabs.count), whole_field(totals.missed_backstabs)});
}

}  // namespace

derived_figures row_figures(const event_tally& events) {
    derived_figures figures;
    figures.bs_avg = average_or_zero(events.backstabs);
    figures.crit_avg = average_or_zero(events.crits);
    figures.hit_avg = average_or_zero(events.hits);
    if (const tally swung = swings(events); swung != 0) {
        figures.accuracy_rate = accuracy(events.hits.count, events.crits.count, swung);
        figures.crit_rate = percentage(events.crits.count, swung);
    }
    return figures;
}

void printtable(const monster_list& list, bool wide, bool exact) {
    const std::size_t width = column_width(list, wide, name_width, false);
    const std::size_t extra = width - name_width;
    output::say(title);
    say_widened(dashes, extra);
    output::say(header_1.substr(0, name_width));
    say_spaces(extra);
    output::say(header_1.substr(name_width));
    say_spaces(extra);
    output::say(header_2);
    say_widened(dashes, extra);
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (swings(record.events) != 0) print_row(shown_name(record, name_width, wide), record.events, width, exact);
    }
    const event_tally totals = totals_of(list);
    print_row("Totals", totals, width, exact);
    say_widened(dashes, extra);
    output::say(formula_accuracy);
    output::say(formula_crit);
    if (totals.backstabs.count != 0) print_backstab_table(list, totals, wide);
}

void printreport(const monster_list& list) {
    console::clearscreen();
    printtable(list);
}

}  // namespace braxmore
