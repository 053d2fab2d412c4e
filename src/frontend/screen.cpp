/*
 * Draws the game as a map seen from above, with HUD, panels and advertisement card, into a window
 * or an off-screen picture. Open chooses the output: with a software target, city tiles and opaque
 * plates are copied straight into its pixels; with an accelerated renderer they go through SDL
 * like the rest. Because direct copies skip the renderer's queue, the queue is flushed before them
 * to keep the drawing order. Draw builds a frame from back to front, and Present or SavePng then
 * hands it on. Tiles, texts, plates and fonts are made on first use and kept in caches that the
 * destructor releases.
 */
#include "frontend/screen.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/game_manager.hpp"
#include "economy/cash_update.hpp"
#include "frontend/hud.hpp"
#include "missions/checkpoint.hpp"
#include "missions/gangsters.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/log.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_map.hpp"
#include "scenes/city/png_writer.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game::frontend {

namespace {

// Side of a square city tile in pixels. The world length it spans depends on the zoom: 512 /
// scale, so 128 units at 4 pixels a unit.
constexpr int kTilePixels = 512;
// Side of the corner minimap in pixels.
constexpr float kMinimapSize = 200.f;
// Limit on cached tiles. At 4 bytes a pixel a tile takes 1 MiB, so a full cache holds about 400
// MiB.
constexpr std::size_t kMaxTiles = 400;
// Used for the text cache and the plate cache separately; one that has grown past this is emptied
// before the next entry is made.
constexpr std::size_t kMaxTexts = 600;

// Colours as 0xRRGGBBAA.
constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kInk = 0x141418ff;
constexpr std::uint32_t kPanel = 0x1c2230e8;
// Opaque: written rather than blended under the read-outs every frame.
constexpr std::uint32_t kHudBack = 0x10141cff;
constexpr std::uint32_t kButton = 0x3a6ea5ff;
constexpr std::uint32_t kButtonOff = 0x4a4f58ff;
constexpr std::uint32_t kPad = 0x2a7a4aff;
constexpr std::uint32_t kPadDown = 0x4ad07aff;
constexpr std::uint32_t kGold = 0xffd23cff;

// Splits the packed colour by shifting; the casts drop the higher bits. 0x3a6ea5ff gives red 0x3a,
// green 0x6e, blue 0xa5 and alpha 0xff.
SDL_Color Color(std::uint32_t rgba) {
    return {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
            static_cast<Uint8>(rgba)};
}

// Packs channels of 0 to 1 the way Color unpacks them. Values outside the range are clamped first
// so they cannot spill into the next channel, and the added 0.5 rounds: 0.5 becomes 128.
std::uint32_t Rgba(glm::vec4 c) {
    auto ch = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return ch(c.x) << 24 | ch(c.y) << 16 | ch(c.z) << 8 | ch(c.w);
}

// Tried in this order by Open; the first file that exists is used for all text.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
};

}  // namespace

/// Something that moves, as the screen draws it.
struct Screen::Thing {
    // Chosen when the list is rebuilt; it decides the shape and colour in DrawThings.
    enum class Kind { Car, PoliceCar, Bike, Heli, Tank, Boat, Pedestrian, Police, Gangster, Marker, Checkpoint, Pickup, Area };
    Kind kind;
    // Looked up again at each draw, since the object may go away while the list still names it.
    engine::Ref<engine::GameObject> object;
    // Extent across and along the heading, in world units.
    glm::vec2 size{2.f, 4.5f};
};

// Returns null and sets the error if a step fails; what was made by then is released by the
// destructor. The city is kept as a plain pointer and not freed here, so it has to outlive the
// screen. It may be null, in which case Draw shows the title instead of a map.
std::unique_ptr<Screen> Screen::Open(const ScreenOptions& options, const CityData* city, std::string& error) {
    std::unique_ptr<Screen> s(new Screen());
    s->options_ = options;
    s->shapes_ = std::make_unique<Shapes>();
    s->city_ = city;
    if (options.window) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = fmt::format("cannot open a window: {} (is there a display?)", SDL_GetError());
            return nullptr;
        }
        s->window_ = SDL_CreateWindow("gangcity", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                      options.height, SDL_WINDOW_SHOWN);
        if (!s->window_) {
            error = fmt::format("cannot open a window: {}", SDL_GetError());
            return nullptr;
        }
        // Passed to the accelerated renderer only; the software one below does not wait for the
        // display.
        const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        if (!options.software) s->renderer_ = SDL_CreateRenderer(s->window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        // True both when software drawing was asked for and when the accelerated renderer could
        // not be made, so the second case falls back quietly.
        if (!s->renderer_) {
            // Without an accelerated renderer the frame is drawn straight into the window's own surface,
            // so the city's tiles can be copied into it row by row.
            s->target_ = SDL_GetWindowSurface(s->window_);
            if (s->target_) s->renderer_ = SDL_CreateSoftwareRenderer(s->target_);
        }
        if (!s->renderer_) {
            error = fmt::format("cannot make a renderer for the window: {}", SDL_GetError());
            return nullptr;
        }
    } else {
        s->surface_ = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s->surface_) {
            error = fmt::format("cannot make a {} x {} picture: {}", options.width, options.height, SDL_GetError());
            return nullptr;
        }
        s->renderer_ = SDL_CreateSoftwareRenderer(s->surface_);
        if (!s->renderer_) {
            error = fmt::format("cannot make a software renderer: {}", SDL_GetError());
            return nullptr;
        }
        // Without a window the picture itself is the target, so off-screen frames take the same
        // direct-copy path as a software window.
        s->target_ = s->surface_;
    }
    SDL_SetRenderDrawBlendMode(s->renderer_, SDL_BLENDMODE_BLEND);
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = fmt::format("cannot start the font library: {}", TTF_GetError());
        return nullptr;
    }
    for (const char* path : kFontFiles)
        if (std::filesystem::exists(path)) {
            s->fontPath_ = path;
            break;
        }
    // Checked here so that a missing font is an error at start-up and not a screen without text.
    if (s->fontPath_.empty()) {
        error = "no font found (the fonts-dejavu-core package provides one)";
        return nullptr;
    }
    return s;
}

