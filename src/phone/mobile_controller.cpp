/*
 * Runs the in-game phone: its clock, the dial pad for codes and the pickers that bring a vehicle.
 * A request first checks for room at the car point, then asks for a rewarded video and later
 * places a copy of a product at the car or helicopter point. Both points normally move with the
 * player; they are detached for the delivery and attached again afterwards. The picked index waits
 * in tempInt across the delayed steps.
 */
#include "phone/mobile_controller.hpp"

#include <algorithm>
#include <cstdio>

#include "core/game_manager.hpp"
#include "economy/delivery_point.hpp"
#include "phone/on_off_manager_script.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/random.hpp"
#include "services/admob_handler.hpp"
#include "services/log_event.hpp"

namespace game {

GANGCITY_DESCRIBE(MobileController, engine::Behaviour) {
    using M = MobileController;
    t.Field("tempInt", &M::tempInt)
        .Field("count", &M::count)
        .Field("cheatCodes", &M::cheatCodes)
        .Field("products", &M::products)
        .Field("transformToInstantiateProduct", &M::transformToInstantiateProduct)
        .Field("transformToInstantiateProductHeli", &M::transformToInstantiateProductHeli)
        .Field("realPlayer", &M::realPlayer)
        .Op("DialPadClicked", &M::DialPadClicked)
        .Op("ClearNumber", &M::ClearNumber)
        .Op("ClearAllNumber", &M::ClearAllNumber)
        .Op("MakeCall", &M::MakeCall)
        .Op("CarClicked", &M::CarClicked)
        .Op("BikeClicked", &M::BikeClicked)
        .Op("SpwanRandomCarOnVideo", &M::SpwanRandomCarOnVideo)
        .Op("AppClicked", &M::AppClicked)
        .Op("DisableAllScreen", &M::DisableAllScreen)
        .Op("DisableWannaWatch", &M::DisableWannaWatch)
        .Op("OffMobilePanels", &M::OffMobilePanels)
        .Op("DisableSorry", &M::DisableSorry)
        .Op("TempMethod", &M::TempMethod)
        .Op("CheckCallMethod", &M::CheckCallMethod)
        .Op("CheckCode", &M::CheckCode)
        .Op("CallSingleCarOrBike", &M::CallSingleCarOrBike)
        .Op("SpawnNow", &M::SpawnNow)
        .Op("CreateHeli", &M::CreateHeli)
        .Op("CreateNow", &M::CreateNow)
        .Op("EnableButtonAfter", &M::EnableButtonAfter)
        .Op("RewardAfterAd", &M::RewardAfterAd)
        .Op("CanSpawnHere", &M::CanSpawnHere)
        .Op("CallUnderWay", &M::CallUnderWay);
}

GANGCITY_DESCRIBE(pickMobile, engine::Behaviour) {}

namespace {

using GO = engine::Ref<engine::GameObject>;

void SetActive(const GO& object, bool active) {
    if (object) object->SetActive(active);
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
    if (button) button->interactable = on;
}

// Strips blanks at both ends and keeps those inside, so " 10 1# " becomes "10 1#". A text of
// blanks alone gives an empty string.
std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

AdmobHandler* Facade() { return GameManager::Instance ? GameManager::Instance->admobHandler.get() : nullptr; }

std::vector<MobileController::DialCode> BuildCodeTable() {
    using P = MobileController::Point;
    static const char* const kCodes[] = {"100#",  "101#",  "102#",  "103#",  "104#",   "105#",   "106#",   "107#",
                                         "108#",  "1009#", "1010#", "1011#", "1012#",  "1013#",  "1014#",  "1015#",
                                         "1016#", "1017#", "1018#", "1019#", "1020#",  "1021#",  "1022#",  "1023#",
                                         "*1024#", "*2025#", "*2026#", "*2027#", "*2028#"};
    std::vector<MobileController::DialCode> table;
    // The position in the list is also the product index. Entries 0 to 24 use the car point and
    // event numbers 1 to 25; entries 25 to 28 use the helicopter point and event numbers 0 to 3.
    // "104#" at position 4 thus brings product 4 with car event 5, so inserting a code in the
    // middle shifts all later ones.
    for (int i = 0; i < 29; ++i) {
        if (i < 25)
            table.push_back({kCodes[i], i, P::Car, events::DialCodeCar(i + 1)});
        else
            table.push_back({kCodes[i], i, P::Heli, events::DialCodeHeli(i - 25)});
    }
    return table;
}

}  // namespace

const std::vector<MobileController::DialCode>& MobileController::CodeTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<DialCode> table = BuildCodeTable();
    return table;
}

