#include "app/auto_player_missions.hpp"

#include <fmt/format.h>

#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"

namespace game::app {

namespace {

bool Shown(engine::Engine& engine, const std::string& path) {
    const engine::GameObject* o = engine.FindObject(path);
    return o && o->activeInHierarchy();
}

int CountWithPrefix(const std::map<std::string, int>& counts, const std::string& prefix) {
    int n = 0;
    for (const auto& [name, count] : counts)
        if (name.rfind(prefix, 0) == 0) n += count;
    return n;
}

}  // namespace

bool AnswerStoryPanels(engine::Engine& engine, engine::Random& random,
                       const std::function<bool(const std::string&, const std::string&)>& tap) {
    if (Shown(engine, "CallMissionhandler/callPanel")) {
        const float choice = random.Range(0.f, 1.f);
        if (choice < 0.75f) return tap("CallMissionhandler/callPanel/acceptButton", "the phone rings; he answers");
        if (choice < 0.9f) return tap("CallMissionhandler/callPanel/rejectButton", "the phone rings; he rejects it");
        return tap("CallMissionhandler/callPanel/RejectWithoutAd", "the phone rings; later");
    }
    if (Shown(engine, "CallMissionhandler/MisObjPanel"))
        return tap("CallMissionhandler/MisObjPanel/StartMission", "the mission is briefed");
    if (Shown(engine, "CallMissionhandler/RewardPanel")) {
        if (Shown(engine, "CallMissionhandler/RewardPanel/DoubleRewardbtn") && random.Range(0.f, 1.f) < 0.3f)
            return tap("CallMissionhandler/RewardPanel/DoubleRewardbtn", "he asks for the double reward");
        return tap("CallMissionhandler/RewardPanel/OnClickContinue", "the mission is won");
    }
    if (Shown(engine, "CallMissionhandler/FailPanel"))
        return tap("CallMissionhandler/FailPanel/ContinueOnMisEnd", "the mission is lost");
    if (Shown(engine, "EnemyKillMissionhandler/RewardPanel"))
        return tap("EnemyKillMissionhandler/RewardPanel/OnClickContinue", "a gang is cleared");
    return false;
}

void StoryCoins::Attribute(engine::Engine& engine, int delta) {
    if (startLevel < 0 && engine.FindObject("CallMissionhandler"))
        startLevel = engine.store().GetInt(keys::kCurrentLevel, 0);
    if (Shown(engine, "CallMissionhandler/RewardPanel"))
        story += delta;
    else if (Shown(engine, "EnemyKillMissionhandler/RewardPanel"))
        roaming += delta;
}

std::string StorySummary(engine::Engine& engine, const std::map<std::string, int>& events,
                         const std::map<std::string, int>& panelOpens, const StoryCoins& coins) {
    const auto opened = [&panelOpens](const std::string& path) {
        const auto it = panelOpens.find(path);
        return it == panelOpens.end() ? 0 : it->second;
    };
    const int endLevel = engine.store().GetInt(keys::kCurrentLevel, 0);
    return fmt::format(
        "  story missions: offered {}, accepted {}, rejected {}, completed {}, failed {}; coins from story {}, "
        "from roaming gangs {}; CurrentLevel {} -> {}\n",
        opened("CallMissionhandler/callPanel"), CountWithPrefix(events, "Accpt_callLvl"),
        CountWithPrefix(events, "Rjct_callLvl"), CountWithPrefix(events, "Cmplt_callLvl"),
        opened("CallMissionhandler/FailPanel"), coins.story, coins.roaming, coins.startLevel < 0 ? 0 : coins.startLevel,
        endLevel);
}

}  // namespace game::app
