/*
 * Builds the daily bonus ladder, the fortune wheel, the exit panel and the intro loader onto a
 * main menu that already has its panels. BuildMainMenuDaily takes the panels from MenuManager and
 * passes them to one builder per feature. Each builder creates objects, stores pointers to them in
 * the controller's fields and binds buttons to the controller's methods. Nothing is played or
 * awarded here: the work happens later, in the button callbacks and the components.
 */
#include <fmt/format.h>

#include <glm/glm.hpp>

#include <cmath>

#include "economy/dailybonus.hpp"
#include "economy/fortune_wheel.hpp"
#include "menu/go_to_main_scene.hpp"
#include "menu/menu_manager.hpp"
#include "menu/scene_changer.hpp"
#include "platform/engine.hpp"
#include "platform/plane_physics.hpp"
#include "platform/sprite.hpp"
#include "platform/ui_animation.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/scenes.hpp"

namespace game::scenes {

namespace {

using GO = engine::GameObject;

constexpr int kBonusDays = Dailybonus::kDays;
// Twelve segments take 30 degrees each. The literals 30 and 15 in BuildWheelDisc and the
// twelve-entry prize list in BuildWheel rest on this count, so change them together.
constexpr int kSegments = 12;
constexpr int kRimLights = 33;
// The wheel's radius in the plane, the pointer's distance from the hub, and the segments' reach.
constexpr float kWheelRadius = 1.f;
constexpr float kPointerRadius = 0.95f * kWheelRadius;
// With the depth below, a segment's box reaches from 0.5 to 1.1 along the radius, so it covers the
// pointer at 0.95.
constexpr float kSegmentCentre = 0.8f * kWheelRadius;
constexpr float kSegmentDepth = 0.6f * kWheelRadius;
// At the pointer's radius the edge between two segments lies 0.95 * sin(15°), about 0.246, from
// each centre line. A half width of 0.25 just exceeds that, so neighbouring boxes overlap slightly
// under the pointer and leave no gap.
constexpr float kSegmentHalfWidth = 0.25f * kWheelRadius;
constexpr float kPegRadius = 0.03f * kWheelRadius;
constexpr float kPointerTip = 0.02f * kWheelRadius;
constexpr float kBonusExitSeconds = 0.5f;

/// A point of the wheel's plane at `radius` from the hub, turned `degrees` from the pointer (up).
glm::vec3 OnRim(float radius, float degrees) {
    const float r = glm::radians(degrees);
    // The minus on x makes positive degrees turn counterclockwise, as a positive z rotation does.
    // With radius 1, 0 degrees gives (0, 1) and 90 degrees gives (-1, 0).
    return {-radius * std::sin(r), radius * std::cos(r), 0.f};
}

/// A button on `parent` that hides `target`.
engine::Button& HideButton(const std::string& name, GO* parent, GO& target) {
    // The callback keeps its own Ref and tests it on each click, because it outlives this call and
    // its parameters.
    return ButtonWith(name, parent, [t = engine::Ref<GO>(&target)] {
        if (t) t->SetActive(false);
    });
}

void BuildDailyBonus(MenuManager& menu, GO& menuPanel) {
    GO& root = Object("Dailybonus");
    // The controller sits on an object of its own, not on the ladder panel, so hiding the ladder
    // does not deactivate it.
    auto& bonus = root.AddComponent<Dailybonus>();
    GO& ladder = *menu.DailyBonusPanel;
    bonus.Bonuspanel = &ladder;
    auto& exit = ladder.AddComponent<engine::UIAnimation>();
    exit.duration = kBonusExitSeconds;
    // Unscaled time keeps the exit at half a second even when game time is slowed or paused.
    exit.unscaledTime = true;
    bonus.DailyReward = &exit;
    for (int i = 0; i < kBonusDays; ++i) {
        // The day index i is captured by value, so each button claims its own day. The three lists
        // grow by one entry per pass, which keeps index i on the same day in each of them.
        engine::Button& claim = ButtonWith(fmt::format("BtnsToClaimReward[{}]", i), &ladder,
                                           [b = engine::Ref<Dailybonus>(&bonus), i] {
                                               if (b) b->GetBonus(i);
                                           });
        claim.gameObject().SetActive(false);
        bonus.BtnsToClaimReward.emplace_back(&claim.gameObject());
        bonus.CurrentRewardToCollect.emplace_back(&Object(fmt::format("CurrentRewardToCollect[{}]", i), &ladder, false));
        bonus.AlreadyClaimed.emplace_back(&Object(fmt::format("AlreadyClaimed[{}]", i), &ladder, false));
    }
    bonus.PanelRemaningTimeTxt = &Label("PanelRemaningTimeTxt", &ladder);
    ButtonFor("back", &ladder, &bonus, &Dailybonus::back);
    bonus.timeText = &Label("timeText", &menuPanel);

    GO& popUp = *menu.BonusPanel;
    bonus.BonusPanel = &popUp;
    bonus.BonusTxt = &Label("BonusTxt", &popUp);
    engine::Button& twice = ButtonFor("DoubleRewardBtn", &popUp, &bonus, &Dailybonus::DoubleReward);
    twice.gameObject().SetActive(false);
    bonus.DoubleRewardBtn = &twice.gameObject();

    ShowButton("DailyBonusBtn", &menuPanel, ladder);
}

void BuildWheelPanels(FortuneWheel& wheel, GO& panel) {
    GO& prize = Panel("SpinRewardPanel", &panel);
    wheel.SpinRewardPanel = &prize;
    // The table holds the addresses of the wheel's fields, so the assignment through field writes
    // into the wheel itself and not into a copy.
    for (auto [field, name] : std::initializer_list<std::pair<FortuneWheel::GO*, const char*>>{
             {&wheel.duck, "duck"}, {&wheel.Cash, "Cash"}, {&wheel.FreeSpin, "FreeSpin"},
             {&wheel.CashMinus, "CashMinus"}, {&wheel.Nos, "Nos"}})
        *field = &Object(name, &prize, false);
    wheel.SpinRewardTxt = &Label("SpinRewardTxt", &prize);
    ButtonFor("TrAgain", &prize, &wheel, &FortuneWheel::TrAgain);
    HideButton("CloseSpinReward", &prize, prize);
    ButtonFor("DoubleSpinReward", &prize, &wheel, &FortuneWheel::DoubleSpinReward);

    GO& doubled = Panel("RewardDoublePanel", &panel);
    wheel.RewardDoublePanel = &doubled;
    wheel.DoubleRewardtxt = &Label("DoubleRewardtxt", &doubled);
    HideButton("CloseRewardDouble", &doubled, doubled);
}

void BuildWheelDisc(FortuneWheel& wheel, GO& owner) {
    GO& disc = Object("wheelToRotate", &owner);
    wheel.wheelToRotate = &disc;
    for (int a = 0; a < kSegments; ++a) {
        // Segment a sits −30·a degrees from the pointer, so a turn of 30·a degrees brings it under it.
        const float at = -30.f * static_cast<float>(a);
        // Segment 3, for example, has at = -90 and lands at (0.8, 0), to the right of the hub.
        // Turning the disc by +90 degrees carries it up to the pointer.
        GO& segment = Child(fmt::format("WheelPart[{}]", a), disc, OnRim(kSegmentCentre, at));
        // Turning the segment by the same angle points its local y axis outward, so the depth in
        // the trigger's size runs along the radius.
        segment.transform().SetLocalEulerAngles({0.f, 0.f, at});
        auto& part = segment.AddComponent<WheelPart>();
        part.valueText = &Label("valueText", &segment);
        auto& trigger = segment.AddComponent<engine::Collider2D>();
        trigger.isTrigger = true;
        trigger.size = {2.f * kSegmentHalfWidth, kSegmentDepth};

        // Pegs stand half a segment past each centre, on the border with the next one, and at the
        // pointer's own radius, so they pass through its tip as the disc turns.
        GO& peg = Child(fmt::format("DotForSound[{}]", a), disc, OnRim(kPointerRadius, at - 15.f));
        peg.AddComponent<engine::SpriteRenderer>().sprite = "peg";
        peg.AddComponent<DotForSound>();
        auto& pin = peg.AddComponent<engine::Collider2D>();
        pin.shape = engine::Collider2D::Shape::Circle;
        pin.radius = kPegRadius;
    }
}

void BuildWheel(MenuManager& menu, GO& menuPanel) {
    GO& panel = *menu.spinWheel;
    GO& configObject = Object("FortuneWheelConfig", &panel);
    auto& config = configObject.AddComponent<FortuneWheelConfig>();
    // One entry per segment: the length must stay equal to kSegments.
    config.prizes = {0, 200, 0, 0, 50, 200, 0, 100, 500, 0, 0, 500};
    config.tingSound = "ting";
    config.illuminatiDots = {"dot_off", "dot_on"};
    config.animationCurve = engine::AnimationCurve::EaseOutCubic();

    // The panel starts hidden: the controller wakes, and gathers its parts, when the wheel first shows.
    GO& wheelObject = Object("FortuneWheel", &panel);
    {
        auto& wheel = wheelObject.AddComponent<FortuneWheel>();
        wheel.cost = 0;
        engine::Button& spin = Object("spinButton", &wheelObject).AddComponent<engine::Button>();
        wheel.spinButton = &spin;
        wheel.Ad = &ButtonFor("Ad", &wheelObject, &wheel, &FortuneWheel::FreeSpinAdBase).gameObject();

        GO& timerObject = Object("timer4Spin", &wheelObject);
        auto& timer = timerObject.AddComponent<TimerForSpin>();
        timer.timerText = &timerObject.AddComponent<engine::Text>();
        wheel.timer4Spin = &timer;
        // This button starts non-interactable, and the timer is given a pointer to it.
        engine::Button& spin1 = ButtonFor("SpinButton", &wheelObject, &wheel, &FortuneWheel::Spin1);
        spin1.interactable = false;
        timer.SpinButton = &spin1;

        wheel.coinsText = &Label("coinsText", &wheelObject);
        wheel.selectedText = &Label("selectedText", &wheelObject);
        wheel.winParticles = &Object("winParticles", &wheelObject, false);
        BuildWheelDisc(wheel, wheelObject);

        // The pointer hangs from the wheel object, not the disc, so it stays at the top while
        // segments and pegs turn beneath it.
        GO& pointer = Child("Pointer", wheelObject, glm::vec3(0.f, kPointerRadius, 0.f));
        auto& tip = pointer.AddComponent<engine::Collider2D>();
        tip.shape = engine::Collider2D::Shape::Circle;
        tip.radius = kPointerTip;

        // The lights are also outside the disc, so its rotation does not move them.
        GO& lights = Object("lightsParent", &wheelObject);
        wheel.lightsParent = &lights;
        for (int i = 0; i < kRimLights; ++i) {
            GO& light = Object(fmt::format("DotLight[{}]", i), &lights);
            light.AddComponent<engine::SpriteRenderer>();
            light.AddComponent<SetSortOrder>();
            light.AddComponent<DotLight>();
        }
        BuildWheelPanels(wheel, panel);
    }

    ButtonWith("SpinWheelBtn", &menuPanel, [w = engine::Ref<GO>(&panel), m = engine::Ref<GO>(&menuPanel)] {
        if (w) w->SetActive(true);
        if (m) m->SetActive(false);
    });
}

void BuildExit(MenuManager& menu, GO& menuPanel) {
    GO& exit = Panel("ExitPanel");
    ButtonFor("AfterAdExit", &exit, &menu, &MenuManager::AfterAdExit);
    ButtonWith("PlayAd", &exit, [m = engine::Ref<MenuManager>(&menu), e = engine::Ref<GO>(&exit)] {
        if (m) m->PlayAd();
        if (e) e->SetActive(false);
    });
    // The exit button must already be a child of the menu panel. If it, or its Button component,
    // is absent, the binding is skipped silently and the exit panel is still built.
    if (engine::Transform* t = menuPanel.transform().Find("ONClickExit"))
        if (auto* button = t->gameObject().GetComponent<engine::Button>())
            button->onClick.AddSceneBinding([m = engine::Ref<MenuManager>(&menu), e = engine::Ref<GO>(&exit)] {
                if (e) e->SetActive(true);
                if (m) m->SHowMediumbanner();
            });
}

void BuildIntroMode(GO& modes) {
    GO& loading = Panel("IntroMode", &modes);
    auto& loader = loading.AddComponent<SceneChanger>();
    loader.FillableImage = &FillImage("FillableImage", &loading, 0.f);
    loader.SceneName = kIntro;
    ShowButton("PlayIntro", &modes, loading);
}

}  // namespace

// MenuPanel, DailyBonusPanel, BonusPanel, spinWheel and ModesPanel must be set on the menu before
// this call, as they are dereferenced without a test.
void BuildMainMenuDaily(MenuManager& menu) {
    GO& menuPanel = *menu.MenuPanel;
    BuildDailyBonus(menu, menuPanel);
    BuildWheel(menu, menuPanel);
    BuildExit(menu, menuPanel);
    BuildIntroMode(*menu.ModesPanel);
    Object("ActiveThirdCharacter").AddComponent<ActiveThirdCharacter>();
}

}  // namespace game::scenes
