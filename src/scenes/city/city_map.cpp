#include "scenes/city/city_map.hpp"

#include "platform/log.hpp"
#include "scenes/city/png_writer.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

namespace game {

namespace {

constexpr int kMinPixels = 64;
constexpr int kMaxPixels = 8192;

SDL_Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return {r, g, b, a}; }

SDL_Color Shade(SDL_Color c, float f) {
    auto ch = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * f, 0.f, 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

namespace palette {
const SDL_Color kSea = Rgb(38, 86, 150);
const SDL_Color kRiver = Rgb(52, 108, 176);
const SDL_Color kLand = Rgb(222, 218, 204);
const SDL_Color kPavement = Rgb(184, 182, 176);
const SDL_Color kRoad = Rgb(66, 66, 72);
const SDL_Color kLaneLine = Rgb(236, 200, 64);
const SDL_Color kOneWayArrow = Rgb(235, 235, 235);
const SDL_Color kCrossing = Rgb(240, 240, 240);
const SDL_Color kPier = Rgb(150, 112, 74);
const SDL_Color kBridgeEdge = Rgb(30, 30, 34);
const SDL_Color kText = Rgb(20, 20, 24);
const SDL_Color kPanel = Rgb(250, 248, 240, 230);
}  // namespace palette

SDL_Color BlockColor(std::string_view kind) {
    if (kind == "park") return Rgb(138, 190, 110);
    if (kind == "plaza") return Rgb(206, 200, 186);
    if (kind == "beach") return Rgb(236, 218, 160);
    if (kind == "harbour") return Rgb(196, 192, 184);
    if (kind == "industrial" || kind == "depot") return Rgb(206, 202, 192);
    if (kind == "stuntyard") return Rgb(198, 180, 150);
    if (kind == "open") return Rgb(196, 206, 160);
    if (kind == "estate") return Rgb(160, 200, 130);
    return palette::kLand;
}

SDL_Color BuildingColor(std::string_view kind) {
    if (kind == "residential") return Rgb(204, 148, 118);
    if (kind == "downtown") return Rgb(118, 132, 156);
    if (kind == "commercial") return Rgb(206, 176, 118);
    if (kind == "industrial") return Rgb(150, 142, 132);
    if (kind == "hospital") return Rgb(246, 246, 246);
    if (kind == "police") return Rgb(84, 112, 190);
    if (kind == "garage") return Rgb(232, 140, 50);
    if (kind == "house") return Rgb(190, 110, 90);
    if (kind == "property") return Rgb(226, 190, 60);
    if (kind == "park") return Rgb(180, 160, 120);
    if (kind == "shop") return Rgb(214, 96, 80);
    return Rgb(170, 160, 150);
}

// A 5 x 7 pixel font for labels: upper-case letters, digits and a few signs. Each row's bit 4 is
// the leftmost column.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};

constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'/', {1, 2, 2, 4, 8, 8, 16}},       {'-', {0, 0, 0, 31, 0, 0, 0}},       {'$', {4, 15, 20, 14, 5, 30, 4}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {':', {0, 12, 12, 0, 12, 12, 0}},    {'+', {0, 4, 4, 31, 4, 4, 0}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Glyph& g : kFont) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// Draws in world coordinates (x east, z north) onto the renderer, north up.
class Canvas {
public:
    /// `unit` > 0 sets the design unit in pixels instead of deriving it from the picture's size.
    Canvas(SDL_Renderer* renderer, const CityRect& bounds, int pixels, float unit = 0.f)
        : r_(renderer), pixels_(pixels), unit_(unit) {
        const glm::vec2 size = bounds.Size();
        scale_ = static_cast<float>(pixels) / std::max(size.x, size.y);
        // Centre the bounds when they are not square.
        origin_ = bounds.Center() - glm::vec2(pixels * 0.5f / scale_);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }

    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] int pixels() const { return pixels_; }
    // The size of one design unit: a 1024-pixel map has units of one pixel.
    [[nodiscard]] float unit() const { return unit_ > 0.f ? unit_ : std::max(0.5f, pixels_ / 1024.f); }
    [[nodiscard]] int textScale() const {
        return std::max(1, static_cast<int>(std::lround(unit_ > 0.f ? unit_ : pixels_ / 1024.f)));
    }

    [[nodiscard]] SDL_FPoint Px(glm::vec2 w) const {
        return {(w.x - origin_.x) * scale_, pixels_ - (w.y - origin_.y) * scale_};
    }

    void FillRect(const CityRect& r, SDL_Color c) {
        FillQuad(r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}, c);
    }

