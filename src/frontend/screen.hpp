#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/controls.hpp"
#include "frontend/ui_layout.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
typedef struct _TTF_Font TTF_Font;

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {
struct CityData;
}

namespace game::frontend {

/// How the screen is made.
struct ScreenOptions {
    int width = 1280;
    int height = 720;
    /// A window on the display; otherwise a picture in memory (for a screenshot of a headless run).
    bool window = true;
    /// The software renderer even where an accelerated one exists.
    bool software = false;
    /// Wait for the display's refresh on each present (the live game); a replay runs as fast as it can.
    bool vsync = true;
};

/// The game drawn from above: the city (cached as textures per zoom level, drawn once per tile), every
/// moving thing with its heading, the HUD read from the game's objects, every showing canvas of the UI
/// model, the minimap, the full map and the advertisement card.
class Screen {
public:
    /// Opens the window (or the picture in memory). Null with `error` set when that fails, such as
    /// when there is no display.
    static std::unique_ptr<Screen> Open(const ScreenOptions& options, const CityData* city, std::string& error);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    /// Draws one frame of the game as it is now (shown by Present).
    void Draw(engine::Engine& engine, const std::vector<PanelView>& panels, const Controls& controls);
    /// Shows the frame drawn.
    void Present();
    /// Saves the frame drawn (before Present) as a PNG file; false with `error` set when that fails.
    bool SavePng(const std::string& path, std::string& error);
    /// The renderer's name ("software", "opengl", ...).
    [[nodiscard]] std::string RendererName() const;
    [[nodiscard]] int width() const { return options_.width; }
    [[nodiscard]] int height() const { return options_.height; }
    /// Where the HUD's coin read-out is drawn (window pixels).
    [[nodiscard]] static Box CoinReadout();
    /// City tiles made so far (each is drawn once and kept).
    [[nodiscard]] std::size_t TilesMade() const { return tilesMade_; }

private:
    Screen() = default;

    struct Thing;
    struct Shapes;
    void RefreshThings(engine::Engine& engine);
    /// Whether the city's tiles fill a view of `vw` x `vh` pixels about `centre` at `scale`.
    [[nodiscard]] bool Covers(glm::vec2 centre, float scale, int vw, int vh) const;
    /// Draws the city's tiles for a view; none of the `covered` rectangles (something opaque is drawn
    /// over them later in the frame) is copied.
    void DrawCity(glm::vec2 centre, float scale, int vx, int vy, int vw, int vh,
                  const std::vector<SDL_Rect>* covered = nullptr);
    void DrawThings(engine::Engine& engine, glm::vec2 centre, float scale, int vx, int vy, int vw, int vh, bool small);
    void DrawHud(engine::Engine& engine);
    void DrawPanels(const std::vector<PanelView>& panels, const Controls& controls);
    void DrawAdCard();
    /// A tile of the city: a texture for an accelerated renderer, else a picture in the frame's format.
    struct CityTile {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;
    };
    const CityTile& Tile(float scale, int tx, int ty);
    /// Puts a tile with its north-west corner at (x, y), inside `clip`.
    void CopyTile(const CityTile& tile, int x, int y, const SDL_Rect& clip, const std::vector<SDL_Rect>* covered);
    void DropTiles();
    /// Puts a picture in the frame's format with its north-west corner at (x, y), inside `clip`.
    void Put(const SDL_Surface* picture, int x, int y, const SDL_Rect& clip,
             const std::vector<SDL_Rect>* covered = nullptr);
    /// A button or control: a box of `fill` with its label centred (at most its width less `inset`),
    /// drawn from a picture made once per label, size and colour.
    void Plate(const std::string& label, const Box& b, std::uint32_t fill, int size, float inset, float alpha);
    /// A plate's colour for a button or control widget on a panel faded to `alpha`.
    [[nodiscard]] static std::uint32_t PlateFill(const Widget& w, float alpha);
    /// Whether a plate of that colour and fading is copied in as an opaque picture.
    [[nodiscard]] bool PlateIsPicture(std::uint32_t fill, float alpha) const;
    /// The whole-pixel box a plate's picture fills.
    [[nodiscard]] static Box PlateBox(const Box& b);
    /// Whether the HUD's read-out box is drawn, and where (opaque).
    [[nodiscard]] static bool HudShown();
    [[nodiscard]] static Box HudBox();
    void Text(const std::string& text, float x, float y, int size, std::uint32_t rgba, bool centred = false,
              float maxWidth = 0.f);
    void Fill(float x, float y, float w, float h, std::uint32_t rgba);
    void Frame(float x, float y, float w, float h, std::uint32_t rgba);

    ScreenOptions options_;
    const CityData* city_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    /// The frame's pixels when it is drawn in software (the picture, or the window's own surface).
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::map<int, TTF_Font*> fonts_;
    std::string fontPath_;
    /// Text pictures by text, size and colour; cleared when it grows large.
    std::map<std::tuple<std::string, int, std::uint32_t>, std::tuple<SDL_Texture*, int, int>> texts_;
    /// City tiles by scale (pixels per metre × 1000), column and row.
    std::map<std::tuple<int, int, int>, CityTile> tiles_;
    /// Button and control pictures by label, size, colour and text size (software drawing only).
    std::map<std::tuple<std::string, int, int, std::uint32_t, int>, SDL_Surface*> plates_;
    std::size_t tilesMade_ = 0;
    std::vector<Thing> things_;
    std::unique_ptr<Shapes> shapes_;
    std::uint64_t thingsVersion_ = ~0ull;
    std::uint64_t frame_ = 0;
};

}  // namespace game::frontend