// Textures belong to the renderer and go before it, and the surface goes after the renderer that
// draws into it. The target is not freed by itself: it is either surface_ or the window's own
// surface, which SDL releases with the window.
Screen::~Screen() {
    DropTiles();
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(std::get<0>(entry));
    for (auto& [key, picture] : plates_) SDL_FreeSurface(picture);
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
}

// Asks SDL which driver is in use, which tells whether Open fell back to software.
std::string Screen::RendererName() const {
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) return info.name;
    return "none";
}

// Top left corner and extent of the coins line; DrawHud takes the text position from it.
Box Screen::CoinReadout() { return {16.f, 12.f, 240.f, 26.f}; }

// Sets blend mode and colour anew each time, so it does not depend on what was drawn before.
void Screen::Fill(float x, float y, float w, float h, std::uint32_t rgba) {
    const SDL_Color c = Color(rgba);
    // An opaque fill is written, not blended: the software renderer blends every pixel otherwise.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FRect r{x, y, w, h};
    SDL_RenderFillRectF(renderer_, &r);
}

// Outline only, with the same choice of blend mode as Fill.
void Screen::Frame(float x, float y, float w, float h, std::uint32_t rgba) {
    const SDL_Color c = Color(rgba);
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FRect r{x, y, w, h};
    SDL_RenderDrawRectF(renderer_, &r);
}

// Draws one line of text from a cached texture, rendering it on first use. With centred set, x and
// y are the middle of the text, otherwise its top left corner. A maxWidth above 0 cuts the text
// off at the right and does not shrink it.
void Screen::Text(const std::string& text, float x, float y, int size, std::uint32_t rgba, bool centred, float maxWidth) {
    if (text.empty()) return;
    // The colour is baked into the texture and so is part of the key. Changing read-outs such as
    // the speed add a new entry for each new value, which is why the cache needs a limit.
    const auto key = std::make_tuple(text, size, rgba);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        // Emptied whole; texts still in use are rendered again the next time they are drawn.
        if (texts_.size() > kMaxTexts) {
            for (auto& [k, entry] : texts_) SDL_DestroyTexture(std::get<0>(entry));
            texts_.clear();
        }
        // A reference into the map, so the opened font is stored there. If opening fails, the null
        // stays and the next call tries again.
        TTF_Font*& font = fonts_[size];
        if (!font) font = TTF_OpenFont(fontPath_.c_str(), size);
        if (!font) return;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), Color(rgba));
        if (!s) return;
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
        // Read before the surface is freed; the cache keeps the size so that later draws need not
        // ask for it.
        const int w = s->w, h = s->h;
        SDL_FreeSurface(s);
        if (!t) return;
        it = texts_.emplace(key, std::make_tuple(t, w, h)).first;
    }
    auto [texture, w, h] = it->second;
    float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    SDL_Rect src{0, 0, w, h};
    if (maxWidth > 0.f && fw > maxWidth) {
        // Source and destination shrink together, so the letters keep their size. A text 180
        // pixels wide with a limit of 150 shows its left 150 pixels; centred on x = 400 it starts
        // at 325.
        src.w = static_cast<int>(maxWidth);
        fw = maxWidth;
    }
    const SDL_FRect dst{centred ? x - fw / 2.f : x, centred ? y - fh / 2.f : y, fw, fh};
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
}

// A tile holds a texture or a surface depending on the output, so both are checked. References
// returned by Tile are invalid after this.
void Screen::DropTiles() {
    for (auto& [key, tile] : tiles_) {
        if (tile.texture) SDL_DestroyTexture(tile.texture);
        if (tile.surface) SDL_FreeSurface(tile.surface);
    }
    tiles_.clear();
}

// Returns the tile at column tx and row ty, drawing it if it is not cached. Columns count from the
// west edge of the city's bounds and rows from the south edge. The reference lasts until the cache
// is dropped, which a later call may do, so use it before asking for another tile.
const Screen::CityTile& Screen::Tile(float scale, int tx, int ty) {
    // The scale is keyed in thousandths, so a float need not match to the last bit: 2.5 becomes
    // 2500.
    const auto key = std::make_tuple(static_cast<int>(std::lround(scale * 1000.f)), tx, ty);
    if (auto it = tiles_.find(key); it != tiles_.end()) return it->second;
    // Makes room by dropping everything, tiles of other zooms included.
    if (tiles_.size() >= kMaxTiles) DropTiles();
    // World units along one side of the tile.
    const float span = kTilePixels / scale;
    CityRect region;
    region.min = city_->bounds.min + glm::vec2(static_cast<float>(tx), static_cast<float>(ty)) * span;
    region.max = region.min + glm::vec2(span);
    CityTile tile;
    // Drawn in the format of the frame it is copied into (in software), so a copy is a plain one.
    const Uint32 format = target_ ? target_->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    // If the surface or its renderer cannot be made, the empty tile is cached all the same:
    // CopyTile then draws nothing and the attempt is not repeated at each frame.
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kTilePixels, kTilePixels, 32, format)) {
        if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface)) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            // The last argument follows the zoom but stays within 0.6 to 2: a scale of 1 gives
            // 0.6, 3 gives 1, and 6 or more gives 2.
            DrawCityRegion(*city_, r, region, kTilePixels, std::clamp(scale / 3.f, 0.6f, 2.f));
            // Carries out the queued drawing; without it the renderer would be destroyed before
            // its commands reached the surface.
            SDL_RenderPresent(r);
            SDL_DestroyRenderer(r);
            if (target_) {
                tile.surface = surface;
                // The tile owns the surface now, so the free below must not see it.
                surface = nullptr;
            } else {
                tile.texture = SDL_CreateTextureFromSurface(renderer_, surface);
                // A tile is opaque (the sea under everything): copied, not blended.
                if (tile.texture) SDL_SetTextureBlendMode(tile.texture, SDL_BLENDMODE_NONE);
            }
        }
        if (surface) SDL_FreeSurface(surface);
    }
    ++tilesMade_;
    return tiles_[key] = tile;
}

// A texture is clipped by the renderer's own clip rectangle and ignores clip and covered; a
// surface is copied by Put, which obeys both.
void Screen::CopyTile(const CityTile& tile, int x, int y, const SDL_Rect& clip, const std::vector<SDL_Rect>* covered) {
    if (tile.texture) {
        const SDL_Rect dst{x, y, kTilePixels, kTilePixels};
        SDL_RenderCopy(renderer_, tile.texture, nullptr, &dst);
        return;
    }
    Put(tile.surface, x, y, clip, covered);
}

