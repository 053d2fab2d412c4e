#include "app/map_command.hpp"

#include <fstream>
#include <ostream>
#include <sstream>

#include "app/script_runner.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_map.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "traffic/ways_control.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game::app {
namespace {

float YawOf(const engine::Transform& t) { return t.eulerAngles().y; }

/// What moves in the loaded scene, for the overlay: the player, every vehicle by its handler or
/// controller, and every AI character by its side.
MapOverlay OverlayOf(engine::Engine& engine) {
    MapOverlay overlay;
    for (engine::GameObject* o : engine.activeScene().Objects()) {
        if (!o->activeInHierarchy()) continue;
        const glm::vec3 at = o->transform().position();
        const float yaw = YawOf(o->transform());
        if (o->CompareTag("Player") && o->GetComponent<engine::ThirdPersonController>()) {
            overlay.player = MapOverlay::Item{MapOverlay::Kind::Car, at, yaw};
        } else if (auto* ai = o->GetComponent<engine::AICharacter>()) {
            const auto kind = ai->faction == engine::AIFaction::Police     ? MapOverlay::Kind::Police
                              : ai->faction == engine::AIFaction::Gangster ? MapOverlay::Kind::Gangster
                                                                           : MapOverlay::Kind::Pedestrian;
            overlay.pedestrians.push_back({kind, at, yaw});
        } else if (o->GetComponent<game::TrafficVehiclePathHandler>()) {
            overlay.vehicles.push_back({MapOverlay::Kind::TrafficCar, at, yaw});
        } else if (auto* car = o->GetComponent<game::VechicleManager>()) {
            overlay.vehicles.push_back({car->PoliceCar ? MapOverlay::Kind::PoliceCar : MapOverlay::Kind::Car, at, yaw});
        } else if (auto* post = o->GetComponent<game::TrafficLight>()) {
            using Colour = MapOverlay::Lamp::Colour;
            for (auto [lamp, colour] : {std::pair{post->redLight.get(), Colour::Red},
                                        std::pair{post->yellowLight.get(), Colour::Amber},
                                        std::pair{post->greenLight.get(), Colour::Green}})
                if (lamp && lamp->activeInHierarchy()) overlay.lamps.push_back({colour, at});
        } else if (o->GetComponent<engine::BikeControl>()) {
            overlay.vehicles.push_back({MapOverlay::Kind::Bike, at, yaw});
        } else if (o->GetComponent<engine::HelicopterController>()) {
            overlay.vehicles.push_back({MapOverlay::Kind::Heli, at, yaw});
        } else if (o->GetComponent<engine::TankController>()) {
            overlay.vehicles.push_back({MapOverlay::Kind::Tank, at, yaw});
        } else if (o->GetComponent<engine::BoatController>()) {
            overlay.vehicles.push_back({MapOverlay::Kind::Boat, at, yaw});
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
