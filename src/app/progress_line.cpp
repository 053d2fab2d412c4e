#include "app/progress_line.hpp"

#include <ostream>

namespace game::app {

namespace {
// Carriage return, then "erase to the end of the line".
constexpr const char* kWipe = "\r\x1b[K";
}  // namespace

void ProgressLine::Show(const std::string& text) {
    if (!enabled_) return;
    to_ << kWipe << text << std::flush;
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!enabled_ || !shown_) return;
    to_ << kWipe << std::flush;
    shown_ = false;
}

}  // namespace game::app
