/*
 * Turns the program's arguments into one command_line record: the command to run, its files and
 * options, or the text of a usage error. parse_command_line splits the arguments at "--vs", has
 * getopt_long read each part's options through read_options, joins the names left over, and then
 * gives them their roles by count and by file name. Checks of options against each other come
 * last, since they need the final capture list. A reading that fails sets the command and the
 * message in the record and returns early. getopt's global optind, optopt and optarg carry state
 * between the helpers, so their order of calls matters.
 */
#include "run/cmdline.hpp"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "run/message.hpp"
#include "setup/patternfile.hpp"

namespace braxmore {
namespace {

// The codes start at 256, above every value a one-byte option letter can have. This lets offending
// tell a short option from a long one by optopt alone, and keeps these codes apart from 'h' and
// 'V'.
enum option_code : int {
    format_option = 256,
    strip_ansi_option,
    jobs_option,
    explain_option,
    wide_option,
    by_file_option,
    follow_option,
    interval_option,
    convert_option,
    patterns_option,
    compare_option,
    fights_option,
    gap_option
};

// With a null flag pointer in each entry, getopt_long returns the entry's last field, which
// read_options switches on. An optional_argument value is taken only when joined by "=":
// "--compare=A,B" has a value, while in "--compare A" the A stays a name. The entry of zeros ends
// the table for getopt_long. "--vs" is not here because index_of_vs finds it before getopt_long
// runs.
constexpr struct option long_options[] = {
    {"format", required_argument, nullptr, format_option},
    {"strip-ansi", no_argument, nullptr, strip_ansi_option},
    {"jobs", required_argument, nullptr, jobs_option},
    {"explain", no_argument, nullptr, explain_option},
    {"wide", no_argument, nullptr, wide_option},
    {"by-file", no_argument, nullptr, by_file_option},
    {"follow", no_argument, nullptr, follow_option},
    {"interval", required_argument, nullptr, interval_option},
    {"convert", no_argument, nullptr, convert_option},
    {"patterns", required_argument, nullptr, patterns_option},
    {"compare", optional_argument, nullptr, compare_option},
    {"fights", no_argument, nullptr, fights_option},
    {"gap", required_argument, nullptr, gap_option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The options of long_options as --help shows them, in the same order.
constexpr std::array<std::string_view, 15> option_names = {
    "--format=", "--strip-ansi", "--jobs=",   "--explain", "--wide", "--by-file", "--follow", "--interval=",
    "--convert", "--patterns=",  "--compare", "--fights",  "--gap=", "--help",    "--version"};
// The one extra entry is the ending row of zeros, which has no name to show.
static_assert(std::size(long_options) == option_names.size() + 1);

// Each name of option_names is the long option at its place.
constexpr bool names_match_options() {
    // Checked by the compiler: "--format=" loses its dashes and its "=" and must equal "format",
    // the name at the same place. Adding an option to one table only, or in another order, stops
    // the build.
    for (std::size_t at = 0; at < option_names.size(); ++at) {
        std::string_view name = option_names[at].substr(2);
        if (name.ends_with("=")) name.remove_suffix(1);
        if (name != std::string_view(long_options[at].name)) return false;
    }
    return true;
}
static_assert(names_match_options());

// Ends the reading with a usage error: `before`, the typed `value` quoted, then `after`.
command_line& usage_error(command_line& line, std::string_view before, std::string_view value = {},
                          std::string_view after = {}) {
    // The record is handed back so that a caller can fail and return in one statement. An empty
    // value is left out with its quotes, so `before` and `after` then stand side by side.
    line.what = command::usage_error;
    message_builder message(line.error);
    message.add(before);
    if (!value.empty()) message.add_quoted(value);
    message.add(after);
    return line;
}

// Names must match exactly, in lower case. An unknown one leaves `format` as it was.
bool read_format(std::string_view value, report_format& format) {
    if (value == "table")
        format = report_format::table;
    else if (value == "csv")
        format = report_format::csv;
    else if (value == "json")
        format = report_format::json;
    else if (value == "html")
        format = report_format::html;
    else
        return false;
    return true;
}

bool read_jobs(std::string_view value, int& jobs) {
    int number = 0;
    // The whole value has to be the number: "4x" stops from_chars before the end, and "+4" or " 4"
    // does not start one. A number too large for an int comes back as an error. `jobs` is written
    // only once everything holds.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || end != value.data() + value.size() || number < 1 || number > max_jobs) return false;
    jobs = number;
    return true;
}

// Seconds with at most three decimals ("1", "0.25"), from 0.05 to 3600, as milliseconds.
// "--gap=SECONDS": whole seconds from 0 to 86400.
bool read_gap(std::string_view value, int& seconds) {
    // At most five digits keep the sum at 99999 or less, so it cannot overflow before the
    // comparison with 86400. Leading zeros count as digits: "00030" is 30, "000030" is refused.
    if (value.empty() || value.size() > 5) return false;
    int read = 0;
    for (const char digit : value) {
        if (digit < '0' || digit > '9') return false;
        read = read * 10 + (digit - '0');
    }
    if (read > 86400) return false;
    seconds = read;
    return true;
}

// Reads seconds with up to three decimals without floating point, so that the limits are exact.
// "0.25" splits into "0" and "25", the fraction is filled up to 250, and the result is 250
// milliseconds. ".5" is taken as 500, while "1.", "." and an empty value are refused.
bool read_interval(std::string_view value, int& interval_ms) {
    const std::size_t point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : value.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || fraction.size() > 3 ||
        (point != std::string_view::npos && fraction.empty()))
        return false;
    int seconds = 0;
    if (!whole.empty()) {
        auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
        // Bounds the seconds before they are multiplied. "3600.5" still passes here and is refused
        // by the comparison in milliseconds.
        if (error != std::errc{} || end != whole.data() + whole.size() || seconds > 3600) return false;
    }
    int thousandths = 0;
    for (std::size_t digit = 0; digit < 3; ++digit) {
        // Missing decimals count as zeros on the right, so "5" means 500 thousandths and not 5.
        const char byte = digit < fraction.size() ? fraction[digit] : '0';
        if (byte < '0' || byte > '9') return false;
        thousandths = thousandths * 10 + (byte - '0');
    }
    const long milliseconds = seconds * 1000L + thousandths;
    if (milliseconds < 50 || milliseconds > 3600 * 1000L) return false;
    interval_ms = static_cast<int>(milliseconds);
    return true;
}

// The option getopt_long could not take, as typed: a short one by its letter, a long one as
// the argument it stood in.
std::string_view offending(char** argv) {
    // Static because the returned view points into it; the next call for a short option overwrites
    // the letter.
    static char short_option[3] = {'-', 0, 0};
    // For a short option the letter must come from optopt: within a cluster such as "-xh", optind
    // has not yet moved past the argument, so argv[optind - 1] would be the one before it.
    if (optopt > 0 && optopt < 256) {
        short_option[1] = static_cast<char>(optopt);
        return short_option;
    }
    return argv[optind - 1];
}

// The option as typed when the argument getopt_long could not take is a known long option
// given a value it does not take (`--help=1`), else empty. getopt_long tells this apart only
// by setting optopt; its code for it differs between C libraries.
std::string_view option_given_a_value(char** argv) {
    std::string_view argument = argv[optind - 1];
    const std::size_t equals = argument.find('=');
    // An unknown option such as "--colour=1" leaves optopt at 0 and so is not taken for a known
    // one. The view returned for "--help=1" is "--help", a part of the argument itself.
    if (optopt == 0 || !argument.starts_with("--") || equals == std::string_view::npos) return {};
    return argument.substr(0, equals);
}

// The usage error of an argument getopt_long could not take.
command_line& option_error(command_line& line, int code, char** argv) {
    // Has to come before the test of the code: where a library answers "--help=1" with ':', the
    // message would otherwise say that the option needs a value.
    if (std::string_view option = option_given_a_value(argv); !option.empty()) {
        return usage_error(line, "option ", option, " takes no value");
    }
    if (code == ':') return usage_error(line, "option ", argv[optind - 1], " needs a value");
    return usage_error(line, "unknown option ", offending(argv));
}

// Ends the reading with a usage error when '-' is named more than once: standard input is read
// from where it stands, so a second reading would start wherever the first one stopped.
bool standard_input_named_twice(const command_line& line) {
    // The captures of both sides of --vs stand in one list by now, so a '-' on each side counts as
    // two.
    int named = 0;
    for (int index = 0; index < line.capture_count; ++index) {
        if (std::strcmp(line.capture_files[index], "-") == 0) ++named;
    }
    return named > 1;
}

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const std::string_view> long_option_names() { return option_names; }

// Nothing ties this text to the option tables or to the limits in the read functions: the
// assertions above compare names only. A new option or a changed range has to be written here by
// hand.
const char* const help_text =
    "Usage: braxmore                          the dialogue: asks for the three files\n"
    "       braxmore [OPTIONS] WEAPON MONSTERS CAPTURE...\n"
    "       braxmore [OPTIONS] PATTERNS CAPTURE...\n"
    "       braxmore [OPTIONS] --patterns=FILE CAPTURE...\n"
    "       braxmore --follow [OPTIONS] WEAPON MONSTERS CAPTURE\n"
    "       braxmore --follow [OPTIONS] PATTERNS CAPTURE\n"
    "       braxmore --compare [OPTIONS] WEAPON MONSTERS CAPTURE... --vs CAPTURE...\n"
    "       braxmore --compare [OPTIONS] PATTERNS CAPTURE... --vs CAPTURE...\n"
    "       braxmore --convert WEAPON MONSTERS\n"
    "       braxmore --help | --version\n"
    "\n"
    "Without a dialogue: reads the weapon file WEAPON (.CFG added when its name has\n"
    "no dot), the monster file MONSTERS (.DAT added likewise) and every CAPTURE in\n"
    "turn ('-' is standard input, once), and writes one report of them all to\n"
    "standard output. Warnings of counts that may be wrong go to standard error.\n"
    "PATTERNS, a file whose name ends in .pat, stands for WEAPON and MONSTERS: rules\n"
    "such as 'hit: You slash {monster} for {damage} damage.', 'then crit: ...' for\n"
    "the line after, and 'monster: NAME' lines (see the manual page).\n"
    "\n"
    "  --format=FORMAT  table (the default, as the dialogue prints it), csv, json,\n"
    "                   or html: one page with charts (the scan then runs on one\n"
    "                   thread)\n"
    "  --wide           the table with every monster name in full\n"
    "  --explain        first, each line that held a text: its file and number and\n"
    "                   what it counted as, or why nothing (on standard error\n"
    "                   with csv, json, html and --compare)\n"
    "  --by-file        a report for each capture, then the report of them all\n"
    "  --follow         keep reading the capture as the game appends to it: on a\n"
    "                   terminal a live report (keys: r starts over, q ends), else\n"
    "                   the report at the end, or with json one line per change\n"
    "  --interval=S     with --follow and json: at most one line every S seconds (1)\n"
    "  --strip-ansi     remove ANSI escape sequences (colours) from the captures\n"
    "  --jobs=N         scan with at most N threads\n"
    "  --patterns=FILE  FILE is a pattern file, whatever its name; every name after\n"
    "                   the options is a capture\n"
    "  --compare        compare the captures before --vs (side A) with those after\n"
    "                   it (side B), measure by measure: rates, damage, whether they\n"
    "                   really differ, and how many swings would tell\n"
    "  --vs             with --compare: ends side A's captures, begins side B's\n"
    "  --fights         list each fight (a pattern file's monster's run of events,\n"
    "                   ended by an 'end:' line, a pause or the capture's end)\n"
    "                   before the monster rows\n"
    "  --gap=SECONDS    a pause that ends a fight, with a 'time:' line (30; 0 never)\n"
    "  --convert        print a pattern file ('rules: classic') that says what the\n"
    "                   weapon file WEAPON and the monster file MONSTERS say\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "\n"
    "Exit status: 0 report written, 2 usage error, 99 the run failed.\n";

namespace {

// The index of the first "--vs", which separates the two sides of --compare wherever it stands
// (also after "--"), or -1.
int index_of_vs(int argc, char** argv) {
    // Works on the arguments as typed, so it must run before getopt_long, which moves names behind
    // options and would mix the two sides.
    for (int at = 1; at < argc; ++at) {
        if (std::strcmp(argv[at], "--vs") == 0) return at;
    }
    return -1;
}

// Whether a "--" stands among the first `count` arguments: the names after it are names only.
bool options_ended(int count, char** argv) {
    // Still finds the "--" after getopt_long has read these arguments, since that reorders them
    // without removing any.
    for (int at = 1; at < count; ++at) {
        if (std::strcmp(argv[at], "--") == 0) return true;
    }
    return false;
}

// Reads the options of argv[1] to argv[argc - 1] into `line`, getopt_long moving the names after
// them, from optind on; false when the reading ended (help, version, a usage error).
bool read_options(command_line& line, int argc, char** argv, bool& convert) {
    for (;;) {
        // The leading ':' in the option string makes a missing value come back as ':' instead of
        // '?', which option_error needs to choose its message.
        int code = getopt_long(argc, argv, ":hV", long_options, nullptr);
        if (code == -1) return true;
        switch (code) {
            // Help and version end the reading at once, so the order typed decides: "--help
            // --jobs=x" shows the help, "--jobs=x --help" is a usage error.
            case 'h': line.what = command::help; return false;
            case 'V': line.what = command::version; return false;
            case strip_ansi_option: line.strip_ansi = true; break;
            case explain_option: line.explain = true; break;
            case wide_option: line.wide = true; break;
            case by_file_option: line.by_file = true; break;
            case follow_option: line.follow = true; break;
            case convert_option: convert = true; break;
            // optarg points into argv and is kept without a copy, so argv must outlive the record.
            // When the option is repeated, the last one holds.
            case patterns_option: line.pattern_file = optarg; break;
            case compare_option:
                line.compare = true;
                if (optarg != nullptr) {
                    const std::string_view attacks = optarg;
                    const std::size_t comma = attacks.find(',');
                    // Exactly one comma with text on both sides passes. ",B", "A,", "AB", "A,B,C"
                    // and an empty value are each caught by one of these tests.
                    if (comma == 0 || comma == std::string_view::npos || comma + 1 == attacks.size() ||
                        attacks.find(',', comma + 1) != std::string_view::npos) {
                        usage_error(line, "--compare= takes two attack names, as --compare=ATTACK,ATTACK");
                        return false;
                    }
                    line.compare_attacks = optarg;
                }
                break;
            case interval_option:
                // Told apart from a wrong number because usage_error drops an empty value, which
                // would leave the other message ending in "not ".
                if (optarg[0] == 0) {
                    usage_error(line, "--interval needs a number of seconds from 0.05 to 3600");
                    return false;
                }
                if (!read_interval(optarg, line.interval_ms)) {
                    usage_error(line, "--interval takes seconds from 0.05 to 3600, not ", optarg);
                    return false;
                }
                break;
            case format_option:
                if (!read_format(optarg, line.format)) {
                    usage_error(line, "unknown format ", optarg, " (table, csv, json or html)");
                    return false;
                }
                break;
            case fights_option: line.fights = true; break;
            case gap_option:
                if (!read_gap(optarg, line.gap_seconds)) {
                    usage_error(line, "--gap needs whole seconds from 0 to 86400");
                    return false;
                }
                // Kept beside the value because the number alone cannot show whether it was typed;
                // 0 is a valid gap too.
                line.gap_given = true;
                break;
            case jobs_option:
                if (!read_jobs(optarg, line.jobs)) {
                    // The 1024 is written out here while read_jobs compares with max_jobs, so the
                    // two have to change together.
                    usage_error(line, "--jobs takes a whole number from 1 to 1024, not ", optarg);
                    return false;
                }
                break;
            // Both '?' and ':' end up here, and option_error tells the cases apart.
            default: option_error(line, code, argv); return false;
        }
    }
}

// The usage errors of --compare and --vs, once the names are known; false when there is one.
bool compare_usage_holds(command_line& line) {
    // The first rule broken gives the message. Past the first four tests, --compare has either two
    // attack names or a --vs with captures on both sides, never both, and what follows only
    // refuses options that do not go with it.
    if (line.has_vs && !line.compare) {
        usage_error(line, "--vs separates the two sides of --compare");
    } else if (!line.compare) {
        return true;
    } else if (line.compare_attacks != nullptr && line.has_vs) {
        usage_error(line, "--compare=ATTACK,ATTACK compares two attacks of the same captures: no --vs");
    } else if (line.compare_attacks == nullptr && !line.has_vs) {
        usage_error(line, "--compare needs --vs between the captures of the two sides");
    } else if (line.has_vs && (line.side_b_first == 0 || line.side_b_first == line.capture_count)) {
        // side_b_first is the index of side B's first capture: 0 means that side A has none, and a
        // value equal to the count means that side B has none.
        usage_error(line, "--compare needs at least one capture on each side of --vs");
    } else if (line.fights) {
        usage_error(line, "--fights cannot be given with --compare");
    } else if (line.follow) {
        usage_error(line, "--follow cannot be given with --compare");
    } else if (line.by_file) {
        usage_error(line, "--by-file cannot be given with --compare");
    } else {
        return true;
    }
    return false;
}

}  // namespace

// Reorders argv in place, and the record keeps pointers into it. On a failed reading the record
// comes back with its command already set, so callers have to look at `what` before using the
// files.
command_line parse_command_line(int argc, char** argv) {
    command_line line;
    line.what = command::report;
    bool convert = false;
    opterr = 0;  // every message is our own one line
    optind = 1;
    // With --vs, the arguments before it and after it are read apart, each part's names left in
    // order after its options; side B's names are then moved to follow side A's.
    const int vs_at = index_of_vs(argc, argv);
    // Without --vs the first part is the whole command line, and the block for side B is skipped.
    const int first_part = vs_at >= 0 ? vs_at : argc;
    if (!read_options(line, first_part, argv, convert)) return line;
    // Saved because reading side B's options sets optind anew, counted from another start.
    const int names_begin = optind;
    int names_end = first_part;
    int side_b_count = 0;
    if (vs_at >= 0) {
        line.has_vs = true;
        char** rest = argv + vs_at;  // "--vs" stands where a program's name would
        int rest_first = 1;
        // A "--" before --vs holds for side B as well: in "-- W M A --vs -x", the "-x" is a
        // capture and not an option.
        if (!options_ended(first_part, argv)) {
            optind = 0;  // a fresh reading of another array
            if (!read_options(line, argc - vs_at, rest, convert)) return line;
            rest_first = optind;
        }
        // Closes the gap left by "--vs" and side B's options. In "braxmore --compare W M A --vs
        // --wide B", "--vs" is argument 5 and B argument 7; B moves to place 5 and the names are W
        // M A B. The place written is always before the one read, so no name is lost.
        for (int at = vs_at + rest_first; at < argc; ++at) argv[names_end + side_b_count++] = argv[at];
        names_end += side_b_count;
    }
    // From here on the command line looks as if it had been typed without --vs; what lies past
    // names_end is left over from the move and must not be read.
    argc = names_end;
    optind = names_begin;
    int names = argc - optind;
    if (convert) {
        // Both files have to be given as plain names, with no captures after them, so the capture
        // fields stay unset in this record.
        if (names != 2 || line.pattern_file != nullptr) {
            return usage_error(line, "--convert takes a weapon file and a monster file");
        }
        line.what = command::convert;
        line.weapon_file = argv[optind];
        line.monster_file = argv[optind + 1];
        return line;
    }
    // Comes before the look at the first name, so with --patterns=FILE even a first name that
    // looks like a pattern file is a capture.
    if (line.pattern_file != nullptr) {  // --patterns=FILE: every name is a capture
        if (names < 1) return usage_error(line, "a pattern file and at least one capture file are needed");
        line.capture_files = argv + optind;
        line.capture_count = names;
    } else if (names >= 1 && is_pattern_file_name(argv[optind])) {
        // Only the first name decides. "R.pat A" is a pattern file with one capture, while "W
        // R.pat A" is read as a weapon file, a monster file and a capture.
        if (names < 2) return usage_error(line, "a pattern file and at least one capture file are needed");
        line.pattern_file = argv[optind];
        line.capture_files = argv + optind + 1;
        line.capture_count = names - 1;
    } else if (names < 3) {
        if (names >= 1) line.weapon_file = argv[optind];  // a pattern file by another name is said as such
        return usage_error(line, "a weapon file, a monster file and at least one capture file are needed");
    } else {
        line.weapon_file = argv[optind];
        line.monster_file = argv[optind + 1];
        line.capture_files = argv + optind + 2;
        line.capture_count = names - 2;
    }
    // For "W M A B --vs C" there are 3 captures, 1 of them on side B, so side B starts at 2. In "W
    // --vs C D" side B's C is used up as the monster file, leaving 1 capture against 2 names of
    // side B; the result is then 0 instead of negative, and compare_usage_holds refuses it.
    // Without --vs it equals the capture count.
    line.side_b_first = side_b_count < line.capture_count ? line.capture_count - side_b_count : 0;
    // Needs side_b_first and the capture count, so it cannot run earlier.
    if (!compare_usage_holds(line)) return line;
    // At least one capture is certain here, as every branch above returned otherwise, so
    // capture_files[0] can be read below. The first rule broken gives the message.
    if (standard_input_named_twice(line)) {
        usage_error(line, "'-' (standard input) can be given only once");
        line.with_help_hint = false;
    } else if (line.follow && line.capture_count != 1) {
        // Built by hand because usage_error takes text only and this message ends in a number.
        line.what = command::usage_error;
        message_builder(line.error)
            .add("--follow follows one capture file, not ")
            .add_number(static_cast<std::uint64_t>(line.capture_count));
    } else if (line.follow && std::strcmp(line.capture_files[0], "-") == 0) {
        usage_error(line, "--follow follows one capture file, not standard input");
    } else if (line.follow && line.explain) {
        usage_error(line, "--explain cannot be given with --follow");
    } else if (line.follow && line.by_file) {
        usage_error(line, "--by-file cannot be given with --follow");
    } else if (line.follow && line.format == report_format::html) {
        usage_error(line, "--format=html cannot be given with --follow");
    }
    return line;
}

}  // namespace braxmore
