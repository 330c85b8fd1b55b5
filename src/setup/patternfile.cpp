#include "setup/patternfile.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/rules/actions.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

// How one line of the file was read.
enum class file_line { line, last_line, none, too_long };

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

// Reads one line into `scratch` as text files are read: up to a line feed, a carriage return
// right before it dropped; a byte 26 ends the file.
file_line read_file_line(byte_source& file, std::span<char> scratch, bool& data_ended, std::string_view& line) {
    std::size_t length = 0;
    bool any = false;
    // A carriage return that came when `scratch` was full: it fits only as the line end's.
    bool carriage_return_held = false;
    while (!data_ended && take_byte(file)) {
        const char byte = file.block[file.position - 1];
        if (byte == data_end_byte) {
            data_ended = true;
            break;
        }
        any = true;
        line = std::string_view(scratch.data(), length);
        if (byte == line_feed) {
            if (!carriage_return_held && length > 0 && scratch[length - 1] == carriage_return) --length;
            line = std::string_view(scratch.data(), length);
            return file_line::line;
        }
        if (carriage_return_held) return file_line::too_long;
        if (length == scratch.size()) {
            if (byte != carriage_return) return file_line::too_long;
            carriage_return_held = true;
            continue;
        }
        scratch[length++] = byte;
    }
    line = std::string_view(scratch.data(), length);
    if (carriage_return_held) return file_line::too_long;
    return any ? file_line::last_line : file_line::none;
}

// Passes over the rest of a line, its line feed included.
void skip_file_line(byte_source& file, bool& data_ended) {
    while (!data_ended && take_byte(file)) {
        const char byte = file.block[file.position - 1];
        if (byte == data_end_byte) data_ended = true;
        if (byte == line_feed) return;
    }
}

// What a rule's kind word counts as: a class, or a kind the file declared.
struct rule_kind {
    int kind = -1;  // the action_kind, or -1 for a word that is none
    bool avoid = false;
    int declared = -1;
};

// The class a word names: an action kind, or avoid (a miss the target avoided).
rule_kind class_named(std::string_view word) {
    constexpr std::array<std::string_view, action_kinds> names = {"miss", "hit", "crit", "backstab", "missed-backstab"};
    for (std::size_t kind = 0; kind < names.size(); ++kind) {
        if (word == names[kind]) return {static_cast<int>(kind), false, -1};
    }
    if (word == "avoid") return {miss, true, -1};
    return {};
}

// The kind a rule's word names: a class, or a kind declared before it.
rule_kind kind_named(const pattern_set& set, std::string_view word) {
    if (const rule_kind named = class_named(word); named.kind >= 0) return named;
    for (int index = 0; index < set.kind_count; ++index) {
        const declared_kind& declared = set.kinds[static_cast<std::size_t>(index)];
        if (name_of(declared) == word) return {declared.kind, declared.avoid, index};
    }
    return {};
}

// Whether a declared kind may be called `name`: ASCII letters, digits and '-', neither a class
// nor a word the file's lines begin with.
bool is_kind_name(std::string_view name) {
    if (name.empty() || name.size() > kind_name_size) return false;
    for (const char byte : name) {
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        if (!letter && !(byte >= '0' && byte <= '9') && byte != '-') return false;
    }
    return name != "then" &&
           std::find(pattern_keywords.begin(), pattern_keywords.end(), name) == pattern_keywords.end();
}

// The word at the start of `text`: up to a blank or a colon.
std::string_view first_word(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && !is_blank(text[length]) && text[length] != ':') ++length;
    return text.substr(0, length);
}

pattern_file_status fault(pattern_error error, int line, std::string_view detail = {}) {
    pattern_file_status status;
    status.error = error;
    status.line = line;
    status.detail_length = detail.copy(status.detail.data(), std::min(detail.size(), status.detail.size() - 1));
    return status;
}

pattern_error error_of(template_status status) {
    switch (status) {
        case template_status::taken: break;
        case template_status::unknown_placeholder: return pattern_error::unknown_placeholder;
        case template_status::unclosed_brace: return pattern_error::unclosed_brace;
        case template_status::lone_closing_brace: return pattern_error::lone_closing_brace;
        case template_status::two_monsters: return pattern_error::two_monsters;
        case template_status::two_damages: return pattern_error::two_damages;
        case template_status::damage_not_taken: return pattern_error::damage_not_taken;
        case template_status::no_literal: return pattern_error::no_literal;
        case template_status::too_many_rules: return pattern_error::too_many_rules;
        case template_status::too_much_text: return pattern_error::too_much_text;
    }
    return pattern_error::none;
}

