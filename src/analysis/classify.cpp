#include "analysis/classify.hpp"

#include "analysis/damage.hpp"
#include "analysis/search.hpp"

namespace braxmore {
namespace {

bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

// The tallies of one kind of damage event, in a record or in the run totals.
struct damage_tallies {
    tally& count;
    tally& sum;
    extreme& minimum;
    extreme& maximum;
};

void add_damage(damage_tallies tallies, extreme damage) {
    ++tallies.count;
    tallies.sum += static_cast<tally>(damage);
    if (damage < tallies.minimum) tallies.minimum = damage;
    if (damage > tallies.maximum) tallies.maximum = damage;
}

void apply_miss(mystruct& record, run_totals& totals) {
    ++record.swing_cnt;
    ++record.miss_cnt;
    ++totals.total_swings;
    ++totals.total_miss;
}

void apply_hit(mystruct& record, run_totals& totals, extreme damage) {
    ++record.swing_cnt;
    ++totals.total_swings;
    add_damage({record.hit_cnt, record.tot_hit_damage, record.min_hit, record.max_hit}, damage);
    add_damage({totals.total_hits, totals.total_hit_damage, totals.min_hit, totals.max_hit}, damage);
}

void apply_crit(mystruct& record, run_totals& totals, extreme damage) {
    ++record.swing_cnt;
    ++totals.total_swings;
    add_damage({record.crit_cnt, record.tot_crit_damage, record.min_crit, record.max_crit}, damage);
    add_damage({totals.total_crits, totals.total_crit_damage, totals.min_crit, totals.max_crit}, damage);
}

void apply_backstab(mystruct& record, run_totals& totals, extreme damage) {
    add_damage({record.backstab_cnt, record.tot_backstab_damage, record.min_backstab, record.max_backstab}, damage);
    add_damage({totals.total_backstabs, totals.total_backstab_damage, totals.min_backstab, totals.max_backstab},
               damage);
}

void apply_missed_backstab(mystruct& record, run_totals& totals) {
    ++totals.total_miss_bs;
    ++record.miss_bs_cnt;
}

// The first monster of the list whose name occurs in the line, or null.
mystruct* first_candidate(std::string_view line, monster_list& list) {
    for (int count = 0; count < list.monster_count; ++count) {
        mystruct& record = list.monsters[static_cast<std::size_t>(count)];
        if (contains(line, name_of(record))) return &record;
    }
    return nullptr;
}

// The action kind of a line: the first whose text occurs in it, or -1.
int actionkind(std::string_view line, const action_table& actions) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        if (actions.present[static_cast<std::size_t>(kind)] && contains(line, action_text(actions, kind))) return kind;
    }
    return -1;
}

// countevent for a line whose first " damage" starts at `marker` (npos: it has none); built
// into each caller, as the scan calls it once per found line.
[[gnu::always_inline]] inline void count_event(std::string_view line, int kind, mystruct* record, std::size_t marker,
                                               run_totals& totals) {
    ++totals.text_lines;
    if (record == nullptr) return;
    // A miss line holding " damage!" is a hit; its first " damage!" cannot stand before the
    // first " damage". The damage depends on the line alone, so a hit or crit whose damage is
    // not above 0 would be passed over by every later candidate as well.
    bool counts_as_hit = kind == hit || (kind == miss && marker != std::string_view::npos &&
                                         find_text(line.substr(marker), " damage!") != std::string_view::npos);
    if (counts_as_hit || kind == crit) {
        extreme damage = damage_before(line, marker);
        if (damage <= 0) return;
        if (counts_as_hit) {
            apply_hit(*record, totals, damage);
        } else {
            apply_crit(*record, totals, damage);
        }
    } else if (kind == miss) {
        apply_miss(*record, totals);
    } else if (kind == backstab) {
        apply_backstab(*record, totals, damage_before(line, marker));
    } else {
        apply_missed_backstab(*record, totals);
    }
}

// Adds the line's event of kind `kind` to `record`, the first listed monster in the line (null: none).
void countevent(std::string_view line, int kind, mystruct* record, run_totals& totals) {
    count_event(line, kind, record, find_damage_marker(line), totals);
}

}  // namespace