bool MobileController::PickerEntry(int index, Point& point, std::string& event) {
    // On a bad index both outputs stay untouched, so callers must look at the result before using
    // them.
    if (index < 0 || index >= kProductCount) return false;
    // Index 22 gives the car point, 24 the helicopter point, 30 the car point again, and 36, the
    // first index BikeClicked sends, the helicopter point.
    point = (index >= 23 && index <= 25) || index >= 36 ? Point::Heli : Point::Car;
    event = events::PhoneVehicle(index);
    return true;
}

std::string MobileController::ClockText(int hour, int minute) {
    // A valid time such as "09:05" takes six bytes with its terminator; snprintf cuts anything
    // longer instead of writing past the buffer.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", hour, minute);
    return buffer;
}

// ---- screens ----

void MobileController::OnEnable() {
    // The phone opens on its home screen.
    SetActive(mainScreen, true);
    // The coroutine uses count as an index into its four texts, so it is reset before the start.
    count = 0;
    StartCoroutine(Processing());
}

engine::Routine MobileController::Processing() {
    static const char* const kTexts[] = {"Processing", "Processing.", "Processing..", "Processing..."};
    for (;;) {
        if (processingText) processingText->text = kTexts[count];
        co_await engine::WaitForSeconds{0.25f};
        // Runs 0, 1, 2, 3 and back to 0, one round per second. The >= also brings a larger value
        // back into the range of kTexts.
        count = count >= 3 ? 0 : count + 1;
    }
}

void MobileController::Update() {
    const engine::DateTime now = engine::Engine::Current().clock().Now();
    if (timerText) timerText->text = ClockText(now.Hour(), now.Minute());
}

void MobileController::AppClicked(std::string name) {
    if (openedWindowsText) openedWindowsText->text = std::move(name);
}

// ---- dial pad ----

void MobileController::ShowNumber() {
    // The label mirrors the input field and is emptied when there is no field. The dial pad
    // methods call this after their edits to keep the two equal.
    if (numText) numText->text = inputField ? inputField->text : std::string();
}

void MobileController::DialPadClicked(std::string text) {
    if (!inputField) return;
    inputField->text += text;
    ShowNumber();
}

void MobileController::ClearNumber() {
    // The empty check is needed because pop_back on an empty string is undefined behaviour.
    if (inputField && !inputField->text.empty()) inputField->text.pop_back();
    ShowNumber();
}

void MobileController::ClearAllNumber() {
    if (inputField && !inputField->text.empty()) inputField->text.clear();
    ShowNumber();
}

void MobileController::MakeCall() {
    const std::string shown = numText ? numText->text : (inputField ? inputField->text : std::string());
    if (Trimmed(shown).empty()) return;
    // One call at a time: a second tap would summon a second vehicle.
    if (callUnderWay_) return;
    // The phone froze time; the call's waits run in game time.
    engine::Time::SetTimeScale(1);
    if (!CanSpawnHere()) {
        SetInteractable(callBtn, true);
        SetActive(ChangePostion, true);
        return;
    }
    AdmobHandler* facade = Facade();
    // This return has to come before callUnderWay_ is set: only CheckCode clears the flag, and
    // without the timer started below it would never run, blocking later calls.
    if (!facade) return;
    callUnderWay_ = true;
    facade->ShowRewardedVideo({});
    // The video gets no callback, so timers carry the call on: 2 s to TempMethod and 4 s more to
    // CheckCode, which makes about 6 s from the tap to the answer.
    Invoke(&MobileController::TempMethod, 2.f);
    DetachCarPoint();
}

void MobileController::TempMethod() { CheckCallMethod(); }

void MobileController::CheckCallMethod() {
    SetInteractable(makeCallBtn, false);
    SetActive(processingScreen, true);
    Invoke(&MobileController::CheckCode, 4.f);
}

