/*
 * Writes a self-contained HTML page straight to the output, in order: print_html_start opens the
 * page and describes the sources, print_html_report adds a section of totals, table and charts,
 * and print_html_end adds the sorting script and closes the page. Since nothing is held back, a
 * chart first counts what it will draw, because its height stands in the opening svg tag. Each
 * chart then runs from open_chart through its marks, its own closing svg tag and caption to
 * close_chart. Names and free text pass through say_html_name or say_html_text, which escape them,
 * while class names, colours and legend labels go out as they are.
 */
#include "report/html.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "analysis/rules/patterns.hpp"
#include "report/figures.hpp"
#include "report/format.hpp"
#include "report/shown_name.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

// Colours that stay apart for the common colour-vision deficiencies (Okabe and Ito's).
constexpr std::string_view style =
    "body{font:15px/1.4 system-ui,sans-serif;color:#222;background:#fff;margin:0 auto;max-width:1040px;"
    "padding:12px}\n"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}dl{display:grid;grid-template-columns:max-content "
    "1fr;gap:2px 12px}dt{font-weight:600}dd{margin:0;overflow-wrap:anywhere}\n"
    ".scroll{overflow-x:auto;max-width:100%}table{border-collapse:collapse;font-variant-numeric:tabular-nums}\n"
    "th,td{padding:2px 6px;border-bottom:1px solid #ddd;white-space:nowrap;text-align:right}\n"
    "th:first-child,td:first-child{text-align:left}figure{margin:1em 0}svg{width:100%;height:auto;display:block}\n"
    "figcaption{font-size:.9em}.key{display:inline-block;width:.9em;height:.9em;margin:0 .3em 0 1em;"
    "vertical-align:middle}\n"
    "svg text{font:12px system-ui,sans-serif;fill:#222}.axis{stroke:#555;stroke-width:1}.grid{stroke:#ddd;"
    "stroke-width:1}\n"
    ".accuracy,.hit,.side-a{fill:#0072B2;stroke:#0072B2}.crit_rate,.crit,.side-b{fill:#E69F00;stroke:#E69F00}\n"
    "line.interval{stroke-width:2}path.band{fill:#56B4E9;fill-opacity:.35;stroke:none}\n"
    "circle.point{fill:#0072B2}@media print{body{max-width:none}.scroll{overflow:visible}}\n";

// These two repeat the fills that the stylesheet gives to .accuracy, .hit, .crit_rate and .crit.
// The legend keys use them inline, so a colour changed in one place must change in the other or
// the legend no longer matches the marks.
constexpr std::string_view accuracy_colour = "#0072B2";
constexpr std::string_view crit_colour = "#E69F00";

// --- The monster table ---

void say_monster_table(const monster_list& list, bool exact) {
    // The headings come from csv_figure_names and the cells from csv_figures, so both must give
    // the same number of columns in the same order. The sorting script pairs a heading with its
    // cells by position.
    output::say("<div class=\"scroll\"><table class=\"monsters\">\n<thead><tr><th>monster</th>");
    for (std::string_view name : csv_figure_names()) {
        output::say("<th>");
        output::say(name);
        output::say("</th>");
    }
    output::say("</tr></thead>\n<tbody>\n");
    const auto say_row = [&](std::string_view name, const event_tally& events) {
        output::say("<tr><td>");
        say_html_name(name, shown_name::whole);
        output::say("</td>");
        const csv_figures figures = csv_figures_of(events, exact);
        for (std::size_t at = 0; at < csv_figure_count; ++at) {
            output::say("<td>");
            output::say(figures.field(at));
            output::say("</td>");
        }
        output::say("</tr>\n");
    };
    for (int row = 0; row < list.monster_count; ++row) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(row)];
        if (has_csv_row(record)) say_row(name_of(record), record.events);
    }
    // The totals must be the last row of the body: the sorting script takes the last row off
    // before it sorts and puts it back at the end.
    say_row("Totals", totals_of(list));
    output::say("</tbody></table></div>\n");
}

// --- SVG pieces ---

constexpr int chart_width = 800;
// The right margin of both chart layouts. The forest plot keeps 800 - 190 - 20 = 590 units for its
// marks, a panel 800 - 60 - 20 = 720.
constexpr int plot_right = 20;

// ` NAME="VALUE"` with the value to `decimals` decimals.
void say_attribute(std::string_view name, double value, int decimals = 1) {
    output::say(" ");
    output::say(name);
    output::say("=\"");
    say_decimal(value, decimals);
    output::say("\"");
}

