/*
 * Turns recorded fights into text-table lines, a live panel, CSV rows, an HTML table and a JSON
 * array. The table and the panel share one header and one line writer, with columns of fixed
 * width. The exports draw on `for_each_fight_field`, which passes each value to a callback as a
 * name and a text; CSV and JSON then add the tally figures from `for_each_fight_figure`. An empty
 * text stands for a value that is not known: blank in the table, CSV and HTML, null in JSON. The
 * texts lie in local buffers, so a callback must write or copy them before it returns.
 */
#include "report/fights.hpp"

#include <array>
#include <charconv>
#include <span>

#include "report/figures.hpp"
#include "report/format.hpp"
#include "report/html.hpp"
#include "report/shown_name.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

// Text of fixed size for the figures of one line.
struct short_text {
    std::array<char, 64> bytes{};
    std::size_t length = 0;
    // The view points into this object. A temporary's view may be passed straight to a call, as
    // the code below does, because the temporary lives until the end of that full expression;
    // storing such a view would leave it dangling.
    std::string_view view() const { return {bytes.data(), length}; }
    // Text past the 64 bytes is dropped silently, so `length` never exceeds the buffer.
    void add(std::string_view text) {
        const std::size_t taken = std::min(text.size(), bytes.size() - length);
        text.copy(bytes.data() + length, taken);
        length += taken;
    }
    // `digits` is a minimum, filled with leading zeros: 7 with 2 digits gives "07", while 123 with
    // 2 stays "123". The 24 characters hold any 64-bit value, which has at most 20 digits, so the
    // result of to_chars needs no check.
    void add_number(std::uint64_t value, int digits = 0) {
        std::array<char, 24> out{};
        const auto end = std::to_chars(out.data(), out.data() + out.size(), value).ptr;
        const auto written = static_cast<int>(end - out.data());
        for (int pad = written; pad < digits; ++pad) add("0");
        add(std::string_view(out.data(), static_cast<std::size_t>(written)));
    }
};

// The same words go to the table, CSV, HTML and JSON, so rewording one also changes the exported
// data.
std::string_view ended_by_name(fight_end why) {
    switch (why) {
        case fight_end::open: return "open";
        case fight_end::end_line: return "end line";
        case fight_end::gap: return "gap";
        case fight_end::capture_end: return "capture end";
        case fight_end::start_over: return "start over";
    }
    return "";
}

// A stamp as a report shows it: "YYYY-MM-DD HH:MM:SS" (from the month on in the table), or the
// time alone without a date; with the fraction as read where asked.
short_text time_text(const time_stamp& stamp, const fight_view& view, bool table) {
    short_text text;
    std::int64_t days = stamp.seconds / 86400;
    std::int64_t of_day = stamp.seconds % 86400;
    // Division truncates towards zero, so a moment before day 0 leaves a negative rest: -1 second
    // gives day 0 and -1, corrected here to day -1 and 86399, which is 23:59:59.
    if (of_day < 0) {
        of_day += 86400;
        --days;
    }
    if (view.has_date) {
        std::int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        civil_from_days(days, year, month, day);
        if (!table) {
            text.add_number(static_cast<std::uint64_t>(year), 4);
            text.add("-");
        }
        text.add_number(month, 2);
        text.add("-");
        text.add_number(day, 2);
        text.add(" ");
    }
    text.add_number(static_cast<std::uint64_t>(of_day / 3600), 2);
    text.add(":");
    text.add_number(static_cast<std::uint64_t>(of_day / 60 % 60), 2);
    text.add(":");
    text.add_number(static_cast<std::uint64_t>(of_day % 60), 2);
    if (!table && view.has_fraction && stamp.fraction_digits > 0) {
        std::uint32_t fraction = stamp.micros;
        // `micros` counts millionths, so each division drops one digit from the end. With 2
        // digits, 250000 is divided four times to 25 and gives ".25"; with 3 digits, 50000 becomes
        // 50 and is padded to ".050".
        for (int scale = stamp.fraction_digits; scale < 6; ++scale) fraction /= 10;
        text.add(".");
        text.add_number(fraction, stamp.fraction_digits);
    }
    return text;
}

// Whether a fight's times are known: the rules read stamps and one of its events had one.
bool has_times(const fight_view& view, const fight_record& fight) { return view.timed && fight.timed; }