// Copies the part of the picture inside clip, without blending or converting, so the picture must
// have the target's pixel format. Nothing is checked against the target's own size: clip has to
// lie within it, or the copy writes outside its pixels.
void Screen::Put(const SDL_Surface* picture, int x, int y, const SDL_Rect& clip, const std::vector<SDL_Rect>* covered) {
    if (!picture || !target_) return;
    // The frame's own pixels, a row at a time: several times quicker than the software renderer's copy.
    const int x0 = std::max(x, clip.x), x1 = std::min(x + picture->w, clip.x + clip.w);
    const int y0 = std::max(y, clip.y), y1 = std::min(y + picture->h, clip.y + clip.h);
    // No overlap with the clip, as for tiles just outside the view.
    if (x0 >= x1 || y0 >= y1) return;
    const int bytes = target_->format->BytesPerPixel;
    const auto* src = static_cast<const std::uint8_t*>(picture->pixels);
    auto* dst = static_cast<std::uint8_t*>(target_->pixels);
    // Copies the pixels from up to, but not including, to; an empty or reversed span does nothing.
    // Rows are found by pitch, since a surface's rows may be longer than its visible width.
    auto copy = [&](int row, int from, int to) {
        if (from >= to) return;
        std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * target_->pitch + static_cast<std::ptrdiff_t>(from) * bytes,
                    src + static_cast<std::ptrdiff_t>(row - y) * picture->pitch +
                        static_cast<std::ptrdiff_t>(from - x) * bytes,
                    static_cast<std::size_t>(to - from) * static_cast<std::size_t>(bytes));
    };
    // The rectangles something opaque is drawn over later in the frame are left out (sorted by their
    // left edge, they do not overlap).
    std::vector<const SDL_Rect*> across;
    for (int row = y0; row < y1; ++row) {
        across.clear();
        // Picks the rectangles that cross this row; they keep the order of the list, so from left
        // to right.
        if (covered)
            for (const SDL_Rect& r : *covered)
                if (row >= r.y && row < r.y + r.h && r.x < x1 && r.x + r.w > x0) across.push_back(&r);
        // Copies the gaps between the rectangles. With a row from 0 to 800 and rectangles over 100
        // to 300 and 500 to 700, it copies 0 to 100, 300 to 500 and 700 to 800.
        int from = x0;
        for (const SDL_Rect* r : across) {
            copy(row, from, std::min(r->x, x1));
            // The maximum keeps a rectangle that starts left of the view from moving the start
            // backwards.
            from = std::max(from, r->x + r->w);
        }
        copy(row, from, x1);
    }
}

// Picks the plate's colour from its state and scales its opacity by the panel's. Draw calls it
// too, to learn which plates will be opaque, so both must pass the same alpha.
std::uint32_t Screen::PlateFill(const Widget& w, float alpha) {
    const std::uint32_t rgba = w.kind == Widget::Kind::Pad ? (w.pressed ? kPadDown : kPad) : (w.enabled ? kButton : kButtonOff);
    // Truncated, so an opacity just below 1 gives 254 and the plate does not count as opaque.
    const std::uint8_t a = static_cast<std::uint8_t>(std::clamp(alpha, 0.f, 1.f) * 255.f);
    return (rgba & 0xffffff00u) | static_cast<std::uint32_t>((rgba & 0xffu) * a / 255u);
}

// Tells whether a plate is copied directly: there must be a software target and both opacities
// must be full. Plate and Draw both ask this, because Draw leaves the city out where such a plate
// will lie.
bool Screen::PlateIsPicture(std::uint32_t fill, float alpha) const {
    return target_ && alpha >= 1.f && (fill & 0xffu) == 0xffu;
}

// Rounds the way Plate does, so the hole left in the city matches the pixels the plate covers.
Box Screen::PlateBox(const Box& b) {
    return {static_cast<float>(std::lround(b.x)), static_cast<float>(std::lround(b.y)),
            static_cast<float>(std::lround(b.w)), static_cast<float>(std::lround(b.h))};
}

// Draws a button or pad with its label. Opaque plates in software come from a cache of finished
// pictures; inset is the width kept free of the label, both sides together.
void Screen::Plate(const std::string& label, const Box& b, std::uint32_t fill, int size, float inset, float alpha) {
    // A faded plate, or one drawn by an accelerated renderer, is a fill and a text as any.
    if (!PlateIsPicture(fill, alpha)) {
        const auto ink = (kWhite & 0xffffff00u) | static_cast<std::uint32_t>(std::clamp(alpha, 0.f, 1.f) * 255.f);
        Fill(b.x, b.y, b.w, b.h, fill);
        Text(label, b.x + b.w / 2, b.y + b.h / 2, size, ink, true, b.w - inset);
        return;
    }
    const int w = static_cast<int>(std::lround(b.w)), h = static_cast<int>(std::lround(b.h));
    // Opacity is not part of the key, as only fully opaque plates get this far.
    const auto key = std::make_tuple(label, w, h, fill, size);
    auto it = plates_.find(key);
    if (it == plates_.end()) {
        if (plates_.size() > kMaxTexts) {
            for (auto& [k, picture] : plates_) SDL_FreeSurface(picture);
            plates_.clear();
        }
        // The plate's picture, made once: its colour with its label centred on it.
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, target_->format->format);
        if (!picture) return;
        const SDL_Color c = Color(fill);
        // Fills the whole picture, because Put copies all of it and new pixels hold nothing
        // useful.
        SDL_FillRect(picture, nullptr, SDL_MapRGBA(picture->format, c.r, c.g, c.b, c.a));
        TTF_Font*& font = fonts_[size];
        if (!font) font = TTF_OpenFont(fontPath_.c_str(), size);
        if (font && !label.empty())
            if (SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), Color(kWhite))) {
                // The label is cut to the free width: on a plate 100 wide with an inset of 6, a
                // label of 120 shows 94 pixels and starts at 3. A plate narrower than its inset
                // shows none.
                const int shown = std::min(text->w, std::max(0, w - static_cast<int>(inset)));
                SDL_Rect src{0, 0, shown, text->h};
                SDL_Rect dst{(w - shown) / 2, (h - text->h) / 2, shown, text->h};
                SDL_BlitSurface(text, &src, picture, &dst);
                SDL_FreeSurface(text);
            }
        it = plates_.emplace(key, picture).first;
    }
    // Whatever was asked of the renderer so far lies under the plate.
    SDL_RenderFlush(renderer_);
    const SDL_Rect screen{0, 0, options_.width, options_.height};
    Put(it->second, static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)), screen);
}

