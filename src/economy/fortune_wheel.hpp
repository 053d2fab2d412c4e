#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/animation_curve.hpp"
#include "platform/audio.hpp"
#include "platform/per_engine.hpp"
#include "platform/plane_physics.hpp"
#include "platform/reflect.hpp"
#include "platform/sprite.hpp"
#include "platform/store/date_time.hpp"
#include "platform/ui.hpp"

namespace game {

class TimerForSpin;
class DotLight;

/// Tuning of the fortune wheel: the segments' prizes, the click, the spin's turns and length, the rim
/// light pictures and the easing of the spin.
class FortuneWheelConfig : public engine::Behaviour {
    GANGCITY_TYPE(FortuneWheelConfig)
    static engine::Ref<FortuneWheelConfig> Instance;
    /// The scene's config (looked up on first use), or null.
    static FortuneWheelConfig* Get();

    std::vector<int> prizes = std::vector<int>(8, 0);
    std::string tingSound;
    int speedMultiplier = 1;
    int duration = 2;
    std::vector<std::string> illuminatiDots;
    engine::AnimationCurve animationCurve = engine::AnimationCurve::Linear();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    /// `val` with the culture's group separators and no decimals ("1,000" in en-US).
    [[nodiscard]] std::string GetValueFormated(int val) const;
};

/// The fortune wheel's controller: spins (the first one free, after a free-spin segment, once a day by its
/// timer, or for a rewarded advertisement), eases the wheel onto a pre-drawn segment, celebrates, pays the
/// segment's prize and offers to double it once for an advertisement.
class FortuneWheel : public engine::Behaviour {
    GANGCITY_TYPE(FortuneWheel)
    using GO = engine::Ref<engine::GameObject>;
    static engine::Ref<FortuneWheel> Instance;
    static FortuneWheel* Get();

    engine::Ref<engine::Button> spinButton;
    GO SpinRewardPanel, duck, Cash, FreeSpin, CashMinus, Nos, RewardDoublePanel;
    engine::Ref<engine::Text> coinsText, selectedText, SpinRewardTxt, DoubleRewardtxt;
    engine::Ref<TimerForSpin> timer4Spin;
    GO wheelToRotate, lightsParent, winParticles, Ad;
    int cost = 0;
    int selectReward = 0;
    bool spinning = false;
    bool freeSpin = false;
    float anglePerReward = 0.f;
    float anglePerLight = 0.f;
    std::vector<engine::Ref<DotLight>> lightObjs;
    std::array<std::string, 2> dots;
    std::vector<engine::Ref<engine::AudioSource>> audSource;
    int count = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    [[nodiscard]] int SelectedReward() const { return selectReward; }
    /// The pointer entered segment `value`'s trigger.
    void SetSelectedReward(int value);

    void onClickSpinNow();
    /// A spin unless the balance is below `cost` and no timer spin waits; true when one started.
    bool SpinAfterAd();
    void FreeSpinAdBase();
    void AfterAdGiveFreeSpin();
    void TrAgain();
    void AfterAdGiveFreeSpin2();
    void Spin1();
    /// The prize panel's doubling offer: a rewarded advertisement whose grant runs `AfterAd`.
    void DoubleSpinReward();
    void AfterAd();
    void HitStart(std::string sp2);
    void PlayHitClip();
    [[nodiscard]] int RandomNumberRange();
    void StartSpin();
    /// The spin of StartSpin towards segment `a` (the draw already made).
    void StartSpinTo(int a);
    void GivePrize();
    void AnimateWheel(bool rest);

    /// The wheel's current turn about z, degrees in [0, 360).
    [[nodiscard]] float WheelAngle() const;
    /// The segment the last spin landed on (-1 before any).
    [[nodiscard]] int LandedSegment() const { return landed_; }

    /// Prize panel and double-reward texts of segment `a` ("" where the panel text stays unchanged).
    [[nodiscard]] static std::string PrizeText(int a);
    [[nodiscard]] static std::string DoubleText(int a);

private:
    engine::Routine Rotation(float time, float endAngle);
    engine::Routine WinSequence();
    engine::Routine CoinCounter(int from, int to);
    engine::Routine Blink();
    engine::Routine Chaser(int start);
    void ShowPrize(int a);
    void PayPrize(int a);
    void StopLights();
    void SetLight(int i, bool lit);
    void SetAllLights(bool lit);
    [[nodiscard]] int Prize(int segment) const;
    [[nodiscard]] int SegmentCount() const;

    std::vector<engine::RoutineHandle> lightRoutines_;
    engine::RoutineHandle counter_ = 0;
    std::vector<float> clickLeft_;
    int landed_ = -1;
    int target_ = -1;        // the segment the running spin heads for
    float endAngle_ = 0.f;   // and its end angle
    bool doublePending_ = false;
    bool awake_ = false;
    bool prizeUnseen_ = false;
};

/// One segment of the wheel: its prize label and its trigger in the wheel's plane.
class WheelPart : public engine::Behaviour, public engine::Contact2DListener {
    GANGCITY_TYPE(WheelPart)
    engine::Ref<engine::Text> valueText;
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    /// The segment's index: its place among its siblings that are segments too.
    [[nodiscard]] int Index() const;
};

/// One rim light.
class DotLight : public engine::Behaviour {
    GANGCITY_TYPE(DotLight)
    engine::Ref<engine::SpriteRenderer> spRend;
    void Awake() override;
};

/// A peg on the rim: clicks as the pointer passes it.
class DotForSound : public engine::Behaviour, public engine::Contact2DListener {
    GANGCITY_TYPE(DotForSound)
    engine::Ref<engine::SpriteRenderer> pointSprite;
    void Start() override;
    void OnCollisionEnter2D(engine::Collider2D& other) override;
};

/// Sets the drawing order of its sprite before its first frame.
class SetSortOrder : public engine::Behaviour {
    GANGCITY_TYPE(SetSortOrder)
    int layerID = 8;
    void Start() override;
};

/// The 24-hour free-spin timer: counts down from its reference moment and then grants one spin.
class TimerForSpin : public engine::Behaviour {
    GANGCITY_TYPE(TimerForSpin)
    engine::Ref<engine::Text> timerText;
    engine::DateTime nextFreeTurn;
    /// Seconds left (may be negative).
    double remainingTime = 0.0;
    engine::Ref<engine::Button> SpinButton;
    static constexpr double timeStamp = 24.0 * 3600.0;
    /// A timer-granted spin waits (this run only).
    static engine::PerEngine<bool> isSpinActivated;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void ActivateFreeSpin();
    /// "Next Free Spin: H:MM:SS" for `seconds` left (hours as the hours component of the span).
    [[nodiscard]] static std::string CountdownText(double seconds);

private:
    void Save();
};

}  // namespace game
