#include "analysis/rules/patterns.hpp"

#include <algorithm>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/damage.hpp"
#include "analysis/rules/search.hpp"

namespace braxmore {
namespace {

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

bool is_wildcard(const template_part& part) { return part.kind == part_kind::monster || part.kind == part_kind::any; }

std::string_view part_text(const pattern_set& set, const template_part& part) {
    return std::string_view(set.text.data() + part.offset, part.length);
}

// Where the number that starts at the digit at `at` ends: its digits, and every further group of
// three digits after a comma. `value` receives the number, commas passed over, up to largest_damage.
std::size_t number_end(std::string_view line, std::size_t at, extreme& value) {
    value = 0;
    for (;;) {
        while (at < line.size() && is_digit(line[at])) {
            const extreme digit = line[at] - '0';
            value = value <= (largest_damage - digit) / 10 ? value * 10 + digit : largest_damage;
            ++at;
        }
        // A comma joins a group of exactly three digits: "1,234" is one number, "1,23" is not.
        if (at + 3 < line.size() && line[at] == ',' && is_digit(line[at + 1]) && is_digit(line[at + 2]) &&
            is_digit(line[at + 3]) && (at + 4 == line.size() || !is_digit(line[at + 4]))) {
            ++at;
            continue;
        }
        return at;
    }
}

// A run of parts without a wildcard between them: it matches at a place or not.
struct block {
    const template_part* first;
    const template_part* last;
};

// Whether the block matches at `at`; `end` and `damage` receive where it ends and its number.
bool block_at(const pattern_set& set, block parts, std::string_view line, std::size_t at, std::size_t& end,
              extreme& damage) {
    for (const template_part* part = parts.first; part != parts.last; ++part) {
        if (part->kind == part_kind::damage) {
            if (at >= line.size() || !is_digit(line[at])) return false;
            at = number_end(line, at, damage);
            continue;
        }
        const std::string_view literal = part_text(set, *part);
        if (line.size() - at < literal.size() || !same_text(line.data() + at, literal)) return false;
        at += literal.size();
    }
    end = at;
    return true;
}

// Where `literal` first stands in `line` at or after `from`, or npos; `likely_at_from`: a search
// of the whole line said it may stand right there, which is looked at first.
std::size_t find_literal(const pattern_set& set, const template_part& literal, std::string_view line, std::size_t from,
                         bool likely_at_from) {
    if (from > line.size()) return std::string_view::npos;
    const std::string_view text = part_text(set, literal);
    if (likely_at_from && line.size() - from >= text.size() && same_text(line.data() + from, text)) return from;
    const std::size_t at = find_text_anchored(line.substr(from), text, literal.rare);
    return at == std::string_view::npos ? at : from + at;
}

bool is_number_byte(char byte) { return is_digit(byte) || byte == ','; }

// The first place at or after `from` where the block, [literal] {damage} literal, matches, found by
// its last literal: the number must end just where that stands, since the literal's first byte
// cannot be part of a number. Matches that end their number at the literal's first place all
// start before any that end it at a later one, whose number cannot reach over the first.
std::size_t find_block_by_literal_after_number(const pattern_set& set, block parts, std::string_view line,
                                               std::size_t from, const line_hints& hints, std::size_t& end,
                                               extreme& damage) {
    const std::size_t lead = parts.first->kind == part_kind::literal ? parts.first->length : 0;
    const template_part& after = parts.last[-1];
    for (std::size_t search = from + lead + 1;; ++search) {
        // A literal that begins with the damage marker stands nowhere before the marker's first
        // place, which the line's search may have found.
        const bool after_marker = after.begins_with_marker && hints.marker_known && hints.marker >= search;
        if (after_marker && hints.marker == std::string_view::npos) return std::string_view::npos;
        if (after_marker) search = hints.marker;
        const std::size_t literal_at = find_literal(set, after, line, search, after_marker);
        if (literal_at == std::string_view::npos) return literal_at;
        std::size_t number_start = literal_at;
        while (number_start > from + lead && is_number_byte(line[number_start - 1])) --number_start;
        for (; number_start < literal_at; ++number_start) {
            if (is_digit(line[number_start]) && block_at(set, parts, line, number_start - lead, end, damage)) {
                return number_start - lead;
            }
        }
        search = literal_at;
    }
}

// The first place at or after `from` where the block matches, or npos.
std::size_t find_block(const pattern_set& set, block parts, std::string_view line, std::size_t from,
                       const line_hints& hints, bool hinted, std::size_t& end, extreme& damage) {
    if (parts.first->search == block_search::by_literal_after_number) {
        return find_block_by_literal_after_number(set, parts, line, from, hints, end, damage);
    }
    while (from <= line.size()) {
        std::size_t at = std::string_view::npos;
        if (parts.first->kind == part_kind::damage) {
            while (from < line.size() && !is_digit(line[from])) ++from;
            if (from == line.size()) return std::string_view::npos;
            at = from;
            // Any later start inside the same number ends where this one does: none can match.
            extreme passed = 0;
            from = number_end(line, at, passed);
        } else {
            at = find_literal(set, *parts.first, line, from, hinted);
            hinted = false;
            if (at == std::string_view::npos) return at;
            from = at + 1;
        }
        if (block_at(set, parts, line, at, end, damage)) return at;
    }
    return std::string_view::npos;
}

// Reads the placeholder at the start of `text` ("{monster}" and so on): its kind, and its length
// in the template; false when it is none of them.
bool read_placeholder(std::string_view text, part_kind& kind, std::size_t& length) {
    constexpr std::array<std::string_view, 3> names = {"{monster}", "{damage}", "{*}"};
    constexpr std::array<part_kind, 3> kinds = {part_kind::monster, part_kind::damage, part_kind::any};
    for (std::size_t at = 0; at < names.size(); ++at) {
        if (text.starts_with(names[at])) {
            kind = kinds[at];
            length = names[at].size();
            return true;
        }
    }
    return false;
}

// Adds `bytes` to the set's text; false when it is full.
bool keep_text(pattern_set& set, std::string_view bytes, std::uint32_t& offset) {
    if (set.text.size() - set.text_used < bytes.size()) return false;
    bytes.copy(set.text.data() + set.text_used, bytes.size());
    offset = static_cast<std::uint32_t>(set.text_used);
    set.text_used += bytes.size();
    return true;
}

// Adds one literal byte to the rule's parts, to the literal part it ends or a new one.
bool add_literal_byte(pattern_set& set, pattern_rule& rule, char byte) {
    template_part* last = rule.part_count > 0 ? &set.parts[static_cast<std::size_t>(set.part_count - 1)] : nullptr;
    std::uint32_t offset = 0;
    if (!keep_text(set, std::string_view(&byte, 1), offset)) return false;
    if (last != nullptr && last->kind == part_kind::literal && last->offset + last->length == offset) {
        ++last->length;
        return true;
    }
    if (set.part_count == max_template_parts) return false;
    set.parts[static_cast<std::size_t>(set.part_count++)] =
        template_part{.kind = part_kind::literal, .offset = offset, .length = 1};
    ++rule.part_count;
    return true;
}

// Cuts the template into the rule's parts.
template_status read_template(pattern_set& set, pattern_rule& rule, std::string_view text,
                              std::string_view& placeholder) {
    for (std::size_t at = 0; at < text.size();) {
        const char byte = text[at];
        if ((byte == '{' || byte == '}') && at + 1 < text.size() && text[at + 1] == byte) {
            if (!add_literal_byte(set, rule, byte)) return template_status::too_much_text;
            at += 2;
            continue;
        }
        if (byte == '}') return template_status::lone_closing_brace;
        if (byte == '{' && at + 2 < text.size() && is_blank(text[at + 1]) && text[at + 2] == '}') {
            // "{ }": a blank that stands where the file's syntax would drop one, as at the start.
            if (!add_literal_byte(set, rule, text[at + 1])) return template_status::too_much_text;
            at += 3;
            continue;
        }
        if (byte != '{') {
            if (!add_literal_byte(set, rule, byte)) return template_status::too_much_text;
            ++at;
            continue;
        }
        part_kind kind = part_kind::literal;
        std::size_t length = 0;
        if (!read_placeholder(text.substr(at), kind, length)) {
            const std::size_t close = text.find('}', at);
            if (close == std::string_view::npos) return template_status::unclosed_brace;
            placeholder = text.substr(at, close + 1 - at);
            return template_status::unknown_placeholder;
        }
        if (kind == part_kind::monster && rule.has_monster) return template_status::two_monsters;
        if (kind == part_kind::damage && rule.has_damage) return template_status::two_damages;
        if (kind == part_kind::monster) rule.has_monster = true;
        if (kind == part_kind::damage) rule.has_damage = true;
        if (set.part_count == max_template_parts) return template_status::too_much_text;
        set.parts[static_cast<std::size_t>(set.part_count++)] = template_part{.kind = kind};
        ++rule.part_count;
        at += length;
    }
    return template_status::taken;
}

// Chooses how each block of the rule is looked for, and the byte each literal is searched by.
// A block is a literal, a number, or a literal, a number and a literal (literal parts next to
// each other are one): it is looked for by its longest literal where that says where it starts.
void plan_block_searches(pattern_set& set, const pattern_rule& rule) {
    template_part* const first = set.parts.data() + rule.first_part;
    template_part* const last = first + rule.part_count;
    for (template_part* part = first; part != last; ++part) {
        if (part->kind != part_kind::literal) continue;
        part->rare = static_cast<std::uint16_t>(rarest_index(part_text(set, *part)));
        part->begins_with_marker = part_text(set, *part).starts_with(damage_marker);
    }
    for (template_part* part = first; part != last;) {
        if (is_wildcard(*part)) {
            ++part;
            continue;
        }
        template_part* block_end = part;
        while (block_end != last && !is_wildcard(*block_end)) ++block_end;
        const template_part& tail = block_end[-1];
        const std::size_t lead = part->kind == part_kind::literal ? part->length : 0;
        const bool number_then_literal = block_end - part >= 2 && tail.kind == part_kind::literal &&
                                         block_end[-2].kind == part_kind::damage &&
                                         !is_number_byte(part_text(set, tail)[0]);
        if (number_then_literal && tail.length > lead) {
            part->search = block_search::by_literal_after_number;
        } else if (part->kind == part_kind::literal) {
            part->search = block_search::by_first_literal;
        }
        part = block_end;
    }
}

}  // namespace

template_status add_rule(pattern_set& set, int kind, bool then, int file_line, std::string_view template_text,
                         std::string_view& placeholder) {
    if (set.rule_count == max_rules) return template_status::too_many_rules;
    pattern_rule rule;
    rule.kind = kind;
    rule.then = then;
    rule.file_line = file_line;
    rule.first_part = set.part_count;
    if (!keep_text(set, template_text, rule.template_offset)) return template_status::too_much_text;
    rule.template_length = static_cast<std::uint32_t>(template_text.size());
    const template_status status = read_template(set, rule, template_text, placeholder);
    if (status != template_status::taken) return status;
    if (rule.has_damage && (kind == miss || kind == missed_backstab)) return template_status::damage_not_taken;
    for (int index = 0; index < rule.part_count; ++index) {
        const template_part& part = set.parts[static_cast<std::size_t>(rule.first_part + index)];
        if (part.kind == part_kind::literal && part.length > rule.anchor_length) {
            rule.anchor_offset = part.offset;
            rule.anchor_length = part.length;
        }
    }
    if (rule.anchor_length == 0 && !set.classic) return template_status::no_literal;
    plan_block_searches(set, rule);
    set.rules[static_cast<std::size_t>(set.rule_count++)] = rule;
    set.has_then = set.has_then || then;
    set.then_names_monster = set.then_names_monster || (then && rule.has_monster);
    return template_status::taken;
}

std::string_view template_of(const pattern_set& set, const pattern_rule& rule) {
    return std::string_view(set.text.data() + rule.template_offset, rule.template_length);
}

std::string_view anchor_of(const pattern_set& set, const pattern_rule& rule) {
    return std::string_view(set.text.data() + rule.anchor_offset, rule.anchor_length);
}

const template_part* first_block_part(const pattern_set& set, const pattern_rule& rule) {
    const template_part* part = set.parts.data() + rule.first_part;
    const template_part* const parts_end = part + rule.part_count;
    while (part != parts_end && is_wildcard(*part)) ++part;
    return part != parts_end ? part : nullptr;
}

bool match_rule(const pattern_set& set, const pattern_rule& rule, std::string_view line, const line_hints& hints,
                rule_match& match) {
    const template_part* part = set.parts.data() + rule.first_part;
    const template_part* const parts_end = part + rule.part_count;
    std::size_t cursor = 0;
    std::size_t monster_begin = 0;
    std::size_t monster_end = line.size();
    extreme damage = 0;
    for (;;) {
        // A run of wildcards, maybe none: the least it takes, and where {monster} stands in it.
        const std::size_t run_start = cursor;
        std::size_t least = 0;
        bool monster_in_run = false;
        bool monster_last = false;
        for (; part != parts_end && is_wildcard(*part); ++part) {
            monster_last = part->kind == part_kind::monster;
            monster_in_run = monster_in_run || monster_last;
            least += monster_last ? 1 : 0;
        }
        if (part == parts_end) {  // the end of the template: every wildcard takes the least it can
            if (line.size() - run_start < least) return false;
            if (monster_in_run) {
                monster_begin = run_start;
                monster_end = run_start + 1;
            }
            break;
        }
        block next{part, part};
        while (next.last != parts_end && !is_wildcard(*next.last)) ++next.last;
        part = next.last;
        std::size_t end = 0;
        const std::size_t from = cursor == 0 ? std::max(least, hints.first_block_from) : run_start + least;
        const bool hinted = cursor == 0 && hints.first_block_hinted;
        const std::size_t at = find_block(set, next, line, from, hints, hinted, end, damage);
        if (at == std::string_view::npos) return false;
        // The wildcards before {monster} take nothing; it takes one character when another
        // follows it, which then takes the rest up to the block, and otherwise all of that.
        if (monster_in_run) {
            monster_begin = run_start;
            monster_end = monster_last ? at : run_start + 1;
        }
        cursor = end;
    }
    match.monster = line.substr(monster_begin, monster_end - monster_begin);
    match.damage = damage;
    return true;
}

bool any_event_rule_matches(const pattern_set& set, std::string_view line) {
    rule_match match;
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        if (!rule.then && match_rule(set, rule, line, match)) return true;
    }
    return false;
}

bool any_then_rule_matches(const pattern_set& set, std::string_view line) {
    rule_match match;
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        if (rule.then && match_rule(set, rule, line, match)) return true;
    }
    return false;
}

}  // namespace braxmore
