/*
 * Drives a prize wheel from the drawing of a segment to the payment. The ways to start a spin meet
 * in StartSpinTo, which fixes the end angle; Rotation then turns the wheel while the WheelPart
 * triggers keep selectReward up to date, and WinSequence leads to GivePrize for that segment. The
 * spinning flag stays set from Rotation until PayPrize, which keeps a second spin out and lets
 * OnDisable settle a spin that is hidden midway. TimerForSpin grants a spin through
 * isSpinActivated, which SpinAfterAd and Spin1 use up. Coins go through DATASAVER, the other saved
 * values through the store.
 */
#include "economy/fortune_wheel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "economy/datasaver.hpp"
#include "economy/date_text.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"

namespace game {

engine::Ref<FortuneWheelConfig> FortuneWheelConfig::Instance;
engine::Ref<FortuneWheel> FortuneWheel::Instance;
engine::PerEngine<bool> TimerForSpin::isSpinActivated{false};

GANGCITY_DESCRIBE(FortuneWheelConfig, engine::Behaviour) {
    using C = FortuneWheelConfig;
    t.Field("prizes", &C::prizes)
        .Field("tingSound", &C::tingSound)
        .Field("speedMultiplier", &C::speedMultiplier)
        .Field("duration", &C::duration)
        .Op("GetValueFormated", &C::GetValueFormated);
}

GANGCITY_DESCRIBE(FortuneWheel, engine::Behaviour) {
    using W = FortuneWheel;
    t.Field("spinButton", &W::spinButton)
        .Field("SpinRewardPanel", &W::SpinRewardPanel)
        .Field("RewardDoublePanel", &W::RewardDoublePanel)
        .Field("timer4Spin", &W::timer4Spin)
        .Field("wheelToRotate", &W::wheelToRotate)
        .Field("cost", &W::cost)
        .Field("selectReward", &W::selectReward)
        .Field("spinning", &W::spinning)
        .Field("freeSpin", &W::freeSpin)
        .Field("anglePerReward", &W::anglePerReward)
        .Field("anglePerLight", &W::anglePerLight)
        .Field("lightObjs", &W::lightObjs)
        .Field("count", &W::count)
        .Op("SelectedReward", &W::SelectedReward)
        .Op("onClickSpinNow", &W::onClickSpinNow)
        .Op("SpinAfterAd", &W::SpinAfterAd)
        .Op("FreeSpinAdBase", &W::FreeSpinAdBase)
        .Op("AfterAdGiveFreeSpin", &W::AfterAdGiveFreeSpin)
        .Op("TrAgain", &W::TrAgain)
        .Op("AfterAdGiveFreeSpin2", &W::AfterAdGiveFreeSpin2)
        .Op("Spin1", &W::Spin1)
        .Op("DoubleSpinReward", &W::DoubleSpinReward)
        .Op("AfterAd", &W::AfterAd)
        .Op("HitStart", &W::HitStart)
        .Op("PlayHitClip", &W::PlayHitClip)
        .Op("StartSpinTo", &W::StartSpinTo)
        .Op("WheelAngle", &W::WheelAngle)
        .Op("LandedSegment", &W::LandedSegment);
}

GANGCITY_DESCRIBE(WheelPart, engine::Behaviour) {
    t.Field("valueText", &WheelPart::valueText).Op("Index", &WheelPart::Index);
}
GANGCITY_DESCRIBE(DotLight, engine::Behaviour) { t.Field("spRend", &DotLight::spRend); }
GANGCITY_DESCRIBE(DotForSound, engine::Behaviour) { t.Field("pointSprite", &DotForSound::pointSprite); }
GANGCITY_DESCRIBE(SetSortOrder, engine::Behaviour) { t.Field("layerID", &SetSortOrder::layerID); }
GANGCITY_DESCRIBE(TimerForSpin, engine::Behaviour) {
    t.Field("timerText", &TimerForSpin::timerText)
        .Field("remainingTime", &TimerForSpin::remainingTime)
        .Field("SpinButton", &TimerForSpin::SpinButton)
        .Op("ActivateFreeSpin", &TimerForSpin::ActivateFreeSpin);
}

namespace {

constexpr int kAudioSources = 5;
// A click lasts this long (real seconds) before its source is free again.
constexpr float kTingSeconds = 0.1f;
// WinSequence and CoinCounter start together, so the counter's 1.5 s must stay below these 2.5 s:
// GivePrize then calls AnimateWheel, whose StopLights would cut off a counter still running before
// it wrote the exact total.
constexpr float kWinSeconds = 2.5f;
constexpr float kCounterSeconds = 1.5f;
constexpr float kBlinkStep = 0.2f;
constexpr float kChaseStep = 0.05f;
constexpr float kChaserLit = 0.1f;
// Positions of the rim left without a light, after the first seven lights.
constexpr int kLightGap = 7;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// The segment numbers here are fixed in code and must agree with those in PrizeText, DoubleText
// and ShowPrize, which are written for segments 0 to 11. Reordering the configured prizes does not
// move them.
bool IsFreeSpinSegment(int a) { return a == 0 || a == 6; }
bool IsNosSegment(int a) { return a == 3 || a == 9; }

}  // namespace

// ---- config ----

FortuneWheelConfig* FortuneWheelConfig::Get() {
    if (!Instance) Instance = engine::Engine::Current().FindObjectOfType<FortuneWheelConfig>(true);
    return Instance.get();
}

void FortuneWheelConfig::Awake() {
    if (!Instance) Instance = this;
}

void FortuneWheelConfig::Start() {
    speedMultiplier = engine::RandomNumbers::Range(1, 4);
    duration = engine::RandomNumbers::Range(2, 11);
}

void FortuneWheelConfig::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

std::string FortuneWheelConfig::GetValueFormated(int val) const {
    const std::string& culture = engine::Engine::Current().device().culture;
    std::string separator = ",";
    if (culture == "de-DE" || culture == "es-ES") separator = ".";
    if (culture == "fr-FR" || culture == "ru-RU") separator = " ";
    // Widened before the sign is changed, because negating the smallest int would overflow. The
    // sign is put back after grouping so that it does not count as a digit.
    std::string digits = std::to_string(val < 0 ? -static_cast<long long>(val) : static_cast<long long>(val));
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three. For
        // 1234567 that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567; the test i
        // > 0 keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return val < 0 ? "-" + out : out;
}

// ---- wheel ----

FortuneWheel* FortuneWheel::Get() {
    if (!Instance) Instance = engine::Engine::Current().FindObjectOfType<FortuneWheel>(true);
    return Instance.get();
}

int FortuneWheel::SegmentCount() const {
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    return config ? static_cast<int>(config->prizes.size()) : 0;
}

int FortuneWheel::Prize(int segment) const {
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    if (!config || segment < 0 || segment >= static_cast<int>(config->prizes.size())) return 0;
    return config->prizes[static_cast<std::size_t>(segment)];
}

// These amounts are fixed text, while the coins paid come from Prize and so from the config; a
// changed prize needs its text changed here and, doubled, in DoubleText. Segment 8, for example,
// reads 500 here and 1000 there.
std::string FortuneWheel::PrizeText(int a) {
    switch (a) {
        case 1: case 5: return "CASH 200";
        case 7: return "CASH 100";
        case 8: case 11: return "CASH 500";
        default: return "";
    }
}

std::string FortuneWheel::DoubleText(int a) {
    switch (a) {
        case 0: case 6: return "FREE SPIN";
        case 1: case 5: return "CASH 400";
        case 2: case 10: return "D";
        case 3: case 9: return "FREE NOS";
        case 4: return "FREE CASH";
        case 7: return "CASH 200";
        case 8: case 11: return "CASH 1000";
        default: return "";
    }
}

void FortuneWheel::Awake() {
    if (!Instance) Instance = this;
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    if (config && config->illuminatiDots.size() >= 2) dots = {config->illuminatiDots[0], config->illuminatiDots[1]};
    if (timer4Spin) {
        timer4Spin->gameObject().SetActive(true);
        // Until the first spin has been recorded, the Ad object and the countdown text stay
        // hidden; SpinAfterAd shows both once a spin starts.
        const bool shown = Store().GetInt(keys::kFirstTime, 0) != 0;
        SetActive(Ad, shown);
        if (timer4Spin && timer4Spin->timerText) timer4Spin->timerText->gameObject().SetActive(shown);
    }
    if (spinButton) {
        spinButton->onClick.AddListener(engine::Bind(this, &FortuneWheel::onClickSpinNow));
        spinButton->interactable = DATASAVER::instance().Coins() >= cost || TimerForSpin::isSpinActivated.get();
    }
    spinning = false;
    const int segments = SegmentCount();
    anglePerReward = segments > 0 ? static_cast<float>(360 / segments) : 0.f;
    lightObjs.clear();
    if (lightsParent)
        for (engine::Transform* child : lightsParent->transform().children())
            if (auto* light = child->gameObject().GetComponent<DotLight>()) lightObjs.emplace_back(light);
    const int n = static_cast<int>(lightObjs.size());
    anglePerLight = static_cast<float>(360 / (n + kLightGap));
    for (int i = 0; i < n; ++i) {
        // Rim positions 7 to 13 stay empty. With 29 lights the step is 360 / 36 = 10 degrees:
        // light 6 sits at -60 and light 7, at position 14, at -140. Adding the gap to the divisor
        // also keeps it above zero when there are no lights.
        const int k = i < kLightGap ? i : i + kLightGap;
        lightObjs[static_cast<std::size_t>(i)]->transform().SetLocalEulerAngles({0.f, 0.f, -anglePerLight * static_cast<float>(k)});
    }
    for (int i = 0; i < kAudioSources; ++i) {
        auto& source = gameObject().AddComponent<engine::AudioSource>();
        source.playOnAwake = false;
        source.loop = false;
        audSource.emplace_back(&source);
    }
    clickLeft_.assign(kAudioSources, 0.f);
    AnimateWheel(true);
    awake_ = true;
}

void FortuneWheel::OnEnable() {
    // Shown again: the lights rest (the first showing started them when the wheel was created), and a
    // prize paid while the wheel was hidden is shown.
    if (!awake_ || spinning) return;
    AnimateWheel(true);
    if (prizeUnseen_) {
        prizeUnseen_ = false;
        ShowPrize(landed_);
    }
}

void FortuneWheel::OnDisable() {
    // Hiding the panel stops the wheel's routines; a spin under way is not lost: it ends where it was
    // heading and its prize is paid now (only the wheel's own state and the store are touched, since
    // the panels may be going away with the scene) and shown when the wheel shows again.
    if (!spinning || target_ < 0) return;
    if (wheelToRotate) wheelToRotate->transform().SetLocalEulerAngles({0.f, 0.f, endAngle_});
    SetActive(winParticles, false);
    prizeUnseen_ = true;
    // PayPrize clears spinning and target_, so hiding the wheel again before another spin stops at
    // the guard above and pays nothing more. The prize is target_ here, since the pointer may not
    // have reached that segment yet.
    PayPrize(target_);
}

void FortuneWheel::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void FortuneWheel::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    for (std::size_t i = 0; i < clickLeft_.size() && i < audSource.size(); ++i) {
        if (clickLeft_[i] <= 0.f) continue;
        clickLeft_[i] -= dt;
        if (clickLeft_[i] <= 0.f && audSource[i]) audSource[i]->Stop();
    }
}