// <line class="CLASS" x1 y1 x2 y2/>
void say_line(std::string_view css_class, double x1, double y1, double x2, double y2) {
    output::say("<line class=\"");
    output::say(css_class);
    output::say("\"");
    say_attribute("x1", x1, 2);
    say_attribute("y1", y1, 2);
    say_attribute("x2", x2, 2);
    say_attribute("y2", y2, 2);
    output::say("/>");
}

// Opens <text> at (x, y), anchored at its start, "middle" or "end"; the caller writes its text
// and closes it.
void open_text(double x, double y, std::string_view anchor = "start") {
    // In SVG, y is the text's baseline, which is why callers add 4 to centre a label on a mark or
    // a grid line. The "start" anchor is SVG's default and is left out.
    output::say("<text");
    say_attribute("x", x);
    say_attribute("y", y);
    if (anchor != "start") {
        output::say(" text-anchor=\"");
        output::say(anchor);
        output::say("\"");
    }
    output::say(">");
}

// A <text> of plain text (escaped here).
void say_text(double x, double y, std::string_view anchor, std::string_view text) {
    open_text(x, y, anchor);
    say_html_text(text);
    output::say("</text>");
}

// A <text> of a whole number.
void say_number_text(double x, double y, std::string_view anchor, std::uint64_t value) {
    open_text(x, y, anchor);
    say_whole_number(value);
    output::say("</text>");
}

// A panel's title: the monster's name and what the panel shows of it.
void open_panel_title(const monster_list& list, int row, double x, double y) {
    // Leaves the text element open, so the caller goes on with the rest of the title and must
    // write the closing tag. The name is cut to 40 columns to leave room for that rest.
    open_text(x, y);
    say_html_name(name_of(list.monsters[static_cast<std::size_t>(row)]), 40);
}

void say_legend_key(std::string_view colour, std::string_view label) {
    output::say("<span class=\"key\" style=\"background:");
    output::say(colour);
    output::say("\"></span>");
    output::say(label);
}

// --- The forest plot ---

constexpr int name_margin = 190;  // the names' column, left of the plot
constexpr double plot_width = chart_width - name_margin - plot_right;

// Maps 0 to 190, 50 to 485 and 100 to 780, the right edge of the plot.
double x_of_per_cent(double per_cent) { return name_margin + plot_width * per_cent / 100.0; }

// The 0 to 100 % axis under a plot whose marks end at `bottom`, with a grid up to `top`.
void say_per_cent_axis(double top, double bottom, std::string_view label) {
    // Six ticks, from 0 to 100 in steps of 20. The numbers stand 16 under the axis and the label
    // 34 under it, which fits in the 50 units say_forest keeps below its last row.
    for (int tick = 0; tick <= 100; tick += 20) {
        say_line("grid", x_of_per_cent(tick), top, x_of_per_cent(tick), bottom);
        say_number_text(x_of_per_cent(tick), bottom + 16, "middle", static_cast<std::uint64_t>(tick));
    }
    say_line("axis", x_of_per_cent(0), bottom, x_of_per_cent(100), bottom);
    say_text(x_of_per_cent(50), bottom + 34, "middle", label);
    output::say("\n");
}

// One mark: a dot at the rate, with a line over its interval and the figures as its title.
void say_mark(std::string_view measure, double y, tally part, tally trials) {
    // The count is widened to damage_sum before it is multiplied by 100, so the product is formed
    // in that type and not in tally. `trials` must not be 0; say_forest skips monsters without
    // swings. For 30 of 40 the rate is 75, and the dot lands at x = 190 + 590 * 0.75 = 632.5.
    const double rate = exact_quotient(damage_sum{part} * 100, trials);
    const exact_interval interval = wilson_interval_exact(part, trials);
    // `measure` serves as CSS class, as data-measure and as the choice of the title's words, so it
    // must be "accuracy" or "crit_rate" exactly. The circle follows the line because SVG paints
    // later elements on top.
    output::say("<line class=\"interval ");
    output::say(measure);
    output::say("\"");
    say_attribute("x1", x_of_per_cent(interval.low), 2);
    say_attribute("y1", y);
    say_attribute("x2", x_of_per_cent(interval.high), 2);
    say_attribute("y2", y);
    output::say("/><circle class=\"mark ");
    output::say(measure);
    output::say("\" data-measure=\"");
    output::say(measure);
    output::say("\"");
    say_attribute("cx", x_of_per_cent(rate), 2);
    say_attribute("cy", y);
    output::say(" r=\"4\"><title>");
    output::say(measure == "accuracy" ? "accuracy " : "crit rate ");
    say_decimal(rate, 2);
    output::say(" % (95 % interval ");
    say_decimal(interval.low, 2);
    output::say(" to ");
    say_decimal(interval.high, 2);
    output::say(")</title></circle>\n");
}