void MobileController::CheckCode() {
    SetActive(processingScreen, false);
    const std::string dialled = Trimmed(inputField ? inputField->text : std::string());
    // The cheatCodes field decides whether a code is accepted, and CodeTable decides what it
    // brings. A new code therefore needs an entry in both.
    const bool listed = std::find(cheatCodes.begin(), cheatCodes.end(), dialled) != cheatCodes.end();
    if (!listed) {
        SetActive(errorScreen, true);
        Invoke(&MobileController::DisableAllScreen, 1.f);
        Invoke(&MobileController::ClearAllNumber, 1.f);
    } else {
        SetActive(congratScreen, true);
        DetachCarPoint();
        Invoke(&MobileController::ClearAllNumber, 1.f);
        Invoke(&MobileController::DisableAllScreen, 1.f);
        // Closing through the panels puts the phone away and gives the HUD back.
        if (OnOffManagerScript::instance)
            OnOffManagerScript::instance->OffMobileAfterAd();
        else
            gameObject().SetActive(false);
        const auto& table = CodeTable();
        const auto entry = std::find_if(table.begin(), table.end(), [&](const DialCode& c) { return c.code == dialled; });
        // Create runs before the event is logged, so a delivery that failed is not counted.
        if (entry != table.end() && Create(entry->product, entry->point)) LogEvent::LogGAEvent(entry->event);
    }
    // Refused codes need this too, since MakeCall has already detached the car point. It follows
    // Create, which reads the position of a point.
    AttachBoth();
    callUnderWay_ = false;
}

// ---- pickers ----

void MobileController::CarClicked(int num) {
    engine::Time::SetTimeScale(1);
    if (carSprite && num >= 0 && num < static_cast<int>(carsRenders.size()))
        carSprite->sprite = carsRenders[static_cast<std::size_t>(num)];
    // The choice is stored for CreateNow, which reads it only after the video and the delays. A
    // number without a picture is stored as well; PickerEntry checks its range later.
    tempInt = num;
    CallSingleCarOrBike();
}

void MobileController::BikeClicked(int num) {
    engine::Time::SetTimeScale(1);
    if (bikeSprite && num >= 0 && num < static_cast<int>(bikeRenders.size()))
        bikeSprite->sprite = bikeRenders[static_cast<std::size_t>(num)];
    // Bikes start at product index 36, so bike 0 is product 36 and bike 2 is product 38.
    tempInt = num + 36;
    CallSingleCarOrBike();
}

void MobileController::CallSingleCarOrBike() {
    if (!CanSpawnHere()) {
        SetInteractable(callBtn, true);
        SetActive(ChangePostion, true);
        return;
    }
    // Here the delivery hangs on the video's callback, not on a timer as in MakeCall. Without a
    // façade nothing is started.
    if (AdmobHandler* facade = Facade())
        facade->ShowRewardedVideo(engine::Delegate::Bind(this, &MobileController::SpawnNow));
}

void MobileController::SpawnNow() {
    // Counted from this call, CreateHeli runs at 0.1 s, CreateNow at 0.3 s and DisableWannaWatch
    // at 0.35 s. The last one attaches the points again, so it must stay behind the spawn; change
    // these delays together.
    Invoke(&MobileController::CreateHeli, 0.1f);
    DetachBoth();
    SetInteractable(callBtn, false);
    Invoke(&MobileController::EnableButtonAfter, 0.1f);
}

void MobileController::CreateHeli() {
    Invoke(&MobileController::CreateNow, 0.2f);
    Invoke(&MobileController::DisableWannaWatch, 0.25f);
}

void MobileController::EnableButtonAfter() { SetInteractable(callBtn, true); }

void MobileController::CreateNow() {
    Point point = Point::Car;
    std::string event;
    if (!PickerEntry(tempInt, point, event)) return;
    if (Create(tempInt, point) && !event.empty()) LogEvent::LogGAEvent(event);
}

bool MobileController::Create(int index, Point point) {
    const GO& at = point == Point::Heli ? transformToInstantiateProductHeli : transformToInstantiateProduct;
    // The range test stands first because the list is indexed right after it. An empty product
    // slot or an unset point also ends here with false.
    if (index < 0 || index >= static_cast<int>(products.size()) || !products[static_cast<std::size_t>(index)] || !at) {
        engine::Log::Error("MobileController: there is no vehicle {} to summon", index);
        return false;
    }
    const engine::Transform& t = at->transform();
    engine::Instantiate(products[static_cast<std::size_t>(index)], t.position(), t.rotation());
    return true;
}