float FortuneWheel::WheelAngle() const { return wheelToRotate ? wheelToRotate->transform().localEulerAngles().z : 0.f; }

void FortuneWheel::SetSelectedReward(int value) {
    const int segments = SegmentCount();
    // The inner max keeps the upper bound at 0 when there are no prizes, since std::clamp is
    // undefined for an upper bound below the lower one.
    selectReward = std::clamp(value, 0, std::max(0, segments - 1));
    // Outside a spin just the index changes. PayPrize relies on this when it resets the selection
    // to 0, which is a free-spin segment, without granting a free spin or changing the text.
    if (!spinning) return;
    if (IsFreeSpinSegment(selectReward)) {
        if (selectedText) selectedText->text = "Free Spin";
        freeSpin = true;
    } else {
        const FortuneWheelConfig* config = FortuneWheelConfig::Get();
        if (selectedText) selectedText->text = config ? config->GetValueFormated(Prize(selectReward)) : "";
        freeSpin = false;
    }
}

// The button starts a spin in two cases, the very first spin and one earned on a free-spin
// segment; otherwise a click does nothing. A start refused by SpinAfterAd leaves either
// entitlement for a later click.
void FortuneWheel::onClickSpinNow() {
    // "FirstTime" and a free-spin segment are used up only by a spin that starts.
    if (Store().GetInt(keys::kFirstTime, 0) == 0) {
        if (SpinAfterAd()) Store().SetInt(keys::kFirstTime, 1);
    } else if (freeSpin) {
        if (SpinAfterAd()) freeSpin = false;
    }
}