void say_forest(const monster_list& list) {
    // Counts the rows that will be drawn, since the chart's height must be known before the first
    // mark. The test must agree with the skip in the loop below, or the rows would not fill the
    // height. Three rows give 10 + 3 * 24 + 50 = 132.
    int rows = 0;
    for (int row = 0; row < list.monster_count; ++row) {
        if (swings(list.monsters[static_cast<std::size_t>(row)].events) > 0) ++rows;
    }
    constexpr int row_height = 24;
    constexpr int top = 10;
    open_chart("forest", chart_width, top + rows * row_height + 50,
               "Accuracy and crit rate of each monster, with 95 % intervals",
               "For each monster with swings, a dot at its accuracy and at its crit rate in per cent of swings, and "
               "a bar over each rate's 95 % Wilson interval: where two bars do not overlap, the rates really differ.");
    // The position among the drawn rows, which falls behind `row` once a monster without swings is
    // skipped.
    int at = 0;
    for (int row = 0; row < list.monster_count; ++row) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(row)];
        const tally swung = swings(record.events);
        if (swung == 0) continue;
        // The middle of the row: 22 for the first, 46 for the second. Accuracy sits 5 above it and
        // crit rate 5 below, so the two intervals of one monster do not cover each other.
        const double y = top + at * row_height + row_height / 2.0;
        open_text(name_margin - 8, y + 4, "end");
        say_html_name(name_of(record), 24);
        output::say("</text>\n");
        // A crit also counts as a hit for accuracy, but the two are tallied apart, so they are
        // added here.
        say_mark("accuracy", y - 5, record.events.hits.count + record.events.crits.count, swung);
        say_mark("crit_rate", y + 5, record.events.crits.count, swung);
        ++at;
    }
    say_per_cent_axis(top, top + rows * row_height, "per cent of swings");
    output::say("</svg>\n<figcaption>");
    say_legend_key(accuracy_colour, "accuracy (hits and crits of swings)");
    say_legend_key(crit_colour, "crit rate (crits of swings)");
    output::say("; dots: the rates, bars: their 95 % Wilson intervals.</figcaption>");
    close_chart("");
}

// --- Panels: one a monster, stacked in one chart ---

constexpr int panel_height = 150;
// The 60 units between one panel's foot and the next one's top hold the axis labels, up to 32
// below the foot, and the next title, 6 above its panel.
constexpr int panel_step = 210;  // from one panel's top to the next's: its title, axis and labels between
// Room for the counts and per cent figures, which end 6 units left of the plot.
constexpr int left_margin = 60;
constexpr double panel_width = chart_width - left_margin - plot_right;

// The first panel starts at 30, leaving room for its title at 24.
double panel_top(int index) { return 30.0 + index * panel_step; }

// Two panels give 430: the second starts at 240 and its foot is at 390, so its lowest label, at
// 422, still fits.
int panels_height(int count) { return count * panel_step + 10; }

// A panel's horizontal axis: a line at its foot, `from` and `to` labelled at its ends, `label`
// under its middle.
void say_panel_axis(double top, std::string_view from, std::string_view to, std::string_view label) {
    const double baseline = top + panel_height;
    say_line("axis", left_margin, baseline, left_margin + panel_width, baseline);
    say_text(left_margin, baseline + 16, "start", from);
    say_text(left_margin + panel_width, baseline + 16, "end", to);
    say_text(left_margin + panel_width / 2, baseline + 16, "middle", label);
    output::say("\n");
}

// --- How the estimate settled ---