// ---- the random car ----

void MobileController::SpwanRandomCarOnVideo() {
    if (!CanSpawnHere()) {
        SetActive(ChangePostion, true);
        return;
    }
    // The bounds keep the choice below 23, the first helicopter index of PickerEntry, so a random
    // car arrives at the car point.
    tempInt = engine::RandomNumbers::Range(0, 20);
    AdmobHandler* facade = Facade();
    // Without a façade nothing will come, so the points stay with the player.
    if (!facade) return;
    facade->ShowRewardedVideo(engine::Delegate::Bind(this, &MobileController::RewardAfterAd));
    DetachBoth();
}

void MobileController::RewardAfterAd() {
    // The car is created at once, while the points are still detached, and only then do they
    // return to the player.
    CreateNow();
    AttachBoth();
}

// ---- room and points ----

bool MobileController::CanSpawnHere() const {
    // The car point answers for every kind of request. When it is unset the answer is false, and
    // the callers show the hint to change position.
    return transformToInstantiateProduct && DeliveryPoint::IsFree(transformToInstantiateProduct->transform());
}

void MobileController::DetachCarPoint() { DeliveryPoint::Detach(transformToInstantiateProduct); }

void MobileController::DetachBoth() {
    DeliveryPoint::Detach(transformToInstantiateProduct);
    DeliveryPoint::Detach(transformToInstantiateProductHeli);
}

void MobileController::AttachBoth() {
    DeliveryPoint::Attach(transformToInstantiateProduct, realPlayer);
    DeliveryPoint::Attach(transformToInstantiateProductHeli, realPlayer);
}

// ---- closing screens ----

void MobileController::DisableAllScreen() {
    SetActive(SuicideBtn, true);
    SetActive(CarSpawnBtn, true);
    SetActive(BallThrowBtn, true);
    SetInteractable(callBtn, true);
    // The list holds addresses because an initializer list of the references themselves would copy
    // each one.
    for (const GO* screen : {&callsWindows, &carWindows, &bikeWindows, &heliWindows}) SetActive(*screen, false);
    SetInteractable(makeCallBtn, true);
    for (const GO* screen : {&sorry, &processingScreen, &congratScreen, &errorScreen}) SetActive(*screen, false);
    GameManager* gm = GameManager::Instance.get();
    if (gm) SetActive(gm->Shopbtn, true);
    SetActive(WeaponSwitchbtn, true);
    if (WeaponSwitchbtn)
        if (auto* group = WeaponSwitchbtn->GetComponent<engine::CanvasGroup>()) {
            // An active object can still be invisible or deaf to touches through its CanvasGroup,
            // so all three values are restored along with SetActive.
            group->alpha = 1.f;
            group->interactable = true;
            group->blocksRaycasts = true;
        }
    if (gm) SetActive(gm->Radio, true);
}

void MobileController::DisableWannaWatch() {
    DisableAllScreen();
    // DisableAllScreen leaves mainScreen as it is, so the phone's home screen is closed here.
    for (const GO* screen : {&mainScreen, &carWindows, &heliWindows, &bikeWindows}) SetActive(*screen, false);
    AttachBoth();
    if (GameManager* gm = GameManager::Instance.get())
        for (const GO* object : {&gm->Map, &gm->WeaponSlctn, &gm->CoinCash, &gm->bountyCash}) SetActive(*object, true);
}

void MobileController::OffMobilePanels() {
    // Hides the screens only; buttons, HUD objects and delivery points keep their state, unlike in
    // DisableWannaWatch.
    for (const GO* screen : {&mainScreen, &carWindows, &heliWindows, &bikeWindows}) SetActive(*screen, false);
}

void MobileController::DisableSorry() {
    SetActive(sorry, false);
    SetInteractable(makeCallBtn, true);
}

// ---- the phone in the world ----

void pickMobile::OnTriggerEnter(engine::Collider& other) {
    // The phone is switched off, not destroyed, so the same object can be shown again.
    if (other.CompareTag("Player")) gameObject().SetActive(false);
}

}  // namespace game