    void FillQuad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, SDL_Color color) {
        FillQuadPx(Px(a), Px(b), Px(c), Px(d), color);
    }

    void FillQuadPx(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_FPoint d, SDL_Color color) {
        const SDL_Vertex v[4] = {{a, color, {0, 0}}, {b, color, {0, 0}}, {c, color, {0, 0}}, {d, color, {0, 0}}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r_, nullptr, v, 4, idx, 6);
    }

    void FillTrianglePx(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color) {
        const SDL_Vertex v[3] = {{a, color, {0, 0}}, {b, color, {0, 0}}, {c, color, {0, 0}}};
        SDL_RenderGeometry(r_, nullptr, v, 3, nullptr, 0);
    }

    // A line `widthPx` pixels wide between two world points.
    void Line(glm::vec2 a, glm::vec2 b, SDL_Color c, float widthPx) { LinePx(Px(a), Px(b), c, widthPx); }

    void LinePx(SDL_FPoint a, SDL_FPoint b, SDL_Color c, float widthPx) {
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len < 1e-3f) {
            return;
        }
        const float nx = -dy / len * widthPx * 0.5f;
        const float ny = dx / len * widthPx * 0.5f;
        FillQuadPx({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, c);
    }

    // A dashed line: `dash` metres drawn, `gap` metres left out, repeating.
    void Dashed(glm::vec2 a, glm::vec2 b, SDL_Color c, float widthPx, float dash, float gap) {
        const float len = glm::length(b - a);
        if (len < 1e-3f) {
            return;
        }
        const glm::vec2 u = (b - a) / len;
        for (float s = 0.f; s < len; s += dash + gap) {
            Line(a + u * s, a + u * std::min(len, s + dash), c, widthPx);
        }
    }

    void DiscPx(SDL_FPoint c, float radius, SDL_Color color) {
        constexpr int kSegments = 20;
        SDL_Vertex v[kSegments + 1];
        int idx[kSegments * 3];
        v[0] = {c, color, {0, 0}};
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2.f * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
            v[i + 1] = {{c.x + radius * std::cos(a), c.y + radius * std::sin(a)}, color, {0, 0}};
            idx[i * 3] = 0;
            idx[i * 3 + 1] = i + 1;
            idx[i * 3 + 2] = (i + 1) % kSegments + 1;
        }
        SDL_RenderGeometry(r_, nullptr, v, kSegments + 1, idx, kSegments * 3);
    }

    void RectPx(float x, float y, float w, float h, SDL_Color c) {
        FillQuadPx({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, c);
    }

    void OutlinePx(float x, float y, float w, float h, SDL_Color c, float t) {
        RectPx(x, y, w, t, c);
        RectPx(x, y + h - t, w, t, c);
        RectPx(x, y, t, h, c);
        RectPx(x + w - t, y, t, h, c);
    }

    // Text at a pixel position (top-left), `scale` pixels per font pixel. Returns its width.
    float TextPx(float x, float y, std::string_view text, int scale, SDL_Color c) {
        float pen = x;
        for (char ch : text) {
            if (const Glyph* g = FindGlyph(ch)) {
                for (int row = 0; row < 7; ++row) {
                    for (int col = 0; col < 5; ++col) {
                        if (g->rows[row] & (1 << (4 - col))) {
                            RectPx(pen + col * scale, y + row * scale, static_cast<float>(scale),
                                   static_cast<float>(scale), c);
                        }
                    }
                }
            }
            pen += 6 * scale;
        }
        return pen - x;
    }

    // Text with a light halo so it reads over any background.
    void LabelPx(float x, float y, std::string_view text, int scale, SDL_Color c) {
        const SDL_Color halo = Rgb(255, 255, 255, 200);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0) {
                    TextPx(x + dx * scale, y + dy * scale, text, scale, halo);
                }
            }
        }
        TextPx(x, y, text, scale, c);
    }

    [[nodiscard]] static float TextWidth(std::string_view text, int scale) {
        return static_cast<float>(text.size()) * 6.f * scale - scale;
    }

private:
    SDL_Renderer* r_;
    int pixels_;
    float unit_ = 0.f;
    float scale_ = 1.f;
    glm::vec2 origin_{0.f};
};

glm::vec2 Ground(glm::vec3 p) { return {p.x, p.z}; }

// The four ground corners of a box turned by `yaw`, centred on `c` with edges `size` (x, z).
std::array<glm::vec2, 4> TurnedRect(glm::vec2 c, glm::vec2 size, float yaw) {
    const float r = glm::radians(yaw);
    const glm::vec2 right{std::cos(r), -std::sin(r)};
    const glm::vec2 fwd{std::sin(r), std::cos(r)};
    const glm::vec2 hx = right * size.x * 0.5f;
    const glm::vec2 hz = fwd * size.y * 0.5f;
    return {c - hx - hz, c - hx + hz, c + hx + hz, c + hx - hz};
}

