// --follow: one capture read as the game client appends to it, the report kept up to date.
//
// On a terminal the report is redrawn in place on the alternate screen, under a status line, at
// most four times a second and only when a count changed; keys r (start over) and q (end) are
// read without Enter. Elsewhere the report comes once at the end, or with --format=json one
// object per line each time the counts changed. Ctrl-C, SIGTERM and SIGHUP end the following:
// the terminal is restored and the last report printed once, with status 0.
#include "run/follow.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "analysis/scan/growing.hpp"
#include "report/export.hpp"
#include "report/report.hpp"
#include "run/attack_report.hpp"
#include "run/command_run.hpp"
#include "run/fight_report.hpp"
#include "run/message.hpp"
#include "run/warnings.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

constexpr std::uint64_t redraw_interval_ms = 250;
constexpr int idle_wait_ms = 1000;
constexpr std::uint64_t backlog_step = 64 * 1024;                     // bytes read between looks at keys and signals
constexpr std::string_view enter_live_view = "\x1b[?1049h\x1b[?25l";  // the alternate screen, no cursor
constexpr std::string_view leave_live_view = "\x1b[?25h\x1b[?1049l";

// What the following keeps between looks at the file.
struct follow_state {
    platform::file_handle file;
    bool open = false;
    bool ever_open = false;
    bool stream = false;        // a FIFO or a device: read as it comes, never cut short or replaced
    bool refused = false;       // the name stands for what cannot be read (a directory, say)
    bool stream_ended = false;  // the stream's writer has gone: nothing more comes
    bool backlog = false;       // the last look stopped before the file's end: the next comes at once
    platform::folder_watch watch;
    std::uint64_t events = 0;         // counted since the counts last started
    std::uint64_t last_event_ms = 0;  // when the events last grew
    std::uint64_t shown_ms = 0;       // when the counts were last shown
    bool changed = false;             // the counts changed since last shown
    bool live = false;                // the report is redrawn on the terminal
    bool keys = false;                // keys are read from the terminal
    std::uint64_t bytes_shown = 0;    // the bytes read when the counts were last shown
    int cut_short_notes = 0;          // notes kept while the live view is up, said after it
    line_tally earlier_sessions;      // the line counts of the sessions before `r` or a cut
    // What was read, to tell the file's bytes still the same: its first bytes, and those just
    // before where reading stands.
    std::array<char, 4096> head{};
    std::size_t head_length = 0;
    std::array<char, 4096> tail{};
    std::size_t tail_length = 0;
    // How the following is to end.
    bool stop = false;         // asked to: a key, a signal
    bool failed = false;       // the capture could not be opened or read
    bool output_gone = false;  // the reader of standard output has gone
};

std::uint64_t events_of(const run_state& state) { return events_counted(totals_of(state.list)); }

// Collects what the report writes, for the screen.
struct screen_text {
    std::array<char, 64 * 1024> bytes;
    std::size_t size = 0;
};
screen_text screen;

bool collect(const char* data, std::size_t size, void* context) {
    auto& text = *static_cast<screen_text*>(context);
    const std::size_t room = text.bytes.size() - text.size;
    const std::size_t taken = size < room ? size : room;
    std::memcpy(text.bytes.data() + text.size, data, taken);
    text.size += taken;
    return true;
}

// Redraws the status line and the table from the top of the screen, each line erased to its end
// and what is below erased, so nothing flickers.
void redraw(run_state& state, const command_line& line, const follow_state& follow, std::uint64_t bytes,
            std::uint64_t now_ms) {
    screen.size = 0;
    output::redirect(collect, &screen);
    print_tables(state, line, state.list, false);
    if (state.fights != nullptr) print_fight_panel(all_fights(state));  // their lengths so far
    output::redirect(nullptr, nullptr);
    static std::array<char, 4 * path_size + 256> status_storage;
    message_builder status(status_storage);
    status.add("Following ").add_quoted(line.capture_files[0]).add(": ");
    if (!follow.open) {
        status.add("waiting for it to appear");
    } else {
        status.add_number(bytes).add(" bytes read, ");
        if (follow.events == 0) {
            status.add("no event yet");
        } else {
            status.add_number(follow.events).add(follow.events == 1 ? " event" : " events");
            status.add(", the last ").add_number((now_ms - follow.last_event_ms) / 1000).add(" s ago");
        }
    }
    status.add("   (r: start over, q: end)");
    output::say("\x1b[H");
    output::say(status.text());
    output::say("\x1b[K\n");
    std::string_view table(screen.bytes.data(), screen.size);
    for (std::size_t end; (end = table.find('\n')) != std::string_view::npos; table.remove_prefix(end + 1)) {
        output::say(table.substr(0, end));
        output::say("\x1b[K\n");
    }
    output::say("\x1b[J");
    output::flush();
}

