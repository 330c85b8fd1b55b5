#include "sys/faults.hpp"

namespace braxmore::faults {
namespace {

int fault_countdown[4] = {};  // per fault_point: operations until the planned failure

void (*switch_probe)() = nullptr;

int& countdown_of(fault_point point) { return fault_countdown[static_cast<int>(point)]; }

}  // namespace

void fail_operation(fault_point point, int nth) { countdown_of(point) = nth; }

bool failure_pending(fault_point point) { return countdown_of(point) > 0; }

void set_mode_switch_probe(void (*probe)()) { switch_probe = probe; }

void mode_switch_probe() {
    if (switch_probe != nullptr) switch_probe();
}

bool planned_failure(fault_point point) {
    int& countdown = countdown_of(point);
    return countdown > 0 && --countdown == 0;
}

}  // namespace braxmore::faults