bool FortuneWheel::SpinAfterAd() {
    if (spinning) return false;
    if (DATASAVER::instance().Coins() < cost && !TimerForSpin::isSpinActivated.get()) return false;
    TimerForSpin::isSpinActivated = false;
    if (spinButton) spinButton->interactable = false;
    StartSpin();
    if (timer4Spin && timer4Spin->timerText) timer4Spin->timerText->gameObject().SetActive(true);
    SetActive(Ad, true);
    return true;
}

void FortuneWheel::FreeSpinAdBase() {
    if (auto* ads = engine::Engine::Current().FindObjectOfType<AdmobHandler>(true))
        ads->ShowRewardedVideo(engine::Delegate::Bind(this, &FortuneWheel::AfterAdGiveFreeSpin));
}

void FortuneWheel::AfterAdGiveFreeSpin() {
    SetActive(SpinRewardPanel, false);
    if (SpinAfterAd()) Store().SetInt(keys::kFirstTime, 2);
    freeSpin = false;
}

void FortuneWheel::TrAgain() {
    if (auto* ads = engine::Engine::Current().FindObjectOfType<AdmobHandler>(true))
        ads->ShowRewardedVideo(engine::Delegate::Bind(this, &FortuneWheel::AfterAdGiveFreeSpin2));
}

