#include "menu/menu_manager.hpp"

#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "services/log_event.hpp"

namespace game {

engine::Ref<MenuManager> MenuManager::instance;

GANGCITY_DESCRIBE(MenuManager, engine::Behaviour) {
    using M = MenuManager;
    t.Field("admobHandler", &M::admobHandler)
        .Field("privacyPolicyUrl", &M::privacyPolicyUrl)
        .Op("ActiveMenu", &M::ActiveMenu)
        .Op("IfProfileAddedOneTime", &M::IfProfileAddedOneTime)
        .Op("SaveOneTime", &M::SaveOneTime)
        .Op("CheckMusic", &M::CheckMusic)
        .Op("CheckQuality", &M::CheckQuality)
        .Op("OnMusicValueChanged", &M::OnMusicValueChanged)
        .Op("QualitySetting", &M::QualitySetting)
        .Op("RewardedVideo", &M::RewardedVideo)
        .Op("GiveRewardAfterAd", &M::GiveRewardAfterAd)
        .Op("SHowMediumbanner", &M::SHowMediumbanner)
        .Op("HideMediumBanner", &M::HideMediumBanner)
        .Op("ONClickExit", &M::ONClickExit)
        .Op("AfterAdExit", &M::AfterAdExit)
        .Op("OnCLickMenuPlay", &M::OnCLickMenuPlay)
        .Op("ActiveModesPanel", &M::ActiveModesPanel)
        .Op("OnClickModesBack", &M::OnClickModesBack)
        .Op("ActiveMenuAgain", &M::ActiveMenuAgain)
        .Op("PlayAd", &M::PlayAd)
        .Op("PlayAdONClickPlay", &M::PlayAdONClickPlay)
        .Op("PlayTheAd", &M::PlayTheAd)
        .Op("PlayAdForFalgSelect", &M::PlayAdForFalgSelect)
        .Op("OpenProfile", &M::OpenProfile)
        .Op("AfterAd", &M::AfterAd)
        .Op("DebugTallyLog", &M::DebugTallyLog)
        .Op("CheckFlag", &M::CheckFlag)
        .Op("OnSelectFlag", &M::OnSelectFlag)
        .Op("CloseBonusPanel", &M::CloseBonusPanel)
        .Op("CloseRewardPanel", &M::CloseRewardPanel)
        .Op("OnClickSetingBtn", &M::OnClickSetingBtn)
        .Op("BackFromSetting", &M::BackFromSetting)
        .Op("AfterAdSB", &M::AfterAdSB)
        .Op("OnBackFromSpinWheel", &M::OnBackFromSpinWheel)
        .Op("OnClickAccept", &M::OnClickAccept)
        .Op("OpenPrivacy", &M::OpenPrivacy);
}

GANGCITY_DESCRIBE(SaveAndGetPlayerName, engine::Behaviour) {
    t.Field("Name", &SaveAndGetPlayerName::Name)
        .Field("Date", &SaveAndGetPlayerName::Date)
        .Op("ShowData", &SaveAndGetPlayerName::ShowData)
        .Op("SaveNameData", &SaveAndGetPlayerName::SaveNameData)
        .Op("SaveDateData", &SaveAndGetPlayerName::SaveDateData);
}

namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const MenuManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void MenuManager::Awake() {
    instance = this;
    admobHandler = engine::Engine::Current().FindObjectOfType<AdmobHandler>();
}

void MenuManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MenuManager::Start() {
    if (admobHandler) {
        admobHandler->Load_IAD_Ad();
        admobHandler->Load_IAD_Ad_MainMenu();
        admobHandler->HideMediunBanner();
        admobHandler->ShowLeftBannerAd();
        admobHandler->ShowRightBannerAd();
    } else {
        engine::Log::Info("MenuManager: the menu runs without an ad façade");
    }
    if (Store().GetInt(keys::kMenuOnceAdded) != 1) SaveOneTime();
    if (Store().GetInt(keys::kPrivacy) != 1) SetActive(privacyPanel, true);
    if (NameText) NameText->text = Store().GetString(keys::kInputData);
    CheckMusic();
    CheckQuality();
    CheckFlag();
}

void MenuManager::ActiveMenu() { SetActive(MenuPanel, true); }

void MenuManager::IfProfileAddedOneTime() {
    SetActive(MenuPanel, true);
    SetActive(DailyBonusPanel, false);
}

void MenuManager::SaveOneTime() {
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCoins(saver.Coins() + 1000);
    Store().SetInt(keys::kFlag, 5);
    if (MusicSlider) MusicSlider->SetValueWithoutNotify(1.f);
    engine::AudioListener::SetVolume(1.f);
    Store().SetFloat(keys::kSound, 1.f);
    Store().SetString(keys::kInputData, "GANGSTER");
    engine::Engine::Current().device().qualityLevel = 1;
    Store().SetInt(keys::kQualityLevel, 1);
    CheckFlag();
    Store().SetInt(keys::kMenuOnceAdded, 1);
}

void MenuManager::CheckMusic() {
    const float sound = Store().GetFloat(keys::kSound);
    if (MusicSlider) MusicSlider->SetValueWithoutNotify(sound);
    engine::AudioListener::SetVolume(sound);
}

void MenuManager::ShowQualityMark(int level) {
    SetActive(LowSelected, level == 1);
    SetActive(MediumSlctd, level == 2);
    SetActive(HighSlctd, level == 3);
}

void MenuManager::CheckQuality() {
    const int level = Store().GetInt(keys::kQualityLevel);
    engine::Engine::Current().device().qualityLevel = level;
    ShowQualityMark(level);
}

void MenuManager::OnMusicValueChanged(float) {
    const float v = MusicSlider ? MusicSlider->value : engine::AudioListener::volume();
    engine::Log::Info("Music volume {}", v);
    engine::AudioListener::SetVolume(v);
    Store().SetFloat(keys::kSound, v);
}

void MenuManager::QualitySetting(int x) {
    engine::Engine::Current().device().qualityLevel = x;
    Store().SetInt(keys::kQualityLevel, x);
    ShowQualityMark(x);
}

void MenuManager::RewardedVideo(int RewardAmount) {
    amountForReward = RewardAmount;
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &MenuManager::GiveRewardAfterAd));
}

