/*
 * Lays out the canvases of small scenes as panels of widgets, then feeds input events to Controls
 * and checks what the game objects do. LayoutPanels turns the live objects into boxes with a kind,
 * label and value; Controls::Apply uses those boxes to find what a pointer touches and changes the
 * object behind it. The panels are computed once per scene and reused, while results are read from
 * the components or from click counters. The last tests cover labels derived from object names and
 * typing into a text field.
 */
#include <gtest/gtest.h>

#include "frontend/controls.hpp"
#include "frontend/ui_layout.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/ui.hpp"
#include "scenes/scene_parts.hpp"

namespace game::frontend {
namespace {

using game::scenes::ButtonWith;
using game::scenes::Label;
using game::scenes::Object;
using game::scenes::Panel;

// The layout and Controls must be given the same window size, since pointer positions are matched
// against the laid-out boxes.
constexpr int kW = 1280;
constexpr int kH = 720;

/// A scene of a HUD canvas (a button, an on-screen control) and a pause-like panel above it (a text, a
/// button that counts its clicks, a slider, a bar), plus a faded canvas and a locked one.
class UiLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers a builder; the objects exist once the scene is loaded at the end of SetUp. The
        // button callbacks capture the fixture, so clicks land in its counters.
        engine_.RegisterScene("Ui", [this](engine::Scene&) {
            engine::GameObject& hud = Panel("HUDCanvas", nullptr, true);
            ButtonWith("OnClickPause", &hud, [this] { ++hudClicks; });
            // Has a touch control and no button, so it is laid out as a pad that pointers hold.
            // NOSBtn below has both and is laid out as a button.
            Object("Throttle", &hud).AddComponent<engine::TouchControl>();
            ButtonWith("NOSBtn", &hud, [this] { ++nosClicks; }).gameObject().AddComponent<engine::TouchControl>();
            engine::GameObject& pause = Panel("PausePanel", nullptr, true);
            Label("Title", &pause, "Paused");
            ButtonWith("OnClickResume", &pause, [this] { ++resumeClicks; });
            game::scenes::SliderObject("MusicSlider", &pause, 0.5f);
            game::scenes::FillImage("Progress", &pause, 0.25f);
            // The text's parent is created inactive, which must keep the text out of the pause
            // panel's widgets.
            Label("Hidden", &Object("Closed", &pause, false), "not shown");
            engine::GameObject& faded = Panel("Faded", nullptr, true);
            // With alpha 0 the whole canvas is missing from the layout, unlike the locked canvas
            // below, which stays in it with its button disabled.
            faded.GetComponent<engine::CanvasGroup>()->alpha = 0.f;
            ButtonWith("Ghost", &faded, [] {});
            engine::GameObject& locked = Panel("Locked", nullptr, true);
            locked.GetComponent<engine::CanvasGroup>()->interactable = false;
            locked.GetComponent<engine::CanvasGroup>()->blocksRaycasts = false;
            ButtonWith("LockedButton", &locked, [this] { ++lockedClicks; });
        });
        engine_.LoadSceneImmediate("Ui");
    }

    // Returns a pointer into the caller's vector, so that vector must outlive it; null when no
    // panel has the name. WidgetOf works the same way on a panel's widgets.
    const PanelView* Find(const std::vector<PanelView>& panels, const std::string& name) {
        for (const PanelView& p : panels)
            if (p.name == name) return &p;
        return nullptr;
    }
    static const Widget* WidgetOf(const PanelView& p, const std::string& object) {
        for (const Widget& w : p.widgets)
            if (w.object->name == object) return &w;
        return nullptr;
    }
    static glm::vec2 Centre(const Box& b) { return {b.x + b.w / 2, b.y + b.h / 2}; }

    // Declared before the counters, but nothing is built until SetUp, when the counters already
    // hold 0.
    engine::Engine engine_;
    int hudClicks = 0;
    int resumeClicks = 0;
    int lockedClicks = 0;
    int nosClicks = 0;
};

