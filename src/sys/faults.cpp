/*
 * Lets chosen operations fail on demand, by counting calls to a fault point or by matching a file
 * offset, and calls optional probes. Plans are stored first and consulted later by the code
 * performing the operations.
 */
#include "sys/faults.hpp"

#include <atomic>

namespace braxmore::faults {
namespace {

// Per fault_point: operations until the planned failure. Atomic: the scan reads on several
// threads at once.
std::atomic<int> fault_countdown[5] = {};

std::atomic<std::uint64_t> failing_offset{no_offset};
std::atomic<void (*)(std::uint64_t)> read_probe{nullptr};

void (*switch_probe)() = nullptr;

std::atomic<int>& countdown_of(fault_point point) { return fault_countdown[static_cast<int>(point)]; }

}  // namespace

void fail_operation(fault_point point, int nth) { countdown_of(point).store(nth); }

bool failure_pending(fault_point point) { return countdown_of(point).load() > 0; }

void set_mode_switch_probe(void (*probe)()) { switch_probe = probe; }

void mode_switch_probe() {
    if (switch_probe != nullptr) switch_probe();
}

// Counts down once per call while armed: with 3 planned, two calls return false, the third returns
// true and leaves 0, which disarms it.
bool planned_failure(fault_point point) {
    std::atomic<int>& countdown = countdown_of(point);
    int left = countdown.load();
    // A lost exchange reloads left, so concurrent callers take different counts and just one sees
    // 1.
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

void fail_reads_covering(std::uint64_t offset) { failing_offset.store(offset); }

void set_read_probe(void (*probe)(std::uint64_t offset)) { read_probe.store(probe); }

bool positions_watched() { return failing_offset.load() != no_offset || read_probe.load() != nullptr; }

bool read_fails_at(std::uint64_t offset, std::size_t size) {
    if (auto probe = read_probe.load()) probe(offset);
    const std::uint64_t failing = failing_offset.load();
    // Comparing first keeps the unsigned subtraction from wrapping. A read of 50 bytes at 100
    // covers 149 but not 150.
    return failing != no_offset && failing >= offset && failing - offset < size;
}

}  // namespace braxmore::faults
