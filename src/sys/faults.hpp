// The seam through which tests make file operations fail, shared by every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace braxmore::faults {

/// The operations a test can make fail: file operations, and getting a scan worker's blocks.
enum class fault_point { read, write, close, rename, allocate };

/// Test seam: the `nth` operation of that kind from now on fails (0: none planned).
void fail_operation(fault_point point, int nth);

/// Whether a failure planned by fail_operation has not happened yet.
bool failure_pending(fault_point point);

/// Test seam: `probe` is called inside each switch of the terminal modes, where a signal must
/// wait until the switch is complete (null: nothing is called).
void set_mode_switch_probe(void (*probe)());

/// Calls the probe set by set_mode_switch_probe, if any.
void mode_switch_probe();

/// No offset: no read fails by where it reads.
inline constexpr std::uint64_t no_offset = ~std::uint64_t{0};

/// Test seam: from now on every read of a file whose bytes include `offset` fails, as at a bad
/// place on a disk (no_offset: none).
void fail_reads_covering(std::uint64_t offset);

/// Test seam: `probe` is told the offset of every read of a file before it happens (null: none).
void set_read_probe(void (*probe)(std::uint64_t offset));

/// Whether a read must find out where it reads, for the two seams above.
bool positions_watched();

/// Tells the probe of a read of `size` bytes at `offset`; true when the read must fail.
bool read_fails_at(std::uint64_t offset, std::size_t size);

/// Counts one operation of that kind; true when it is the one planned to fail.
bool planned_failure(fault_point point);

}  // namespace braxmore::faults
