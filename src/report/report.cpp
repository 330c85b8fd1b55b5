#include "report/report.hpp"

#include <string_view>

#include "report/format.hpp"
#include "sys/console.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

constexpr std::string_view title = "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n";
constexpr std::string_view dashes = "-------------------------------------------------------------------------------\n";
constexpr std::string_view header_1 = "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy\n";
constexpr std::string_view header_2 = "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate\n";
constexpr std::string_view row_format =
    "%-9s %5.0f %5.0f %5.0f %5.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %3.0f %4.1f %4.1f\n";
constexpr std::string_view formula_accuracy = "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n";
constexpr std::string_view formula_crit = "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";
constexpr std::string_view backstab_title = "Backstab Info:    Successful     Missed\n";
constexpr std::string_view short_dashes = "---------------------------------------\n";
constexpr std::string_view backstab_format = "%-15s     %5.0f         %5.0f\n";
constexpr std::string_view backstab_totals_name = "Totals         ";

// The average of a kind, or 0 when it never occurred.
float average_or_zero(tally sum, tally count) { return count == 0 ? 0.0F : average(sum, count); }

// A kind that never occurred keeps its starting minimum of 999; the report makes it 0.
void zero_unused_minimum(extreme& minimum, tally count) {
    if (count == 0) minimum = 0;
}

// One row of the main table; the counts and extremes are exact whole numbers.
struct row_values {
    std::string_view name;
    tally swings, hits, crits, misses;
    extreme max_backstab, min_backstab, max_crit, min_crit, max_hit, min_hit;
};

void print_row(const row_values& row, const derived_figures& figures) {
    auto whole = [](auto value) { return whole_field(static_cast<std::uint64_t>(value)); };
    printformat(row_format, {text_field(row.name), whole(row.swings), whole(row.hits), whole(row.crits),
                             whole(row.misses), whole(row.max_backstab), whole(row.min_backstab), whole(row.max_crit),
                             whole(row.min_crit), whole(row.max_hit), whole(row.min_hit), real_field(figures.bs_avg),
                             real_field(figures.crit_avg), real_field(figures.hit_avg),
                             real_field(figures.crit_accy_avg), real_field(figures.hit_accy_avg)});
}

void print_monster_row(mystruct& record) {
    zero_unused_minimum(record.min_backstab, record.backstab_cnt);
    zero_unused_minimum(record.min_crit, record.crit_cnt);
    zero_unused_minimum(record.min_hit, record.hit_cnt);
    std::string_view temp_string = name_of(record).substr(0, 9);
    print_row({temp_string, record.swing_cnt, record.hit_cnt, record.crit_cnt, record.miss_cnt, record.max_backstab,
               record.min_backstab, record.max_crit, record.min_crit, record.max_hit, record.min_hit},
              monster_figures(record));
}

void print_totals_row(run_totals& totals) {
    zero_unused_minimum(totals.min_backstab, totals.total_backstabs);
    zero_unused_minimum(totals.min_crit, totals.total_crits);
    zero_unused_minimum(totals.min_hit, totals.total_hits);
    print_row({"Totals", totals.total_swings, totals.total_hits, totals.total_crits, totals.total_miss,
               totals.max_backstab, totals.min_backstab, totals.max_crit, totals.min_crit, totals.max_hit,
               totals.min_hit},
              totals_figures(totals));
}

void print_backstab_table(const monster_list& list, const run_totals& totals) {
    output::say(backstab_title);
    output::say(short_dashes);
    for (int index = 0; index < list.monster_count; ++index) {
        const mystruct& record = list.monsters[static_cast<std::size_t>(index)];
        if (record.backstab_cnt == 0) continue;
        std::string_view temp_string2 = name_of(record).substr(0, 15);
        printformat(backstab_format,
                    {text_field(temp_string2), whole_field(record.backstab_cnt), whole_field(record.miss_bs_cnt)});
    }
    printformat(backstab_format, {text_field(backstab_totals_name), whole_field(totals.total_backstabs),
                                  whole_field(totals.total_miss_bs)});
}

}  // namespace

derived_figures monster_figures(const mystruct& record) {
    derived_figures figures;
    figures.bs_avg = average_or_zero(record.tot_backstab_damage, record.backstab_cnt);
    figures.crit_avg = average_or_zero(record.tot_crit_damage, record.crit_cnt);
    figures.hit_avg = average_or_zero(record.tot_hit_damage, record.hit_cnt);
    figures.hit_accy_avg = accuracy(record.hit_cnt, record.crit_cnt, record.swing_cnt);
    figures.crit_accy_avg = percentage(record.crit_cnt, record.swing_cnt);
    return figures;
}

derived_figures totals_figures(const run_totals& totals) {
    derived_figures figures;
    figures.bs_avg = average_or_zero(totals.total_backstab_damage, totals.total_backstabs);
    figures.crit_avg = average_or_zero(totals.total_crit_damage, totals.total_crits);
    figures.hit_avg = average_or_zero(totals.total_hit_damage, totals.total_hits);
    if (totals.total_swings != 0) {
        figures.hit_accy_avg = accuracy(totals.total_hits, totals.total_crits, totals.total_swings);
        figures.crit_accy_avg = percentage(totals.total_crits, totals.total_swings);
    }
    return figures;
}

void printtable(monster_list& list, run_totals& totals) {
    output::say(title);
    output::say(dashes);
    output::say(header_1);
    output::say(header_2);
    output::say(dashes);
    for (int index = 0; index < list.monster_count; ++index) {
        mystruct& record = list.monsters[static_cast<std::size_t>(index)];
        if (record.swing_cnt != 0) print_monster_row(record);
    }
    print_totals_row(totals);
    output::say(dashes);
    output::say(formula_accuracy);
    output::say(formula_crit);
    if (totals.total_backstabs != 0) print_backstab_table(list, totals);
}

void printreport(monster_list& list, run_totals& totals) {
    console::clearscreen();
    printtable(list, totals);
}

}  // namespace braxmore
