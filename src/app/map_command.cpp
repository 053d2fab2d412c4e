#include "app/map_command.hpp"

#include <fstream>
#include <ostream>
#include <sstream>

#include "app/script_runner.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_map.hpp"

namespace game::app {
namespace {

float YawOf(const engine::Transform& t) { return t.eulerAngles().y; }

/// What moves in the loaded scene, for the overlay: the player, vehicles and people by their tags.
MapOverlay OverlayOf(engine::Engine& engine) {
    MapOverlay overlay;
    for (engine::GameObject* o : engine.activeScene().Objects()) {
        if (!o->activeInHierarchy() || o->transform().parent()) continue;
        const MapOverlay::Item item{MapOverlay::Kind::Car, o->transform().position(), YawOf(o->transform())};
        if (o->CompareTag("Player")) {
            overlay.player = item;
        } else if (o->CompareTag("Police")) {
            overlay.pedestrians.push_back({MapOverlay::Kind::Police, item.position, item.yaw});
        } else if (o->CompareTag("Enemy")) {
            overlay.pedestrians.push_back({MapOverlay::Kind::Gangster, item.position, item.yaw});
        } else if (o->CompareTag("Pedestrian") || o->CompareTag("Civilian")) {
            overlay.pedestrians.push_back({MapOverlay::Kind::Pedestrian, item.position, item.yaw});
        } else if (o->CompareTag("PoliceCar")) {
            overlay.vehicles.push_back({MapOverlay::Kind::PoliceCar, item.position, item.yaw});
        } else if (o->CompareTag("Car") || o->CompareTag("Vehicle")) {
            overlay.vehicles.push_back(item);
        } else if (o->CompareTag("Bike")) {
            overlay.vehicles.push_back({MapOverlay::Kind::Bike, item.position, item.yaw});
        } else if (o->CompareTag("Heli")) {
            overlay.vehicles.push_back({MapOverlay::Kind::Heli, item.position, item.yaw});
        } else if (o->CompareTag("Tank")) {
            overlay.vehicles.push_back({MapOverlay::Kind::Tank, item.position, item.yaw});
        } else if (o->CompareTag("Boat")) {
            overlay.vehicles.push_back({MapOverlay::Kind::Boat, item.position, item.yaw});
        }
    }
    return overlay;
}

}  // namespace

int RunMapCommand(const MapOptions& options, std::ostream& err) {
    const std::string cityFile = options.city.empty() ? std::string(GANGCITY_ASSETS_DIR) + "/city.json" : options.city;
    CityLoadResult loaded = LoadCity(cityFile);
    if (!loaded.ok) {
        err << "gangcity map: " << loaded.error << "\n";
        return 1;
    }
    MapOverlay overlay;
    std::unique_ptr<ScriptRunner> runner;
    if (!options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        if (!in) {
            err << "gangcity map: cannot read the script '" << options.script << "'\n";
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::ostringstream scriptOut;
        runner = std::make_unique<ScriptRunner>(ScriptOptions{"", options.seed}, scriptOut);
        if (runner->Run(text.str()) != 0) err << scriptOut.str();
        if (engine::Engine* engine = runner->engine()) overlay = OverlayOf(*engine);
    }
    if (!RenderCityMap(loaded.city, overlay, options.out, options.pixels)) {
        err << "gangcity map: could not write " << options.out << "\n";
        return 1;
    }
    return 0;
}

}  // namespace game::app