// True if a view of vw by vh pixels lies wholly inside the city's bounds. At 4 pixels a unit, a
// view 1280 wide reaches 160 units to either side of the centre. Draw relies on it to skip
// clearing the window.
bool Screen::Covers(glm::vec2 centre, float scale, int vw, int vh) const {
    if (!city_) return false;
    const glm::vec2 half{vw / 2.f / scale, vh / 2.f / scale};
    const glm::vec2 lo = centre - half, hi = centre + half;
    return lo.x >= city_->bounds.min.x && lo.y >= city_->bounds.min.y && hi.x <= city_->bounds.max.x &&
           hi.y <= city_->bounds.max.y;
}

// Draws the city around centre into the given part of the screen from the tiles that touch it.
// World z grows upwards while screen y grows downwards, hence the opposite signs for the two axes.
void Screen::DrawCity(glm::vec2 centre, float scale, int vx, int vy, int vw, int vh, const std::vector<SDL_Rect>* covered) {
    if (!city_) return;
    // Whatever was asked of the renderer so far lies under the city's pixels written directly.
    if (target_) SDL_RenderFlush(renderer_);
    const SDL_Rect clip{vx, vy, vw, vh};
    const float span = kTilePixels / scale;
    // World extent of the view.
    const float halfW = vw / 2.f / scale, halfH = vh / 2.f / scale;
    const glm::vec2 lo = centre - glm::vec2(halfW, halfH), hi = centre + glm::vec2(halfW, halfH);
    // floor and not a plain cast, so a view reaching past the west or south edge gets -1 and not
    // 0. With a span of 128, a left edge 300 units inside the bounds falls in column 2.
    const int tx0 = static_cast<int>(std::floor((lo.x - city_->bounds.min.x) / span));
    const int tx1 = static_cast<int>(std::floor((hi.x - city_->bounds.min.x) / span));
    const int ty0 = static_cast<int>(std::floor((lo.y - city_->bounds.min.y) / span));
    const int ty1 = static_cast<int>(std::floor((hi.y - city_->bounds.min.y) / span));
    const glm::vec2 size = city_->bounds.Size();
    // Last column that still holds part of the city: 1000 units at a span of 128 need 8 columns,
    // so the last is 7.
    const int txMax = static_cast<int>(std::ceil(size.x / span)) - 1;
    const int tyMax = static_cast<int>(std::ceil(size.y / span)) - 1;
    // Limited to existing tiles; beyond the city nothing is drawn, so the caller has to provide
    // the background.
    for (int ty = std::max(0, ty0); ty <= std::min(ty1, tyMax); ++ty)
        for (int tx = std::max(0, tx0); tx <= std::min(tx1, txMax); ++tx) {
            const CityTile& t = Tile(scale, tx, ty);
            // The tile's north-west corner on the screen.
            const float wx = city_->bounds.min.x + tx * span;
            // The upper edge on the screen is the tile's northern one, which is where the next row
            // begins.
            const float wz = city_->bounds.min.y + (ty + 1) * span;
            // Neighbouring corners are 512 pixels apart before rounding, so flooring shifts them
            // alike and the tiles meet without a seam.
            CopyTile(t, static_cast<int>(std::floor(vx + vw / 2.f + (wx - centre.x) * scale)),
                     static_cast<int>(std::floor(vy + vh / 2.f - (wz - centre.y) * scale)), clip, covered);
        }
}

// Rebuilds the list of drawable objects when the engine's structure version has changed, which
// spares the component lookups on other frames. Positions and headings are not stored; DrawThings
// reads them afresh.
void Screen::RefreshThings(engine::Engine& engine) {
    if (thingsVersion_ == engine.structureVersion()) return;
    thingsVersion_ = engine.structureVersion();
    things_.clear();
    using K = Thing::Kind;
    for (engine::GameObject* o : engine.activeScene().Objects()) {
        // The player is drawn separately, last and as an arrow.
        if (o->CompareTag("Player")) continue;
        // The first matching component decides, so the order of the tests matters: an object with
        // both a VechicleManager and a CarController is listed once, by the former, which also
        // tells police cars apart.
        if (auto* ai = o->GetComponent<engine::AICharacter>()) {
            const K k = ai->faction == engine::AIFaction::Police     ? K::Police
                        : ai->faction == engine::AIFaction::Gangster ? K::Gangster
                                                                     : K::Pedestrian;
            things_.push_back({k, o, {0.8f, 0.8f}});
        } else if (auto* car = o->GetComponent<game::VechicleManager>()) {
            things_.push_back({car->PoliceCar ? K::PoliceCar : K::Car, o, {2.f, 4.5f}});
        } else if (o->GetComponent<engine::BikeControl>()) {
            things_.push_back({K::Bike, o, {1.f, 2.3f}});
        } else if (o->GetComponent<engine::HelicopterController>()) {
            things_.push_back({K::Heli, o, {3.f, 10.f}});
        } else if (o->GetComponent<engine::TankController>()) {
            things_.push_back({K::Tank, o, {3.6f, 7.f}});
        } else if (o->GetComponent<engine::BoatController>()) {
            things_.push_back({K::Boat, o, {3.f, 8.f}});
        } else if (o->GetComponent<engine::CarController>()) {
            things_.push_back({K::Car, o, {2.f, 4.5f}});
        } else if (o->GetComponent<engine::HudNavigationElement>()) {
            things_.push_back({K::Marker, o, {3.f, 3.f}});
        } else if (o->GetComponent<Checkpoint>()) {
            things_.push_back({K::Checkpoint, o, {6.f, 6.f}});
        } else if (o->GetComponent<GetCash>()) {
            things_.push_back({K::Pickup, o, {1.6f, 1.6f}});
        } else if (o->GetComponent<CheckPlayerDistance>()) {
            glm::vec2 size{20.f, 20.f};
            // The area takes the ground extent of its box collider, x and z; without one it is
            // drawn as 20 by 20.
            if (auto* box = o->GetComponent<engine::BoxCollider>()) size = {box->size.x, box->size.z};
            things_.push_back({K::Area, o, size});
        }
    }
}