TEST_F(UiLayout, ShowsEveryShowingCanvasWithItsWidgets) {
    const auto panels = LayoutPanels(engine_, kW, kH);
    ASSERT_FALSE(panels.empty());
    // The HUD comes first in the list, which is what lets the panels after it count as lying above
    // it.
    EXPECT_TRUE(panels.front().hud);
    EXPECT_EQ(panels.front().name, "HUDCanvas");
    EXPECT_EQ(Find(panels, "Faded"), nullptr) << "a faded-out canvas is not drawn";
    const PanelView* pause = Find(panels, "PausePanel");
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->hud);
    // Widgets keep the order in which their objects were created: Title, OnClickResume,
    // MusicSlider, Progress. The indexes below rely on it.
    ASSERT_EQ(pause->widgets.size(), 4u) << "text, button, slider, bar; the inactive child is left out";
    EXPECT_EQ(pause->widgets[0].label, "Paused");
    EXPECT_EQ(pause->widgets[1].label, "Resume");
    // Slider position and bar fill arrive in the same value field, so 0.5 and 0.25 show that each
    // was read from its own component.
    EXPECT_NEAR(pause->widgets[2].value, 0.5f, 1e-6);
    EXPECT_NEAR(pause->widgets[3].value, 0.25f, 1e-6);
    // No widget may stick out of its panel's box on any side; a part outside would be drawn and
    // clicked beyond the panel.
    for (const Widget& w : pause->widgets) {
        EXPECT_GE(w.box.x, pause->box.x);
        EXPECT_LE(w.box.x + w.box.w, pause->box.x + pause->box.w);
        EXPECT_GE(w.box.y, pause->box.y);
        EXPECT_LE(w.box.y + w.box.h, pause->box.y + pause->box.h);
    }
    const Widget* pad = WidgetOf(panels.front(), "Throttle");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->kind, Widget::Kind::Pad);
}

TEST_F(UiLayout, ClicksReachTheWidgetUnderThemAndNothingBelowAPanel) {
    const auto panels = LayoutPanels(engine_, kW, kH);
    const PanelView& pause = *Find(panels, "PausePanel");
    const PanelView& locked = *Find(panels, "Locked");
    Controls controls(kW, kH);
    // A full click is a press and a release of mouse button 1 at one spot, in window pixels.
    // Leaving out the release would keep the pointer down for the next click.
    auto click = [&](glm::vec2 at) {
        controls.Apply(engine_, {InputEvent::Kind::MouseDown, "", 1, at.x, at.y}, panels);
        controls.Apply(engine_, {InputEvent::Kind::MouseUp, "", 1, at.x, at.y}, panels);
    };
    click(Centre(WidgetOf(pause, "OnClickResume")->box));
    EXPECT_EQ(resumeClicks, 1);
    const Widget* lockedButton = WidgetOf(locked, "LockedButton");
    // The locked canvas is still laid out; its group's interactable and blocksRaycasts flags are
    // off, and the button shows up as not enabled.
    EXPECT_FALSE(lockedButton->enabled);
    click(Centre(lockedButton->box));
    EXPECT_EQ(lockedClicks, 0) << "a canvas that refuses interaction lets no click through";
    const Widget* hudButton = WidgetOf(*Find(panels, "HUDCanvas"), "OnClickPause");
    // Checked first because a panel over this spot would swallow the click and make the count
    // below meaningless. OverPanel is false here although the HUD canvas is there, so the HUD
    // itself does not count as a panel.
    ASSERT_FALSE(OverPanel(panels, Centre(hudButton->box)));
    click(Centre(hudButton->box));
    EXPECT_EQ(hudClicks, 1);
    // A panel covers the HUD below it: its empty title row takes the click and runs nothing.
    EXPECT_EQ(HitTest(panels, {pause.box.x + 4, pause.box.y + 4}), nullptr);
    EXPECT_TRUE(OverPanel(panels, {pause.box.x + 4, pause.box.y + 4}));
}

