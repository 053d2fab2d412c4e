#pragma once

#include <vector>

#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

class AdmobHandler;

/// The main menu's controller: banners and interstitials, first-run defaults, privacy prompt, profile
/// name, music volume and quality, and the menu's pages and pop-ups.
class MenuManager : public engine::Behaviour {
    GANGCITY_TYPE(MenuManager)
    using GO = engine::Ref<engine::GameObject>;

    static engine::Ref<MenuManager> instance;
    engine::Ref<AdmobHandler> admobHandler;

    GO MenuPanel, ModesPanel, FakeLoading, Loading;
    GO ProfilePanel, nameAgepanel, FagPanel;
    GO SettingPanel, RewardPanel, BonusPanel, DailyBonusPanel, spinWheel, privacyPanel;
    engine::Ref<engine::Text> RewrdTxt;
    GO LowSelected, MediumSlctd, HighSlctd;
    engine::Ref<engine::Slider> MusicSlider;
    engine::Ref<engine::Text> NameText;
    std::vector<GO> SelectedFlagBg, SelectedFlagmain;
    engine::Ref<engine::Text> SelectedFlagTxt;
    /// The privacy-policy page (a setting).
    std::string privacyPolicyUrl = "https://gangcity.example/privacy";

    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    void ActiveMenu();
    void IfProfileAddedOneTime();
    void SaveOneTime();
    void CheckMusic();
    void CheckQuality();
    void OnMusicValueChanged(float svalue);
    void QualitySetting(int x);
    void RewardedVideo(int RewardAmount);
    void GiveRewardAfterAd();
    void SHowMediumbanner();
    void HideMediumBanner();
    void ONClickExit();
    void AfterAdExit();
    void OnCLickMenuPlay();
    void ActiveModesPanel();
    void OnClickModesBack();
    void ActiveMenuAgain();
    void PlayAd();
    void PlayAdONClickPlay();
    void PlayTheAd();
    void PlayAdForFalgSelect();
    void OpenProfile();
    void AfterAd();
    void DebugTallyLog();
    void CheckFlag();
    void OnSelectFlag(int x);
    void CloseBonusPanel();
    void CloseRewardPanel();
    void OnClickSetingBtn();
    void BackFromSetting();
    void AfterAdSB();
    void OnBackFromSpinWheel();
    void OnClickAccept();
    void OpenPrivacy();

private:
    int amountForReward = 0;
    void ShowQualityMark(int level);
};

/// Edits and shows the profile name and date.
class SaveAndGetPlayerName : public engine::Behaviour {
    GANGCITY_TYPE(SaveAndGetPlayerName)
    engine::Ref<engine::InputField> input;
    engine::Ref<engine::Text> Nametextview, DatetextView, menuTxt;
    bool Name = false;
    bool Date = false;

    void OnEnable() override { ShowData(); }
    /// The longest name or date kept, in bytes.
    static constexpr std::size_t kMaxText = 16;

    void ShowData();
    void SaveNameData();
    void SaveDateData();
    /// The field's text as it is stored: plain, at most kMaxText bytes.
    [[nodiscard]] std::string TypedText() const;
};

}  // namespace game
