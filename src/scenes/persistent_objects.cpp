/*
 * Brings up the run-wide services in a fixed order: ads, version check, network watch, online
 * objects.
 */
#include "scenes/persistent_objects.hpp"

#include "platform/engine.hpp"
#include "scenes/online_parts.hpp"
#include "services/ads_manager.hpp"
#include "services/internet_checker.hpp"
#include "services/rate_manager.hpp"
#include "services/version_manager.hpp"

namespace game::scenes {

void EnsurePersistentObjects(const SceneOptions& options) {
    engine::Engine& engine = engine::Engine::Current();
    // Without withAds the façade is not built here; with it, an AdsManager already in the
    // persistent scene is kept.
    if (options.withAds && !engine.persistentScene().Find("AdsManager")) BuildAdsManagerObject();
    VersionManagerSettings version;
    version.remoteConfigSource = options.remoteConfigSource;
    BuildVersionManagerObject(version);
    BuildInternetCheckerObject();
    EnsureOnlineObjects(options);
}

}  // namespace game::scenes