// Shows the counts: redrawn on the terminal, or one line of JSON. Nothing else shows them before
// the end.
void show(run_state& state, const command_line& line, follow_state& follow, const growing_scan& scan,
          std::uint64_t now_ms) {
    if (follow.live) {
        redraw(state, line, follow, scan.bytes_read, now_ms);
    } else if (line.format == report_format::json) {
        report_sources sources = sources_of(state, line);
        sources.opened_names = state.capture_path.data();  // the capture as opened
        sources.opened_count = follow.open ? 1 : 0;
        attack_rows attacks;
        fight_view fights;
        print_json(report_rows(state, state.list), state.actions, sources,
                   json_options{true, false, exact_figures(state), attacks_of(state, state.list, attacks),
                                fights_to_list(state, line, false, fights)});
        output::flush();
    }
    follow.shown_ms = now_ms;
    follow.bytes_shown = scan.bytes_read;
    follow.changed = false;
}

// Whether the counts are due to be shown now; else how long until they are, in `wait_ms`.
bool due(const command_line& line, const follow_state& follow, std::uint64_t now_ms, int& wait_ms) {
    wait_ms = idle_wait_ms;
    // The live status line counts the seconds since the last event while nothing happens.
    if (follow.live && now_ms - follow.shown_ms >= static_cast<std::uint64_t>(idle_wait_ms)) return true;
    if (!follow.changed || (!follow.live && line.format != report_format::json)) return false;
    const std::uint64_t interval = follow.live ? redraw_interval_ms : static_cast<std::uint64_t>(line.interval_ms);
    if (now_ms - follow.shown_ms >= interval) return true;
    wait_ms = static_cast<int>(interval - (now_ms - follow.shown_ms));
    return false;
}

// The note on standard error that the capture was cut short.
void say_cut_short(const char* name) {
    say_error([&](message_builder& text) {
        text.add("note: ").add_quoted(name).add(" was cut short: the counts start over");
    });
}

// The note, or on the live screen (where it would be drawn over) a count of it for after.
void note_cut_short(const char* name, follow_state& follow) {
    if (follow.live) {
        ++follow.cut_short_notes;
        return;
    }
    say_cut_short(name);
}

void start_over(run_state& state, follow_state& follow) {
    reset_records(state.list);
    add_tallies(follow.earlier_sessions, state.lines);  // the warnings speak of every session
    state.lines = line_tally{};
    follow.events = 0;
    follow.changed = true;
}

// Opens the capture if it is there now. What is there but cannot be opened (a directory, say)
// is refused, as without --follow.
bool try_open(run_state& state, const command_line& line, follow_state& follow) {
    std::strcpy(state.capture_path.data(), line.capture_files[0]);
    switch (platform::open_for_reading(line.capture_files[0], follow.file, state.capture_path.data())) {
        case platform::open_status::found: break;
        case platform::open_status::failed: follow.refused = true; return false;
        case platform::open_status::absent: return false;
    }
    follow.open = true;
    follow.ever_open = true;
    follow.stream = !platform::is_regular_file(follow.file);
    return true;
}

void close_capture(follow_state& follow) {
    if (follow.open) platform::close_file(follow.file);
    follow.open = false;
}

// Keeps the first bytes of the file and those before `offset`, where reading stands.
void keep_marks(follow_state& follow, std::uint64_t offset) {
    const auto read_into = [&](std::array<char, 4096>& into, std::uint64_t from, std::size_t length) {
        const platform::read_result got = platform::read_at(follow.file, from, into.data(), length);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    };
    const auto near = static_cast<std::size_t>(std::min<std::uint64_t>(offset, follow.tail.size()));
    if (follow.head_length < near) follow.head_length = read_into(follow.head, 0, near);
    follow.tail_length = read_into(follow.tail, offset - near, near);
}

// Whether `file` holds, at its start and before `offset`, the bytes that were read there.
bool marks_hold(const follow_state& follow, platform::file_handle file, std::uint64_t offset) {
    std::array<char, 4096> now;
    const auto same = [&](const std::array<char, 4096>& kept, std::uint64_t from, std::size_t length) {
        if (length == 0) return true;
        const platform::read_result got = platform::read_at(file, from, now.data(), length);
        return got == static_cast<platform::read_result>(length) && std::memcmp(now.data(), kept.data(), length) == 0;
    };
    return offset >= follow.tail_length && same(follow.head, 0, follow.head_length) &&
           same(follow.tail, offset - follow.tail_length, follow.tail_length);
}

