/*
 * Draws a city as a PNG, optionally with what a script left moving in it. RunMapCommand loads the
 * city, runs the script if one is named, has OverlayOf read the resulting scene, then draws,
 * encodes and writes the picture. A failed script does not stop the drawing, but its status is
 * what the command returns once the picture is written. Failures to load, draw or write return
 * kExitUsage instead.
 */
#include "app/map_command.hpp"

#include <ostream>
#include <sstream>

#include "app/exit_codes.hpp"
#include "app/script_runner.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_map.hpp"
#include "scenes/city/png_writer.hpp"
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

/// What moves in the loaded scene, for the overlay: the player (on foot, or as the vehicle driven), every
/// vehicle by its handler or controller, and every AI character by its side.
MapOverlay OverlayOf(engine::Engine& engine) {
    MapOverlay overlay;
    // The branches below form one chain, so an object is sorted by the first component that
    // matches and lands in one category. Their order matters: an object with both a traffic path
    // handler and a VechicleManager counts as a traffic car.
    for (engine::GameObject* o : engine.activeScene().Objects()) {
        // Objects switched off, by themselves or by a parent, are left out of the picture.
        if (!o->activeInHierarchy()) continue;
        const glm::vec3 at = o->transform().position();
        const float yaw = YawOf(o->transform());
        if (o->CompareTag("Player") && o->GetComponent<engine::ThirdPersonController>()) {
            overlay.player = MapOverlay::Item{MapOverlay::Kind::Car, at, yaw};
        } else if (auto* ai = o->GetComponent<engine::AICharacter>()) {
            // Any faction other than police and gangster is drawn as a pedestrian.
            const auto kind = ai->faction == engine::AIFaction::Police     ? MapOverlay::Kind::Police
                              : ai->faction == engine::AIFaction::Gangster ? MapOverlay::Kind::Gangster
                                                                           : MapOverlay::Kind::Pedestrian;
            overlay.pedestrians.push_back({kind, at, yaw});
        } else if (o->GetComponent<game::TrafficVehiclePathHandler>()) {
            overlay.vehicles.push_back({MapOverlay::Kind::TrafficCar, at, yaw});
        } else if (auto* car = o->GetComponent<game::VechicleManager>()) {
            const auto kind = car->PoliceCar ? MapOverlay::Kind::PoliceCar : MapOverlay::Kind::Car;
            overlay.vehicles.push_back({kind, at, yaw});
            // The driven vehicle is added to the vehicles and also becomes the player's mark,
            // replacing a mark set earlier in the loop.
            if (car->PlayerIn) overlay.player = MapOverlay::Item{kind, at, yaw};
        } else if (auto* post = o->GetComponent<game::TrafficLight>()) {
            using Colour = MapOverlay::Lamp::Colour;
            // Only lamps that are lit go in, each at the post's position rather than its own; a
            // post may lack some of the three.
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

int RunMapCommand(const MapOptions& options, const std::string& scriptText, std::ostream& pngOut, std::ostream& err) {
    // The path is settled once because the drawing and the script both use it; otherwise the
    // overlay could belong to a different city than the map beneath it.
    const std::string cityFile = options.city.empty() ? DefaultCityPath().string() : options.city;
    CityLoadResult loaded = LoadCity(cityFile);
    if (!loaded.ok) {
        err << "gangcity map: " << loaded.error << "\n";
        return kExitUsage;
    }
    MapOverlay overlay;
    std::unique_ptr<ScriptRunner> runner;
    int status = kExitOk;
    // The script's file name decides whether a script runs, not its text, so a named but empty
    // script is still run.
    if (!options.script.empty()) {
        // The script's output is held back and reaches `err` only when the run did not end in
        // kExitOk.
        std::ostringstream scriptOut;
        runner = std::make_unique<ScriptRunner>(ScriptOptions{options.dataFolder, options.seed, cityFile}, scriptOut);
        status = runner->Run(scriptText);
        if (status != kExitOk)
            err << scriptOut.str() << "gangcity map: the script '" << options.script << "' "
                << (status == kExitScriptError ? "stopped on an error" : "had failed expectations")
                << "; the picture shows the city as the script left it\n";
        // Without an engine the overlay stays empty, and the bare city is drawn.
        if (engine::Engine* engine = runner->engine()) overlay = OverlayOf(*engine);
    }
    const MapImage image = DrawCityMap(loaded.city, overlay, options.pixels);
    // An empty image skips the encoder and gives empty bytes, so failures of drawing and of
    // encoding meet in the one check below.
    const std::vector<std::uint8_t> png = image.Empty() ? std::vector<std::uint8_t>{}
                                                        : EncodePng(image.width, image.height, image.rgb);
    if (png.empty()) {
        err << "gangcity map: the picture could not be drawn\n";
        return kExitUsage;
    }
    if (options.out == "-") {
        pngOut.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Flushing before the test brings buffered write errors to light while they can still
        // change the exit status.
        pngOut.flush();
        if (!pngOut) {
            err << "gangcity map: cannot write the picture to standard output\n";
            return kExitUsage;
        }
    } else {
        std::string error;
        if (!WriteFileBytes(options.out, png, error)) {
            err << "gangcity map: " << error << "\n";
            return kExitUsage;
        }
    }
    // Here the picture has been written, so this is kExitOk or the script's own status: failed
    // expectations return 1 although the file exists.
    return status;
}

}  // namespace game::app