void FortuneWheel::AfterAdGiveFreeSpin2() {
    SetActive(SpinRewardPanel, false);
    SpinAfterAd();
    freeSpin = false;
}

void FortuneWheel::Spin1() {
    // Only the timer's waiting spin, and never over a running one.
    if (!TimerForSpin::isSpinActivated.get() || spinning) return;
    TimerForSpin::isSpinActivated = false;
    if (spinButton) spinButton->interactable = false;
    StartSpin();
    if (timer4Spin && timer4Spin->timerText) timer4Spin->timerText->gameObject().SetActive(true);
}

void FortuneWheel::DoubleSpinReward() {
    // Tested before the advertisement so that none is shown when no prize can be doubled. AfterAd
    // tests again because a spin started in the meantime clears doublePending_.
    if (!doublePending_) return;
    if (auto* ads = engine::Engine::Current().FindObjectOfType<AdmobHandler>(true))
        ads->ShowRewardedVideo(engine::Delegate::Bind(this, &FortuneWheel::AfterAd));
}

void FortuneWheel::AfterAd() {
    // One doubling per prize given.
    if (!doublePending_ || landed_ < 0) return;
    doublePending_ = false;
    SetActive(RewardDoublePanel, true);
    if (DoubleRewardtxt) DoubleRewardtxt->text = DoubleText(landed_);
    if (IsNosSegment(landed_)) Store().SetInt(keys::kNOS, Store().GetInt(keys::kNOS) + 1);
    for (const GO* o : {&duck, &Cash, &CashMinus, &Nos, &SpinRewardPanel}) SetActive(*o, false);
    DATASAVER& saver = DATASAVER::instance();
    // PayPrize has already added the prize once, so adding it again doubles it: a prize of 200
    // brings 400 in all. The segment is landed_, because PayPrize has reset selectReward to 0.
    saver.SetCoins(saver.Coins() + Prize(landed_));
}

void FortuneWheel::HitStart(std::string) { PlayHitClip(); }