// Reads and drops the first `bytes` of a file just opened: a file saved again whole is read on
// from where the one it replaced was.
bool skip_bytes(run_state& state, platform::file_handle file, std::uint64_t bytes) {
    while (bytes > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, capture_block_size));
        const platform::read_result got = platform::read_bytes(file, state.capture.block.data(), wanted);
        if (got <= 0) return false;
        bytes -= static_cast<std::uint64_t>(got);
    }
    return true;
}

void forget_marks(follow_state& follow) { follow.head_length = follow.tail_length = 0; }

// Starts the counts over on a file that no longer holds what was read: cut short, or rewritten.
void start_file_over(run_state& state, const command_line& line, follow_state& follow, growing_scan& scan) {
    note_cut_short(line.capture_files[0], follow);
    close_capture(follow);
    restart_growing(scan);
    start_over(state, follow);
    forget_marks(follow);
}

// The name stands for another file now: saved again whole (its bytes begin with what was read),
// it is read on from where reading stood; else (the client rotated its logs) the old file is read
// to its end and the new one from its start, the counts going on.
bool take_new_file(run_state& state, const command_line& line, follow_state& follow, growing_scan& scan) {
    if (read_growing(scan, follow.file) == scan_status::read_failed) return false;
    platform::file_handle next;
    if (platform::open_for_reading(state.capture_path.data(), next) != platform::open_status::found) return true;
    if (!scan.data_ended && marks_hold(follow, next, scan.bytes_read) && skip_bytes(state, next, scan.bytes_read)) {
        platform::close_file(follow.file);
        follow.file = next;
        return true;
    }
    platform::close_file(next);
    finish_growing(scan);
    close_capture(follow);
    forget_marks(follow);
    return !try_open(state, line, follow) || read_growing(scan, follow.file) != scan_status::read_failed;
}

// One look at the file: what it holds now, and whether it was cut short, rewritten or replaced.
bool look(run_state& state, const command_line& line, follow_state& follow, growing_scan& scan) {
    if (!follow.open && !try_open(state, line, follow)) return !follow.refused;
    if (follow.stream) {  // read as far as bytes wait; when its writer went, a next one is waited for
        if (follow.stream_ended) {
            platform::file_handle again;
            if (platform::reopen_stream(state.capture_path.data(), again) != platform::open_status::found) return true;
            platform::close_file(follow.file);
            follow.file = again;
            follow.stream_ended = false;
        }
        return read_growing_stream(scan, follow.file, follow.stream_ended) != scan_status::read_failed;
    }
    if (platform::file_size(follow.file) < scan.bytes_read || !marks_hold(follow, follow.file, scan.bytes_read)) {
        start_file_over(state, line, follow, scan);  // the client started the log again
        if (!try_open(state, line, follow)) return true;
    }
    // A backlog is read a step at a time, so that keys, signals and the feed's interval are
    // looked at between the steps.
    if (read_growing(scan, follow.file, backlog_step, &follow.backlog) == scan_status::read_failed) return false;
    if (follow.backlog) {
        keep_marks(follow, scan.bytes_read);
        return true;
    }
    const platform::file_identity named = platform::identity_of_name(state.capture_path.data());
    if (!scan.data_ended && named.known && named != platform::identity_of(follow.file) &&
        !take_new_file(state, line, follow, scan)) {
        return false;
    }
    if (follow.open) keep_marks(follow, scan.bytes_read);
    return true;
}

void take_key(run_state& state, follow_state& follow, bool& stop) {
    switch (platform::read_key()) {
        case 'q':
        case 'Q': stop = true; break;
        case 'r':
        case 'R': start_over(state, follow); break;
        default: break;
    }
}

// Start: the live view (on a terminal) and the watch on the capture's folder.
void start_follow(const command_line& line, follow_state& follow) {
    follow.live = platform::output_is_smart_terminal();
    follow.keys = follow.live && platform::is_terminal(platform::standard_input());
    follow.changed = follow.live;  // the live view is drawn at once, the feed only on a change
    platform::catch_stop_signals();
    follow.watch = platform::watch_folder_of(line.capture_files[0]);
    if (follow.live) {
        output::say(enter_live_view);
        output::flush();
        platform::set_fatal_signal_text(leave_live_view, false);
        if (follow.keys) platform::enter_key_mode();
    }
}