void DrawTurnedRect(Canvas& cv, glm::vec2 c, glm::vec2 size, float yaw, SDL_Color color) {
    const auto q = TurnedRect(c, size, yaw);
    cv.FillQuad(q[0], q[1], q[2], q[3], color);
}

void DrawGround(Canvas& cv, const CityData& city) {
    for (const CityWater& w : city.water) {
        cv.FillRect(w.rect, w.kind == "river" ? palette::kRiver : palette::kSea);
    }
    for (const CityLand& l : city.land) {
        cv.FillRect(l.rect, palette::kLand);
    }
    // Land rectangles may overlap the water they surround; the water wins.
    for (const CityWater& w : city.water) {
        cv.FillRect(w.rect, w.kind == "river" ? palette::kRiver : palette::kSea);
    }
    for (const CityBlock& b : city.blocks) {
        cv.FillRect(b.rect, BlockColor(b.kind));
    }
    for (const CityDeck& d : city.decks) {
        cv.FillRect(d.rect, d.kind == "pier" ? palette::kPier : palette::kPavement);
    }
    for (const CityPavement& p : city.pavements) {
        cv.FillRect(p.rect, palette::kPavement);
    }
    for (const CityDeck& d : city.decks) {
        const CityRect& r = d.rect;
        if (d.kind == "pier") {
            cv.FillRect(r, palette::kPier);
        }
        const glm::vec2 c[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
        const bool alongZ = r.Size().y >= r.Size().x;
        // Rails on the long sides.
        for (int i = 0; i < 4; ++i) {
            const bool sideAlongZ = i % 2 == 0;
            if (sideAlongZ == alongZ) {
                cv.Line(c[i], c[(i + 1) % 4], palette::kBridgeEdge, std::max(1.f, 1.5f * cv.unit()));
            }
        }
    }
}

void DrawRoads(Canvas& cv, const CityData& city) {
    for (const CityRoad& road : city.roads) {
        const float len = road.Length();
        const glm::vec2 u = (road.b - road.a) / len;
        const glm::vec2 right{u.y, -u.x};
        const float h = road.width * 0.5f;
        const glm::vec2 a = road.a - u * h;
        const glm::vec2 b = road.b + u * h;
        cv.FillQuad(a - right * h, b - right * h, b + right * h, a + right * h, palette::kRoad);
    }
    const float lineWidth = std::max(1.f, 1.2f * cv.unit());
    for (const CityRoad& road : city.roads) {
        const float len = road.Length();
        const glm::vec2 u = (road.b - road.a) / len;
        const glm::vec2 right{u.y, -u.x};
        const float h = road.width * 0.5f;
        // Markings stop short of the junction boxes at both ends.
        const float s0 = h + 1.f;
        const float s1 = len - h - 1.f;
        if (s1 <= s0) {
            continue;
        }
        if (road.oneWay) {
            const float size = std::max(3.f, 5.f / cv.scale() * cv.unit());
            for (float s = s0 + 20.f; s < s1 - 10.f; s += 40.f) {
                const glm::vec2 tip = road.a + u * (s + size);
                const glm::vec2 tail = road.a + u * (s - size);
                cv.FillTrianglePx(cv.Px(tip), cv.Px(tail + right * size * 0.6f), cv.Px(tail - right * size * 0.6f),
                                  palette::kOneWayArrow);
            }
        } else {
            cv.Dashed(road.a + u * s0, road.a + u * s1, palette::kLaneLine, lineWidth, 6.f, 6.f);
        }
        for (const glm::vec2& c : road.crossings) {
            // Zebra stripes: bars along the road, side by side across it.
            const glm::vec2 mid0 = road.a + u * c.x;
            const glm::vec2 mid1 = road.a + u * c.y;
            for (float t = -h + 0.5f; t < h; t += 2.f) {
                cv.FillQuad(mid0 + right * t, mid1 + right * t, mid1 + right * (t + 1.f), mid0 + right * (t + 1.f),
                            palette::kCrossing);
            }
        }
    }
}

// Trees for the parks, on a jittered grid so the same city always grows the same trees.
void DrawTrees(Canvas& cv, const CityData& city) {
    constexpr float kSpacing = 13.f;
    for (const CityBlock& b : city.blocks) {
        if (b.kind != "park" && b.kind != "estate") {
            continue;
        }
        for (float x = b.rect.min.x + kSpacing * 0.5f; x < b.rect.max.x - 3.f; x += kSpacing) {
            for (float z = b.rect.min.y + kSpacing * 0.5f; z < b.rect.max.y - 3.f; z += kSpacing) {
                std::uint32_t h = static_cast<std::uint32_t>(std::lround(x * 7.f)) * 73856093u ^
                                  static_cast<std::uint32_t>(std::lround(z * 7.f)) * 19349663u;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                if (h % 3 == 0) {
                    continue;
                }
                const glm::vec2 p{x + static_cast<float>(h % 7) - 3.f, z + static_cast<float>((h >> 8) % 7) - 3.f};
                bool clear = true;
                for (const CityBuilding& bd : city.buildings) {
                    const CityRect r = bd.Bounds();
                    clear = clear && !(p.x > r.min.x - 4.f && p.x < r.max.x + 4.f && p.y > r.min.y - 4.f &&
                                       p.y < r.max.y + 4.f);
                }
                if (clear) {
                    const float radius = (2.2f + static_cast<float>((h >> 16) % 3)) * cv.scale();
                    cv.DiscPx(cv.Px(p), radius, Rgb(84, 140, 70));
                    cv.DiscPx(cv.Px(p + glm::vec2(-0.6f, 0.6f)), radius * 0.6f, Rgb(104, 164, 84));
                }
            }
        }
    }
}

void DrawBuildings(Canvas& cv, const CityData& city) {
    // Shadows first, cast to the south-east and longer for taller buildings.
    for (const CityBuilding& b : city.buildings) {
        const glm::vec2 offset = glm::vec2(1.f, -1.f) * std::min(8.f, 0.6f + b.height * 0.06f);
        DrawTurnedRect(cv, b.center + offset, b.size, b.yaw, Rgb(0, 0, 0, 60));
    }
    for (const CityBuilding& b : city.buildings) {
        SDL_Color base = BuildingColor(b.kind);
        // Taller buildings read darker, so downtown shows its skyline.
        base = Shade(base, 1.08f - std::min(0.35f, b.height / 300.f));
        const auto q = TurnedRect(b.center, b.size, b.yaw);
        cv.FillQuad(q[0], q[1], q[2], q[3], Shade(base, 0.7f));
        const float inset = std::min(std::min(b.size.x, b.size.y) * 0.25f, 1.2f / cv.scale() + 0.3f);
        DrawTurnedRect(cv, b.center, b.size - glm::vec2(2.f * inset), b.yaw, base);
        if (b.kind == "hospital" && b.size.x > 40.f) {
            const float arm = std::min(b.size.x, b.size.y) * 0.18f;
            DrawTurnedRect(cv, b.center, {arm * 3.f, arm}, b.yaw, Rgb(210, 30, 40));
            DrawTurnedRect(cv, b.center, {arm, arm * 3.f}, b.yaw, Rgb(210, 30, 40));
        }
    }
}

void DrawIslandFence(Canvas& cv, const CityData& city) {
    const auto& f = city.island.boundary;
    for (size_t i = 0; i < f.size(); ++i) {
        cv.Dashed(f[i], f[(i + 1) % f.size()], Rgb(255, 255, 255, 200), std::max(1.f, 1.2f * cv.unit()), 5.f, 5.f);
    }
}

void DrawAreaOutline(Canvas& cv, const CityArea& a, SDL_Color fill, SDL_Color edge) {
    const auto q = TurnedRect(Ground(a.center), {a.size.x, a.size.z}, a.yaw);
    cv.FillQuad(q[0], q[1], q[2], q[3], fill);
    for (int i = 0; i < 4; ++i) {
        cv.Line(q[i], q[(i + 1) % 4], edge, std::max(1.f, 1.5f * cv.unit()));
    }
}

// The marker kinds of the map, each with its colour and its legend text.
enum class Mark {
    Home, Hospital, Police, Garage, HeliPad, Tank, Boat, Mission, SideMission, Gang, SpeedCam, Ramp,
    ForSale, Cash, Fuel, Nos, Gold, Weapon, Parked, Count
};

struct MarkStyle {
    SDL_Color color;
    const char* legend;
};

MarkStyle StyleOf(Mark m) {
    switch (m) {
        case Mark::Home: return {Rgb(40, 170, 70), "HOME"};
        case Mark::Hospital: return {Rgb(220, 30, 40), "HOSPITAL"};
        case Mark::Police: return {Rgb(40, 80, 210), "POLICE"};
        case Mark::Garage: return {Rgb(240, 130, 20), "GARAGE"};
        case Mark::HeliPad: return {Rgb(20, 190, 210), "HELIPAD"};
        case Mark::Tank: return {Rgb(100, 110, 40), "TANK"};
        case Mark::Boat: return {Rgb(250, 250, 250), "BOAT"};
        case Mark::Mission: return {Rgb(250, 210, 20), "STORY MISSION"};
        case Mark::SideMission: return {Rgb(190, 120, 230), "SIDE MISSION"};
        case Mark::Gang: return {Rgb(200, 20, 20), "GANG AREA"};
        case Mark::SpeedCam: return {Rgb(230, 40, 200), "SPEED CAMERA"};
        case Mark::Ramp: return {Rgb(130, 50, 200), "RAMP CHALLENGE"};
        case Mark::ForSale: return {Rgb(240, 190, 0), "FOR SALE"};
        case Mark::Cash: return {Rgb(30, 150, 40), "CASH"};
        case Mark::Fuel: return {Rgb(170, 60, 30), "FUEL"};
        case Mark::Nos: return {Rgb(40, 120, 250), "NOS"};
        case Mark::Gold: return {Rgb(255, 215, 0), "GOLD"};
        case Mark::Weapon: return {Rgb(30, 30, 30), "WEAPON"};
        case Mark::Parked: return {Rgb(245, 245, 245), "PARKED VEHICLE"};
        case Mark::Count: break;
    }
    return {Rgb(0, 0, 0), ""};
}

void MarkerPx(Canvas& cv, SDL_FPoint p, Mark m, float radius) {
    const SDL_Color c = StyleOf(m).color;
    cv.DiscPx(p, radius + std::max(1.f, radius * 0.3f), Rgb(20, 20, 24));
    cv.DiscPx(p, radius, c);
}

void Marker(Canvas& cv, glm::vec3 w, Mark m, float radius) { MarkerPx(cv, cv.Px(Ground(w)), m, radius); }

void Label(Canvas& cv, glm::vec3 w, std::string_view text, float offsetPx) {
    const SDL_FPoint p = cv.Px(Ground(w));
    const int s = cv.textScale();
    cv.LabelPx(p.x + offsetPx, p.y - 3.5f * s, text, s, palette::kText);
}

void DrawPlaces(Canvas& cv, const CityData& city) {
    const float big = 6.f * cv.unit();
    const float small = 3.f * cv.unit();
    const float tiny = std::max(1.5f, 2.f * cv.unit());

    for (const CityGangArea& g : city.gangAreas) {
        DrawAreaOutline(cv, g.area, Rgb(220, 20, 20, 60), StyleOf(Mark::Gang).color);
    }
    for (const CityRamp& r : city.ramps) {
        for (size_t i = 0; i + 1 < r.route.size(); ++i) {
            cv.Dashed(Ground(r.route[i]), Ground(r.route[i + 1]), StyleOf(Mark::Ramp).color,
                      std::max(1.f, 2.f * cv.unit()), 4.f, 4.f);
        }
        for (const CityWedge& w : r.wedges) {
            DrawTurnedRect(cv, Ground(w.position), {w.width, w.length}, w.yaw, StyleOf(Mark::Ramp).color);
        }
        DrawAreaOutline(cv, r.start, Rgb(130, 50, 200, 70), StyleOf(Mark::Ramp).color);
        DrawAreaOutline(cv, r.end, Rgb(130, 50, 200, 70), StyleOf(Mark::Ramp).color);
        Label(cv, r.start.center, r.name, small + 4.f);
    }

    for (const CityLightPost& l : city.traffic.lights) {
        cv.DiscPx(cv.Px(Ground(l.position)), std::max(1.f, 1.3f * cv.unit()), Rgb(30, 30, 30));
    }

    for (const CityVehicle& v : city.vehicles) {
        if (v.kind == "tank" || v.kind == "boat" || v.kind == "heli") {
            continue;
        }
        const glm::vec2 size = v.kind == "bike" ? glm::vec2(1.f, 2.2f)
                               : v.kind == "bus" ? glm::vec2(2.6f, 11.f)
                                                 : glm::vec2(2.f, 4.4f);
        const auto q = TurnedRect(Ground(v.position), size + glm::vec2(0.8f), v.yaw);
        cv.FillQuad(q[0], q[1], q[2], q[3], Rgb(30, 30, 30));
        DrawTurnedRect(cv, Ground(v.position), size, v.yaw, StyleOf(Mark::Parked).color);
    }

    for (const CityPickup& p : city.pickups) {
        Mark m = Mark::Cash;
        if (p.kind == "Fuel") m = Mark::Fuel;
        if (p.kind == "Nos") m = Mark::Nos;
        if (p.kind == "Gold") m = Mark::Gold;
        if (p.kind == "AR" || p.kind == "Shotgun" || p.kind == "RPG") m = Mark::Weapon;
        MarkerPx(cv, cv.Px(Ground(p.position)), m, p.kind == "Cash2" || m == Mark::Gold ? tiny * 1.5f : tiny);
    }

    for (const CitySpeedCamera& s : city.speedCameras) {
        DrawAreaOutline(cv, s.trigger, Rgb(230, 40, 200, 90), StyleOf(Mark::SpeedCam).color);
        Marker(cv, s.position, Mark::SpeedCam, small);
        Label(cv, s.position, std::to_string(s.reqSpeed), small + 3.f);
    }

    for (const CityProperty& p : city.properties) {
        if (const CityBuilding* b = city.FindBuilding(p.building)) {
            const glm::vec3 at{b->center.x, 0.f, b->center.y};
            Marker(cv, at, Mark::ForSale, small);
            Label(cv, at, fmt::format("${}K", p.cost / 1000), small + 3.f);
        }
    }

    for (const CitySideMission& m : city.sideMissions) {
        Marker(cv, m.location.position, Mark::SideMission, small);
    }

    for (const CityStoryLevel& s : city.story) {
        const CityArea& t = s.target;
        if (t.size.x < 120.f) {
            DrawAreaOutline(cv, t, Rgb(250, 210, 20, 50), Shade(StyleOf(Mark::Mission).color, 0.8f));
        }
        for (const CityPoint& e : s.enemies) {
            cv.DiscPx(cv.Px(Ground(e.position)), std::max(1.f, 1.5f * cv.unit()), Rgb(150, 0, 0));
        }
        Marker(cv, t.center, Mark::Mission, small);
        Label(cv, t.center, std::to_string(s.level), small + 3.f);
        Marker(cv, s.carSp.position, Mark::Mission, tiny);
    }

    struct Landmark {
        std::string_view point;
        Mark mark;
        std::string_view label;
    };
    const Landmark landmarks[] = {
        {"PlayerHouse", Mark::Home, "HOME"},       {"Hospital", Mark::Hospital, "HOSPITAL"},
        {"PoliceStation", Mark::Police, "POLICE"}, {"Garage", Mark::Garage, "GARAGE"},
        {"HeliPad", Mark::HeliPad, "HELIPAD"},     {"tnkPstn", Mark::Tank, "TANK"},
        {"BoatDock", Mark::Boat, ""},              {"Island/Jetty", Mark::Boat, ""},
    };
    for (const Landmark& l : landmarks) {
        if (const CityPoint* p = city.FindPoint(l.point)) {
            Marker(cv, p->position, l.mark, big);
            if (!l.label.empty()) {
                Label(cv, p->position, l.label, big + 4.f);
            }
        }
    }
    for (const CityVehicle& v : city.vehicles) {
        if (v.kind == "boat") {
            DrawTurnedRect(cv, Ground(v.position), {3.f, 8.f}, v.yaw, Rgb(250, 250, 250));
        } else if (v.kind == "heli") {
            cv.DiscPx(cv.Px(Ground(v.position)), 6.f * cv.scale(), Rgb(20, 190, 210, 160));
        }
    }
    if (!city.island.name.empty()) {
        const SDL_FPoint p = cv.Px({city.island.rect.max.x, city.island.rect.max.y});
        const int s = cv.textScale();
        cv.LabelPx(p.x - Canvas::TextWidth("ISLAND", s), p.y + 4.f * s, "ISLAND", s, palette::kText);
    }
}

SDL_Color OverlayColor(MapOverlay::Kind k) {
    switch (k) {
        case MapOverlay::Kind::Car: return Rgb(250, 120, 20);
        case MapOverlay::Kind::PoliceCar: return Rgb(30, 60, 230);
        case MapOverlay::Kind::Bike: return Rgb(250, 160, 60);
        case MapOverlay::Kind::Heli: return Rgb(20, 200, 220);
        case MapOverlay::Kind::Tank: return Rgb(90, 110, 30);
        case MapOverlay::Kind::Boat: return Rgb(255, 255, 255);
        case MapOverlay::Kind::Pedestrian: return Rgb(255, 240, 80);
        case MapOverlay::Kind::Police: return Rgb(60, 90, 255);
        case MapOverlay::Kind::Gangster: return Rgb(220, 20, 20);
        case MapOverlay::Kind::TrafficCar: return Rgb(40, 200, 90);
    }
    return Rgb(255, 255, 255);
}

SDL_Color LampColor(MapOverlay::Lamp::Colour c) {
    switch (c) {
        case MapOverlay::Lamp::Colour::Red: return Rgb(255, 30, 30);
        case MapOverlay::Lamp::Colour::Amber: return Rgb(255, 190, 0);
        case MapOverlay::Lamp::Colour::Green: return Rgb(40, 255, 60);
    }
    return Rgb(255, 255, 255);
}

void DrawOverlay(Canvas& cv, const MapOverlay& overlay) {
    const float u = cv.unit();
    for (const MapOverlay::Lamp& lamp : overlay.lamps) {
        const SDL_FPoint at = cv.Px(Ground(lamp.position));
        cv.DiscPx(at, std::max(1.5f, 1.8f * u) + 1.f, Rgb(10, 10, 10));
        cv.DiscPx(at, std::max(1.5f, 1.8f * u), LampColor(lamp.colour));
    }
    for (const MapOverlay::Item& v : overlay.vehicles) {
        glm::vec2 size{2.2f, 4.6f};
        if (v.kind == MapOverlay::Kind::Bike) size = {1.2f, 2.4f};
        if (v.kind == MapOverlay::Kind::Tank) size = {3.6f, 7.f};
        if (v.kind == MapOverlay::Kind::Boat) size = {3.f, 8.f};
        if (v.kind == MapOverlay::Kind::Heli) size = {3.f, 10.f};
        // At least a few pixels long so traffic shows on small maps.
        const float grow = std::max(1.f, 5.f * u / (size.y * cv.scale()));
        const auto q = TurnedRect(Ground(v.position), size * grow + glm::vec2(1.2f / cv.scale()), v.yaw);
        cv.FillQuad(q[0], q[1], q[2], q[3], Rgb(10, 10, 10));
        DrawTurnedRect(cv, Ground(v.position), size * grow, v.yaw, OverlayColor(v.kind));
    }
    for (const MapOverlay::Item& p : overlay.pedestrians) {
        const SDL_FPoint at = cv.Px(Ground(p.position));
        cv.DiscPx(at, std::max(1.5f, 2.2f * u) + 1.f, Rgb(10, 10, 10));
        cv.DiscPx(at, std::max(1.5f, 2.2f * u), OverlayColor(p.kind));
    }
    if (overlay.player) {
        const MapOverlay::Item& p = *overlay.player;
        const SDL_FPoint c = cv.Px(Ground(p.position));
        const float r = glm::radians(p.yaw);
        // Screen directions: forward is (sin, -cos) because the picture's y grows southwards.
        const SDL_FPoint f{std::sin(r), -std::cos(r)};
        const SDL_FPoint s{std::cos(r), std::sin(r)};
        const float len = 10.f * u;
        auto pt = [&](float fw, float side) { return SDL_FPoint{c.x + f.x * fw + s.x * side, c.y + f.y * fw + s.y * side}; };
        cv.DiscPx(c, len * 0.9f, Rgb(255, 255, 255, 110));
        cv.FillTrianglePx(pt(len * 1.25f, 0), pt(-len * 0.8f, len * 0.85f), pt(-len * 0.8f, -len * 0.85f),
                          Rgb(10, 10, 10));
        cv.FillTrianglePx(pt(len, 0), pt(-len * 0.6f, len * 0.62f), pt(-len * 0.6f, -len * 0.62f),
                          Rgb(255, 40, 150));
    }
}

void DrawLegend(Canvas& cv, const CityData& city, bool withOverlay) {
    const int s = cv.textScale();
    const float line = 11.f * s;
    const int marks = static_cast<int>(Mark::Count);
    // Title, the markers, road and park, the overlay's three kinds, the scale bar.
    const float rows = 1.5f + marks + 2.f + (withOverlay ? 4.f : 0.f) + 1.5f;
    const float w = 112.f * s;
    const float h = rows * line + 10.f * s;
    const float x = cv.pixels() - w - 8.f * s;
    const float y = cv.pixels() - h - 8.f * s;
    cv.RectPx(x, y, w, h, palette::kPanel);
    cv.OutlinePx(x, y, w, h, Rgb(40, 40, 40), static_cast<float>(s));

    std::string title = city.name;
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char ch) { return std::toupper(ch); });
    float row = y + 6.f * s;
    cv.TextPx(x + 6.f * s, row, title, s, palette::kText);
    // The north arrow in the top-right corner.
    const float nx = x + w - 10.f * s;
    cv.FillTrianglePx({nx, row - 1.f * s}, {nx - 4.f * s, row + 9.f * s}, {nx + 4.f * s, row + 9.f * s},
                      palette::kText);
    cv.TextPx(nx - 14.f * s, row + 1.f * s, "N", s, palette::kText);
    row += line * 1.5f;
    for (int i = 0; i < marks; ++i) {
        const Mark m = static_cast<Mark>(i);
        MarkerPx(cv, {x + 10.f * s, row + 3.5f * s}, m, 3.f * s);
        cv.TextPx(x + 20.f * s, row, StyleOf(m).legend, s, palette::kText);
        row += line;
    }
    cv.RectPx(x + 5.f * s, row, 10.f * s, 7.f * s, palette::kRoad);
    cv.TextPx(x + 20.f * s, row, "ROAD", s, palette::kText);
    row += line;
    cv.RectPx(x + 5.f * s, row, 10.f * s, 7.f * s, BlockColor("park"));
    cv.TextPx(x + 20.f * s, row, "PARK", s, palette::kText);
    row += line;
    if (withOverlay) {
        cv.RectPx(x + 6.f * s, row + 1.f * s, 8.f * s, 5.f * s, OverlayColor(MapOverlay::Kind::TrafficCar));
        cv.TextPx(x + 20.f * s, row, "TRAFFIC", s, palette::kText);
        row += line;
        cv.RectPx(x + 6.f * s, row + 1.f * s, 8.f * s, 5.f * s, OverlayColor(MapOverlay::Kind::Car));
        cv.TextPx(x + 20.f * s, row, "VEHICLE", s, palette::kText);
        row += line;
        cv.DiscPx({x + 10.f * s, row + 3.5f * s}, 2.5f * s, OverlayColor(MapOverlay::Kind::Pedestrian));
        cv.TextPx(x + 20.f * s, row, "PEDESTRIAN", s, palette::kText);
        row += line;
        cv.FillTrianglePx({x + 10.f * s, row}, {x + 6.f * s, row + 7.f * s}, {x + 14.f * s, row + 7.f * s},
                          Rgb(255, 40, 150));
        cv.TextPx(x + 20.f * s, row, "PLAYER", s, palette::kText);
        row += line;
    }
    // A scale bar of a round length that fits the panel.
    int metres = 200;
    while (metres > 25 && metres * cv.scale() > w - 50.f * s) {
        metres /= 2;
    }
    const float bar = metres * cv.scale();
    cv.RectPx(x + 6.f * s, row + 2.f * s, bar, 3.f * s, palette::kText);
    cv.TextPx(x + 10.f * s + bar, row, std::to_string(metres) + " M", s, palette::kText);
}

}  // namespace

