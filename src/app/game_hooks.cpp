/*
 * Lets tools drive and inspect a running game from outside its scenes. One group of functions
 * steers the ad simulation and reads the analytics record through the engine's services; another
 * fires trigger contacts and moves objects; the last turns objects and scenes into text. Nothing
 * is kept here between calls: the state lives in the engine, its services and its scenes.
 * AppendTree does the printing for both tree dumps, so they share one format.
 */
#include "app/game_hooks.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/cache_folder.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/reflect.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"
#include "services/ads_manager.hpp"
#include "services/app_open_ad_controller.hpp"

namespace game::app {

std::string SharedCacheFolder() { return engine::UserCacheFolder().string(); }

// The returned references are dropped on purpose: asking for each service is what brings it into
// being.
void InstallGameServices(engine::Engine& engine) {
    engine.Service<engine::AdSimulation>();
    engine.Service<engine::Analytics>();
}

std::vector<std::string> AnalyticsEventNames(engine::Engine& engine) {
    std::vector<std::string> names;
    for (const auto& e : engine.Service<engine::Analytics>().Events()) names.push_back(e.name);
    return names;
}

// Sets the fill for the kinds a script word stands for, then has the running game ask again where
// it should. An unknown word returns false before anything changes; every other path returns true,
// whether or not an ad became ready.
bool SetAdFill(engine::Engine& engine, const std::string& kind, bool fill) {
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    const std::vector<engine::AdKind> kinds = engine::AdSimulation::KindsOfWord(kind);
    if (kinds.empty()) return false;
    sim.SetFill(kind, fill);
    game::AdsManager* manager = engine.FindObjectOfType<game::AdsManager>(true);
    // Before start-up the façade's own first loads find the fill; afterwards the kind is asked for again
    // and answered at once, so that it is ready (or not) before the script's next line.
    if (!fill || !manager) return true;
    // Requests still pending are answered first, so the readiness checks below see their outcome
    // and do not ask twice.
    sim.DeliverLoads();
    if (!manager->IsAdmobInitialized()) return true;
    for (engine::AdKind k : kinds) {
        // The rewarded, rewarded interstitial and app-open kinds are requested only when none is
        // ready; the other interstitials and the banners are requested regardless. The backup
        // interstitial is reached through the manager's initialization callback, and the backup
        // rewarded kind has no request here.
        switch (k) {
            case engine::AdKind::Rewarded:
                if (!manager->RAD_CanShowAd()) manager->RAD_Load_Ad();
                break;
            case engine::AdKind::RewardedInterstitial:
                if (!manager->IRAD_CanShowAd()) manager->LoadRewardedInterstitial();
                break;
            case engine::AdKind::Interstitial:
                manager->Load_IAD_Ad();
                break;
            case engine::AdKind::MainMenuInterstitial:
                manager->Load_IAD_Ad_MainMenu();
                break;
            case engine::AdKind::BackupInterstitial:
                manager->OnInitializationComplete();
                break;
            case engine::AdKind::AppOpen:
                // The controller may not exist yet, so its instance is checked before it is used.
                if (auto* c = game::AppOpenAdController::Instance.get(); c && !c->IsAdAvailable()) c->LoadAppOpenAd();
                break;
            case engine::AdKind::BannerLeft:
                manager->LoadLeftBannerAd();
                break;
            case engine::AdKind::BannerRight:
                manager->LoadRightBannerAd();
                break;
            case engine::AdKind::BannerMedium:
                manager->LoadMediumBannerAd();
                break;
            case engine::AdKind::BackupRewarded:
                break;
        }
    }
    // This second delivery answers the requests the loop has just made; without it they would
    // still be pending when the script's next line runs.
    sim.DeliverLoads();
    return true;
}

void SetAdViewerEarns(engine::Engine& engine, bool earns) { engine.Service<engine::AdSimulation>().SetViewerEarns(earns); }

void SetAdDuration(engine::Engine& engine, double seconds) {
    engine.Service<engine::AdSimulation>().SetWatchDuration(seconds);
}

namespace {

/// The first collider on `object` or below it whose trigger flag is `trigger`.
engine::Collider* FindCollider(engine::GameObject& object, bool trigger) {
    for (engine::Collider* c : object.GetComponentsInChildren<engine::Collider>(true))
        if (c->isTrigger == trigger) return c;
    return nullptr;
}

}  // namespace

// Raises the contact directly on two colliders, without moving either object. `why` is written
// only on failure, and a missing collider on `object` is reported before a missing trigger on
// `volume`.
bool SimulateTrigger(engine::GameObject& object, engine::GameObject& volume, bool enter, std::string& why) {
    // A solid collider is preferred for the moving side, with a trigger as the fallback; the
    // volume's side accepts nothing but a trigger.
    engine::Collider* other = FindCollider(object, false);
    if (!other) other = FindCollider(object, true);
    engine::Collider* trigger = FindCollider(volume, true);
    if (!other) {
        why = "'" + object.name + "' has no collider";
        return false;
    }
    if (!trigger) {
        why = "'" + volume.name + "' has no trigger volume";
        return false;
    }
    if (enter) engine::Physics::SimulateTriggerEnter(*other, *trigger);
    else engine::Physics::SimulateTriggerExit(*other, *trigger);
    return true;
}

void MoveObject(engine::GameObject& object, glm::vec3 position) {
    // The physics takes a changed transform as a teleport at its next tick.
    object.transform().SetPosition(position);
}

std::string DescribeObject(engine::GameObject& object) {
    const glm::vec3 p = object.transform().position();
    std::string out = fmt::format("{} (active {}, in hierarchy {}) at ({:.2f}, {:.2f}, {:.2f}) tag {} layer {}\n",
                                  object.name, object.activeSelf(), object.activeInHierarchy(), p.x, p.y, p.z,
                                  object.tag, object.layer);
    for (const auto& b : object.behaviours()) {
        const engine::TypeInfo& type = b->Type();
        out += fmt::format("  {}{}\n", type.name, b->enabled() ? "" : " (disabled)");
        // Walks from the behaviour's own class up through its bases, so inherited fields are
        // listed after those of the derived class.
        for (const engine::TypeInfo* t = &type; t; t = t->base)
            for (const engine::FieldInfo& f : t->fields) out += fmt::format("    {} = {}\n", f.name, engine::ToText(f.get(*b)));
    }
    for (const engine::Transform* child : object.transform().children())
        out += fmt::format("  child {}\n", child->gameObject().name);
    return out;
}

namespace {

/// "Button → GameManager.OnClickPause" for each operation a button's scene bindings call, by the class and
/// object that carry it; "Button" alone for a binding that is a plain action.
std::string ButtonText(const engine::Button& button) {
    // Bindings whose target is not a behaviour are skipped, so a button with only such bindings
    // stays "Button". An operation that reflection cannot find by its key is shown as "?", which
    // keeps the binding visible.
    std::string text = "Button";
    for (const engine::Delegate& d : button.onClick.SceneDelegates()) {
        const auto* target = dynamic_cast<const engine::Behaviour*>(d.Target());
        if (!target) continue;
        const engine::OpInfo* op = target->Type().FindOp(d.Key());
        text += fmt::format(" → {}.{}", target->gameObject().name, op ? op->name : "?");
    }
    return text;
}

// Appends one line for `object` and then recurses into its children, parents before children.
// Inactive objects are not filtered out, so their subtrees appear too.
void AppendTree(std::string& out, engine::GameObject& object, int depth) {
    // The object's own switch is tested first: one that is off reads "inactive" even when its
    // parent is off as well.
    const char* state = !object.activeSelf() ? "inactive" : object.activeInHierarchy() ? "active" : "hidden";
    // An empty string padded to twice the depth makes the indent: depth 2 gives four spaces.
    out += fmt::format("{:{}}{} ({})", "", depth * 2, object.name, state);
    // A space sets the first behaviour off from the state, and commas part the later ones, as in
    // "Pause (active) Image, Button".
    const char* separator = " ";
    for (const auto& b : object.behaviours()) {
        const auto* button = dynamic_cast<const engine::Button*>(b.get());
        out += separator + (button ? ButtonText(*button) : b->Type().name) + (b->enabled() ? "" : " (disabled)");
        separator = ", ";
    }
    out += "\n";
    for (const engine::Transform* child : object.transform().children()) AppendTree(out, child->gameObject(), depth + 1);
}

}  // namespace

std::string DescribeObjectTree(engine::GameObject& object) {
    std::string out;
    AppendTree(out, object, 0);
    return out;
}

std::string DescribeSceneTree(engine::Engine& engine) {
    std::string out = "scene " + engine.activeScene().name() + "\n";
    // Roots start at depth 1 so that they sit indented under the heading line.
    for (engine::GameObject* root : engine.activeScene().Roots()) AppendTree(out, *root, 1);
    out += "persistent objects\n";
    for (engine::GameObject* root : engine.persistentScene().Roots()) AppendTree(out, *root, 1);
    return out;
}

}  // namespace game::app
