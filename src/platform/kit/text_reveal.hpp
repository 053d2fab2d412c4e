#pragma once

#include <string>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace engine {

/// A typewriter effect: shows a text on its `target` label letter by letter, `lettersPerSecond` letters
/// per second of scaled game time (so a stopped game stops the reveal too). A new Show starts over.
class TextReveal : public Behaviour {
    GANGCITY_TYPE(TextReveal)
    /// The label the letters appear on; the Text on this object when unset.
    Ref<Text> target;
    float lettersPerSecond = 50.f;

    /// Clears the label and starts revealing `text`.
    void Show(const std::string& text);
    /// Shows the whole text at once.
    void Complete();
    /// True while letters are still to come.
    [[nodiscard]] bool IsRevealing() const { return shown_ < full_.size(); }
    /// The text being revealed.
    [[nodiscard]] const std::string& fullText() const { return full_; }

    void Update() override;

private:
    [[nodiscard]] Text* Label();
    void Write();

    std::string full_;
    std::size_t shown_ = 0;
    float elapsed_ = 0.f;
};

}  // namespace engine
