/*
 * Checks small parts of the platform by what their users see: the letters on a label, the flag a
 * binding reads, the fog setting. The TextReveal tests move game time with Advance, while the
 * touch and fog tests need no frame at all.
 */
#include <gtest/gtest.h>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/text_reveal.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

namespace engine {
namespace {

TEST(TextReveal, LettersAppearAtTheRateOfGameTimeAndANewTextStartsOver) {
    Engine engine;
    GameObject& o = GameObject::Create("Detail");
    auto& label = o.AddComponent<Text>();
    auto& reveal = o.AddComponent<TextReveal>();
    reveal.lettersPerSecond = 50.f;
    reveal.Show("Take them out before they scatter.");
    EXPECT_EQ(label.text, "");
    // At 50 letters a second 0.11 s is worth 5.5 letters, and just the 5 whole ones show, the
    // space included.
    engine.Advance(0.11);
    EXPECT_EQ(label.text, "Take ");
    engine.SetTimeScale(0.f);
    engine.Advance(1.0);
    EXPECT_EQ(label.text, "Take ");
    engine.SetTimeScale(1.f);
    reveal.Show("Wreck it.");
    EXPECT_EQ(label.text, "");
    engine.Advance(1.0);
    EXPECT_EQ(label.text, "Wreck it.");
    EXPECT_FALSE(reveal.IsRevealing());
}

TEST(TextReveal, AMultiByteLetterIsNeverCut) {
    Engine engine;
    GameObject& o = GameObject::Create("Detail");
    auto& label = o.AddComponent<Text>();
    auto& reveal = o.AddComponent<TextReveal>();
    reveal.lettersPerSecond = 1.f;
    // Three letters in five bytes, since the first and last take two each in UTF-8. After one
    // letter the label must hold 2 bytes, after two letters 3.
    reveal.Show("\xC3\xA9t\xC3\xA9");
    engine.Advance(1.01);
    EXPECT_EQ(label.text, "\xC3\xA9");
    engine.Advance(1.0);
    EXPECT_EQ(label.text, "\xC3\xA9t");
}

TEST(TouchControl, PressAndReleaseNotifyTheirBindingsAfterSettingTheFlag) {
    Engine engine;
    GameObject& o = GameObject::Create("Brake");
    auto& control = o.AddComponent<TouchControl>();
    std::vector<std::pair<bool, bool>> seen;
    // Notes the flag as the binding finds it during the call, which tells whether it was set
    // before or after the notice.
    control.onPointerDown.AddSceneBinding([&] { seen.emplace_back(true, control.pressed); });
    control.onPointerUp.AddSceneBinding([&] { seen.emplace_back(false, control.pressed); });
    control.PointerDown();
    control.PointerUp();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, true));
    EXPECT_EQ(seen[1], std::make_pair(false, false));
}

TEST(RenderSettings, FogBelongsToEachEngine) {
    {
        // The inner block ends this engine before the next begins, so fog left on here would show
        // up there.
        Engine engine;
        EXPECT_FALSE(RenderSettings::fog());
        RenderSettings::SetFog(true);
        EXPECT_TRUE(RenderSettings::fog());
    }
    Engine next;
    EXPECT_FALSE(RenderSettings::fog());
}

}  // namespace
}  // namespace engine