// The rows with the most swings, at most five, most first (earlier rows first among equals).
int most_swung(const monster_list& list, const html_data& data, std::array<int, 5>& rows) {
    // An insertion into a short sorted list. With swings of 10, 30 and 30 in rows 0, 1 and 2, the
    // list becomes 0, then 1 0, then 1 2 0: the strict comparison stops at an equal count, so the
    // earlier row stays ahead. `list` and `data` share their row numbers, and the smaller of their
    // counts bounds the loop.
    int count = 0;
    for (int row = 0; row < list.monster_count && row < data.monster_count; ++row) {
        const tally swung = data.monsters[static_cast<std::size_t>(row)].last.swings;
        if (swung == 0) continue;
        // While there is room, the new row starts in the next free place. With five kept it starts
        // at 5, just past the end, so a row with too few swings is never stored.
        int place = count < 5 ? count++ : 5;
        while (place > 0 &&
               data.monsters[static_cast<std::size_t>(rows[static_cast<std::size_t>(place - 1)])].last.swings < swung) {
            // From place 5 there is nowhere to move the last row to, so it drops out of the list.
            if (place < 5) rows[static_cast<std::size_t>(place)] = rows[static_cast<std::size_t>(place - 1)];
            --place;
        }
        if (place < 5) rows[static_cast<std::size_t>(place)] = row;
    }
    return count;
}

// The points of a series, the last swing's last when it is not on the stride.
int points_of(const monster_series& series, std::array<settle_point, settle_points + 1>& points) {
    // The array has one place more than a series can hold, for the last swing added here. Points
    // at 10 and 20 with the last swing at 23 give three points; with the last swing at 20 they
    // stay two. The test for an empty series comes first because there is no point before it to
    // look at.
    int count = series.point_count;
    std::copy_n(series.points.begin(), count, points.begin());
    if (count == 0 || points[static_cast<std::size_t>(count - 1)].swings != series.last.swings) {
        points[static_cast<std::size_t>(count++)] = series.last;
    }
    return count;
}

void say_point(double x, double y) {
    say_decimal(x, 2);
    output::say(",");
    say_decimal(y, 2);
}

void say_settle_panel(const monster_list& list, const monster_series& series, int row, double top) {
    // One buffer shared by all calls and overwritten by each, so panels must be drawn one after
    // another. Entries from `count` on may be left over from an earlier panel.
    static std::array<settle_point, settle_points + 1> points;
    const int count = points_of(series, points);
    // The divisor in x_of, so it must not be 0; most_swung leaves out monsters without swings. The
    // last swing lands exactly on the right edge, at 780.
    const double last = static_cast<double>(series.last.swings);
    const auto x_of = [&](tally swung) { return left_margin + panel_width * static_cast<double>(swung) / last; };
    // SVG's y grows downwards, so the scale is turned over: 100 per cent is at `top`, 75 at top +
    // 37.5 and 0 at top + 150.
    const auto y_of = [&](double per_cent) { return top + panel_height * (1.0 - per_cent / 100.0); };
    open_panel_title(list, row, left_margin, top - 6);
    output::say(": accuracy in per cent after ");
    say_whole_number(series.last.swings);
    output::say(series.last.swings == 1 ? " swing</text>\n" : " swings</text>\n");
    for (int tick = 0; tick <= 100; tick += 25) {
        say_line("grid", left_margin, y_of(tick), left_margin + panel_width, y_of(tick));
        say_number_text(left_margin - 6, y_of(tick) + 4, "end", static_cast<std::uint64_t>(tick));
    }
    // The band: the Wilson bounds at each point, along the upper and back along the lower.
    output::say("\n<path class=\"band\" d=\"M");
    // With three points the path runs high 0, high 1, high 2, low 2, low 1, low 0 and closes.
    // Walking the lower bounds backwards keeps the outline from crossing itself. A single point
    // gives a band without width, and its circle below still shows.
    for (int at = 0; at < count; ++at) {
        const settle_point& point = points[static_cast<std::size_t>(at)];
        if (at > 0) output::say(" L");
        say_point(x_of(point.swings), y_of(wilson_interval_exact(point.successes, point.swings).high));
    }
    for (int at = count - 1; at >= 0; --at) {
        const settle_point& point = points[static_cast<std::size_t>(at)];
        output::say(" L");
        say_point(x_of(point.swings), y_of(wilson_interval_exact(point.successes, point.swings).low));
    }
    output::say(" Z\"/>\n");
    for (int at = 0; at < count; ++at) {
        const settle_point& point = points[static_cast<std::size_t>(at)];
        output::say("<circle class=\"point\"");
        say_attribute("cx", x_of(point.swings), 2);
        say_attribute("cy", y_of(exact_quotient(damage_sum{point.successes} * 100, point.swings)), 2);
        output::say(" r=\"2\"/>");
    }
    output::say("\n");
    // The axis takes its end labels as text, so the count is formatted here; the view into
    // `digits` is used up within the call. 24 characters hold the 20 digits of a 64-bit count.
    std::array<char, 24> digits;
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), series.last.swings).ptr;
    say_panel_axis(top, "0", std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())), "swings");
}

