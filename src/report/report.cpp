#include "report/report.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "report/fights.hpp"
#include "report/format.hpp"
#include "report/shown_name.hpp"
#include "sys/console.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

constexpr std::string_view title = "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n";
constexpr std::string_view formula_accuracy =
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n";
constexpr std::string_view formula_crit = "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";
constexpr std::string_view backstab_title = "Backstab Info:    Successful     Missed\n";
constexpr std::size_t backstab_name_width = 15;
constexpr std::string_view backstab_figures_format = "     %5.0f         %5.0f\n";
constexpr std::string_view backstab_totals_name = "Totals";

// The main table: a name column (9 characters, or wider), then these figure columns, each right-
// aligned under its two header words with one space before it. With the widths as given the
// table is 79 characters wide.
constexpr std::size_t name_width = 9;
constexpr std::string_view name_header[2] = {"Monster", ""};
struct column {
    std::string_view header[2];
    std::size_t width;
};
constexpr std::array<column, 15> columns = {{{{"Total", "Swing"}, 5},
                                             {{"Total", "Hits"}, 5},
                                             {{"Total", "Crits"}, 5},
                                             {{"Total", "Whiff"}, 5},
                                             {{"Max", "BS"}, 3},
                                             {{"Min", "BS"}, 3},
                                             {{"Max", "Crt"}, 3},
                                             {{"Min", "Crt"}, 3},
                                             {{"Max", "Hit"}, 3},
                                             {{"Min", "Hit"}, 3},
                                             {{"Avg", "BS"}, 3},
                                             {{"Avg", "Crt"}, 3},
                                             {{"Avg", "Hit"}, 3},
                                             {{"Crit", "Rate"}, 4},
                                             {{"Accy", "Rate"}, 4}}};

// The figures of one row as the table writes them.
struct row_text {
    std::array<std::array<char, 48>, columns.size()> figure;
    std::array<std::size_t, columns.size()> length;
};

// The widths of the table's columns.
struct layout {
    std::size_t name = name_width;
    std::array<std::size_t, columns.size()> figure;
};

std::size_t whole_text(std::uint64_t value, char* out) {
    return static_cast<std::size_t>(std::to_chars(out, out + 32, value).ptr - out);
}

// The average damage of a kind as a 32-bit float, or 0 when it never carried damage.
float average_or_zero(const damage_tally& kind) {
    return kind.with_damage == 0 ? 0.0F : average(kind.sum, kind.with_damage);
}

// The greatest and least damage of a kind as the table shows them: 0 when it never carried
// damage (its least is still the starting value).
std::uint64_t greatest_shown(const damage_tally& kind) { return static_cast<std::uint64_t>(kind.greatest); }
std::uint64_t least_shown(const damage_tally& kind) {
    return kind.with_damage == 0 ? 0 : static_cast<std::uint64_t>(kind.least);
}

// An average as the table shows it: rounded to a whole number, halves to the even one, from the
// 32-bit float of the weapon file's figures or from the exact quotient.
std::size_t average_text(const damage_tally& kind, bool exact, char* out) {
    if (!exact) return format_fixed(out, average_or_zero(kind), 0, 0);
    return whole_text(
        kind.with_damage == 0 ? 0 : static_cast<std::uint64_t>(rounded_quotient(kind.sum, kind.with_damage)), out);
}

// A rate as the table shows it, to tenths: from the 32-bit float, or the exact per cent rounded to
// tenths, halves to the even tenth.
std::size_t rate_text(tally part, tally swung, float single, bool exact, char* out) {
    if (!exact) return format_fixed(out, single, 0, 1);
    if (swung == 0) return format_fixed(out, 0.0F, 0, 1);
    const auto tenths = static_cast<std::uint64_t>(rounded_quotient(damage_sum{part} * 1000, swung));
    std::size_t length = whole_text(tenths / 10, out);
    out[length++] = '.';
    out[length++] = static_cast<char>('0' + tenths % 10);
    return length;
}

