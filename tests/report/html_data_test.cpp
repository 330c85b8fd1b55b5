// What the HTML page's charts are drawn from: the running accuracy's points at a power-of-two
// stride, the damage numbers kept exactly and then binned, and then rules' turns.
#include "report/html_data.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace braxmore {
namespace {

// Builds one event as the analysis would hand it over. The kind goes into both kind and text_kind,
// and has_damage is false for a miss, so the 5 the first test passes with its misses is not marked
// as a damage value.
explained_line event_line(int row, int kind, extreme damage) {
    explained_line line;
    line.verdict.kind = line.verdict.text_kind = kind;
    line.verdict.monster = row;
    line.verdict.damage = damage;
    line.verdict.has_damage = kind != miss;
    return line;
}

TEST(HtmlData, PointsStandAtAPowerOfTwoStrideAndTheLastSwingIsKept) {
    auto data = std::make_unique<html_data>();
    start_html_data(*data);
    for (int swing = 0; swing < 1001; ++swing)
        take_explained_line(*data, event_line(0, swing % 4 == 0 ? miss : hit, 5));
    finish_html_data(*data);
    const monster_series& series = data->monsters[0];
    EXPECT_EQ(series.last.swings, 1001U);
    EXPECT_EQ(series.last.successes, 750U);
    // Stride 2 would still need 500 points and stride 4 needs 250, the first that fits in 400.
    EXPECT_EQ(series.stride, 4U) << "400 points of 1,001 swings: the stride doubled twice";
    ASSERT_GT(series.point_count, 0);
    ASSERT_LE(series.point_count, settle_points);
    for (int at = 0; at < series.point_count; ++at) {
        // A point closes its stride: index 0 stands at swing 4, not at swing 0 or 1. Swing 1001 is
        // no multiple of 4, which is why the last tally is checked apart from the points.
        EXPECT_EQ(series.points[static_cast<std::size_t>(at)].swings, 4U * static_cast<tally>(at + 1)) << at;
    }
}

TEST(HtmlData, ValuesPastAThousandGoIntoTheBinsFormedSoFar) {
    auto data = std::make_unique<html_data>();
    start_html_data(*data);
    // The values run over 100 to 179, 80 different numbers. They fill the store of exact values,
    // so the two events after the loop come too late to widen the range.
    for (int value = 0; value < values_per_monster; ++value)
        take_explained_line(*data, event_line(2, hit, 100 + value % 80));
    take_explained_line(*data, event_line(2, crit, 5));    // past the least edge
    take_explained_line(*data, event_line(2, crit, 900));  // past the greatest
    finish_html_data(*data);
    const value_bins bins = bins_of(*data, 2);
    EXPECT_EQ(bins.least, 100);
    EXPECT_EQ(bins.width, 2) << "ceil(80 / 40)";
    EXPECT_EQ(bins.count, 40);
    EXPECT_TRUE(bins.clamped);
    // The second index is 0 for hits and 1 for crits. Both outliers are crits, so they can be told
    // from the hits already in the edge bins.
    EXPECT_EQ(bins.counts[0][1], 1U) << "a value below the first edge not in the first bin";
    EXPECT_EQ(bins.counts[39][1], 1U) << "a value above the last edge not in the last bin";
    tally hits = 0;
    for (const auto& counts : bins.counts) hits += counts[0];
    EXPECT_EQ(hits, static_cast<tally>(values_per_monster));
    EXPECT_EQ(bins_of(*data, 0).count, 0) << "a row without values has no bins";
}

TEST(HtmlData, AThenRuleTurnsTheEventHeld) {
    auto data = std::make_unique<html_data>();
    start_html_data(*data);
    take_explained_line(*data, event_line(0, hit, 7));
    explained_line turn = event_line(0, crit, 7);
    // A turned_line other than 0 makes this event a change to the one before it, here the hit for
    // 7.
    turn.verdict.turned_line = 1;
    take_explained_line(*data, turn);
    take_explained_line(*data, event_line(0, miss, 0));
    finish_html_data(*data);
    const value_bins bins = bins_of(*data, 0);
    ASSERT_EQ(bins.count, 1);
    EXPECT_EQ(bins.counts[0][0], 0U) << "the turned event kept as a hit";
    EXPECT_EQ(bins.counts[0][1], 1U);
    EXPECT_EQ(data->monsters[0].last.swings, 2U) << "a turn counted as a swing of its own";
}

}  // namespace
}  // namespace braxmore
