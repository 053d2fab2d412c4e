/*
 * Reveals a text by writing ever longer prefixes of it to a label. Show resets the progress,
 * Update turns elapsed time into a letter count and then a byte count, and Write copies that
 * prefix. Progress is kept in bytes, which Complete sets to the full size to end the reveal.
 */
#include "platform/kit/text_reveal.hpp"

#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"

namespace engine {

GANGCITY_DESCRIBE(TextReveal, Behaviour) {
    t.Field("lettersPerSecond", &TextReveal::lettersPerSecond)
        .Op("Show", &TextReveal::Show)
        .Op("Complete", &TextReveal::Complete)
        .Op("IsRevealing", &TextReveal::IsRevealing);
}

namespace {

/// The byte length of the first `letters` letters of UTF-8 `text` (a letter is one code point).
std::size_t BytesOfLetters(const std::string& text, std::size_t letters) {
    // Steps over a lead byte and its continuation bytes (10xxxxxx), so a cut never splits a code
    // point: one letter of "éa" is 2 bytes.
    std::size_t i = 0;
    for (std::size_t n = 0; n < letters && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) ++i;
    }
    return i;
}

}  // namespace

Text* TextReveal::Label() {
    if (!target) target = gameObject().GetComponent<Text>();
    return target.get();
}

void TextReveal::Write() {
    if (Text* label = Label()) label->text = full_.substr(0, shown_);
}

void TextReveal::Show(const std::string& text) {
    full_ = text;
    shown_ = 0;
    elapsed_ = 0.f;
    Write();
}

void TextReveal::Complete() {
    shown_ = full_.size();
    Write();
}

void TextReveal::Update() {
    if (!IsRevealing()) return;
    elapsed_ += Time::deltaTime();
    // Counted from the total time, so fractions carry over between frames: 0.25 s at 50 per second
    // gives 12 letters.
    const auto letters = static_cast<std::size_t>(std::floor(elapsed_ * lettersPerSecond));
    const std::size_t bytes = BytesOfLetters(full_, letters);
    if (bytes == shown_) return;
    shown_ = bytes;
    Write();
}

}  // namespace engine
