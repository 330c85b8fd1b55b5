#include "analysis/scan/explain.hpp"

#include <memory>

#include "analysis/scan/scan_context.hpp"

namespace braxmore {

scan_status explain_capture(platform::file_handle capture_file, capture_storage& storage, const action_table& actions,
                            monster_list& list, line_tally& lines, bool strip_ansi, explain_sink sink,
                            fight_tracking fights) {
    // The scan every other path makes, one line after another on one thread, with a sink.
    scan_context context = make_context(storage, actions, list, lines, scan_finder::per_line);
    context.explain = &sink;
    context.fights = fights;
    // With then rules a line is written once the event it counted is decided, after those before.
    std::unique_ptr<explanation_hold> hold;
    if (actions.patterns != nullptr && actions.patterns->has_then) {
        hold.reset(new explanation_hold);  // its bytes are written before they are read
        context.hold = hold.get();
    }
    return scan_in_order(capture_file, context, strip_ansi);
}

}  // namespace braxmore