std::uint32_t MapImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return (static_cast<std::uint32_t>(rgb[i]) << 16) | (static_cast<std::uint32_t>(rgb[i + 1]) << 8) | rgb[i + 2];
}

glm::ivec2 CityMapPixel(const CityData& city, int pixels, glm::vec3 p) {
    const glm::vec2 size = city.bounds.Size();
    const float scale = static_cast<float>(pixels) / std::max(size.x, size.y);
    const glm::vec2 origin = city.bounds.Center() - glm::vec2(pixels * 0.5f / scale);
    return {static_cast<int>(std::floor((p.x - origin.x) * scale)),
            static_cast<int>(std::floor(pixels - (p.z - origin.y) * scale))};
}

MapImage DrawCityMap(const CityData& city, const MapOverlay& overlay, int pixels) {
    if (pixels < kMinPixels || pixels > kMaxPixels) {
        engine::Log::Error("city map: a picture of {} pixels is outside {} to {}", pixels, kMinPixels, kMaxPixels);
        return {};
    }
    if (!(city.bounds.Area() > 0.f)) {
        engine::Log::Error("city map: the city '{}' has no bounds to draw", city.name);
        return {};
    }
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, pixels, pixels, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        engine::Log::Error("city map: cannot create a {} x {} surface: {}", pixels, pixels, SDL_GetError());
        return {};
    }
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        engine::Log::Error("city map: cannot create a software renderer: {}", SDL_GetError());
        return {};
    }
    SDL_SetRenderDrawColor(renderer.get(), palette::kSea.r, palette::kSea.g, palette::kSea.b, 255);
    SDL_RenderClear(renderer.get());

    Canvas cv(renderer.get(), city.bounds, pixels);
    DrawGround(cv, city);
    DrawRoads(cv, city);
    DrawTrees(cv, city);
    DrawBuildings(cv, city);
    DrawIslandFence(cv, city);
    DrawPlaces(cv, city);
    DrawOverlay(cv, overlay);
    DrawLegend(cv, city, !overlay.vehicles.empty() || !overlay.pedestrians.empty() || overlay.player.has_value());
    SDL_RenderPresent(renderer.get());

    MapImage image;
    image.width = pixels;
    image.height = pixels;
    image.rgb.resize(static_cast<size_t>(pixels) * static_cast<size_t>(pixels) * 3);
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(), pixels * 3) != 0) {
        engine::Log::Error("city map: cannot read the picture back: {}", SDL_GetError());
        return {};
    }
    return image;
}

void DrawCityRegion(const CityData& city, SDL_Renderer* renderer, const CityRect& region, int pixels, float unit) {
    SDL_SetRenderDrawColor(renderer, palette::kSea.r, palette::kSea.g, palette::kSea.b, 255);
    SDL_RenderClear(renderer);
    Canvas cv(renderer, region, pixels, unit);
    DrawGround(cv, city);
    DrawRoads(cv, city);
    DrawTrees(cv, city);
    DrawBuildings(cv, city);
    DrawIslandFence(cv, city);
    DrawPlaces(cv, city);
}

bool RenderCityMap(const CityData& city, const MapOverlay& overlay, const std::string& pngPath, int pixels) {
    const MapImage image = DrawCityMap(city, overlay, pixels);
    if (image.Empty()) {
        return false;
    }
    std::string error;
    if (!WritePng(pngPath, image.width, image.height, image.rgb, &error)) {
        engine::Log::Error("city map: {}", error);
        return false;
    }
    engine::Log::Info("city map: {} x {} written to {}", image.width, image.height, pngPath);
    return true;
}

}  // namespace game
