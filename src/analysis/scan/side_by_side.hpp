// Whole captures scanned side by side: each on one worker thread with the one-thread scan, opened
// a few ahead and taken back in order, so that the tallies are those of one thread reading them
// one after another.
#pragma once

#include "analysis/rules/actions.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/tally/tally.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// What the caller of scan_side_by_side tells of one capture it opens.
enum class capture_open { opened, large, failed };

/// The captures of a run, handed out and taken back in order on the calling thread.
struct capture_feed {
    /// Opens capture `index`: opened (then `file` is to be scanned whole by one thread), large
    /// (to be scanned by the caller, in chunks: the feed ends before it) or failed (the feed ends).
    capture_open (*open)(void* context, int index, platform::file_handle& file) = nullptr;
    /// Takes back capture `index` with what its scan gave and the reason of a failed read;
    /// false ends the feed.
    bool (*take)(void* context, int index, platform::file_handle file, scan_status status, const monster_list& list,
                 const line_tally& lines, const char* failure) = nullptr;
    /// Closes capture `index`, opened but not taken because the feed ended before it.
    void (*drop)(void* context, int index, platform::file_handle file) = nullptr;
    /// Called about ten times a second while the next capture in order is still being scanned
    /// (null: nothing is called), for a progress display.
    void (*waiting)(void* context) = nullptr;
    void* context = nullptr;
    int first = 0;  // the index of the first capture to open
    int count = 0;  // the index after the last
};

/// Scans whole captures side by side on up to `workers` threads, each capture from where it
/// stands to its end on one thread into fresh records of `names`, opening them a few ahead and
/// taking them back strictly in order. Returns the index of the capture the feed ended at: the
/// count when all were taken, else one that was large or failed to open, or the one after a
/// take that said stop.
int scan_side_by_side(const capture_feed& feed, int workers, const action_table& actions, const monster_list& names,
                      scan_options options);

}  // namespace braxmore