void say_settle(const monster_list& list, const html_data& data) {
    std::array<int, 5> rows{};
    const int count = most_swung(list, data, rows);
    // No monster with swings means no heading and no empty chart.
    if (count == 0) return;
    output::say("<h3>How the estimate settled</h3>\n");
    open_chart("settle", chart_width, panels_height(count), "How the accuracy settled",
               "For the monsters with the most swings, the accuracy after each swing so far, in per cent, with its "
               "95 % Wilson interval as a band: the band narrows as the swings add up.");
    for (int at = 0; at < count; ++at) {
        const int row = rows[static_cast<std::size_t>(at)];
        say_settle_panel(list, data.monsters[static_cast<std::size_t>(row)], row, panel_top(at));
    }
    // The caption is written here piece by piece, between the closing svg tag and the end of the
    // figure, so close_chart gets an empty legend.
    output::say("</svg>\n<figcaption>");
    say_legend_key(accuracy_colour, "accuracy so far");
    say_legend_key("#56B4E9", "its 95 % Wilson interval");
    output::say("; at most 400 points a monster, the last swing always shown.</figcaption>");
    close_chart("");
}

// --- The damage numbers ---

// "N hits of 12 to 14", a bar's title.
void say_bar_title(tally count, bool crit, extreme from, extreme to) {
    output::say("<title>");
    say_whole_number(count);
    // Gives "1 crit of 7" for a bin one value wide and "3 hits of 12 to 14" for a wider one.
    output::say(crit ? (count == 1 ? " crit of " : " crits of ") : (count == 1 ? " hit of " : " hits of "));
    say_whole_number(static_cast<std::uint64_t>(from));
    if (to != from) {
        output::say(" to ");
        say_whole_number(static_cast<std::uint64_t>(to));
    }
    output::say("</title>");
}

// An edge's label: the value, after `prefix` (<= or >= for the first and last bins of values
// past the edges).
void say_edge_label(std::string_view prefix, extreme value, double x, double y) {
    open_text(x, y, "middle");
    // Escaped because the prefix may be "<=", which would otherwise put a bare '<' into the page.
    say_html_text(prefix);
    say_whole_number(static_cast<std::uint64_t>(value));
    output::say("</text>");
}