/// Shapes gathered for one draw call: the moving things of a view are many small quads and triangles,
/// and one geometry call for all of them costs the renderer far less than one call each.
struct Screen::Shapes {
    // Corners and the triples of indices that join them into triangles, as SDL_RenderGeometry
    // takes them.
    struct Batch {
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    /// Opaque shapes are written as they are; see-through ones (areas) are blended, under the rest.
    Batch opaque;
    // Drawn before the opaque batch, whatever order the shapes were added in.
    Batch clear;

    // The texture coordinates stay 0, as the shapes have no texture.
    static void Vertex(Batch& b, glm::vec2 p, SDL_Color c) { b.vertices.push_back({{p.x, p.y}, c, {0.f, 0.f}}); }
    // Sorts a shape by its alpha: only 255 counts as opaque.
    Batch& For(SDL_Color c) { return c.a == 255 ? opaque : clear; }
    /// A box about `c` with the half axes given (turned as its heading is).
    void Quad(glm::vec2 c, glm::vec2 halfRight, glm::vec2 halfFwd, SDL_Color color) {
        Batch& b = For(color);
        // Indices refer to the whole batch, so they start from the number of corners already in
        // it.
        const int base = static_cast<int>(b.vertices.size());
        Vertex(b, c - halfRight - halfFwd, color);
        Vertex(b, c - halfRight + halfFwd, color);
        Vertex(b, c + halfRight + halfFwd, color);
        Vertex(b, c + halfRight - halfFwd, color);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (int i : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + i);
    }
    void Triangle(glm::vec2 p, glm::vec2 q, glm::vec2 r, SDL_Color color) {
        Batch& b = For(color);
        const int base = static_cast<int>(b.vertices.size());
        Vertex(b, p, color);
        Vertex(b, q, color);
        Vertex(b, r, color);
        for (int i : {0, 1, 2}) b.indices.push_back(base + i);
    }
    // An upright box, given by its top left corner as Fill takes it.
    void Rect(float x, float y, float w, float h, SDL_Color color) {
        Quad({x + w / 2, y + h / 2}, {w / 2, 0.f}, {0.f, h / 2}, color);
    }
    // Four bars one pixel thick, lying inside the rectangle.
    void Outline(float x, float y, float w, float h, SDL_Color color) {
        Rect(x, y, w, 1.f, color);
        Rect(x, y + h - 1.f, w, 1.f, color);
        Rect(x, y, 1.f, h, color);
        Rect(x + w - 1.f, y, 1.f, h, color);
    }
    // Draws both batches and empties them, so the next view starts with none of these shapes.
    // Within a batch, later shapes lie over earlier ones.
    void Draw(SDL_Renderer* r) {
        for (auto [batch, mode] : {std::pair{&clear, SDL_BLENDMODE_BLEND}, std::pair{&opaque, SDL_BLENDMODE_NONE}}) {
            if (batch->indices.empty()) continue;
            SDL_SetRenderDrawBlendMode(r, mode);
            SDL_RenderGeometry(r, nullptr, batch->vertices.data(), static_cast<int>(batch->vertices.size()),
                               batch->indices.data(), static_cast<int>(batch->indices.size()));
            // Clearing keeps the memory, so later frames seldom need to allocate.
            batch->vertices.clear();
            batch->indices.clear();
        }
    }
};

// Draws the moving things and the player over a city view; centre and scale must be those given to
// DrawCity, or the things will not sit on their streets. The small flag is for the minimap and the
// big map and uses smaller minimum sizes.
void Screen::DrawThings(engine::Engine& engine, glm::vec2 centre, float scale, int vx, int vy, int vw, int vh, bool small) {
    RefreshThings(engine);
    Shapes& shapes = *shapes_;
    // East is right and north is up, as in DrawCity.
    auto toScreen = [&](glm::vec3 w) {
        return glm::vec2{vx + vw / 2.f + (w.x - centre.x) * scale, vy + vh / 2.f - (w.z - centre.y) * scale};
    };
    // Only the middle of a thing is tested; the margin keeps those whose edge still reaches into
    // the view.
    auto onScreen = [&](glm::vec2 p, float margin) {
        return p.x > vx - margin && p.y > vy - margin && p.x < vx + vw + margin && p.y < vy + vh + margin;
    };
    // Screen directions of a heading: forward is up on the screen for a yaw of 0 (north).
    auto axes = [](float yawDeg) {
        // Screen y points down, hence the minus sign: a yaw of 0 gives forward (0, -1) and right
        // (1, 0), a yaw of 90 gives forward (1, 0) and right (0, 1).
        const float r = glm::radians(yawDeg);
        return std::make_pair(glm::vec2{std::sin(r), -std::cos(r)}, glm::vec2{std::cos(r), std::sin(r)});
    };
    // Changes every 15 drawn frames, not by game time, so police cars keep flashing while time
    // stands still.
    const bool flash = (frame_ / 15) % 2 == 0;
    using K = Thing::Kind;
    for (const Thing& t : things_) {
        engine::GameObject* o = t.object.get();
        // The object may be gone or switched off since the list was built.
        if (!o || !o->activeInHierarchy()) continue;
        const glm::vec2 p = toScreen(o->transform().position());
        if (!onScreen(p, 40.f)) continue;
        const auto [fwd, right] = axes(o->transform().eulerAngles().y);
        // Keeps vehicles visible at wide zooms by giving them a least length of 3 or 6 pixels. A
        // car 4.5 long at a scale of 0.5 would be 2.25 pixels; on the minimap it grows by 1.33 to
        // 3, and its width by the same factor.
        const float grow = small ? std::max(1.f, 3.f / (t.size.y * scale)) : std::max(1.f, 6.f / (t.size.y * scale));
        const glm::vec2 hr = right * (t.size.x * scale * grow * 0.5f);
        const glm::vec2 hf = fwd * (t.size.y * scale * grow * 0.5f);
        switch (t.kind) {
            case K::Car:
            case K::PoliceCar:
            case K::Bike:
            case K::Heli:
            case K::Tank:
            case K::Boat: {
                SDL_Color c = Color(0xf07814ff);
                if (t.kind == K::PoliceCar) c = Color(flash ? 0x1e3ce6ff : 0xe61e28ff);
                if (t.kind == K::Bike) c = Color(0xfaa03cff);
                if (t.kind == K::Heli) c = Color(0x14c8dcff);
                if (t.kind == K::Tank) c = Color(0x5a6e1eff);
                if (t.kind == K::Boat) c = Color(0xf5f5f5ff);
                // A slightly larger dark box beneath leaves a border around the coloured one, so
                // it must be added first.
                shapes.Quad(p, hr * 1.15f, hf * 1.1f, Color(0x0a0a0aff));
                shapes.Quad(p, hr, hf, c);
                // The windscreen shows which way it faces.
                shapes.Quad(p + fwd * glm::length(hf) * 0.45f, hr * 0.8f, hf * 0.18f, Color(0x20262eff));
                break;
            }
            case K::Pedestrian:
            case K::Police:
            case K::Gangster: {
                // Half a unit, but no less than 1.5 or 3 pixels. At a scale of 8 the radius is 4,
                // and the pointer added in the street view reaches 8.8 pixels ahead.
                const float rad = std::max(small ? 1.5f : 3.f, 0.5f * scale);
                const SDL_Color c = Color(t.kind == K::Police ? 0x3c5affff : t.kind == K::Gangster ? 0xdc1414ff : 0xfff050ff);
                shapes.Quad(p, right * (rad + 1.f), fwd * (rad + 1.f), Color(0x0a0a0aff));
                shapes.Quad(p, right * rad, fwd * rad, c);
                if (!small) shapes.Triangle(p + fwd * rad * 2.2f, p + right * rad, p - right * rad, c);
                break;
            }
            case K::Marker: {
                const float m = small ? 4.f : 9.f;
                // Two triangles form a diamond of fixed pixel size, independent of the zoom.
                shapes.Triangle(p + glm::vec2(0, -m), p + glm::vec2(m, 0), p + glm::vec2(-m, 0), Color(kGold));
                shapes.Triangle(p + glm::vec2(0, m), p + glm::vec2(m, 0), p + glm::vec2(-m, 0), Color(kGold));
                break;
            }
            case K::Checkpoint:
                shapes.Outline(p.x - t.size.x * scale / 2, p.y - t.size.y * scale / 2, t.size.x * scale, t.size.y * scale, Color(kGold));
                break;
            case K::Pickup: {
                // Half the side: at a scale of 2 the pickup's own 1.6 pixels are raised to 4 in
                // the street view.
                const float m = std::max(small ? 2.f : 4.f, t.size.x * scale * 0.5f);
                shapes.Rect(p.x - m, p.y - m, 2 * m, 2 * m, Color(0x1e9628ff));
                break;
            }
            case K::Area:
                // The alpha below 255 puts areas in the blended batch, so they tint the ground and
                // stay under the things inside them.
                shapes.Rect(p.x - t.size.x * scale / 2, p.y - t.size.y * scale / 2, t.size.x * scale, t.size.y * scale, Color(0xdc14143c));
                break;
        }
    }
    // The player last, on top: an arrow along his heading, on foot or in whatever he drives.
    if (GameManager* gm = GameManager::Instance.get()) {
        engine::GameObject* body = gm->Character.get();
        // The vehicle is used only if its flag and its reference are both set; otherwise the arrow
        // stays on the character. Draw picks the centre of the view by the same order, which keeps
        // the arrow in the middle.
        if (gm->InHeli && gm->CurrentHeli) body = gm->CurrentHeli.get();
        else if (gm->InTank && gm->CurrentTank) body = gm->CurrentTank.get();
        else if (gm->InBoat && gm->CurrentBoat) body = gm->CurrentBoat.get();
        else if ((gm->InCar || gm->InBike) && gm->CurrentVehicle) body = gm->CurrentVehicle.get();
        if (body) {
            const glm::vec2 p = toScreen(body->transform().position());
            const auto [fwd, right] = axes(body->transform().eulerAngles().y);
            const float len = small ? 7.f : 14.f;
            // The dark, larger arrow first, as the border of the coloured one.
            shapes.Triangle(p + fwd * len * 1.25f, p - fwd * len * 0.8f + right * len * 0.85f,
                     p - fwd * len * 0.8f - right * len * 0.85f, Color(0x0a0a0aff));
            shapes.Triangle(p + fwd * len, p - fwd * len * 0.6f + right * len * 0.62f,
                     p - fwd * len * 0.6f - right * len * 0.62f, Color(0xff2896ff));
        }
    }
    shapes.Draw(renderer_);
}

// When this is true, Draw may leave the city out under HudBox, which relies on DrawHud filling
// that box in the same frame.
bool Screen::HudShown() { return GameManager::Instance.get() != nullptr; }

// Background of the read-outs. It must stay opaque and in whole pixels, because Draw treats it as
// covering the city completely.
Box Screen::HudBox() { return {8.f, 6.f, 262.f, 206.f}; }

// Draws the read-outs from one snapshot taken at the start, so they all belong to the same moment.
void Screen::DrawHud(engine::Engine& engine) {
    const HudValues h = ReadHud(engine);
    if (!h.inPlay) return;
    const Box back = HudBox();
    const float x = back.x, y = back.y;
    Fill(back.x, back.y, back.w, back.h, kHudBack);
    const Box coins = CoinReadout();
    Text("Coins " + h.coins, coins.x, coins.y, 20, kGold);
    Text("Bounty " + h.bounty, x + 8, y + 34, 16, kWhite);
    Text("Health", x + 8, y + 58, 14, kWhite);
    Fill(x + 80, y + 61, 170, 12, 0x40404080);
    // The bar is 170 pixels at full health and 85 at 0.5. The value is not clamped here, so it has
    // to arrive as 0 to 1.
    Fill(x + 80, y + 61, 170 * h.health, 12, 0xe03c3cff);
    Text("Fuel", x + 8, y + 78, 14, kWhite);
    Fill(x + 80, y + 81, 170, 12, 0x40404080);
    Fill(x + 80, y + 81, 170 * h.fuel, 12, 0xe0a020ff);
    Text(fmt::format("NOS {}", h.nos), x + 8, y + 98, 14, 0x50a0ffff);
    Text(h.inVehicle ? fmt::format("Speed {:.0f} km/h", h.speedKmh) : "On foot", x + 110, y + 98, 14, kWhite);
    Text("Wanted", x + 8, y + 120, 14, kWhite);
    for (int i = 0; i < 5; ++i) {
        // One box every 22 pixels, the first h.stars of them gold.
        const float sx = x + 80 + i * 22.f;
        Fill(sx, y + 121, 16, 14, i < h.stars ? kGold : 0x505050a0);
    }
    // Left out when clip and reserve are both empty, as for a weapon without ammunition.
    const std::string ammo = h.ammoInClip + h.ammoReserve > 0 ? fmt::format("  {} / {}", h.ammoInClip, h.ammoReserve) : "";
    Text("Weapon " + h.weapon + ammo, x + 8, y + 142, 14, kWhite);
    if (h.countdown) Text("Offer in " + h.countdownText, x + 8, y + 164, 16, 0xff9040ff);
    Text(fmt::format("{:.0f} s", engine.time()), x + 200, y + 186, 12, 0xa0a0a0ff);
    if (engine.timeScale() == 0.f) Text("time stands still", x + 8, y + 186, 12, 0xa0a0a0ff);
}

// Draws panels and their widgets in the order given, so later ones lie over earlier ones. Widget
// boxes are screen positions and are not offset by the panel's box.
void Screen::DrawPanels(const std::vector<PanelView>& panels, const Controls& controls) {
    for (const PanelView& p : panels) {
        const std::uint8_t alpha = static_cast<std::uint8_t>(std::clamp(p.alpha, 0.f, 1.f) * 255.f);
        // Scales a colour's own alpha by the panel's: 0x80 at half opacity (127) becomes 63.
        auto fade = [alpha](std::uint32_t rgba) {
            return (rgba & 0xffffff00u) | static_cast<std::uint32_t>((rgba & 0xffu) * alpha / 255u);
        };
        // Panels of the HUD have no background or title, so the city stays visible between their
        // widgets.
        if (!p.hud) {
            Fill(p.box.x, p.box.y, p.box.w, p.box.h, fade(kPanel));
            Frame(p.box.x, p.box.y, p.box.w, p.box.h, fade(0x8090b0ff));
            Text(p.name, p.box.x + 12, p.box.y + 8, 16, fade(kGold), false, p.box.w - 24);
        }
        for (const Widget& w : p.widgets) {
            const Box& b = w.box;
            switch (w.kind) {
                case Widget::Kind::Text:
                    Text(w.label, b.x, b.y + 4, p.hud ? 13 : 15, fade(kWhite), false, b.w);
                    break;
                case Widget::Kind::Image: {
                    Fill(b.x, b.y + 2, b.w, b.h - 4, fade(0x30303080));
                    glm::vec4 c = w.color;
                    // The image's own opacity and the panel's multiply.
                    c.w *= p.alpha;
                    // The value sets how much of the width is filled, so an image also serves as a
                    // bar; 1 fills it.
                    Fill(b.x, b.y + 2, b.w * w.value, b.h - 4, Rgba(c));
                    break;
                }
                case Widget::Kind::Button:
                    Plate(w.label, b, PlateFill(w, p.alpha), p.hud ? 12 : 15, 6.f, p.alpha);
                    break;
                case Widget::Kind::Pad:
                    Plate(w.label, b, PlateFill(w, p.alpha), 12, 4.f, p.alpha);
                    break;
                case Widget::Kind::Slider:
                    Text(w.label, b.x, b.y + 6, 13, fade(kWhite), false, 130);
                    Fill(b.x + 140, b.y + b.h / 2 - 3, b.w - 150, 6, fade(0x606060ff));
                    // The knob is 12 wide and centred on the value. In a box 350 wide the track
                    // runs from 140 to 340; a value of 0.5 lies at 240, so the knob covers 234 to
                    // 246.
                    Fill(b.x + 140 + (b.w - 150) * w.value - 6, b.y + 4, 12, b.h - 8, fade(w.enabled ? kGold : 0x909090ff));
                    break;
                case Widget::Kind::Toggle:
                    // The value is a float, and above one half counts as on.
                    Fill(b.x, b.y + 5, 20, 20, fade(w.value > 0.5f ? kPadDown : 0x606060ff));
                    Text(w.label, b.x + 28, b.y + 6, 14, fade(kWhite), false, b.w - 30);
                    break;
                case Widget::Kind::Input: {
                    const bool editing = controls.editing() == w.object;
                    Fill(b.x, b.y, b.w, b.h, fade(editing ? 0xf0f0f0ff : 0xd0d0d0ff));
                    // While the field is edited it shows the text typed so far with a bar as its
                    // cursor, otherwise its label.
                    Text(editing ? controls.editText() + "|" : w.label, b.x + 6, b.y + 6, 15, kInk, false, b.w - 10);
                    break;
                }
            }
        }
    }
}

// The positions come from AdCardLayout for the frame's size, so the buttons are drawn in the boxes
// it gives.
void Screen::DrawAdCard() {
    const AdCard c = AdCardLayout(options_.width, options_.height);
    Fill(c.card.x, c.card.y, c.card.w, c.card.h, 0x0c0c10f4);
    Text("Advertisement", c.card.w / 2, c.card.h * 0.3f, 40, kWhite, true);
    Text("it closes by itself when it has run its time", c.card.w / 2, c.card.h * 0.3f + 50, 16, 0xb0b0b0ff, true);
    Fill(c.skip.x, c.skip.y, c.skip.w, c.skip.h, kButtonOff);
    Text("skip", c.skip.x + c.skip.w / 2, c.skip.y + c.skip.h / 2, 18, kWhite, true);
    Fill(c.watch.x, c.watch.y, c.watch.w, c.watch.h, kButton);
    Text("watch to the end", c.watch.x + c.watch.w / 2, c.watch.y + c.watch.h / 2, 18, kWhite, true);
}

// Draws one whole frame but does not show it; Present does that. Without a game manager or a city
// it draws the title and the scene's name in place of the map.
void Screen::Draw(engine::Engine& engine, const std::vector<PanelView>& panels, const Controls& controls) {
    // Drives the flashing of police cars.
    ++frame_;
    const int w = options_.width, h = options_.height;
    GameManager* gm = GameManager::Instance.get();
    glm::vec2 centre{0.f};
    if (gm) {
        // The view follows the character, or the vehicle he is in.
        glm::vec3 at = gm->Character ? gm->Character->transform().position() : glm::vec3(0.f);
        if (gm->InHeli && gm->CurrentHeli) at = gm->CurrentHeli->transform().position();
        else if (gm->InTank && gm->CurrentTank) at = gm->CurrentTank->transform().position();
        else if (gm->InBoat && gm->CurrentBoat) at = gm->CurrentBoat->transform().position();
        else if ((gm->InCar || gm->InBike) && gm->CurrentVehicle) at = gm->CurrentVehicle->transform().position();
        centre = {at.x, at.z};
    }
    const ViewState& view = controls.view();
    // Clamped, so a zoom outside the table picks its nearest end.
    const float street = kZoomLevels[std::clamp(view.zoom, 0, kZoomCount - 1)];
    // The city's tiles cover a street view inside the city: every pixel is drawn over, so the window is
    // not cleared first (that would be a whole frame's worth of writing more).
    if (!(gm && city_ && !view.bigMap && Covers(centre, street, w, h))) {
        SDL_SetRenderDrawColor(renderer_, 24, 30, 40, 255);
        SDL_RenderClear(renderer_);
    }
    if (gm && city_) {
        if (view.bigMap) {
            const glm::vec2 size = city_->bounds.Size();
            // The tighter of the two directions decides, so the whole city fits, with 5 percent
            // left free. A city of 2000 by 1500 in 1280 by 720 gives 0.64 and 0.48, so 0.456.
            const float scale = std::min(w / size.x, h / size.y) * 0.95f;
            DrawCity(city_->bounds.Center(), scale, 0, 0, w, h);
            DrawThings(engine, city_->bounds.Center(), scale, 0, 0, w, h, true);
            Text("map (M closes it)", w / 2.f, 16, 16, kWhite, true);
        } else {
            const float scale = street;
            // The city is not copied where the HUD's opaque pieces will be drawn over it anyway.
            std::vector<SDL_Rect> covered;
            // Only the direct copy can leave parts out; textures are drawn whole.
            if (target_) {
                auto cover = [&covered](const Box& b) {
                    covered.push_back({static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.w), static_cast<int>(b.h)});
                };
                const int ms = static_cast<int>(kMinimapSize);
                // The minimap hides what lies under it only if city fills all of it, the same test
                // as the one for its backdrop below.
                if (Covers(centre, kZoomLevels[0], ms, ms))
                    cover({static_cast<float>(w - ms - 8), 8.f, kMinimapSize, kMinimapSize});
                if (HudShown()) cover(HudBox());
                // Faded plates are left out, since the city shows through them.
                for (const PanelView& p : panels)
                    for (const Widget& wd : p.widgets)
                        if ((wd.kind == Widget::Kind::Button || wd.kind == Widget::Kind::Pad) &&
                            PlateIsPicture(PlateFill(wd, p.alpha), p.alpha))
                            cover(PlateBox(wd.box));
                // Drawn boxes may overlap; the copy needs them apart, in order of their left edges.
                std::sort(covered.begin(), covered.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.x < b.x; });
                std::vector<SDL_Rect> apart;
                // Keeps a box only if it is clear of those already kept. Of 0 to 100, 50 to 150
                // and 200 to 300 the second is dropped; the city is then copied under it as well,
                // which costs time but changes nothing on the screen.
                for (const SDL_Rect& r : covered) {
                    bool overlaps = false;
                    for (const SDL_Rect& q : apart) overlaps = overlaps || SDL_HasIntersection(&r, &q);
                    if (!overlaps) apart.push_back(r);
                }
                covered = std::move(apart);
            }
            DrawCity(centre, scale, 0, 0, w, h, &covered);
            DrawThings(engine, centre, scale, 0, 0, w, h, false);
            // The corner minimap: the city at the widest zoom around the player.
            const int mx = w - static_cast<int>(kMinimapSize) - 8, my = 8, ms = static_cast<int>(kMinimapSize);
            const SDL_Rect clip{mx, my, ms, ms};
            // Holds back shapes and tile textures that reach over the minimap's edge. Pixels
            // copied directly do not pass through the renderer and are limited by the clip that
            // DrawCity makes from its own arguments.
            SDL_RenderSetClipRect(renderer_, &clip);
            if (!Covers(centre, kZoomLevels[0], ms, ms))
                Fill(static_cast<float>(mx), static_cast<float>(my), kMinimapSize, kMinimapSize, 0x203040ff);
            DrawCity(centre, kZoomLevels[0], mx, my, ms, ms);
            DrawThings(engine, centre, kZoomLevels[0], mx, my, ms, ms, true);
            // Lifted before the border and the HUD, which would otherwise be cut to the minimap.
            SDL_RenderSetClipRect(renderer_, nullptr);
            Frame(static_cast<float>(mx), static_cast<float>(my), kMinimapSize, kMinimapSize, 0xffffffc0);
        }
    } else {
        Text("gangcity", w / 2.f, h * 0.18f, 48, kGold, true);
        Text(engine.activeScene().name(), w / 2.f, h * 0.18f + 50, 18, 0xb0b0b0ff, true);
    }
    // The HUD and the panels come after the map in both views, so they also lie over the big map.
    DrawHud(engine);
    DrawPanels(panels, controls);
    // Last, so the card lies over everything else while an advertisement is showing.
    if (auto* ads = engine.FindService<engine::AdSimulation>(); ads && ads->IsShowing()) DrawAdCard();
}

// With a software window, SDL_RenderPresent only finishes the drawing into the window's surface,
// and the second call puts that surface on the display. Off screen there is no window and the
// first call is enough.
void Screen::Present() {
    SDL_RenderPresent(renderer_);
    if (window_ && target_) SDL_UpdateWindowSurface(window_);
}

// Writes the current frame as a PNG. Call it after Draw and before Present: SDL does not promise
// what an accelerated renderer's buffer holds once it has been presented.
bool Screen::SavePng(const std::string& path, std::string& error) {
    const int w = options_.width, h = options_.height;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    // The rows are packed without padding, 3 bytes a pixel, so a width of 1280 gives a pitch of
    // 3840, which matches the size of the buffer.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
        error = fmt::format("cannot read the window's picture: {}", SDL_GetError());
        return false;
    }
    return WritePng(path, w, h, rgb, &error);
}

}  // namespace game::frontend