// A monster line's name as the file writes it: "{{" and "}}" are a brace, "{ }" (or a tab
// between braces) that blank, so that a name can begin with one; any other brace stands as it is.
// False when it is longer than a name can be.
bool decode_name(std::string_view value, std::span<char> name, std::size_t& length) {
    length = 0;
    for (std::size_t at = 0; at < value.size();) {
        char byte = value[at];
        std::size_t step = 1;
        if ((byte == '{' || byte == '}') && at + 1 < value.size() && value[at + 1] == byte) {
            step = 2;
        } else if (byte == '{' && at + 2 < value.size() && is_blank(value[at + 1]) && value[at + 2] == '}') {
            byte = value[at + 1];
            step = 3;
        }
        if (length == name.size() - 1) return false;
        name[length++] = byte;
        at += step;
    }
    return true;
}

// "rules: VALUE": before every rule and monster line, once; "classic" is the one value.
pattern_file_status read_rules_line(std::string_view value, int number, pattern_set& set, const monster_list& list) {
    if (set.classic_line != 0) return fault(pattern_error::rules_twice, number);
    if (set.rule_count > 0 || list.monster_count > 0) return fault(pattern_error::rules_after_rule, number);
    if (value != "classic") return fault(pattern_error::unknown_rules, number, value);
    set.classic = true;
    set.classic_line = number;
    return {};
}

// "kind: NAME as CLASS": a kind of the game's own, declared once, before the rules that use it.
pattern_file_status read_kind_line(std::string_view value, int number, pattern_set& set) {
    std::string_view name = first_word(value);
    if (name.size() < value.size() && value[name.size()] == ':') return fault(pattern_error::not_a_kind_line, number);
    std::string_view rest = skip_blanks(value.substr(name.size()));
    if (!rest.starts_with("as") || rest.size() < 3 || !is_blank(rest[2])) {
        return fault(pattern_error::not_a_kind_line, number);
    }
    rest = skip_blanks(rest.substr(2));
    while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
    if (!is_kind_name(name)) return fault(pattern_error::bad_kind_name, number, name);
    if (kind_named(set, name).declared >= 0) return fault(pattern_error::kind_twice, number, name);
    const rule_kind named = class_named(rest);
    if (named.kind < 0) return fault(pattern_error::unknown_class, number, rest);
    if (set.kind_count == max_kinds) return fault(pattern_error::too_many_kinds, number);
    declared_kind& kind = set.kinds[static_cast<std::size_t>(set.kind_count++)];
    name.copy(kind.name.data(), name.size());
    kind.name_length = name.size();
    kind.kind = named.kind;
    kind.avoid = named.avoid;
    kind.file_line = number;
    return {};
}

// "attack: NAME": the rules after it are that attack's.
pattern_file_status read_attack_line(std::string_view value, int number, pattern_set& set) {
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    if (value.empty() || value.size() > attack_name_size || value.find(',') != std::string_view::npos) {
        return fault(pattern_error::bad_attack_name, number, value);
    }
    for (int index = 0; index < set.attack_count; ++index) {
        const attack_label& attack = set.attacks[static_cast<std::size_t>(index)];
        if (attack.named && name_of(attack) == value) return fault(pattern_error::attack_twice, number, value);
    }
    if (set.attack_count == max_attacks) return fault(pattern_error::too_many_attacks, number);
    attack_label& attack = set.attacks[static_cast<std::size_t>(set.attack_count++)];
    value.copy(attack.name.data(), value.size());
    attack.name_length = value.size();
    attack.named = true;
    attack.file_line = number;
    return {};
}

// The attack a rule read now is of: the last named, or the one without a name that rules
// before the first "attack:" line make.
int attack_of_next_rule(pattern_set& set, int number) {
    if (set.attack_count == 0) {
        set.attacks[0] = attack_label{};
        set.attacks[0].file_line = number;
        set.attack_count = 1;
    }
    return set.attack_count - 1;
}

// "then-lines: N": how many lines after its own an event waits for a then line, once a file.
pattern_file_status read_then_lines(std::string_view value, int number, pattern_set& set) {
    if (set.then_lines_line != 0) return fault(pattern_error::then_lines_twice, number);
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    int lines = 0;
    for (const char digit : value) {
        if (digit < '0' || digit > '9' || lines > max_then_lines) return fault(pattern_error::bad_then_lines, number);
        lines = lines * 10 + (digit - '0');
    }
    if (value.empty() || lines < 1 || lines > max_then_lines) return fault(pattern_error::bad_then_lines, number);
    set.then_lines = lines;
    set.then_lines_line = number;
    return {};
}

