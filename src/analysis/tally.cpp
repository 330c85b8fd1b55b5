#include "analysis/tally.hpp"

#include <cstring>

namespace braxmore {

void starttotals(monster_list& list, run_totals& totals) {
    list.monster_count = 0;
    totals = run_totals{};
}

void resetrecords(monster_list& list) {
    for (int index = 0; index < list.monster_count; ++index) {
        mystruct& record = list.monsters[static_cast<std::size_t>(index)];
        mystruct fresh;
        fresh.monster_name = record.monster_name;
        record = fresh;
    }
}

std::string_view name_of(const mystruct& record) {
    return std::string_view(record.monster_name.data(), strnlen(record.monster_name.data(), text_size));
}

}  // namespace braxmore