// Takes the first source that is not playing, so quick clicks can overlap on up to five sources. A
// click that finds them all busy is dropped.
void FortuneWheel::PlayHitClip() {
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    for (std::size_t i = 0; i < audSource.size(); ++i) {
        engine::AudioSource* source = audSource[i].get();
        if (!source || source->isPlaying()) continue;
        source->clip = config ? config->tingSound : std::string();
        source->Play();
        clickLeft_[i] = kTingSeconds;
        return;
    }
}

int FortuneWheel::RandomNumberRange() {
    const int previous = Store().GetInt(keys::kRadomValue, 0);
    // At least two candidates are needed, or the redraw loop could not end when the single one
    // equals the previous draw. With nothing stored the previous value counts as 0, so the first
    // draw of all never gives segment 0.
    const int segments = std::max(2, SegmentCount());
    int a = engine::RandomNumbers::Range(0, segments);
    while (a == previous) a = engine::RandomNumbers::Range(0, segments);
    Store().SetInt(keys::kRadomValue, a);
    return a;
}

void FortuneWheel::StartSpin() { StartSpinTo(RandomNumberRange()); }

void FortuneWheel::StartSpinTo(int a) {
    if (spinning) return;
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    const int turns = config ? config->speedMultiplier : 1;
    const int time = config ? config->duration : 2;
    doublePending_ = false;
    AnimateWheel(false);
    target_ = a;
    // Whole turns come on top of the segment's own angle, so the wheel rests at that angle
    // whatever their number. With 12 segments, a = 5 and 2 turns the end is 30 * 5 + 720 = 870
    // degrees, which looks the same as 150.
    endAngle_ = anglePerReward * static_cast<float>(a) + static_cast<float>(turns) * 360.f;
    StartCoroutine(Rotation(static_cast<float>(time), endAngle_));
}