row_text row_of(const event_tally& events, bool exact) {
    const derived_figures figures = row_figures(events);
    const tally swung = swings(events);
    row_text row;
    const std::array<std::uint64_t, 10> wholes = {swung,
                                                  events.hits.count,
                                                  events.crits.count,
                                                  events.misses,
                                                  greatest_shown(events.backstabs),
                                                  least_shown(events.backstabs),
                                                  greatest_shown(events.crits),
                                                  least_shown(events.crits),
                                                  greatest_shown(events.hits),
                                                  least_shown(events.hits)};
    for (std::size_t at = 0; at < wholes.size(); ++at) row.length[at] = whole_text(wholes[at], row.figure[at].data());
    row.length[10] = average_text(events.backstabs, exact, row.figure[10].data());
    row.length[11] = average_text(events.crits, exact, row.figure[11].data());
    row.length[12] = average_text(events.hits, exact, row.figure[12].data());
    row.length[13] = rate_text(events.crits.count, swung, figures.crit_rate, exact, row.figure[13].data());
    row.length[14] =
        rate_text(events.hits.count + events.crits.count, swung, figures.accuracy_rate, exact, row.figure[14].data());
    return row;
}

// Writes `count` spaces.
void say_spaces(std::size_t count) { say_padded({}, count, true); }

// Writes `character` `count` times and a line end: a rule as long as the table.
void say_rule(char character, std::size_t count) {
    const std::array<char, 1> one = {character};
    for (; count > 0; --count) output::say(std::string_view(one.data(), 1));
    output::say("\n");
}

// Writes a name left-aligned in a column `width` display columns wide.
void say_name(const shown_name& name, std::size_t width) {
    output::say(name.text());
    say_spaces(width > name.columns ? width - name.columns : 0);
}

void say_row(const shown_name& name, const row_text& row, const layout& widths) {
    say_name(name, widths.name);
    for (std::size_t at = 0; at < columns.size(); ++at) {
        output::say(" ");
        say_padded(std::string_view(row.figure[at].data(), row.length[at]), widths.figure[at], false);
    }
    output::say("\n");
}

std::size_t table_width(const layout& widths) {
    std::size_t width = widths.name;
    for (std::size_t figure : widths.figure) width += 1 + figure;
    return width;
}

void say_headers(const layout& widths) {
    for (std::size_t line = 0; line < 2; ++line) {
        say_padded(name_header[line], widths.name, true);
        for (std::size_t at = 0; at < columns.size(); ++at) {
            output::say(" ");
            say_padded(columns[at].header[line], widths.figure[at], false);
        }
        output::say("\n");
    }
}

bool has_swings(const monster_tally& record) { return swings(record.events) != 0; }
bool has_backstabs(const monster_tally& record) { return record.events.backstabs.count != 0; }

// The width of a name column: `narrowest`, or with every name in full the widest shown if wider.
std::size_t column_width(const monster_list& list, const table_options& options, std::size_t narrowest,
                         bool (*shown)(const monster_tally&)) {
    std::size_t width = narrowest;
    if (!options.wide && !options.fit_columns) return width;
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (!shown(record)) continue;
        const shown_name name = show_name(name_of(record), options.visible_names, shown_name::whole);
        if (name.columns > width) width = name.columns;
    }
    return width;
}

// A name as its column shows it: cut to the column unless the column fits every name.
shown_name name_in_column(std::string_view name, const table_options& options, std::size_t narrowest) {
    const bool whole = options.wide || options.fit_columns;
    return show_name(name, options.visible_names, whole ? shown_name::whole : narrowest);
}

void print_backstab_table(const monster_list& list, const event_tally& totals, const table_options& options) {
    const std::size_t width = column_width(list, options, backstab_name_width, has_backstabs);
    const std::size_t extra = width - backstab_name_width;
    constexpr std::string_view label = "Backstab Info:";
    output::say(label);
    say_spaces(extra);
    output::say(backstab_title.substr(label.size()));
    say_rule('-', 39 + extra);
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (!has_backstabs(record)) continue;
        say_name(name_in_column(name_of(record), options, backstab_name_width), width);
        print_format(backstab_figures_format,
                     {whole_field(record.events.backstabs.count), whole_field(record.events.missed_backstabs)});
    }
    say_name(show_name(backstab_totals_name, false, shown_name::whole), width);
    print_format(backstab_figures_format, {whole_field(totals.backstabs.count), whole_field(totals.missed_backstabs)});
}