// "time: LAYOUT": how a capture line's stamp looks, once a file.
pattern_file_status read_time_line(std::string_view value, int number, pattern_set& set) {
    if (set.time_line != 0) return fault(pattern_error::time_twice, number);
    std::string_view field;
    switch (read_time_layout(value, set.time, field)) {
        case layout_status::taken: break;
        case layout_status::unknown_field: return fault(pattern_error::unknown_time_field, number, field);
        case layout_status::partial_date: return fault(pattern_error::partial_date, number);
        case layout_status::hour_without_half: return fault(pattern_error::hour_without_half, number);
        case layout_status::half_without_hour: return fault(pattern_error::half_without_hour, number);
        case layout_status::too_long: return fault(pattern_error::layout_too_long, number);
    }
    set.time_line = number;
    return {};
}

// Takes one line that is neither blank nor a comment: a rule or a monster line.
pattern_file_status read_rule_line(std::string_view text, int number, pattern_set& set, monster_list& list) {
    std::string_view word = first_word(text);
    std::string_view rest = text.substr(word.size());
    const bool then = word == "then" && !rest.empty() && is_blank(rest.front());
    if (then) {
        rest = skip_blanks(rest);
        word = first_word(rest);
        rest = rest.substr(word.size());
    }
    rest = skip_blanks(rest);
    if (word.empty() || rest.empty() || rest.front() != ':') return fault(pattern_error::not_a_rule, number);
    const std::string_view value = skip_blanks(rest.substr(1));
    if (word == "rules" && !then) return read_rules_line(value, number, set, list);
    if (word == "monster" && !then) {
        if (list.monster_count == max_monsters) return fault(pattern_error::too_many_monsters, number);
        std::array<char, text_size> name{};
        std::size_t length = 0;
        if (!decode_name(value, name, length)) return fault(pattern_error::name_too_long, number);
        set.monster_lines[static_cast<std::size_t>(list.monster_count)] = number;
        add_row(list, std::string_view(name.data(), length));
        return {};
    }
    if (word == "kind" && !then) return read_kind_line(value, number, set);
    if (word == "attack" && !then) return read_attack_line(value, number, set);
    if (word == "then-lines" && !then) return read_then_lines(value, number, set);
    if (word == "time" && !then) return read_time_line(value, number, set);
    if (word == "end") {
        if (then) return fault(pattern_error::then_end, number);
        std::string_view placeholder;
        // An end rule counts no event: it takes {damage} no more than a miss does.
        const template_status taken = add_rule(set, miss, false, number, value, placeholder);
        if (taken != template_status::taken) {
            return fault(error_of(taken), number, taken == template_status::damage_not_taken ? word : placeholder);
        }
        pattern_rule& rule = set.rules[static_cast<std::size_t>(set.rule_count - 1)];
        rule.end = true;
        rule.attack = -1;  // the file's, not an attack's
        set.has_end = true;
        return {};
    }
    const rule_kind kind = kind_named(set, word);
    if (kind.kind < 0) return fault(pattern_error::unknown_kind, number, word);
    std::string_view placeholder;
    const template_status taken = add_rule(set, kind.kind, then, number, value, placeholder);
    if (taken == template_status::taken) {
        pattern_rule& rule = set.rules[static_cast<std::size_t>(set.rule_count - 1)];
        rule.avoid = kind.avoid;
        rule.declared = kind.declared;
        rule.attack = attack_of_next_rule(set, number);
        return {};
    }
    // A rule that cannot take {damage} is named by its kind as written.
    pattern_file_status status =
        fault(error_of(taken), number, taken == template_status::damage_not_taken ? word : placeholder);
    status.kind = kind.kind;
    return status;
}

// What the whole file must have: a rule that is not a then rule, and a {monster} in every such
// rule when there is no list of names to look for.
// Under "rules: classic": the monster is the first listed name in a line, so the file lists them
// and no rule has {monster}.
pattern_file_status check_classic_rules(const pattern_set& set, const monster_list& list) {
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        if (rule.has_monster) return fault(pattern_error::classic_monster, rule.file_line);
    }
    if (list.monster_count == 0) return fault(pattern_error::classic_no_monster, set.classic_line);
    return {};
}

// Whether a then rule of `attack` has {monster}: it can name the monster of an event whose own
// rule names none.
bool then_rule_names(const pattern_set& set, int attack) {
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        if (rule.then && rule.has_monster && rule.attack == attack) return true;
    }
    return false;
}

pattern_file_status check_rules(const pattern_set& set, const monster_list& list, int last_line) {
    if (set.classic) return check_classic_rules(set, list);
    bool plain_rule = false;
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        if (rule.then || rule.end) continue;
        plain_rule = true;
        if (list.monster_count == 0 && !rule.has_monster && !then_rule_names(set, rule.attack)) {
            return fault(pattern_error::monster_missing, rule.file_line);
        }
    }
    if (!plain_rule) return fault(pattern_error::no_plain_rule, last_line > 0 ? last_line : 1);
    return {};
}

}  // namespace

