/*
 * Assembles the main menu scene in code: a MenuManager on a root object, then page after page,
 * each handed to the manager through one of its fields. Of the pages built here only MenuPanel
 * starts visible; the others are created hidden. Clicks reach the manager through button bindings,
 * and the lambdas among them hold an engine::Ref that they test before use. The PlayMode button
 * shows the loading panel, whose SceneChanger names the gameplay scene. Order matters where a
 * later part reads an earlier one, as the profile page does with the menu's name label.
 */
#include <fmt/format.h>

#include "menu/menu_manager.hpp"
#include "menu/scene_changer.hpp"
#include "scenes/online_parts.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/scenes.hpp"

namespace game::scenes {

void BuildMainMenuDaily(MenuManager& menu);

namespace {
constexpr int kFlagCount = 8;
constexpr int kMenuRewardCoins = 500;
}  // namespace

/// The main menu: its pages, pop-ups and the loading panel that leads into play.
void BuildMainMenuScene(const SceneOptions& options) {
    EnsurePersistentObjects(options);
    engine::GameObject& root = Object("MenuManager");
    auto& menu = root.AddComponent<MenuManager>();

    // Starts hidden with its bar at 0 and waits to be activated, which the PlayMode button below
    // does.
    engine::GameObject& loading = Panel("Loading");
    auto& loader = loading.AddComponent<SceneChanger>();
    loader.FillableImage = &FillImage("FillableImage", &loading, 0.f);
    loader.SceneName = kGameplay;
    menu.Loading = &loading;

    engine::GameObject& menuPanel = Panel("MenuPanel", nullptr, true);
    menu.MenuPanel = &menuPanel;
    menu.NameText = &Label("NameText", &menuPanel);
    ButtonWith("OnCLickMenuPlay", &menuPanel, [m = engine::Ref<MenuManager>(&menu)] {
        if (!m) return;
        m->OnCLickMenuPlay();
        m->DebugTallyLog();
    });
    ButtonFor("OnClickSetingBtn", &menuPanel, &menu, &MenuManager::OnClickSetingBtn);
    ButtonFor("OpenProfile", &menuPanel, &menu, &MenuManager::OpenProfile);
    ButtonWith("RewardedVideo", &menuPanel, [m = engine::Ref<MenuManager>(&menu)] {
        if (m) m->RewardedVideo(kMenuRewardCoins);
    });
    ButtonFor("ONClickExit", &menuPanel, &menu, &MenuManager::ONClickExit);
    BuildPromotionTile("CPTile1", menuPanel);
    BuildPromotionTile("CPTile2", menuPanel);
    BuildMainMenuRating(menuPanel);

    engine::GameObject& modes = Panel("ModesPanel");
    menu.ModesPanel = &modes;
    ButtonFor("OnClickModesBack", &modes, &menu, &MenuManager::OnClickModesBack);
    // The loading panel is shown first, so it is already up when PlayAdONClickPlay runs. Each
    // reference is tested on its own, so a lost panel does not stop the call to the menu.
    ButtonWith("PlayMode", &modes, [l = engine::Ref<engine::GameObject>(&loading), m = engine::Ref<MenuManager>(&menu)] {
        if (l) l->SetActive(true);
        if (m) m->PlayAdONClickPlay();
    });

    menu.FakeLoading = &Panel("FakeLoading");

    engine::GameObject& privacy = Panel("privacyPanel");
    menu.privacyPanel = &privacy;
    ButtonFor("OnClickAccept", &privacy, &menu, &MenuManager::OnClickAccept);
    ButtonFor("OpenPrivacy", &privacy, &menu, &MenuManager::OpenPrivacy);

    engine::GameObject& settings = Panel("SettingPanel");
    menu.SettingPanel = &settings;
    SoundAndQualityControls(settings, menu);
    ButtonFor("BackFromSetting", &settings, &menu, &MenuManager::BackFromSetting);

    engine::GameObject& profile = Panel("ProfilePanel");
    menu.ProfilePanel = &profile;
    engine::GameObject& nameAge = Panel("nameAgepanel", &profile);
    menu.nameAgepanel = &nameAge;
    auto& input = Object("input", &nameAge).AddComponent<engine::InputField>();
    input.characterLimit = static_cast<int>(SaveAndGetPlayerName::kMaxText);
    // One component type serves two editors: Name marks this one and Date marks the one under
    // DateEntry. Each gets its own input field and text label, so the two entries do not share
    // state here.
    auto& nameEditor = nameAge.AddComponent<SaveAndGetPlayerName>();
    nameEditor.input = &input;
    nameEditor.Name = true;
    nameEditor.Nametextview = &Label("Nametextview", &nameAge);
    // Copies the pointer stored with the menu panel, so NameText must be built before this line.
    nameEditor.menuTxt = menu.NameText;
    ButtonFor("SaveNameData", &nameAge, &nameEditor, &SaveAndGetPlayerName::SaveNameData);
    engine::GameObject& dateEntry = Object("DateEntry", &nameAge);
    auto& dateInput = Object("input", &dateEntry).AddComponent<engine::InputField>();
    dateInput.characterLimit = static_cast<int>(SaveAndGetPlayerName::kMaxText);
    auto& dateEditor = dateEntry.AddComponent<SaveAndGetPlayerName>();
    dateEditor.input = &dateInput;
    dateEditor.Date = true;
    dateEditor.DatetextView = &Label("DatetextView", &dateEntry);
    ButtonFor("SaveDateData", &dateEntry, &dateEditor, &SaveAndGetPlayerName::SaveDateData);
    // A sibling of nameAgepanel, not its child; otherwise hiding the name page would hide the
    // flags too.
    engine::GameObject& flags = Panel("FagPanel", &profile);
    menu.FagPanel = &flags;
    // Each pass appends one mark to both lists, which keeps list position and button number equal:
    // pass 3 puts SelectedFlagBg[3] at index 3, and OnSelectFlag3 passes 3. The index is captured
    // by value, so each button keeps its own number.
    for (int i = 0; i < kFlagCount; ++i) {
        menu.SelectedFlagBg.push_back(&Object(fmt::format("SelectedFlagBg[{}]", i), &flags, false));
        menu.SelectedFlagmain.push_back(&Object(fmt::format("SelectedFlagmain[{}]", i), &flags, false));
        ButtonWith(fmt::format("OnSelectFlag{}", i), &flags, [m = engine::Ref<MenuManager>(&menu), i] {
            if (m) m->OnSelectFlag(i);
        });
    }
    ButtonFor("PlayAdForFalgSelect", &profile, &menu, &MenuManager::PlayAdForFalgSelect);
    // The profile's two pages: the name page leads to the flag page.
    ButtonWith("FlagPage", &nameAge, [page = engine::Ref<engine::GameObject>(&flags), name = engine::Ref<engine::GameObject>(&nameAge)] {
        if (name) name->SetActive(false);
        if (page) page->SetActive(true);
    });

    engine::GameObject& reward = Panel("RewardPanel");
    menu.RewardPanel = &reward;
    menu.RewrdTxt = &Label("RewrdTxt", &reward);
    ButtonFor("CloseRewardPanel", &reward, &menu, &MenuManager::CloseRewardPanel);

    engine::GameObject& bonus = Panel("BonusPanel");
    menu.BonusPanel = &bonus;
    ButtonFor("CloseBonusPanel", &bonus, &menu, &MenuManager::CloseBonusPanel);
    menu.DailyBonusPanel = &Panel("DailyBonusPanel");
    engine::GameObject& wheel = Panel("spinWheel");
    menu.spinWheel = &wheel;
    ButtonFor("OnBackFromSpinWheel", &wheel, &menu, &MenuManager::OnBackFromSpinWheel);
    // Runs last, when the menu already holds its bonus, daily bonus and wheel panels.
    BuildMainMenuDaily(menu);
}

}  // namespace game::scenes
