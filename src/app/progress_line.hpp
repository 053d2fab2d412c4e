#pragma once

#include <iosfwd>
#include <string>

namespace game::app {

/// A line of progress redrawn in place on a terminal (carriage return, then the text, then the rest of
/// the line erased). Other output on the same screen calls Clear first, so it never lands glued to the
/// progress text. A disabled line writes nothing at all: the program enables it only when standard error
/// is a terminal.
class ProgressLine {
public:
    ProgressLine(std::ostream& to, bool enabled) : to_(to), enabled_(enabled) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Draws `text` in place of the line shown.
    void Show(const std::string& text);
    /// Erases the line shown, if any, leaving the cursor at the start of the empty line.
    void Clear();

    [[nodiscard]] bool enabled() const { return enabled_; }

private:
    std::ostream& to_;
    bool enabled_;
    bool shown_ = false;
};

}  // namespace game::app
