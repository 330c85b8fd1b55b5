/*
 * Fills the monster list from a file the user names or, when that file does not exist, from names
 * typed at the console, which are then written out as that file. monster_phase chooses by how the
 * open went: a file found is read, an absent one leads to typing, and one that cannot be opened
 * ends the phase, so that it is not overwritten. Prompts and file reading share one line buffer,
 * so a name must be copied into the list before the next read.
 */
#include "setup/monsters.hpp"

#include <charconv>
#include <cstring>

#include "setup/newfile.hpp"
#include "sys/console.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

constexpr console::answer_rule monster_file_rule{"\nMonster name file: [.DAT] ", 10, true, true};
constexpr console::answer_rule monster_name_rule{"", 40, false, false};

// The longest 32-bit number, -2147483648, takes 11 characters, so 12 are enough. to_chars writes
// no zero byte, so the length comes from the end pointer it returns.
void say_number(int number) {
    char digits[12];
    auto result = std::to_chars(digits, digits + sizeof digits, number);
    output::say(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

monster_tally& record_at(monster_list& list, int index) { return list.monsters[static_cast<std::size_t>(index)]; }

phase_status read_monster_file(byte_source& monster_file, line_buffer& buffer, monster_list& list,
                               const file_name& monster_file_name) {
    // Only a complete read returns from inside the switch. The two other outcomes say their own
    // message and share the abort below it, whatever names the list already holds.
    switch (read_monster_list(monster_file, buffer, list)) {
        case list_status::read: return phase_status::done;
        case list_status::too_many:
            output::say("The program has detected more than ");
            say_number(max_monsters);
            output::say(" monster\n");
            say_about("names in monster file: [", monster_file_name, "]!\n");
            break;
        case list_status::read_failed:  // a read error must not pass for a shorter list
            say_about("Unable to read monster file: ", monster_file_name, "\n");
            break;
    }
    output::say("Aborting...\n");
    return phase_status::aborted;
}

phase_status type_monster_names(byte_source& input, line_buffer& buffer, monster_list& list,
                                const file_name& monster_file_name) {
    say_about("Unable to open monster file: ", monster_file_name, "\n\n");
    // Typed names start from an empty list; the index of the next one is the count itself.
    list.monster_count = 0;
    output::say("Enter names for up to ");
    say_number(max_monsters);
    output::say(" monsters to analyze\n");
    output::say("Note: CASE counts!  Enter EXACTLY as they appear in game\n");
    output::say("However, do not include things like nasty, mean, etc...\n");
    output::say("Example: nasty dark avenger would be entered as 'dark avenger'\n");
    output::say("Hit Enter on a blank line to stop, or enter on FIRST line to abort program!\n");
    // A full list ends the typing without a further prompt, and the file is then written as after
    // a blank line.
    while (list.monster_count < max_monsters) {
        std::size_t length = 0;
        console::answer_status answer = console::ask(input, buffer, monster_name_rule, length);
        if (answer == console::answer_status::output_failed) return phase_status::aborted;  // no file after it
        bool ended = answer == console::answer_status::end_of_input;
        if (ended && list.monster_count == 0) {
            console::say_end_of_input();
            return phase_status::aborted;
        }
        // After at least one name, an end of input ends the list as a blank line does: the names
        // typed so far are kept and written, rather than lost with the run.
        if (ended || length == 0) {
            if (list.monster_count == 0) return phase_status::aborted;  // blank first name: nothing written
            break;
        }
        // The extra byte copies the zero that ends the answer, so the buffer must hold one at
        // `length` and the record must have room for length + 1 bytes.
        std::memcpy(record_at(list, list.monster_count++).monster_name.data(), buffer.data(), length + 1);
    }

    // Written under a temporary name and renamed when complete: an interrupted run leaves no half file.
    new_file created;
    if (!begin_new_file(created, monster_file_name.data())) {
        say_about("Unable to open monster file: ", monster_file_name, "\n");
        output::say("Aborting...\n");
        return phase_status::aborted;
    }
    bool written = true;
    // The loop stops at the first failed write, because the new file is discarded then and later
    // lines would have nowhere to go.
    for (int index = 0; index < list.monster_count && written; ++index) {
        written = write_new_line(created, name_of(record_at(list, index)));
    }
    // After a failed write the commit is not tried, so nothing is put under the real name.
    if (!written || !commit_new_file(created, monster_file_name.data())) {
        say_about("Unable to write monster file: ", monster_file_name, "\n");
    }
    // Also reached when the write failed: the names are in the list, so the run can go on and just
    // the file is missing.
    return phase_status::done;
}

}  // namespace

list_status read_monster_list(byte_source& monster_file, line_buffer& buffer, monster_list& list) {
    std::array<char, text_size> name{};
    entry_status status = entry_status::none;
    while ((status = read_entry(monster_file, buffer, name)) == entry_status::entry) {
        // Tested before storing, so a file with exactly max_monsters names is accepted. One entry
        // more gives too_many, with the list full. Names are added after those already in the
        // list, so the caller must pass it empty.
        if (list.monster_count == max_monsters) return list_status::too_many;
        record_at(list, list.monster_count++).monster_name = name;
    }
    // The loop ends at the end of the entries or at a failure, and the last status tells the two
    // apart.
    return status == entry_status::failed ? list_status::read_failed : list_status::read;
}

phase_status monster_phase(byte_source& input, byte_source& monster_file, line_buffer& buffer, monster_list& list,
                           file_name& monster_file_name) {
    console::clear_screen();
    output::say("Please enter the name of the file with the monster names in it\n");
    output::say("If it does not exist, you will be asked to enter the names and\n");
    output::say("it will be created for you\n\n");
    if (ask_file_name(input, buffer, monster_file_rule, ".DAT", monster_file_name) == phase_status::aborted)
        return phase_status::aborted;

    platform::file_handle file;
    switch (platform::open_for_reading(monster_file_name.data(), file)) {
        case platform::open_status::found: {
            // The source must be attached to the open file before the first read. The status is
            // kept in a local so that the file is closed whatever the outcome.
            attach_source(monster_file, file);
            phase_status status = read_monster_file(monster_file, buffer, list, monster_file_name);
            platform::close_file(file);
            return status;
        }
        case platform::open_status::failed:
            // It exists but cannot be read: never overwrite it.
            say_about("Unable to open monster file: ", monster_file_name, "\n");
            output::say("Aborting...\n");
            return phase_status::aborted;
        // The one case that leaves the switch and goes on to typing; the others return.
        case platform::open_status::absent: break;
    }
    return type_monster_names(input, buffer, list, monster_file_name);
}

}  // namespace braxmore