void count_found_lines(const found_line* lines, int count, monster_list& list, run_totals& totals) {
    for (const found_line* line = lines; line < lines + count; ++line) {
        if (!line->classified) continue;
        mystruct* record = line->monster < 0 ? nullptr : &list.monsters[static_cast<std::size_t>(line->monster)];
        count_event(std::string_view(line->begin, line->length), line->kind, record, line->marker, totals);
    }
}

void countline(std::string_view line, const action_table& actions, monster_list& list, run_totals& totals) {
    int kind = actionkind(line, actions);
    if (kind >= 0) countevent(line, kind, first_candidate(line, list), totals);
}

namespace {

// A pair of bytes as one number: the same as a little-endian 16-bit load, whatever the machine.
std::uint16_t pair_at(const char* at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[1]) << 8);
}

text_probe make_probe(std::string_view text) {
    text_probe probe;
    probe.text = text;
    probe.anchor = static_cast<std::uint8_t>(rarest_index(text));
    if (text.size() < 2) return probe;
    std::size_t last = text.size() - 2;  // the last place a pair starts
    const std::size_t places[] = {0, last / 3, last - last / 3, last};
    for (std::size_t index = 0; index < probe.pairs.size(); ++index) probe.pairs[index] = pair_at(text.data() + places[index]);
    probe.has_pairs = true;
    return probe;
}

// Whether the text can occur in the line, judged by the line's byte pairs alone.
bool may_occur(const line_matcher& matcher, const text_probe& probe, std::size_t line_length) {
    if (probe.text.size() > line_length) return false;
    if (!probe.has_pairs) return true;
    // All four tests at once: one branch per text instead of one per pair.
    const std::uint16_t stamp = matcher.stamp;
    const std::uint16_t* pair_stamp = matcher.pair_stamp.data();
    return ((pair_stamp[probe.pairs[0]] ^ stamp) | (pair_stamp[probe.pairs[1]] ^ stamp) |
            (pair_stamp[probe.pairs[2]] ^ stamp) | (pair_stamp[probe.pairs[3]] ^ stamp)) == 0;
}

bool occurs(const line_matcher& matcher, const text_probe& probe, std::string_view line) {
    return may_occur(matcher, probe, line.size()) &&
           find_text_anchored(line, probe.text, probe.anchor) != std::string_view::npos;
}

void map_line(line_matcher& matcher, std::string_view line) {
    if (++matcher.stamp == 0) {  // the stamps went round: forget every old one
        matcher.pair_stamp.fill(0);
        matcher.stamp = 1;
    }
    const std::uint16_t stamp = matcher.stamp;  // a local: the stores below cannot change it
    std::uint16_t* pair_stamp = matcher.pair_stamp.data();
    const char* at = line.data();
    const char* last = at + line.size();
    for (; at + 1 < last; ++at) pair_stamp[pair_at(at)] = stamp;
}

// The first kind whose text occurs in the mapped line, or -1.
int first_kind(const line_matcher& matcher, std::string_view line) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        auto slot = static_cast<std::size_t>(kind);
        if (matcher.present[slot] && occurs(matcher, matcher.texts[slot], line)) return kind;
    }
    return -1;
}

mystruct* first_prepared_candidate(const line_matcher& matcher, std::string_view line, monster_list& list) {
    for (int index = 0; index < matcher.name_count; ++index) {
        if (occurs(matcher, matcher.names[static_cast<std::size_t>(index)], line)) {
            return &list.monsters[static_cast<std::size_t>(index)];
        }
    }
    return nullptr;
}

}  // namespace

void prepare_matcher(line_matcher& matcher, const action_table& actions, const monster_list& list) {
    matcher.pair_stamp.fill(0);
    matcher.stamp = 0;
    for (int kind = 0; kind < action_kinds; ++kind) {
        auto slot = static_cast<std::size_t>(kind);
        matcher.present[slot] = actions.present[slot];
        matcher.texts[slot] = make_probe(action_text(actions, kind));
    }
    matcher.name_count = list.monster_count;
    for (int index = 0; index < list.monster_count; ++index) {
        matcher.names[static_cast<std::size_t>(index)] = make_probe(name_of(list.monsters[static_cast<std::size_t>(index)]));
    }
}

void countline_prepared(line_matcher& matcher, std::string_view line, monster_list& list, run_totals& totals) {
    map_line(matcher, line);
    int kind = first_kind(matcher, line);
    if (kind >= 0) countevent(line, kind, first_prepared_candidate(matcher, line, list), totals);
}

}  // namespace braxmore