// Step: one look at the file, the counts shown when due, and a wait for a change, a key or a
// signal. False when the following ends.
bool follow_step(run_state& state, const command_line& line, follow_state& follow, growing_scan& scan) {
    follow.failed = !look(state, line, follow, scan);
    const std::uint64_t now_ms = platform::monotonic_milliseconds();
    if (const std::uint64_t events = events_of(state); events != follow.events || follow.changed) {
        if (events != follow.events) follow.last_event_ms = now_ms;
        follow.events = events;
        follow.changed = true;
    }
    if (follow.live && scan.bytes_read != follow.bytes_shown) follow.changed = true;  // the status line's count
    if (scan.data_ended || follow.failed) return false;  // a byte 26 ends the data: following stops
    int wait_ms = idle_wait_ms;
    if (due(line, follow, now_ms, wait_ms)) show(state, line, follow, scan, now_ms);
    if (!output::healthy()) return false;  // the reader has gone (a closed pipe): nobody to follow for
    if (!follow.open) wait_ms = 250;       // waiting for the file to appear
    if (follow.backlog) wait_ms = 0;       // more is there to read: keys and signals only
    switch (platform::wait_for_change(follow.watch, follow.keys, wait_ms)) {
        case platform::wait_end::looked: break;
        case platform::wait_end::key: take_key(state, follow, follow.stop); break;
        case platform::wait_end::stop: follow.stop = true; break;
        case platform::wait_end::output_gone: follow.output_gone = follow.stop = true; break;
    }
    return !follow.stop;
}

// Finish: the terminal as it was, the last line counted, then the final report (or the feed's
// last object) and the warnings; returns the exit status.
int finish_follow(run_state& state, const command_line& line, follow_state& follow, growing_scan& scan) {
    if (follow.live) {
        if (follow.keys) platform::leave_key_mode();
        output::say(leave_live_view);
        platform::set_fatal_signal_text({}, false);
    }
    // Fights still open end with the capture: the feed's last object must show it.
    bool fights_open = false;
    for (int index = 0; state.fights != nullptr && index < state.fights->count && !fights_open; ++index) {
        fights_open = state.fights->fights[static_cast<std::size_t>(index)].ended_by == fight_end::open;
    }
    if (follow.open) finish_growing(scan);  // a last line without its line feed counts as ever
    if (events_of(state) != follow.events || (follow.open && fights_open)) {
        follow.changed = true;  // so the feed's last object holds it
    }
    close_capture(follow);
    for (; follow.cut_short_notes > 0; --follow.cut_short_notes) say_cut_short(line.capture_files[0]);
    platform::end_watch(follow.watch);
    if (!output::healthy()) return status_aborted;  // finish_run says so
    if (follow.output_gone) {  // nothing was written after the reader went, so no write failed to tell
        say_output_failed("Broken pipe");
        return status_aborted;
    }
    if (follow.failed) {
        say_error([&](message_builder& text) {
            text.add(follow.refused ? "cannot open capture file " : "cannot read capture file ")
                .add_quoted(line.capture_files[0])
                .add(": ")
                .add(platform::failure_reason());
        });
        return status_aborted;
    }
    if (follow.ever_open) {  // the export names the capture as opened
        std::strcpy(state.opened_captures.data(), state.capture_path.data());
        state.opened_capture_count = 1;
    }
    if (!follow.live && line.format == report_format::json) {
        if (follow.changed || follow.shown_ms == 0) show(state, line, follow, scan, platform::monotonic_milliseconds());
    } else {
        print_report(state, line);
    }
    add_tallies(state.lines, follow.earlier_sessions);  // the warnings speak of every session
    say_warnings(state, text_search{});
    return status_complete;
}

}  // namespace

int run_follow(run_state& state, const command_line& line) {
    if (int status = read_setup_files(state, line); status != status_complete) return status;
    if (std::strlen(line.capture_files[0]) >= state.capture_path.size()) {  // its name as opened must fit
        say_error([&](message_builder& text) { text.add("capture file name too long"); });
        return status_aborted;
    }
    follow_state follow;
    scan_options options;
    options.strip_ansi = line.strip_ansi;
    options.fights = fight_tracking_of(state, line);
    growing_scan scan = start_growing(state.capture, state.actions, state.list, state.lines, options);
    start_follow(line, follow);
    while (follow_step(state, line, follow, scan)) {
    }
    return finish_follow(state, line, follow, scan);
}

}  // namespace braxmore