void say_histogram_panel(const monster_list& list, int row, const value_bins& bins, double top) {
    // Starts at 1, not 0, because y_of divides by it. It is the tallest stack of hits and crits
    // together, so no stacked bar rises above the panel.
    tally highest = 1;
    for (int bin = 0; bin < bins.count; ++bin) {
        const auto& counts = bins.counts[static_cast<std::size_t>(bin)];
        highest = std::max(highest, counts[0] + counts[1]);
    }
    // Needs at least one bin, so say_histograms passes only monsters for which has_values holds.
    const double bar_width = panel_width / bins.count;
    const auto y_of = [&](tally count) {
        return top + panel_height * (1.0 - static_cast<double>(count) / static_cast<double>(highest));
    };
    open_panel_title(list, row, left_margin, top - 6);
    output::say(": hits and crits (count) by damage</text>");
    say_number_text(left_margin - 6, top + 10, "end", highest);
    say_number_text(left_margin - 6, top + panel_height, "end", 0);
    output::say("\n");
    for (int bin = 0; bin < bins.count; ++bin) {
        const auto& counts = bins.counts[static_cast<std::size_t>(bin)];
        const double x = left_margin + bin * bar_width;
        // Bins are whole-numbered and include both ends: with least 10 and width 3, bin 2 covers
        // 16 to 18.
        const extreme from = bins.least + bin * bins.width;
        // The count already drawn in this bin, on which the next bar stands. With a highest stack
        // of 10, 6 hits run from top + 60 down to the foot with height 90, and 4 crits sit on them
        // from `top` with height 60.
        tally below = 0;
        for (int kind = 0; kind < 2; ++kind) {  // crits stacked over hits
            const tally count = counts[static_cast<std::size_t>(kind)];
            // A kind with no hits in this bin gets no bar, so no rectangle of height 0 carries a
            // title.
            if (count == 0) continue;
            output::say(kind == 0 ? "<rect class=\"bar hit\" data-kind=\"hit\""
                                  : "<rect class=\"bar crit\" data-kind=\"crit\"");
            // Half a unit is left free on each side, which puts a gap of one unit between
            // neighbours: 40 bins are 18 wide each and their bars 17. The minimum of 0.5 keeps a
            // very narrow bar visible.
            say_attribute("x", x + 0.5, 2);
            say_attribute("y", y_of(below + count), 2);
            say_attribute("width", std::max(bar_width - 1.0, 0.5), 2);
            say_attribute("height", y_of(below) - y_of(below + count), 2);
            output::say(">");
            say_bar_title(count, kind == 1, from, from + bins.width - 1);
            output::say("</rect>");
            below += count;
        }
    }
    const double baseline = top + panel_height;
    output::say("\n");
    say_line("axis", left_margin, baseline, left_margin + panel_width, baseline);
    // Edges labelled: the first and the last, and every few between.
    const int every = std::max(1, bins.count / 8);
    // Stops early enough that the last regular label does not run into the one at the right end.
    // With 40 bins every fifth edge is labelled, from 0 to 35. With 17 bins the step is 2 and edge
    // 16 is dropped, as 16 + 1 is not below 17.
    for (int edge = 0; edge < bins.count && (edge == 0 || edge + every / 2 < bins.count); edge += every) {
        const bool clamped_first = edge == 0 && bins.clamped;
        // A clamped first bin also holds smaller values, so it is labelled by its upper end: least
        // 10 and width 3 give "<=12" in place of 10.
        say_edge_label(clamped_first ? "<=" : "",
                       clamped_first ? bins.least + bins.width - 1 : bins.least + edge * bins.width,
                       left_margin + edge * bar_width, baseline + 16);
    }
    // The last value of the last bin, ends included: least 10 with 4 bins of width 3 gives 21. If
    // clamped, that bin also holds larger values and is labelled by its lower end, here ">=19".
    const extreme last_edge = bins.least + bins.count * bins.width - 1;
    say_edge_label(bins.clamped ? ">=" : "", bins.clamped ? last_edge - bins.width + 1 : last_edge,
                   left_margin + panel_width, baseline + 16);
    say_text(left_margin + panel_width / 2, baseline + 32, "middle", "damage");
    output::say("\n");
}

// Whether monster `row` has damage numbers to draw.
bool has_values(const html_data& data, int row) {
    // Binned values count as present by themselves, whatever value_count says.
    const monster_series& series = data.monsters[static_cast<std::size_t>(row)];
    return series.binned || series.value_count > 0;
}

void say_histograms(const monster_list& list, const html_data& data) {
    // Counts the panels first, because the chart's height depends on them. The second loop must
    // skip the same rows, and `at` numbers the drawn panels so that skipped monsters leave no gap.
    int count = 0;
    for (int row = 0; row < list.monster_count && row < data.monster_count; ++row) {
        if (has_values(data, row)) ++count;
    }
    if (count == 0) return;
    output::say("<h3>Hit values</h3>\n");
    open_chart("histogram", chart_width, panels_height(count), "Damage numbers of hits and crits",
               "For each monster with damage numbers, how many hits and crits had each number, in at most 40 bins "
               "of equal width, crits stacked over hits.");
    int at = 0;
    for (int row = 0; row < list.monster_count && row < data.monster_count; ++row) {
        if (!has_values(data, row)) continue;
        say_histogram_panel(list, row, bins_of(data, row), panel_top(at++));
    }
    output::say("</svg>\n<figcaption>");
    say_legend_key(accuracy_colour, "hits");
    say_legend_key(crit_colour, "crits");
    output::say("; a first or last bin labelled &lt;= or &gt;= also holds the numbers beyond it.</figcaption>");
    close_chart("");
}

