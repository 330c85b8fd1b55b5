// The seam through which tests make file operations fail, shared by every platform.
#pragma once

namespace braxmore::faults {

/// The file operations a test can make fail.
enum class fault_point { read, write, close, rename };

/// Test seam: the `nth` operation of that kind from now on fails (0: none planned).
void fail_operation(fault_point point, int nth);

/// Whether a failure planned by fail_operation has not happened yet.
bool failure_pending(fault_point point);

/// Test seam: `probe` is called inside each switch of the terminal modes, where a signal must
/// wait until the switch is complete (null: nothing is called).
void set_mode_switch_probe(void (*probe)());

/// Calls the probe set by set_mode_switch_probe, if any.
void mode_switch_probe();

/// Counts one operation of that kind; true when it is the one planned to fail.
bool planned_failure(fault_point point);

}  // namespace braxmore::faults
