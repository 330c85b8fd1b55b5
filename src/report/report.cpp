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
constexpr std::string_view row_format =
    "%-9s %5.0f %5.0f %5.0f %5.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %4.1f %4.1f\n";
constexpr std::string_view formula_accuracy =
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n";
constexpr std::string_view formula_crit = "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";
constexpr std::string_view backstab_title = "Backstab Info:    Successful     Missed\n";
constexpr std::string_view short_dashes = "---------------------------------------\n";
constexpr std::string_view backstab_format = "%-15s     %5.0f         %5.0f\n";
constexpr std::string_view backstab_totals_name = "Totals         ";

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

void print_row(std::string_view name, const event_tally& events) {
    const derived_figures figures = row_figures(events);
    printformat(
        row_format,
        {text_field(name), whole_field(swings(events)), whole_field(events.hits.count), whole_field(events.crits.count),
         whole_field(events.misses), greatest_shown(events.backstabs), least_shown(events.backstabs),
         greatest_shown(events.crits), least_shown(events.crits), greatest_shown(events.hits), least_shown(events.hits),
         real_field(figures.bs_avg), real_field(figures.crit_avg), real_field(figures.hit_avg),
         real_field(figures.crit_rate), real_field(figures.accuracy_rate)});
}

void print_backstab_table(const monster_list& list, const event_tally& totals) {
    output::say(backstab_title);
    output::say(short_dashes);
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (record.events.backstabs.count == 0) continue;
        printformat(backstab_format,
                    {text_field(name_of(record).substr(0, 15)), whole_field(record.events.backstabs.count),
                     whole_field(record.events.missed_backstabs)});
    }
    printformat(backstab_format, {text_field(backstab_totals_name), whole_field(totals.backstabs.count),
                                  whole_field(totals.missed_backstabs)});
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

void printtable(const monster_list& list) {
    output::say(title);
    output::say(dashes);
    output::say(header_1);
    output::say(header_2);
    output::say(dashes);
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (swings(record.events) != 0) print_row(name_of(record).substr(0, 9), record.events);
    }
    const event_tally totals = totals_of(list);
    print_row("Totals", totals);
    output::say(dashes);
    output::say(formula_accuracy);
    output::say(formula_crit);
    if (totals.backstabs.count != 0) print_backstab_table(list, totals);
}

void printreport(const monster_list& list) {
    console::clearscreen();
    printtable(list);
}

}  // namespace braxmore
