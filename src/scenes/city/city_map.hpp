#pragma once

#include "scenes/city/city_data.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace game {

/// The moving things drawn over the city map, all in world coordinates.
struct MapOverlay {
    enum class Kind { Car, PoliceCar, Bike, Heli, Tank, Boat, Pedestrian, Police, Gangster, TrafficCar };

    struct Item {
        Kind kind = Kind::Car;
        glm::vec3 position{0.f};
        float yaw = 0.f;
    };

    /// A lit lamp of a traffic light post.
    struct Lamp {
        enum class Colour { Red, Amber, Green };
        Colour colour = Colour::Red;
        glm::vec3 position{0.f};
    };

    std::vector<Item> vehicles;
    std::vector<Item> pedestrians;
    std::vector<Lamp> lamps;
    /// The player; drawn as an arrow along its yaw.
    std::optional<Item> player;
};

/// A picture of the map: `height` rows of `width` pixels, top row first, 3 bytes (r, g, b) each.
struct MapImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
    /// The colour at pixel (x, y) as 0xRRGGBB; 0 outside the picture.
    [[nodiscard]] std::uint32_t At(int x, int y) const;
};

/// The pixel of a `pixels` x `pixels` map of `city` that shows world point `p`: north is up,
/// east is right, and the city's bounds fill the picture.
[[nodiscard]] glm::ivec2 CityMapPixel(const CityData& city, int pixels, glm::vec3 p);

/// Draws the top-down map of `city` with `overlay` on top: water, land, parks, roads with their
/// markings, pavements, buildings, the island fence, points of interest with labels, and a legend.
/// Uses SDL's software renderer on a memory surface, so no display is needed. `pixels` is the edge
/// of the square picture (64 to 8192); an empty image and one error line in the log otherwise.
[[nodiscard]] MapImage DrawCityMap(const CityData& city, const MapOverlay& overlay, int pixels);

/// Draws the static part of the map (water, land, roads, trees, buildings, the island fence, points of
/// interest; no overlay, no legend) of the square world rectangle `region` over the whole target of
/// `renderer`, `pixels` on each side, north up. Markers and labels are drawn in design units of `unit`
/// pixels, so they keep their size whatever part of the city is drawn: views that cache the city in
/// tiles draw each tile with it.
void DrawCityRegion(const CityData& city, SDL_Renderer* renderer, const CityRect& region, int pixels, float unit);

/// Draws the map as `DrawCityMap` does and saves it as a PNG file at `pngPath`. Returns false, with
/// one error line in the log, when the size is out of range or the file cannot be written.
bool RenderCityMap(const CityData& city, const MapOverlay& overlay, const std::string& pngPath, int pixels);

}  // namespace game