// A control counts as pressed while at least one pointer holds it. Finger 4 and the mouse both
// press the pad, so lifting the finger leaves it pressed and releasing the mouse frees it.
TEST_F(UiLayout, PointersHoldControlsAndDragSliders) {
    const auto panels = LayoutPanels(engine_, kW, kH);
    const Widget* pad = WidgetOf(*Find(panels, "HUDCanvas"), "Throttle");
    auto* control = pad->object->GetComponent<engine::TouchControl>();
    Controls controls(kW, kH);
    const glm::vec2 at = Centre(pad->box);
    // Finger positions are fractions of the window, hence the division by its width and height,
    // while mouse positions are pixels. On a 1280 wide window, pixel 320 is 0.25 for a finger.
    controls.Apply(engine_, {InputEvent::Kind::FingerDown, "", 4, at.x / kW, at.y / kH}, panels);
    controls.Apply(engine_, {InputEvent::Kind::MouseDown, "", 1, at.x, at.y}, panels);
    EXPECT_TRUE(control->pressed);
    controls.Apply(engine_, {InputEvent::Kind::FingerUp, "", 4, at.x / kW, at.y / kH}, panels);
    EXPECT_TRUE(control->pressed) << "the mouse still holds it";
    controls.Apply(engine_, {InputEvent::Kind::MouseUp, "", 1, at.x, at.y}, panels);
    EXPECT_FALSE(control->pressed);

    const Widget* slider = WidgetOf(*Find(panels, "PausePanel"), "MusicSlider");
    // The component is read directly because the panels are a snapshot: the value in the slider's
    // widget stays at 0.5 while the drag changes the component.
    auto* s = slider->object->GetComponent<engine::Slider>();
    const Box& b = slider->box;
    // The press alone already moves the slider: from 0.5 to about 0 at its left edge. The move to
    // the right edge then takes it to about 1.
    controls.Apply(engine_, {InputEvent::Kind::MouseDown, "", 1, b.x + 1, b.y + 5}, panels);
    EXPECT_NEAR(s->value, 0.f, 0.01f);
    controls.Apply(engine_, {InputEvent::Kind::MouseMove, "", 1, b.x + b.w, b.y + 5}, panels);
    EXPECT_NEAR(s->value, 1.f, 0.01f);
    controls.Apply(engine_, {InputEvent::Kind::MouseUp, "", 1, b.x + b.w, b.y + 5}, panels);
    // This move goes back to the left edge with no button held. If the release had not ended the
    // drag, the value would fall to 0 again.
    controls.Apply(engine_, {InputEvent::Kind::MouseMove, "", 1, b.x, b.y + 5}, panels);
    EXPECT_NEAR(s->value, 1.f, 0.01f) << "a released slider stays where it was left";
}

// When an object has both components the button wins: the press runs its click and does not set
// the control's pressed flag.
TEST_F(UiLayout, AControlThatIsAlsoAButtonIsTappedNotHeld) {
    const auto panels = LayoutPanels(engine_, kW, kH);
    const Widget* nos = WidgetOf(*Find(panels, "HUDCanvas"), "NOSBtn");
    ASSERT_NE(nos, nullptr);
    EXPECT_EQ(nos->kind, Widget::Kind::Button);
    Controls controls(kW, kH);
    const glm::vec2 at = Centre(nos->box);
    controls.Apply(engine_, {InputEvent::Kind::MouseDown, "", 1, at.x, at.y}, panels);
    // The count is already 1 before the release, so the click runs on the press.
    EXPECT_EQ(nosClicks, 1);
    EXPECT_FALSE(nos->object->GetComponent<engine::TouchControl>()->pressed) << "its own click decides what it holds";
    controls.Apply(engine_, {InputEvent::Kind::MouseUp, "", 1, at.x, at.y}, panels);
}

TEST(ButtonLabel, ReadsAsWords) {
    engine::Engine engine;
    struct Case {
        const char* name;
        const char* label;
    };
    // A leading OnClick, OnCLick or ON is dropped, the rest is split before capitals, and the
    // first letter is raised: "ONStartRampLevel" gives "Start Ramp Level" and "ok" gives "Ok".
    // "Offinvntry" shows that a name merely beginning with "O" keeps all its letters. An index in
    // brackets becomes a plain number.
    const Case cases[] = {
        {"OnClickResume", "Resume"},      {"OnCLickHome", "Home"},      {"ReviveForCash", "Revive For Cash"},
        {"ONStartRampLevel", "Start Ramp Level"}, {"ok", "Ok"},          {"Offinvntry", "Offinvntry"},
        {"CloseOfferPanel", "Close Offer Panel"}, {"BuyGunBtn[2]", "Buy Gun Btn 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ButtonLabel(engine::GameObject::Create(c.name)), c.label) << c.name;
    // A text among the object's children takes precedence over its name; without it the label here
    // would be "Buy".
    engine::GameObject& withText = engine::GameObject::Create("OnClickBuy");
    Label("Caption", &withText, "Buy for 500");
    EXPECT_EQ(ButtonLabel(withText), "Buy for 500");
}

}  // namespace
}  // namespace game::frontend