// A quotient rounded to tenths, halves to the even tenth: "12.4".
short_text tenths_text(damage_sum numerator, tally denominator) {
    short_text text;
    // Multiplying by ten first makes the whole quotient a count of tenths: 247 / 20 is 123.5
    // tenths, a tie that goes to the even 124 and gives "12.4". The divisor must not be zero,
    // which is why callers test the swings first.
    const auto tenths = static_cast<std::uint64_t>(rounded_quotient(numerator * 10, denominator));
    text.add_number(tenths / 10);
    text.add(".");
    text.add_number(tenths % 10);
    return text;
}

// The narrowest the monster column gets, and the length a name is cut to unless the wide form is
// asked for.
constexpr std::size_t name_width = 9;

}  // namespace

namespace {

// The spacing in this text mirrors the widths in `say_fight_line`: 5, `names`, 14, 4, 5, 5, 9 and
// 7, with a space between columns. Change both together.
void say_fight_header(std::size_t names) {
    output::say("Fight ");
    say_padded("Monster", names, true);
    output::say(" Start          Secs Swing  Accy    Damage     DPS Ended by\n");
}

// One fight's line: number, monster (in a column `names` wide, cut unless `wide`), start, seconds,
// swings, accuracy, damage, damage per second and what ended it.
void say_fight_line(const fight_view& view, const fight_record& fight, int number, std::size_t names, bool wide) {
    const event_tally events = events_of(fight);
    const tally swung = swings(events);
    short_text number_text;
    number_text.add_number(static_cast<std::uint64_t>(number));
    say_padded(number_text.view(), 5, false);
    output::say(" ");
    const shown_name name =
        show_name(std::string_view(fight.monster.data()), true, wide ? shown_name::whole : name_width);
    output::say(name.text());
    // Padding goes by the columns the name takes on screen, not by its bytes. The comparison keeps
    // the unsigned subtraction from wrapping round when the name fills the column.
    say_padded({}, names > name.columns ? names - name.columns : 0, true);
    output::say(" ");
    const bool times = has_times(view, fight);
    // 14 is the length of "MM-DD HH:MM:SS". When times are unknown the cell is still padded, so
    // the columns after it stay in line.
    say_padded(times ? time_text(fight.first, view, true).view() : std::string_view(), 14, true);
    output::say(" ");
    short_text seconds;
    if (times) seconds.add_number(static_cast<std::uint64_t>(fight_seconds(fight)));
    say_padded(seconds.view(), 4, false);
    output::say(" ");
    short_text swings_text;
    swings_text.add_number(swung);
    say_padded(swings_text.view(), 5, false);
    output::say(" ");
    // Hits and crits per cent of swings: 37 of 48 is 3700 / 48, shown as "77.1". Without a swing
    // there is no rate, and the blank also avoids a division by zero.
    say_padded(swung == 0 ? std::string_view()
                          : tenths_text(damage_sum{events.hits.count + events.crits.count} * 100, swung).view(),
               5, false);
    output::say(" ");
    short_text damage;
    damage.add_number(whole_damage(damage_of(fight)));
    say_padded(damage.view(), 9, false);
    output::say(" ");
    say_padded(
        times ? tenths_text(damage_of(fight), static_cast<tally>(fight_seconds(fight))).view() : std::string_view(), 7,
        false);
    output::say(" ");
    output::say(ended_by_name(fight.ended_by));
    output::say("\n");
}

}  // namespace

void print_fight_lines(const fight_view& view, std::size_t width, bool wide) {
    std::size_t names = name_width;
    // The widest name has to be known before the header is printed, as header and lines share one
    // width. Unless `wide` is set the loop ends at once and the column keeps its least width.
    for (int index = 0; wide && index < view.count; ++index) {
        const shown_name name = show_name(std::string_view(view.fights[index].monster.data()), true, shown_name::whole);
        names = std::max(names, name.columns);
    }
    say_fight_header(names);
    for (int index = 0; index < view.count; ++index) {
        say_fight_line(view, view.fights[index], view.first_number + index, names, wide);
    }
    for (std::size_t at = 0; at < width; ++at) output::say("-");
    output::say("\n");
}