void say_rules(const action_table& actions) {
    // Indexed by rule.kind and by the position in actions.present, so the order must follow the
    // numbering of the action kinds. With fewer names than action_kinds the rest would be empty
    // text.
    constexpr std::array<std::string_view, action_kinds> kinds = {"miss", "hit", "crit", "backstab", "missed backstab"};
    // A pattern set of its own goes before the classic rules. With neither, the texts of the
    // actions that are present are listed instead.
    const pattern_set* rules = actions.patterns != nullptr ? actions.patterns : actions.classic_rules;
    output::say("<dt>rules</dt><dd><ul>");
    if (rules != nullptr) {
        for (int index = 0; index < rules->rule_count; ++index) {
            const pattern_rule& rule = rules->rules[static_cast<std::size_t>(index)];
            output::say("<li>");
            if (rule.then) output::say("then ");
            output::say(kinds[static_cast<std::size_t>(rule.kind)]);
            output::say(": <code>");
            // Rule texts are shown whole and escaped, since a '<' or '&' in a pattern would
            // otherwise be read as markup.
            say_html_name(template_of(*rules, rule), shown_name::whole);
            output::say("</code></li>");
        }
    } else {
        for (int kind = 0; kind < action_kinds; ++kind) {
            if (!actions.present[static_cast<std::size_t>(kind)]) continue;
            output::say("<li>");
            output::say(kinds[static_cast<std::size_t>(kind)]);
            output::say(": <code>");
            say_html_name(action_text(actions, kind), shown_name::whole);
            output::say("</code></li>");
        }
    }
    output::say("</ul></dd>\n");
}

}  // namespace

void say_html_text(std::string_view text) {
    // Each round writes the text before the next special character, then its entity, and drops
    // both from the front. "a<b" goes out as "a", "&lt;" and "b", the last by the line after the
    // loop. Both kinds of quote are escaped too, so the result also fits inside an attribute. In
    // UTF-8 these five bytes never occur within a longer character, so searching by bytes splits
    // none.
    for (std::size_t at; (at = text.find_first_of("&<>\"'")) != std::string_view::npos; text.remove_prefix(at + 1)) {
        output::say(text.substr(0, at));
        switch (text[at]) {
            case '&': output::say("&amp;"); break;
            case '<': output::say("&lt;"); break;
            case '>': output::say("&gt;"); break;
            case '"': output::say("&quot;"); break;
            default: output::say("&#39;"); break;
        }
    }
    output::say(text);
}

void say_html_name(std::string_view name, std::size_t most_columns) {
    // The name is shortened before it is escaped, so the limit counts the name's own columns and
    // an entity is never cut in half.
    say_html_text(show_name(name, true, most_columns).text());
}