namespace game::frontend {
namespace {

/// A name field on a panel, typed into by keys as the window delivers them.
TEST(TypedText, KeysTypeIntoTheClickedFieldUntilReturnEntersOrEscapeDropsIt) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        /// What the field holds afterwards, and whether its edit ended (entered).
        const char* text;
        bool entered;
    };
    const Case cases[] = {
        {"letters, digits and a space", {"J", "O", "Space", "7", "M", "Return"}, "Maxjo 7m", true},
        {"shift gives capitals", {"Left Shift", "B", "Left Shift", "E", "Return"}, "MaxBe", true},
        {"backspace takes the last letter", {"Backspace", "Backspace", "I", "Return"}, "Mi", true},
        {"keys that are no letters type nothing", {"Tab", "F1", "Up", "Return"}, "Max", true},
        {"the field's limit holds", {"A", "B", "C", "D", "E", "F", "G", "Keypad Enter"}, "Maxabcde", true},
        {"escape leaves the field as it was", {"Z", "Z", "Escape"}, "Max", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine and new Controls per case, so neither a half-finished edit nor a held shift
        // carries over.
        engine::Engine engine;
        // Set by the scene's builder, so it is null until LoadSceneImmediate has run.
        engine::InputField* field = nullptr;
        int ends = 0;
        engine.RegisterScene("Name", [&](engine::Scene&) {
            engine::GameObject& panel = Panel("NamePanel", nullptr, true);
            engine::GameObject& input = Object("input", &panel);
            field = &input.AddComponent<engine::InputField>();
            field->text = "Max";
            field->characterLimit = 8;
            // Counts how often the edit is reported as ended, which tells an entered name from a
            // dropped one.
            field->onEndEdit.AddListener([&ends](const std::string&) { ++ends; });
        });
        engine.LoadSceneImmediate("Name");
        Controls controls(kW, kH);
        auto panels = LayoutPanels(engine, kW, kH);
        // Points into panels, which therefore has to stay alive and unchanged while the widget is
        // in use.
        const Widget* w = nullptr;
        for (const PanelView& p : panels)
            for (const Widget& x : p.widgets)
                if (x.kind == Widget::Kind::Input) w = &x;
        ASSERT_NE(w, nullptr);
        const glm::vec2 at{w->box.x + 5, w->box.y + 5};
        controls.Apply(engine, {InputEvent::Kind::MouseDown, "", 1, at.x, at.y}, panels);
        controls.Apply(engine, {InputEvent::Kind::MouseUp, "", 1, at.x, at.y}, panels);
        // Clicking the field starts the edit, and from here on keys go to it. Without this check a
        // missed click would show up as a puzzling text mismatch.
        ASSERT_EQ(controls.editing(), &field->gameObject());
        // Shift is held from its first press to its second in the list.
        bool shift = false;
        for (const char* key : c.keys) {
            const std::string k = key;
            if (k == "Left Shift") {
                shift = !shift;
                controls.Apply(engine, {shift ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, k}, panels);
                // Skips the press and release below, which would let go of shift straight away and
                // type the next letter in lower case.
                continue;
            }
            controls.Apply(engine, {InputEvent::Kind::KeyDown, k}, panels);
            controls.Apply(engine, {InputEvent::Kind::KeyUp, k}, panels);
        }
        EXPECT_EQ(controls.editing(), nullptr) << "the edit is over";
        EXPECT_EQ(field->text, c.text);
        // Return and Keypad Enter report the end once; Escape ends the edit too but reports
        // nothing.
        EXPECT_EQ(ends, c.entered ? 1 : 0);
        EXPECT_FALSE(controls.view().bigMap) << "typed keys do not reach the game";
    }
}

}  // namespace
}  // namespace game::frontend