engine::Routine FortuneWheel::Rotation(float time, float endAngle) {
    spinning = true;
    float t = 0.f;
    const float start = WheelAngle();
    const float travel = endAngle - start;
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    const engine::AnimationCurve curve = config ? config->animationCurve : engine::AnimationCurve::Linear();
    while (t < time) {
        if (wheelToRotate) wheelToRotate->transform().SetLocalEulerAngles({0.f, 0.f, start + travel * curve.Evaluate(t / time)});
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    // The loop leaves once t reaches the full time, without drawing that last step, so the exact
    // end angle is set here whatever the curve gives.
    if (wheelToRotate) wheelToRotate->transform().SetLocalEulerAngles({0.f, 0.f, start + travel});
    StartCoroutine(WinSequence());
    // The counter runs ahead of the payment: with 1000 coins and a prize of 200 it climbs to 1200,
    // while PayPrize adds the 200 to the saved balance later. The starting balance must therefore
    // be read before the prize is paid.
    const int coins = DATASAVER::instance().Coins();
    counter_ = StartCoroutine(CoinCounter(coins, coins + Prize(selectReward)));
}

engine::Routine FortuneWheel::CoinCounter(int from, int to) {
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    auto format = [config](int v) { return config ? config->GetValueFormated(v) : std::to_string(v); };
    if (coinsText) coinsText->text = std::to_string(from);
    float t = 0.f;
    while (t < kCounterSeconds) {
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
        const float s = std::clamp(t / kCounterSeconds, 0.f, 1.f);
        if (coinsText) coinsText->text = format(static_cast<int>(static_cast<float>(from) + static_cast<float>(to - from) * s));
    }
    if (coinsText) coinsText->text = format(to);
}

engine::Routine FortuneWheel::WinSequence() {
    SetActive(winParticles, true);
    co_await engine::WaitForSeconds{kWinSeconds};
    SetActive(winParticles, false);
    GivePrize();
}

// The order matters: PayPrize resets selectReward to 0, so the prize has to be shown first. The
// segment is the one whose trigger fired last, not target_.
void FortuneWheel::GivePrize() {
    AnimateWheel(true);
    ShowPrize(selectReward);
    PayPrize(selectReward);
}

void FortuneWheel::ShowPrize(int a) {
    SetActive(SpinRewardPanel, true);
    GO picture = Cash;
    if (IsFreeSpinSegment(a)) picture = FreeSpin;
    else if (a == 2 || a == 10) picture = duck;
    else if (IsNosSegment(a)) picture = Nos;
    else if (a == 4) picture = CashMinus;
    for (const GO* o : {&duck, &Cash, &FreeSpin, &CashMinus, &Nos}) SetActive(*o, *o == picture);
    if (!PrizeText(a).empty() && SpinRewardTxt) SpinRewardTxt->text = PrizeText(a);
}

// Settles a spin for both GivePrize and OnDisable. Clearing spinning first makes the closing
// SetSelectedReward(0) a plain reset, and landed_ keeps the segment for AfterAd and OnEnable.
// SetCoins runs its subscribers at once, before doublePending_ and the button are set.
void FortuneWheel::PayPrize(int a) {
    spinning = false;
    target_ = -1;
    landed_ = a;
    if (IsNosSegment(a)) Store().SetInt(keys::kNOS, Store().GetInt(keys::kNOS) + 1);
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCoins(saver.Coins() + Prize(a));
    doublePending_ = true;
    if (spinButton) spinButton->interactable = true;
    SetSelectedReward(0);
}

// ---- lights ----

void FortuneWheel::SetLight(int i, bool lit) {
    if (i < 0 || i >= static_cast<int>(lightObjs.size())) return;
    DotLight* light = lightObjs[static_cast<std::size_t>(i)].get();
    if (light && light->spRend) light->spRend->sprite = dots[lit ? 1 : 0];
}

void FortuneWheel::SetAllLights(bool lit) {
    for (int i = 0; i < static_cast<int>(lightObjs.size()); ++i) SetLight(i, lit);
}

void FortuneWheel::StopLights() {
    for (engine::RoutineHandle h : lightRoutines_) StopCoroutine(h);
    lightRoutines_.clear();
    if (counter_) StopCoroutine(counter_);
    counter_ = 0;
}

// Blink and Chaser loop without end, so the old routines must be stopped before new ones start, or
// both sets would write the same lights. An inactive wheel is left dark with no routine started.
void FortuneWheel::AnimateWheel(bool rest) {
    StopLights();
    SetAllLights(false);
    if (!gameObject().activeInHierarchy()) return;
    if (rest) {
        lightRoutines_.push_back(StartCoroutine(Blink()));
    } else {
        for (int start : {0, 10, 20}) lightRoutines_.push_back(StartCoroutine(Chaser(start)));
    }
}

engine::Routine FortuneWheel::Blink() {
    count = 0;
    bool phase = false;
    for (;;) {
        co_await engine::WaitForSeconds{kBlinkStep};
        ++count;
        for (int i = 0; i < static_cast<int>(lightObjs.size()); ++i) SetLight(i, (i % 2 == 0) != phase);
        phase = !phase;
        // The limit is drawn afresh at every step, so the sweep cannot come before the tenth step,
        // 2 seconds in, and becomes likelier as count grows.
        if (count >= engine::RandomNumbers::Range(10, 30)) {
            SetAllLights(false);
            for (int i = 0; i < static_cast<int>(lightObjs.size()); ++i) {
                SetLight(i, true);
                co_await engine::WaitForSeconds{kChaseStep};
                SetLight(i, false);
            }
            count = 0;
        }
    }
}

engine::Routine FortuneWheel::Chaser(int start) {
    const int n = static_cast<int>(lightObjs.size());
    // Leaving here also protects the remainder operations below from a divisor of zero.
    if (n == 0) co_return;
    int i = start % n;
    for (;;) {
        co_await engine::WaitForSeconds{kChaseStep};
        SetLight(i, true);
        // The remainder wraps the pair round the rim: with 29 lights, i = 28 lights 28 and 0, then
        // i becomes 30 and restarts at 0.
        SetLight((i + 1) % n, true);
        co_await engine::WaitForSeconds{kChaserLit};
        SetLight(i, false);
        SetLight((i + 1) % n, false);
        i += 2;
        if (i >= n) i = 0;
    }
}

// ---- segments, lights, pegs, sorting ----

int WheelPart::Index() const {
    const engine::Transform* parent = transform().parent();
    if (!parent) return 0;
    int index = 0;
    // Siblings without a WheelPart are passed over, so other objects may sit between the segments,
    // but the segments' order among the children must match the order of the prizes in the config.
    for (const engine::Transform* sibling : parent->children()) {
        if (sibling == &transform()) return index;
        if (sibling->gameObject().GetComponent<WheelPart>()) ++index;
    }
    return index;
}

void WheelPart::Start() {
    const FortuneWheelConfig* config = FortuneWheelConfig::Get();
    const int i = Index();
    if (valueText && config && i < static_cast<int>(config->prizes.size()))
        valueText->text = std::to_string(config->prizes[static_cast<std::size_t>(i)]);
}

// Fires as the wheel turns, so each segment that arrives replaces the one before, and the last to
// enter before the prize is given decides it.
void WheelPart::OnTriggerEnter2D(engine::Collider2D&) {
    if (FortuneWheel* wheel = FortuneWheel::Get()) wheel->SetSelectedReward(Index());
}

void DotLight::Awake() {
    if (!spRend) spRend = gameObject().GetComponent<engine::SpriteRenderer>();
}

void DotForSound::Start() {
    if (!pointSprite) pointSprite = gameObject().GetComponent<engine::SpriteRenderer>();
}

void DotForSound::OnCollisionEnter2D(engine::Collider2D&) {
    if (FortuneWheel* wheel = FortuneWheel::Get()) wheel->PlayHitClip();
}

void SetSortOrder::Start() {
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>()) sprite->sortingOrder = layerID;
}