void print_fight_panel(const fight_view& view) {
    constexpr int most_open = 8;
    constexpr int most_ended = 3;
    int open = 0;
    int ended = 0;
    std::array<int, most_open + most_ended> shown{};
    // Walks back from the newest fight until both quotas are full, so a long run of ended fights
    // does not hide an older open one.
    for (int index = view.count - 1; index >= 0 && (open < most_open || ended < most_ended); --index) {
        const bool is_open = view.fights[index].ended_by == fight_end::open;
        // A fight whose kind already has its full share is passed over. This also keeps `open +
        // ended` within `shown`, which is sized for both quotas.
        if (is_open ? open == most_open : ended == most_ended) continue;
        shown[static_cast<std::size_t>(open + ended)] = index;
        (is_open ? open : ended) += 1;
    }
    if (open + ended == 0) return;
    output::say("\nFights open, and the last ended:\n");
    say_fight_header(name_width);
    for (int pass = 0; pass < 2; ++pass) {  // the open ones first, each in the order they opened
        // `shown` holds indexes from newest to oldest, so reading it backwards restores the
        // opening order. With fights 0 to 5, of which 1 and 4 are open, it holds 5, 4, 3, 2, 1;
        // the first pass prints 1 and 4, the second 2, 3 and 5.
        for (int at = open + ended - 1; at >= 0; --at) {
            const int index = shown[static_cast<std::size_t>(at)];
            if ((view.fights[index].ended_by == fight_end::open) != (pass == 0)) continue;
            say_fight_line(view, view.fights[index], view.first_number + index, name_width, false);
        }
    }
}

namespace {

// The monster row's figures a fight gives, by their CSV names: from swings to accuracy_rate_high,
// then the avoided ones (not damage, which the fight's own columns hold).
template <typename Say>
void for_each_fight_figure(const fight_record& fight, bool exact, Say say) {
    const csv_figures figures = csv_figures_of(events_of(fight), exact);
    const std::span<const std::string_view> names = csv_figure_names();
    for (std::size_t at = 0; at < names.size(); ++at) {
        // The fight's own fields already include a "damage", and a second would repeat the key in
        // a JSON object. The CSV header skips the same name, so the two tests must agree or the
        // columns shift.
        if (names[at] == "damage") continue;
        say(names[at], figures.field(at));
    }
}

// The fields of a fight before the monster row's figures: number, monster, start, end, seconds,
// ended_by, damage and dps; `say(name, text, quoted)` writes one (empty text: none).
template <typename Say>
void for_each_fight_field(const fight_view& view, int index, Say say) {
    // Every field is passed on, even when empty, so that CSV rows keep their columns. The order is
    // the one spelled out in the header of `print_fight_csv`.
    const fight_record& fight = view.fights[index];
    const bool times = has_times(view, fight);
    short_text number;
    number.add_number(static_cast<std::uint64_t>(view.first_number + index));
    say("fight", number.view(), false);
    say("monster", std::string_view(fight.monster.data()), true);
    say("start", times ? time_text(fight.first, view, false).view() : std::string_view(), true);
    // A fight still open has no end yet, so its last stamp is not given as one.
    say("end",
        times && fight.ended_by != fight_end::open ? time_text(fight.last, view, false).view() : std::string_view(),
        true);
    short_text seconds;
    if (times) seconds.add_number(static_cast<std::uint64_t>(fight_seconds(fight)));
    say("seconds", seconds.view(), false);
    say("ended_by", ended_by_name(fight.ended_by), true);
    short_text damage;
    damage.add_number(whole_damage(damage_of(fight)));
    say("damage", damage.view(), false);
    short_text dps;
    if (times) {
        std::array<char, 32> digits{};
        // Written in the shortest form that reads back as the same double: 100 damage in 8 seconds
        // gives 12.5. This holds whatever `exact` is, which governs only the monster row's
        // figures.
        const double quotient = exact_quotient(damage_of(fight), static_cast<tally>(fight_seconds(fight)));
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), quotient).ptr;
        dps.add(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    }
    say("dps", dps.view(), false);
}

}  // namespace