void MenuManager::GiveRewardAfterAd() {
    SHowMediumbanner();
    SetActive(RewardPanel, true);
    if (RewrdTxt) RewrdTxt->text = std::to_string(amountForReward);
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCoins(saver.Coins() + amountForReward);
}

void MenuManager::SHowMediumbanner() {
    if (!admobHandler) return;
    admobHandler->ShowMediumBannerAd();
    admobHandler->HideLeftBanner();
}

void MenuManager::HideMediumBanner() {
    if (!admobHandler) return;
    admobHandler->HideMediunBanner();
    admobHandler->ShowLeftBannerAd();
}

void MenuManager::ONClickExit() {}

void MenuManager::AfterAdExit() { engine::Engine::Current().Quit(); }

void MenuManager::OnCLickMenuPlay() {
    SetActive(FakeLoading, true);
    SHowMediumbanner();
    Invoke(&MenuManager::ActiveModesPanel, 4.f);
}

void MenuManager::ActiveModesPanel() {
    HideMediumBanner();
    SetActive(MenuPanel, false);
    SetActive(ModesPanel, true);
    SetActive(FakeLoading, false);
}

void MenuManager::OnClickModesBack() {
    SetActive(FakeLoading, true);
    SHowMediumbanner();
    Invoke(&MenuManager::ActiveMenuAgain, 4.f);
}

void MenuManager::ActiveMenuAgain() {
    HideMediumBanner();
    SetActive(MenuPanel, true);
    SetActive(ModesPanel, false);
    SetActive(FakeLoading, false);
}

void MenuManager::PlayAd() {
    HideMediumBanner();
    if (admobHandler) admobHandler->ShowInt(engine::Delegate{}, false);
}

void MenuManager::PlayAdONClickPlay() {
    if (admobHandler) admobHandler->HideLeftBanner();
    Invoke(&MenuManager::PlayTheAd, 3.f);
}

void MenuManager::PlayTheAd() {
    if (admobHandler) admobHandler->ShowInt(engine::Delegate{}, false);
}