// The table of the declared kinds' counts, `first` to before `end`: a column a kind, as wide as
// its name and at least 5, and a row for each monster of the main table.
void print_kind_columns(const monster_list& list, const kind_tallies& totals, const table_options& options,
                        std::size_t name_column, int first, int end) {
    const pattern_set& rules = *options.rules;
    const auto column_of = [&](int kind) {
        return std::max<std::size_t>(5, name_of(rules.kinds[static_cast<std::size_t>(kind)]).size());
    };
    const auto say_counts = [&](const shown_name& name, const kind_tallies& kinds) {
        say_name(name, name_column);
        char digits[32];
        for (int kind = first; kind < end; ++kind) {
            output::say(" ");
            const std::size_t length = whole_text(kinds[static_cast<std::size_t>(kind)].count, digits);
            say_padded(std::string_view(digits, length), column_of(kind), false);
        }
        output::say("\n");
    };
    output::say("Kind counts:\n");
    say_padded(name_header[0], name_column, true);
    for (int kind = first; kind < end; ++kind) {
        output::say(" ");
        say_padded(name_of(rules.kinds[static_cast<std::size_t>(kind)]), column_of(kind), false);
    }
    output::say("\n");
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (has_swings(record)) say_counts(name_in_column(name_of(record), options, name_width), kinds_of(list, index));
    }
    say_counts(show_name("Totals", false, shown_name::whole), totals);
}

// The kinds' counts after the other tables, in as many tables as it takes to keep each within
// 79 columns (a kind wider than that alone in one).
void print_kind_table(const monster_list& list, const table_options& options, std::size_t name_column) {
    constexpr std::size_t widest = 79;
    const pattern_set& rules = *options.rules;
    const kind_tallies totals = kind_totals_of(list);
    for (int first = 0; first < rules.kind_count;) {
        std::size_t width = name_column;
        int end = first;
        while (end < rules.kind_count) {
            const std::size_t column =
                1 + std::max<std::size_t>(5, name_of(rules.kinds[static_cast<std::size_t>(end)]).size());
            if (end > first && width + column > widest) break;
            width += column;
            ++end;
        }
        print_kind_columns(list, totals, options, name_column, first, end);
        first = end;
    }
}

// The widths of the figure columns: as given, or each widened to the widest figure it shows.
void fit_figures(const monster_list& list, const event_tally& totals, const table_options& options, layout& widths) {
    for (std::size_t at = 0; at < columns.size(); ++at) widths.figure[at] = columns[at].width;
    if (!options.fit_columns) return;
    const auto widen = [&](const row_text& row) {
        for (std::size_t at = 0; at < columns.size(); ++at) {
            if (row.length[at] > widths.figure[at]) widths.figure[at] = row.length[at];
        }
    };
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (has_swings(record)) widen(row_of(record.events, options.exact));
    }
    widen(row_of(totals, options.exact));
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

void print_table(const monster_list& list, const table_options& options) {
    const event_tally totals = totals_of(list);
    layout widths;
    widths.name = column_width(list, options, name_width, has_swings);
    fit_figures(list, totals, options, widths);
    const std::size_t width = table_width(widths);
    output::say(title);
    if (options.fights != nullptr) print_fight_lines(*options.fights, width, options.wide);
    say_rule('-', width);
    say_headers(widths);
    say_rule('-', width);
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        if (!has_swings(record)) continue;
        say_row(name_in_column(name_of(record), options, name_width), row_of(record.events, options.exact), widths);
    }
    say_row(show_name("Totals", false, shown_name::whole), row_of(totals, options.exact), widths);
    say_rule('-', width);
    output::say(formula_accuracy);
    output::say(formula_crit);
    if (totals.backstabs.count != 0) print_backstab_table(list, totals, options);
    if (options.rules != nullptr && options.rules->kind_count > 0) print_kind_table(list, options, widths.name);
}

void clear_and_print_report(const monster_list& list) {
    console::clear_screen();
    print_table(list, table_options{});
}

}  // namespace braxmore