void print_fight_csv(const fight_view& view, const csv_lead& lead, bool exact) {
    if (lead.file != nullptr) output::say("file,");
    if (lead.attack != nullptr) output::say("attack,");
    output::say("fight,monster,start,end,seconds,ended_by,damage,dps");
    for (const std::string_view name : csv_figure_names()) {
        if (name == "damage") continue;
        output::say(",");
        output::say(name);
    }
    output::say("\r\n");
    for (int index = 0; index < view.count; ++index) {
        if (lead.file != nullptr) {
            say_csv_name(*lead.file);
            output::say(",");
        }
        if (lead.attack != nullptr) output::say(",");  // a fight is of every attack
        // The lead fields bring their own comma after them, so the first field here must not add
        // one in front.
        bool first = true;
        for_each_fight_field(view, index, [&](std::string_view, std::string_view text, bool quoted) {
            if (!first) output::say(",");
            first = false;
            if (quoted) {
                say_csv_name(text);
            } else {
                output::say(text);
            }
        });
        // Fields always precede these figures, so each one starts with a comma.
        for_each_fight_figure(view.fights[index], exact, [](std::string_view, std::string_view text) {
            output::say(",");
            output::say(text);
        });
        output::say("\r\n");
    }
    // Written even when there are no fights, so the section is then its header and this line.
    output::say("\r\n");
}

void print_html_fights(const fight_view& view) {
    output::say("<section>\n<h2>Fights</h2>\n<table class=\"fights\">\n<thead><tr>");
    constexpr std::array<std::string_view, 10> headers = {"Fight",    "Monster", "Start",    "End",    "Seconds",
                                                          "Ended by", "Swings",  "Accuracy", "Damage", "DPS"};
    for (const std::string_view header : headers) {
        output::say("<th>");
        output::say(header);
        output::say("</th>");
    }
    output::say("</tr></thead>\n<tbody>\n");
    for (int index = 0; index < view.count; ++index) {
        const fight_record& fight = view.fights[index];
        const event_tally events = events_of(fight);
        const tally swung = swings(events);
        output::say("<tr>");
        const auto cell = [](std::string_view text) {
            output::say("<td>");
            say_html_text(text);
            output::say("</td>");
        };
        std::string_view dps;
        // Declared outside the callback because `dps` is written only after the swings, accuracy
        // and damage cells, when the text passed to the callback is gone.
        short_text dps_text;
        for_each_fight_field(view, index, [&](std::string_view name, std::string_view text, bool) {
            if (name == "damage") return;  // after the swings and accuracy
            if (name == "dps") {
                // The passed text only tells whether there is a value; the page shows it rounded
                // to tenths, as the table does, rather than in full digits.
                if (!text.empty()) dps_text = tenths_text(damage_of(fight), static_cast<tally>(fight_seconds(fight)));
                dps = dps_text.view();
                return;
            }
            if (name == "monster") {
                output::say("<td>");
                say_html_name(text, shown_name::whole);
                output::say("</td>");
                return;
            }
            cell(text);
        });
        short_text swings_text;
        swings_text.add_number(swung);
        cell(swings_text.view());
        cell(swung == 0 ? std::string_view()
                        : tenths_text(damage_sum{events.hits.count + events.crits.count} * 100, swung).view());
        // Held back from the callback above so that the cells follow the order of `headers`.
        short_text damage;
        damage.add_number(whole_damage(damage_of(fight)));
        cell(damage.view());
        cell(dps);
        output::say("</tr>\n");
    }
    output::say("</tbody>\n</table>\n</section>\n");
}

void say_json_fights(const fight_view& view, bool one_line, std::string_view indentation, bool exact) {
    // Starts right at the key: any comma or indentation before it, and whatever follows the
    // closing bracket, is left to the caller.
    output::say("\"fights\": [");
    for (int index = 0; index < view.count; ++index) {
        output::say(index == 0 ? "" : ",");
        if (!one_line) {
            output::say("\n");
            output::say(indentation);
            output::say("  ");
        }
        output::say("{");
        // Shared by both passes below, so the figures carry on the object's comma sequence after
        // the fields.
        bool first = true;
        const auto say_field = [&](std::string_view name, std::string_view text, bool quoted) {
            output::say(first ? "\"" : ", \"");
            first = false;
            output::say(name);
            output::say("\": ");
            // An empty monster name is still a name and is written as an empty string; any other
            // empty text means no value.
            if (text.empty() && name != "monster") {
                output::say("null");
            } else if (quoted) {
                say_json_string(text);
            } else {
                output::say(text);
            }
        };
        for_each_fight_field(view, index, say_field);
        for_each_fight_figure(view.fights[index], exact,
                              [&](std::string_view name, std::string_view text) { say_field(name, text, false); });
        output::say("}");
    }
    // With no fights the brackets close directly as "[]", even in the form with several lines.
    if (view.count > 0 && !one_line) {
        output::say("\n");
        output::say(indentation);
    }
    output::say("]");
}

}  // namespace braxmore