void MenuManager::PlayAdForFalgSelect() {
    // Without a façade only the advertisement is skipped: the profile still closes.
    if (admobHandler)
        admobHandler->ShowInt(engine::Delegate::Bind(this, &MenuManager::AfterAd), false);
    else
        AfterAd();
}

void MenuManager::OpenProfile() {
    SetActive(ProfilePanel, true);
    SetActive(nameAgepanel, true);
    SetActive(FagPanel, false);
    SHowMediumbanner();
}

void MenuManager::AfterAd() {
    SetActive(ProfilePanel, false);
    SetActive(MenuPanel, true);
    HideMediumBanner();
}

void MenuManager::DebugTallyLog() { LogEvent::LogGAEvent(std::string(events::kMenuPlayCLicked)); }

void MenuManager::CheckFlag() {
    const int flag = Store().GetInt(keys::kFlag);
    if (flag < 0) return;
    const auto i = static_cast<std::size_t>(flag);
    if (i < SelectedFlagBg.size()) SetActive(SelectedFlagBg[i], true);
    if (i < SelectedFlagmain.size()) SetActive(SelectedFlagmain[i], true);
}

void MenuManager::OnSelectFlag(int x) {
    const std::size_t count = std::max(SelectedFlagBg.size(), SelectedFlagmain.size());
    for (std::size_t i = 0; i < count; ++i) {
        const bool chosen = static_cast<int>(i) == x;
        if (i < SelectedFlagBg.size()) SetActive(SelectedFlagBg[i], chosen);
        if (i < SelectedFlagmain.size()) SetActive(SelectedFlagmain[i], chosen);
        if (chosen) Store().SetInt(keys::kFlag, x);
    }
}

void MenuManager::CloseBonusPanel() {
    HideMediumBanner();
    SetActive(BonusPanel, false);
}

void MenuManager::CloseRewardPanel() {
    HideMediumBanner();
    SetActive(RewardPanel, false);
}

void MenuManager::OnClickSetingBtn() {
    SHowMediumbanner();
    SetActive(SettingPanel, true);
}

void MenuManager::BackFromSetting() {
    if (admobHandler) admobHandler->ShowInt(engine::Delegate::Bind(this, &MenuManager::AfterAdSB), false);
    AfterAdSB();
}

void MenuManager::AfterAdSB() {
    SetActive(SettingPanel, false);
    HideMediumBanner();
}

void MenuManager::OnBackFromSpinWheel() {
    if (Store().GetInt(keys::kOneTimeNameSet2) == 1) {
        SetActive(MenuPanel, true);
        SetActive(spinWheel, false);
        return;
    }
    Store().SetString(keys::kInputData, "GANGSTER");
    SetActive(ProfilePanel, true);
    SetActive(nameAgepanel, true);
    SetActive(spinWheel, false);
    SHowMediumbanner();
    SetActive(DailyBonusPanel, false);
    Store().SetInt(keys::kOneTimeNameSet2, 1);
}

void MenuManager::OnClickAccept() {
    SetActive(privacyPanel, false);
    Store().SetInt(keys::kPrivacy, 1);
}

void MenuManager::OpenPrivacy() { engine::Engine::Current().Service<engine::System>().OpenURL(privacyPolicyUrl); }

void SaveAndGetPlayerName::ShowData() {
    if (Name && Nametextview) Nametextview->text = Store().GetString(keys::kInputData);
    if (Date && DatetextView) DatetextView->text = Store().GetString(keys::kInputDate);
}

std::string SaveAndGetPlayerName::TypedText() const {
    // Plain text of at most kMaxText bytes, cut at a whole character: no control characters.
    std::string out;
    if (!input) return out;
    for (char c : input->text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) continue;
        out += c;
    }
    if (out.size() > kMaxText) {
        std::size_t cut = kMaxText;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

void SaveAndGetPlayerName::SaveNameData() {
    const std::string text = TypedText();
    Store().SetString(keys::kInputData, text);
    if (menuTxt && !menuTxt->text.empty()) menuTxt->text = text;
}

void SaveAndGetPlayerName::SaveDateData() { Store().SetString(keys::kInputDate, TypedText()); }

}  // namespace game