void say_decimal(double value, int decimals) {
    char digits[64];
    // Written as a negated test so that NaN, for which every comparison is false, becomes 0 along
    // with the infinities and values of 1e15 or more. That bounds the digits before the point, so
    // the buffer has ample room for the one or two decimals asked for here.
    if (!(std::fabs(value) < 1e15)) value = 0.0;
    const char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
    output::say(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void open_chart(std::string_view kind, int width, int height, std::string_view title, std::string_view description) {
    // Leaves both the figure and the svg open; the caller closes the svg before its caption, and
    // close_chart closes the figure. `kind` goes unescaped into an attribute and into the id that
    // aria-labelledby refers to, so it must be a plain word without spaces. Width and height set
    // the viewBox, the units of all coordinates, while the stylesheet scales the drawing to the
    // page.
    output::say("<figure class=\"chart\" data-chart=\"");
    output::say(kind);
    output::say("\">\n<svg role=\"img\" viewBox=\"0 0 ");
    say_whole_number(static_cast<std::uint64_t>(width));
    output::say(" ");
    say_whole_number(static_cast<std::uint64_t>(height));
    output::say("\" aria-labelledby=\"");
    output::say(kind);
    output::say("-title\"><title id=\"");
    output::say(kind);
    output::say("-title\">");
    say_html_text(title);
    output::say("</title><desc>");
    say_html_text(description);
    output::say("</desc>\n");
}

void close_chart(std::string_view legend) {
    // The legend is written as markup, not escaped, so text from outside must be escaped before it
    // gets here.
    output::say(legend);
    output::say("</figure>\n");
}

void print_html_start(const html_header& header) {
    // The policy forbids loading anything from elsewhere. Inline styles and scripts must stay
    // allowed, or the stylesheet, the legend colours and the sorting script would stop working.
    // The empty data: icon keeps browsers from asking for a favicon, and img-src permits it.
    output::say(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'; img-src data:\">\n<link rel=\"icon\" href=\"data:,\">\n<title>");
    say_html_text(header.title);
    output::say("</title>\n<style>\n");
    output::say(style);
    output::say("</style>\n</head>\n<body>\n<header>\n<h1>");
    say_html_text(header.title);
    output::say("</h1>\n<dl>\n");
    const report_sources& sources = header.sources;
    // With no monster file there is a single file, held in weapon_file, and it is labelled as the
    // pattern file.
    if (sources.monster_file.empty()) {
        output::say("<dt>pattern file</dt><dd>");
        say_html_name(sources.weapon_file, shown_name::whole);
    } else {
        output::say("<dt>weapon file</dt><dd>");
        say_html_name(sources.weapon_file, shown_name::whole);
        output::say("</dd>\n<dt>monster file</dt><dd>");
        say_html_name(sources.monster_file, shown_name::whole);
    }
    output::say("</dd>\n<dt>captures</dt><dd>");
    bool first = true;
    for_each_capture_name(sources, [&](std::string_view name) {
        if (!first) output::say(", ");
        first = false;
        say_html_name(name, shown_name::whole);
    });
    output::say("</dd>\n");
    if (header.actions != nullptr) say_rules(*header.actions);
    output::say("<dt>made</dt><dd><time>");
    say_html_text(header.made);
    output::say("</time></dd>\n</dl>\n</header>\n");
}

void print_html_report(std::string_view heading, const monster_list& list, bool exact, const html_data* data) {
    output::say("<section>\n");
    // An empty heading leaves the section without a title of its own.
    if (!heading.empty()) {
        output::say("<h2>");
        say_html_name(heading, shown_name::whole);
        output::say("</h2>\n");
    }
    const event_tally totals = totals_of(list);
    const tally swung = swings(totals);
    output::say("<p class=\"totals\">");
    say_whole_number(swung);
    output::say(swung == 1 ? " swing: " : " swings: ");
    say_whole_number(totals.hits.count);
    output::say(" hits, ");
    say_whole_number(totals.crits.count);
    output::say(" crits, ");
    say_whole_number(totals.misses);
    output::say(" misses");
    // Without swings there is nothing to divide by, so the rates are left out here and the forest
    // plot below. With 3 hits, 1 crit and 5 swings the accuracy is 4 * 100 / 5 = 80.00 and the
    // crit rate 20.00.
    if (swung > 0) {
        output::say("; accuracy ");
        say_decimal(exact_quotient(damage_sum{totals.hits.count + totals.crits.count} * 100, swung), 2);
        output::say(" %, crit rate ");
        say_decimal(exact_quotient(damage_sum{totals.crits.count} * 100, swung), 2);
        output::say(" %");
    }
    output::say(". Backstabs: ");
    say_whole_number(totals.backstabs.count);
    output::say(", missed: ");
    say_whole_number(totals.missed_backstabs);
    output::say(".</p>\n<h3>Monsters</h3>\n");
    say_monster_table(list, exact);
    if (swung > 0) {
        output::say("<h3>Rates with their uncertainty</h3>\n");
        say_forest(list);
    }
    // The two charts drawn from the series need `data`; a null pointer leaves them out and keeps
    // the table and the forest plot, which need just the list.
    if (data != nullptr) {
        say_settle(list, *data);
        say_histograms(list, *data);
    }
    output::say("</section>\n");
}

// Sorting by a column: a click on a monster table's header orders its rows by that column (the
// totals stay last), a second click the other way. The page reads the same without it.
constexpr std::string_view sorting_script =
    "<script>\n"
    "document.querySelectorAll('table.monsters').forEach(function (table) {\n"
    "  var body = table.tBodies[0];\n"
    "  table.tHead.rows[0].querySelectorAll('th').forEach(function (header, column) {\n"
    "    header.style.cursor = 'pointer';\n"
    "    header.addEventListener('click', function () {\n"
    "      var rows = Array.prototype.slice.call(body.rows), totals = rows.pop();\n"
    "      var down = header.getAttribute('data-sorted') !== 'down';\n"
    "      var key = function (row) { var text = row.cells[column].textContent, value = parseFloat(text);\n"
    "        return text === '' ? -Infinity : isNaN(value) ? text : value; };\n"
    "      rows.sort(function (a, b) {\n"
    "        var x = key(a), y = key(b);\n"
    "        var order = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y));\n"
    "        return down ? -order : order;\n"
    "      });\n"
    "      header.setAttribute('data-sorted', down ? 'down' : 'up');\n"
    "      rows.forEach(function (row) { body.appendChild(row); });\n"
    "      body.appendChild(totals);\n"
    "    });\n"
    "  });\n"
    "});\n"
    "</script>\n";

void print_html_end() {
    // The script looks up the tables as soon as it is read, so it must come after the last
    // section. The first click on a heading sorts downwards, and empty cells rank below every
    // number.
    output::say(sorting_script);
    output::say("</body>\n</html>\n");
}

}  // namespace braxmore
