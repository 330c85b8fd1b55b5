/*
 * Gets the action texts of one weapon into an action_table, either from an existing file or from
 * typed answers. weapon_phase asks for the name and tries to open the file: a found file goes
 * through read_weapon_texts, an absent one is created by create_weapon_file, and a failed open
 * aborts. Both paths go through the kinds in index order, one line a kind, so a line's position
 * alone says which kind it belongs to.
 */
#include "setup/weapon.hpp"

#include <cstring>

#include "setup/newfile.hpp"
#include "sys/console.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

// console::ask keeps two characters fewer than the limit: 10 leaves a base name of 8, and with
// ".CFG" that makes 12.
constexpr console::answer_rule weapon_file_rule{"\nConfig file: [.CFG] ", 10, true, true};
// By the same count a typed text holds at most 39 characters; a longer answer is cut there.
constexpr std::size_t action_text_limit = 41;

phase_status create_weapon_file(byte_source& input, line_buffer& buffer, action_table& actions,
                                const file_name& config_file_name) {
    say_about("Config file [", config_file_name, "] not found...\n");
    // Written under a temporary name and renamed when complete: an interrupted run leaves no half file.
    new_file created;
    if (!begin_new_file(created, config_file_name.data())) {
        say_about("Unable to open Config file [", config_file_name, "]!\n");
        output::say("Aborting...\n");
        return phase_status::aborted;
    }
    for (int kind = 0; kind < action_kinds; ++kind) {
        const console::answer_rule rule{action_string_desc[static_cast<std::size_t>(kind)], action_text_limit, false,
                                        true};
        std::size_t length = 0;
        // A failed output ends the phase here just as the end of input does.
        if (console::ask(input, buffer, rule, length) != console::answer_status::answered) {
            console::say_end_of_input();
            return phase_status::aborted;  // the guard removes the unfinished file
        }
        auto& text = actions.action_string[static_cast<std::size_t>(kind)];
        // The extra byte is the terminator that ask put at buffer[length].
        std::memcpy(text.data(), buffer.data(), length + 1);
        // The rule asks again on an empty answer, so a kind that gets here has a text.
        actions.present[static_cast<std::size_t>(kind)] = true;
        // After a failed write the file is gone: the rest of the texts are only kept.
        if (created.open && !write_new_line(created, std::string_view(text.data(), length))) {
            say_about("Unable to write Config file [", config_file_name, "]\n");
        }
    }
    if (created.open && !commit_new_file(created, config_file_name.data())) {
        say_about("Unable to write Config file [", config_file_name, "]\n");
    }
    // Done even when the file could not be written: the typed texts are in `actions`, and the run
    // can go on with them.
    return phase_status::done;
}

}  // namespace

bool read_weapon_texts(byte_source& config_file, line_buffer& buffer, action_table& actions) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        auto& text = actions.action_string[static_cast<std::size_t>(kind)];
        entry_status status = read_entry(config_file, buffer, text);
        // Kinds read before the failure stay filled in, so the caller must not use the table after
        // false.
        if (status == entry_status::failed) return false;
        actions.present[static_cast<std::size_t>(kind)] = status == entry_status::entry;
    }
    return true;
}

phase_status weapon_phase(byte_source& input, byte_source& config_file, line_buffer& buffer, action_table& actions,
                          file_name& config_file_name) {
    console::clear_screen();
    output::say("Please enter the name of your weapon config file\n");
    output::say("If it does not exist, it will be created for you\n");
    if (ask_file_name(input, buffer, weapon_file_rule, ".CFG", config_file_name) == phase_status::aborted)
        return phase_status::aborted;

    platform::file_handle file;
    switch (platform::open_for_reading(config_file_name.data(), file)) {
        case platform::open_status::found: {
            attach_source(config_file, file);
            bool read = read_weapon_texts(config_file, buffer, actions);
            // Closed before the result is looked at, so that both outcomes release the handle.
            platform::close_file(file);
            if (read) return phase_status::done;
            // A read error must not pass for a weapon with fewer texts.
            say_about("Unable to read Config file [", config_file_name, "]\n");
            output::say("Aborting...\n");
            return phase_status::aborted;
        }
        case platform::open_status::failed:
            // It exists but cannot be read: never overwrite it.
            say_about("Unable to open Config file [", config_file_name, "]!\n");
            output::say("Aborting...\n");
            return phase_status::aborted;
        // Only a file known to be absent leads on to creation.
        case platform::open_status::absent: break;
    }
    return create_weapon_file(input, buffer, actions, config_file_name);
}

}  // namespace braxmore