bool classic_rules_are_texts(const pattern_set& set) {
    if (set.time_line != 0) return false;  // the weapon file's scan reads no time stamps
    int last_kind = -1;
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        const bool plain =
            !rule.then && !rule.has_damage &&
            (rule.part_count == 0 ||
             (rule.part_count == 1 && set.parts[static_cast<std::size_t>(rule.first_part)].kind == part_kind::literal));
        if (!plain || rule.avoid || rule.declared >= 0 || rule.end || set.attack_count > 1 || rule.kind <= last_kind ||
            rule.anchor_length > text_size - 1) {
            return false;
        }
        last_kind = rule.kind;
    }
    return true;
}

void classic_texts(const pattern_set& set, action_table& actions, std::array<int, action_kinds>& rule_lines) {
    actions = action_table{};
    rule_lines = {};
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        const auto kind = static_cast<std::size_t>(rule.kind);
        // Carriage returns are dropped wherever they stand, as a weapon file's lines are read.
        std::size_t length = 0;
        for (const char byte : anchor_of(set, rule)) {
            if (byte != carriage_return && length < text_size - 1) actions.action_string[kind][length++] = byte;
        }
        actions.present[kind] = true;
        rule_lines[kind] = rule.file_line;
    }
}

bool looks_like_pattern_file(byte_source& file, std::span<char> scratch) {
    skip_byte_order_mark(file);
    bool data_ended = false;
    for (;;) {
        std::string_view line;
        const file_line got = read_file_line(file, scratch, data_ended, line);
        if (got == file_line::none) return false;
        const std::string_view text = skip_blanks(line);
        if (!text.empty() && text.front() != '#') {
            if (text.starts_with("then ") || text.starts_with("then\t")) return true;
            const std::string_view word = first_word(text);
            const std::string_view rest = skip_blanks(text.substr(word.size()));
            return !rest.empty() && rest.front() == ':' &&
                   std::find(pattern_keywords.begin(), pattern_keywords.end(), word) != pattern_keywords.end();
        }
        if (got == file_line::too_long) skip_file_line(file, data_ended);
        if (got == file_line::last_line) return false;
    }
}

// Folds the last four characters to lower case as it compares, so "Spear.PAT" matches. The length
// test comes first because substr needs a start inside the name.
bool is_pattern_file_name(std::string_view name) {
    constexpr std::string_view extension = ".pat";
    if (name.size() < extension.size()) return false;
    const std::string_view end = name.substr(name.size() - extension.size());
    for (std::size_t at = 0; at < extension.size(); ++at) {
        char byte = end[at];
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
        if (byte != extension[at]) return false;
    }
    return true;
}

pattern_file_status read_pattern_rules(byte_source& file, std::span<char> scratch, pattern_set& set,
                                       monster_list& list) {
    set.rule_count = 0;
    set.kind_count = 0;
    set.attack_count = 0;
    set.part_count = 0;
    set.text_used = 0;
    set.has_then = false;
    set.then_names_monster = false;
    set.then_lines = 1;
    set.then_lines_line = 0;
    set.has_end = false;
    set.time_line = 0;
    set.classic = false;
    set.classic_line = 0;
    list.monster_count = 0;
    list.named_by_scan = false;
    list.attack_count = 1;
    list.past_rows = event_tally{};
    bool data_ended = false;
    int number = 0;
    skip_byte_order_mark(file);
    for (;;) {
        std::string_view line;
        const file_line got = read_file_line(file, scratch, data_ended, line);
        if (got == file_line::none) break;
        ++number;
        if (got == file_line::too_long) {
            const std::string_view start = skip_blanks(line);
            if (start.empty() || start.front() != '#') return fault(pattern_error::line_too_long, number);
            skip_file_line(file, data_ended);  // a comment, however long, says nothing
            continue;
        }
        const std::string_view text = skip_blanks(line);
        if (!text.empty() && text.front() != '#') {
            if (pattern_file_status status = read_rule_line(text, number, set, list);
                status.error != pattern_error::none) {
                return status;
            }
        }
        if (got == file_line::last_line) break;
    }
    if (file.failed) return fault(pattern_error::read_failed, number);
    if (pattern_file_status status = check_rules(set, list, number); status.error != pattern_error::none) return status;
    list.named_by_scan = list.monster_count == 0;
    if (set.attack_count > 1) {
        if (list.named_by_scan) {
            list.attack_count = static_cast<std::int8_t>(set.attack_count);
        } else {
            repeat_names_for_attacks(list, set.attack_count);
        }
    }
    return {};
}

}  // namespace braxmore
