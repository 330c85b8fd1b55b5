// Processors without a vector line finder: every line is looked at in turn.
#include "analysis/ansi.hpp"
#include "analysis/finder.hpp"

namespace braxmore {

std::string_view best_finder_name() { return "portable"; }

line_finder best_finder() { return nullptr; }

line_classifier classifier_for(line_finder) { return nullptr; }

colour_window_stripper best_colour_window_stripper() { return nullptr; }

std::array<line_finder, 3> runnable_finders() { return {}; }

std::array<colour_window_stripper, 2> runnable_colour_window_strippers() { return {}; }

}  // namespace braxmore
