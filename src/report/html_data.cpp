/*
 * Gathers chart data from scanned lines into the html_data passed in. take_explained_line holds
 * each counted event until a later line turns it or the next counted event arrives; only then does
 * it reach its monster's series, as a swing for the running accuracy and, for a hit or crit with
 * damage, as a histogram value. start_html_data must come first and finish_html_data after the
 * last line, or the event still held is left out.
 */
#include "report/html_data.hpp"

#include <algorithm>

namespace braxmore {
namespace {

monster_series& series_of(html_data& data, int row) {
    while (data.monster_count <= row) {
        monster_series& series = data.monsters[static_cast<std::size_t>(data.monster_count++)];
        series = monster_series{};
        // add_swing takes a remainder by the stride, so it must not stay zero.
        series.stride = 1;
    }
    return data.monsters[static_cast<std::size_t>(row)];
}

void add_swing(monster_series& series, bool success) {
    ++series.last.swings;
    if (success) ++series.last.successes;
    if (series.last.swings % series.stride != 0) return;
    if (series.point_count == settle_points) {  // full: every other point kept, the stride doubled
        // At stride 1 this happens on swing 401: the odd indexes hold swings 2, 4, ... 400, which
        // become points 0 to 199; the stride turns 2 and swing 401 itself gets no point.
        for (int at = 1; at < settle_points; at += 2)
            series.points[static_cast<std::size_t>(at / 2)] = series.points[static_cast<std::size_t>(at)];
        series.point_count = settle_points / 2;
        series.stride *= 2;
        if (series.last.swings % series.stride != 0) return;
    }
    series.points[static_cast<std::size_t>(series.point_count++)] = series.last;
}

// Bins of equal width ceil((greatest - least + 1) / 40) from `least`.
value_bins empty_bins(extreme least, extreme greatest) {
    value_bins bins{};
    bins.least = least;
    const extreme span = greatest - least + 1;
    // Values 10 to 109 span 100: width (100 + 39) / 40 = 3, then count (100 + 2) / 3 = 34.
    bins.width = (span + histogram_bins - 1) / histogram_bins;
    bins.count = static_cast<int>((span + bins.width - 1) / bins.width);
    return bins;
}

void count_in(value_bins& bins, extreme value, bool crit) {
    extreme bin = (value - bins.least) / bins.width;
    // Division truncates toward zero, so 9 with least 10 and width 3 also gives bin 0; values
    // below `least` need their own test.
    if (value < bins.least || bin >= bins.count) {
        if (!bins.clamped) {
            // The range starts at the bins' own edges, so clamping on one side leaves the other
            // limit at its edge.
            bins.clamped = true;
            bins.clamped_least = bins.least;
            bins.clamped_greatest = bins.least + bins.count * bins.width - 1;
        }
        bins.clamped_least = std::min(bins.clamped_least, value);
        bins.clamped_greatest = std::max(bins.clamped_greatest, value);
        bin = value < bins.least ? 0 : bins.count - 1;
    }
    ++bins.counts[static_cast<std::size_t>(bin)][crit ? 1 : 0];
}

// The bins of the values of `row` kept in the pool.
value_bins bins_from_pool(const html_data& data, int row) {
    extreme least = no_minimum;
    extreme greatest = -1;
    for (std::size_t at = 0; at < data.pool_used; ++at) {
        const kept_value& kept = data.pool[at];
        if (kept.monster != row) continue;
        least = std::min(least, kept.value);
        greatest = std::max(greatest, kept.value);
    }
    if (greatest < 0) return value_bins{};
    value_bins bins = empty_bins(least, greatest);
    for (std::size_t at = 0; at < data.pool_used; ++at) {
        const kept_value& kept = data.pool[at];
        if (kept.monster == row) count_in(bins, kept.value, kept.crit != 0);
    }
    return bins;
}

void add_value(html_data& data, int row, extreme value, bool crit) {
    monster_series& series = series_of(data, row);
    if (!series.binned && (series.value_count == values_per_monster || data.pool_used == value_pool_size)) {
        series.bins = bins_from_pool(data, row);
        series.binned = true;
    }
    if (series.binned) {
        count_in(series.bins, value, crit);
        return;
    }
    data.pool[data.pool_used++] = kept_value{static_cast<std::int16_t>(row), static_cast<std::uint8_t>(crit), value};
    ++series.value_count;
}

void take_event(html_data& data, int row, int kind, extreme damage, bool has_damage) {
    if (row < 0) return;  // past the rows: in the totals only
    monster_series& series = series_of(data, row);
    if (kind == miss || kind == hit || kind == crit) add_swing(series, kind != miss);
    if ((kind == hit || kind == crit) && has_damage) add_value(data, row, damage, kind == crit);
}

}  // namespace

void start_html_data(html_data& data) {
    // Old rows and pool slots are not wiped: zero counts put them out of reach, and series_of
    // resets a row before its next use.
    data.monster_count = 0;
    data.pool_used = 0;
    data.pending = false;
}

void take_explained_line(html_data& data, const explained_line& line) {
    const line_verdict& verdict = line.verdict;
    if (verdict.turned_line > 0 && data.pending) {  // a then rule turned the event held
        // Only kind and damage are replaced; the event stays with the monster it was held for.
        data.pending_kind = verdict.kind;
        data.pending_damage = verdict.damage;
        data.pending_has_damage = verdict.has_damage;
        finish_html_data(data);
        return;
    }
    // Lines that count no event leave the held one waiting, so its turn may come several lines
    // later.
    if (verdict.outcome != line_outcome::counted || verdict.kind < 0) return;
    finish_html_data(data);
    data.pending = true;
    data.pending_monster = verdict.monster;
    data.pending_kind = verdict.kind;
    data.pending_damage = verdict.damage;
    data.pending_has_damage = verdict.has_damage;
}

void finish_html_data(html_data& data) {
    if (!data.pending) return;
    data.pending = false;
    take_event(data, data.pending_monster, data.pending_kind, data.pending_damage, data.pending_has_damage);
}

value_bins bins_of(const html_data& data, int row) {
    // A row not reached in this report may still hold an earlier report's figures.
    if (row >= data.monster_count) return value_bins{};
    const monster_series& series = data.monsters[static_cast<std::size_t>(row)];
    return series.binned ? series.bins : bins_from_pool(data, row);
}

}  // namespace braxmore
