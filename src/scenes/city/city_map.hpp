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
    /// `Car` is any other car (parked, the player's own, a mission car); `TrafficCar` one driven by the
    /// traffic; `Police` a police officer on foot.
    enum class Kind { Car, TrafficCar, PoliceCar, Bike, Heli, Tank, Boat, Pedestrian, Police, Gangster };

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

/// A text drawn on the map, with its box in picture pixels.
struct MapLabel {
    std::string text;
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
};

/// Where the parts of a map picture sit, in picture pixels.
struct MapLayout {
    int width = 0;
    int height = 0;
    /// The city's square: left and top edge, and its side (the asked size).
    int cityLeft = 0;
    int cityTop = 0;
    int citySize = 0;
    /// The legend panel, in the margin right of the city.
    int legendLeft = 0;
    int legendTop = 0;
    int legendWidth = 0;
    int legendHeight = 0;
};

/// A picture of the map: `height` rows of `width` pixels, top row first, 3 bytes (r, g, b) each.
struct MapImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    MapLayout layout;
    /// Every text drawn: place names, grid coordinates, the title and the legend's lines.
    std::vector<MapLabel> labels;

    [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
    /// The colour at pixel (x, y) as 0xRRGGBB; 0 outside the picture.
    [[nodiscard]] std::uint32_t At(int x, int y) const;
};

/// The pixel of the map of `city` with a `pixels` square city that shows world point `p`: north is up,
/// east is right, and the city's bounds fill the city's square (which sits inside the margins).
[[nodiscard]] glm::ivec2 CityMapPixel(const CityData& city, int pixels, glm::vec3 p);

/// The kinds the map draws, each with its own colour and shape, as its legend lists them.
struct MapLegendEntry {
    /// How the legend's sample is drawn.
    enum class Shape { Area, Building, Road, OneWay, Crossing, Line, Dashed, Outline, Tree, Dot, Marker, Parked,
                       Lamp, Vehicle, PoliceVehicle, Bike, Heli, Tank, Boat, Person, Officer, Gangster, Player };
    Shape shape;
    std::uint32_t color;  // 0xRRGGBB
    const char* text;
};
[[nodiscard]] const std::vector<MapLegendEntry>& MapLegend();
/// The legend's line for an overlay kind.
[[nodiscard]] const MapLegendEntry& MapLegendOf(MapOverlay::Kind kind);
/// The legend's line of the player's arrow.
[[nodiscard]] const MapLegendEntry& MapLegendOfPlayer();

/// Draws the top-down map of `city` with `overlay` on top: water, land, parks, roads with their
/// markings, pavements, buildings, the island fence, points of interest with labels, a light grid every
/// 100 m with its coordinates in the margins, and beside the city a title and a legend of every kind the
/// map can show. Uses SDL's software renderer on a memory surface, so no display is needed. `pixels` is
/// the edge of the city's square (512 to 8192); an empty image and one error line in the log otherwise.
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
