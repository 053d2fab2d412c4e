/*
 * Builds the daily missions panel and the tutorial's trigger volumes and parachute button. For the
 * missions, the manager receives the labels and claim objects it works on, while the claim buttons
 * call the separate reward component. For the tutorial, volumes are placed from the city's named
 * areas, and an area the city lacks is skipped along with its component. Click handlers hold
 * checked references, since they run long after the building is done.
 */
#include "core/game_manager.hpp"
#include "menu/tutorial.hpp"
#include "missions/daily_missions.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/parachute_controller.hpp"
#include "platform/physics/collider.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

namespace {

using GO = engine::GameObject;

/// The daily missions' panel behind the HUD's button, its manager and claim component, and the
/// distance tracker on the controller's object.
void BuildDailyMissions(GameManager& gm) {
    GO* hud = gm.HUDCanvas.get();
    auto& tracker = gm.gameObject().AddComponent<DriveDistanceCheck>();
    tracker.distanceText = &Label("distanceText", hud);
    // The controller enables it while the player drives.
    tracker.SetEnabled(false);

    auto& manager = Object("DailyMissionsManager").AddComponent<DailyMissionsManager>();
    auto& claims = Object("DailyMissionsRewardClaim").AddComponent<DailyMissionsRewardClaim>();
    // A day between resets.
    claims.resetIntervalHours = 24;

    GO& panel = Panel("DailyMissionsPanel");
    panel.AddComponent<handleTime>();
    manager.TotalPoliceKilled = &Label("TotalPoliceKilled", &panel, "0");
    manager.TotalCivilianKilled = &Label("TotalCivilianKilled", &panel, "0");
    manager.TotalDrivenKMS = &Label("TotalDrivenKMS", &panel, "0.00");
    // One mission per row, given as pointers to members: where the manager keeps the claim button
    // and the claimed mark, the names of both objects, and the method that pays the reward.
    struct Row {
        engine::Ref<GO> DailyMissionsManager::*control;
        engine::Ref<GO> DailyMissionsManager::*mark;
        const char* controlName;
        const char* markName;
        void (DailyMissionsRewardClaim::*claim)();
    };
    const Row rows[] = {
        {&DailyMissionsManager::ClaimPoliceKilled, &DailyMissionsManager::ClaimedPoliceKilled, "ClaimPoliceKilled",
         "ClaimedPoliceKilled", &DailyMissionsRewardClaim::ClaimRewardPoliceKilled},
        {&DailyMissionsManager::ClaimCivilianKilled, &DailyMissionsManager::ClaimedCivilianKilled,
         "ClaimCivilianKilled", "ClaimedCivilianKilled", &DailyMissionsRewardClaim::ClaimRewardCivilianKilled},
        {&DailyMissionsManager::ClaimKMSDriven, &DailyMissionsManager::ClaimedKMSDriven, "ClaimKMSDriven",
         "ClaimedKMSDriven", &DailyMissionsRewardClaim::ClaimRewardKMSDriven},
    };
    for (const Row& row : rows) {
        engine::Button& button = ButtonFor(row.controlName, &panel, &claims, row.claim);
        // The button and the mark both start hidden, so neither shows until other code activates
        // it.
        button.gameObject().SetActive(false);
        // `.*` binds more loosely than the dot in `row.control`, so this reads as
        // manager.*(row.control) and sets the field that the row names.
        manager.*row.control = &button.gameObject();
        manager.*row.mark = &Object(row.markName, &panel, false);
    }
    claims.NameText = &Label("NameText", &panel);
    ButtonWith("CloseDailyMissions", &panel, [p = engine::Ref<GO>(&panel)] {
        if (p) p->SetActive(false);
    });
    ShowButton("DailyMissionsBtn", hud, panel);
}

/// A trigger box on the city's area `name`, under the group "Tutorial"; null when the city has none.
GO* TutorialVolume(const GameplayContext& ctx, const std::string& name) {
    // The full name, prefix included, is what the city is searched for; only the object's own name
    // is shortened.
    const CityArea* area = ctx.city ? ctx.city->FindArea(name) : nullptr;
    if (!area) return nullptr;
    const std::string prefix = "Tutorial/";
    // `rfind` from position 0 can match only at the start, so it tests for the prefix:
    // "Tutorial/Marker1" becomes "Marker1", and a name without the prefix is kept whole.
    const std::string leaf = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
    GO* group = engine::Engine::Current().FindObject("Tutorial");
    // Only a "Tutorial" object at the top level serves as the group; one that sits under a parent
    // is something else, so a new group is made.
    if (!group || group->transform().parent()) group = &Object("Tutorial");
    GO& volume = Object(leaf, group);
    volume.transform().SetPositionAndRotation(area->center, Yaw(area->yaw));
    Box(volume, area->size, glm::vec3(0.f), true);
    return &volume;
}

/// The character's parachute add-on, with its canopy, unless the scene already gave it one.
void EnsureParachute(GameManager& gm) {
    // Setting `gm.parachuteCntrl` at the end makes a second call do nothing. Without a character
    // there is nothing to carry the add-on.
    if (gm.parachuteCntrl || !gm.Character) return;
    auto& parachute = gm.Character->AddComponent<engine::ParachuteController>();
    // The canopy is created inactive.
    GO& canopy = Object("Parachute", gm.Character.get(), false);
    canopy.tag = "Parachute";
    parachute.parachute = &canopy;
    gm.parachuteCntrl = &parachute;
}

void BuildTutorial(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    // Comes first so that the parachute button below has a controller to ask.
    EnsureParachute(gm);
    for (const char* marker : {"Tutorial/Marker1", "Tutorial/Marker2"})
        if (GO* volume = TutorialVolume(ctx, marker)) volume->AddComponent<TutCmplt>();
    if (GO* volume = TutorialVolume(ctx, "Tutorial/Parachute")) volume->AddComponent<StopTimePlease>();
    if (gm.ParachuteOnDialogue) gm.ParachuteOnDialogue->AddComponent<handleTime>();
    if (GO* button = gm.ParachuteBtn.get()) {
        auto* click = button->GetComponent<engine::Button>();
        // A button component already on the object is kept, and the handler is added to it.
        if (!click) click = &button->AddComponent<engine::Button>();
        click->onClick.AddSceneBinding([g = engine::Ref<GameManager>(&gm)] {
            if (!g) return;
            // Read at the click and not captured, so a controller replaced after the build is
            // still the one that opens.
            if (g->parachuteCntrl) g->parachuteCntrl->RequestOpen();
            if (g->ParachuteOnDialogue) g->ParachuteOnDialogue->SetActive(false);
        });
    }
}

}  // namespace

void BuildGameplayDaily(GameplayContext& ctx) {
    BuildDailyMissions(ctx.gm);
    BuildTutorial(ctx);
}

}  // namespace game::scenes