// ---- free-spin timer ----

std::string TimerForSpin::CountdownText(double seconds) {
    const auto total = static_cast<long long>(seconds);  // cut toward zero, as a time span's parts are
    // 3725 seconds give 1:02:05. The remainder by 24 makes a full day, 86400 seconds, read
    // 0:00:00.
    const long long hours = (total / 3600) % 24;
    const long long minutes = (total / 60) % 60;
    const long long secs = total % 60;
    return fmt::format("Next Free Spin: {:01}:{:02}:{:02}", hours, minutes, secs);
}

void TimerForSpin::OnEnable() {
    if (!Store().HasKey(keys::kTimerKey)) {
        // As the text of now would read back: to the whole second.
        const engine::DateTime now = dates::Now();
        nextFreeTurn = now.AddTicks(-(now.Ticks() % engine::DateTime::kTicksPerSecond));
        return;
    }
    // Unreadable text leaves the reference where it was.
    if (auto value = dates::Read(keys::kTimerKey, "TimerForSpin")) nextFreeTurn = *value;
}

void TimerForSpin::Update() {
    // nextFreeTurn holds the moment the wait began, not its end. An hour after it, 86400 - 3600
    // leaves 82800 seconds, shown as 23:00:00; after 25 hours the result is -3600 and the spin is
    // granted.
    remainingTime = timeStamp - dates::Now().SecondsSince(nextFreeTurn);
    if (remainingTime / 60.0 > 0.0 || isSpinActivated.get()) {
        if (timerText) timerText->text = CountdownText(remainingTime);
        isSpinActivated = false;
    } else {
        if (timerText) timerText->text = "One Free Spin Available";
        ActivateFreeSpin();
    }
}

// Moving the reference to now starts the next 24 hours. Deactivating the object comes last: it
// runs OnDisable, which saves the new reference, and it stops Update, which would otherwise clear
// isSpinActivated in the next frame.
void TimerForSpin::ActivateFreeSpin() {
    isSpinActivated = true;
    nextFreeTurn = dates::Now();
    if (SpinButton) SpinButton->interactable = true;
    gameObject().SetActive(false);
}

void TimerForSpin::Save() { dates::Write(keys::kTimerKey, nextFreeTurn, true); }

void TimerForSpin::OnDisable() { Save(); }

// A mobile system may end a paused application without a quit callback, so the reference is saved
// and flushed here already.
void TimerForSpin::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void TimerForSpin::OnApplicationQuit() { Save(); }

}  // namespace game
