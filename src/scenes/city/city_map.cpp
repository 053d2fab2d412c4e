/*
 * Paints the city plan as a picture through SDL, either as a whole map with margins and legend
 * read back into RGB bytes, or as a bare region on a caller's renderer. Canvas turns world metres
 * into pixels, and the Draw functions paint through it from back to front, so the order of calls
 * decides what covers what. MapLegend gathers the colours used on the map into one list; moving
 * shapes and lamps take their colours back out of it by the entry's text, which makes those texts
 * lookup keys. MeasureFor and LayoutFor place the city's square and the legend, and CityMapPixel
 * repeats Canvas's mapping for callers.
 */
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

// Limits for the edge of the city's square; the whole picture is larger by the margins and the
// legend. DrawCityMap checks them, DrawCityRegion does not.
constexpr int kMinPixels = 512;
constexpr int kMaxPixels = 8192;

SDL_Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return {r, g, b, a}; }

// Factors above 1 brighten; the clamp stops a bright channel from overflowing the byte. Fractions
// are cut off, so 204 at 0.7 becomes 142. Alpha passes through unchanged.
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
const SDL_Color kPanel = Rgb(250, 248, 240);
const SDL_Color kMargin = Rgb(244, 242, 236);
// The low alpha lets the map show through the grid lines; it needs the blend mode that Canvas
// sets.
const SDL_Color kGrid = Rgb(255, 255, 255, 70);
const SDL_Color kGridText = Rgb(70, 70, 76);
}  // namespace palette

// MapLegend asks this same function for its colours, so a change here reaches the map and the
// legend together. An unknown kind gets the land colour and blends into the ground around it.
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

// Some names, such as "park" and "industrial", are block kinds too but have another colour here,
// so the two tables must stay apart. Unknown kinds share the grey at the end.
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

// Lower-case letters use the upper-case glyphs. A character without a glyph gives null, which
// TextPx turns into a blank of normal width.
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
    /// The city's square starts at `offset` in the picture; texts drawn are noted in `labels` (when given)
    /// and kept inside the square. `unit` > 0 sets the design unit in pixels instead of deriving it from
    /// the picture's size.
    Canvas(SDL_Renderer* renderer, const CityRect& bounds, int pixels, glm::vec2 offset, std::vector<MapLabel>* labels,
           float unit = 0.f)
        : r_(renderer), pixels_(pixels), offset_(offset), labels_(labels), unit_(unit) {
        // The longer side fills the square. Bounds of 2000 by 1000 m in 1024 pixels give 0.512
        // pixels per metre; centred on (0, 0) the origin becomes (-1000, -1000), which leaves a
        // band of 500 m north and south of the city.
        const glm::vec2 size = bounds.Size();
        scale_ = static_cast<float>(pixels) / std::max(size.x, size.y);
        // Centre the bounds when they are not square.
        origin_ = bounds.Center() - glm::vec2(pixels * 0.5f / scale_);
        // Without blending, the shadows, area fills, halos and grid would be painted as solid
        // colours.
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }

    /// The city's square in picture pixels: left, top, edge.
    [[nodiscard]] glm::vec2 offset() const { return offset_; }
    /// Only the city's square is drawn on while `on`; margins and legend are drawn with it off.
    void ClipToCity(bool on) {
        if (!on) {
            SDL_RenderSetClipRect(r_, nullptr);
            return;
        }
        const SDL_Rect clip{static_cast<int>(offset_.x), static_cast<int>(offset_.y), pixels_, pixels_};
        SDL_RenderSetClipRect(r_, &clip);
    }
    /// Notes a text drawn at (x, y), for the picture's list of labels.
    void NoteLabel(float x, float y, std::string_view text, int scale) {
        // Stores the text's box as left, top, width and height, seven font pixels high, in picture
        // pixels. Nothing is noted when the canvas was given no list.
        if (labels_) labels_->push_back({std::string(text), x, y, TextWidth(text, scale), 7.f * scale});
    }

    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] int pixels() const { return pixels_; }
    // The size of one design unit: a 1024-pixel map has units of one pixel.
    [[nodiscard]] float unit() const { return unit_ > 0.f ? unit_ : std::max(0.5f, pixels_ / 1024.f); }
    // Font pixels are whole screen pixels, so the unit is rounded and kept at 1 or more: a
    // 1536-pixel map has a unit of 1.5 and a text scale of 2. MeasureFor uses the same formula and
    // must agree with it.
    [[nodiscard]] int textScale() const {
        return std::max(1, static_cast<int>(std::lround(unit_ > 0.f ? unit_ : pixels_ / 1024.f)));
    }
    /// Whether labels are kept inside the city's square: a whole map does, a tile of a larger view
    /// (whose labels run on into the next tile) does not.
    [[nodiscard]] bool keepsLabelsInside() const { return labels_ != nullptr; }

    // Picture y grows downwards while north is up, so z is subtracted from the bottom edge. In the
    // 2000 m example, with no offset, the world point (0, 0) lands on (512, 512). Points outside
    // the bounds are mapped too, not clamped.
    [[nodiscard]] SDL_FPoint Px(glm::vec2 w) const {
        return {offset_.x + (w.x - origin_.x) * scale_, offset_.y + pixels_ - (w.y - origin_.y) * scale_};
    }
    /// The world point at picture pixel `p` (the inverse of Px).
    [[nodiscard]] glm::vec2 World(SDL_FPoint p) const {
        return {origin_.x + (p.x - offset_.x) / scale_, origin_.y + (offset_.y + pixels_ - p.y) / scale_};
    }

    void FillRect(const CityRect& r, SDL_Color c) {
        FillQuad(r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}, c);
    }

    void FillQuad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, SDL_Color color) {
        FillQuadPx(Px(a), Px(b), Px(c), Px(d), color);
    }

    // Two triangles sharing the diagonal a-c, so the corners must follow the outline of a convex
    // shape. Lines, rectangles and font pixels all end up here; SDL draws both windings, so the
    // direction does not matter.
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

    // Builds a thin quad by moving both ends half the width to each side of the line. From (0, 10)
    // to (20, 10) with width 4 it covers y 8 to 12. The ends are cut flat at the two points.
    void LinePx(SDL_FPoint a, SDL_FPoint b, SDL_Color c, float widthPx) {
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // A line this short has no usable direction, and dividing by its length would spoil the
        // corners.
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
        // The last dash is cut at the end point: 15 m with 6 m dashes and 6 m gaps gives 0 to 6
        // and 12 to 15. The sum of dash and gap must be above zero or the loop would not advance.
        for (float s = 0.f; s < len; s += dash + gap) {
            Line(a + u * s, a + u * std::min(len, s + dash), c, widthPx);
        }
    }

    // A fan of 20 triangles around vertex 0, with the rim in vertices 1 to 20.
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
            // The modulo closes the circle: the last segment, i = 19, joins rim vertex 20 back to
            // vertex 1.
            idx[i * 3 + 2] = (i + 1) % kSegments + 1;
        }
        SDL_RenderGeometry(r_, nullptr, v, kSegments + 1, idx, kSegments * 3);
    }

    void RectPx(float x, float y, float w, float h, SDL_Color c) {
        FillQuadPx({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, c);
    }

    // The frame lies inside the rectangle, so the outer size stays w by h. The corners are painted
    // twice, which would show with a translucent colour.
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
            // Each set bit becomes a square of `scale` pixels. A character without a glyph paints
            // nothing but still moves the pen, so TextWidth holds for any non-empty text.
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
            // Five columns and one of spacing. The returned width includes the spacing after the
            // last character while TextWidth leaves it out: two characters at scale 2 return 24
            // here and 22 there.
            pen += 6 * scale;
        }
        return pen - x;
    }

    // Text with a light halo so it reads over any background.
    void LabelPx(float x, float y, std::string_view text, int scale, SDL_Color c) {
        // Noted here and not in TextPx, because the halo calls TextPx eight more times for the
        // same label.
        NoteLabel(x, y, text, scale);
        const SDL_Color halo = Rgb(255, 255, 255, 200);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0) {
                    TextPx(x + dx * scale, y + dy * scale, text, scale, halo);
                }
            }
        }
        // The text goes on last, over the eight shifted copies that form its halo.
        TextPx(x, y, text, scale, c);
    }

    [[nodiscard]] static float TextWidth(std::string_view text, int scale) {
        return static_cast<float>(text.size()) * 6.f * scale - scale;
    }

private:
    SDL_Renderer* r_;
    int pixels_;
    glm::vec2 offset_;
    std::vector<MapLabel>* labels_;
    float unit_ = 0.f;
    float scale_ = 1.f;
    glm::vec2 origin_{0.f};
};

// Plan coordinates drop the height: the result's y is world z, as in the city's rectangles.
glm::vec2 Ground(glm::vec3 p) { return {p.x, p.z}; }

// The four ground corners of a box turned by `yaw`, centred on `c` with edges `size` (x, z).
std::array<glm::vec2, 4> TurnedRect(glm::vec2 c, glm::vec2 size, float yaw) {
    const float r = glm::radians(yaw);
    // At yaw 0 right is east and fwd is north; at 90 fwd is east and right is south, so yaw turns
    // clockwise on the map.
    const glm::vec2 right{std::cos(r), -std::sin(r)};
    const glm::vec2 fwd{std::sin(r), std::cos(r)};
    const glm::vec2 hx = right * size.x * 0.5f;
    const glm::vec2 hz = fwd * size.y * 0.5f;
    // The corners go round the outline, as FillQuad needs. Neighbouring entries, with the last
    // joined to the first, are therefore the box's sides, which DrawAreaOutline uses for its edge.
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
    // Bridges get their surface before the pavements, so walkways laid on them stay visible. Piers
    // are filled again after the pavements and cover whatever overlaps them.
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
        // The same rule as for the railings in CityColliders, square decks included, so the drawn
        // rails and the solid ones stand on the same sides.
        const bool alongZ = r.Size().y >= r.Size().x;
        // Rails on the long sides.
        for (int i = 0; i < 4; ++i) {
            // Corner 0 to corner 1 is the west edge, so even edges run along z and odd ones along
            // x.
            const bool sideAlongZ = i % 2 == 0;
            if (sideAlongZ == alongZ) {
                cv.Line(c[i], c[(i + 1) % 4], palette::kBridgeEdge, std::max(1.f, 1.5f * cv.unit()));
            }
        }
    }
}

void DrawRoads(Canvas& cv, const CityData& city) {
    // All carriageways are painted before any marking; in a single pass a later road would cover
    // the lines of an earlier one where they meet.
    for (const CityRoad& road : city.roads) {
        const float len = road.Length();
        const glm::vec2 u = (road.b - road.a) / len;
        const glm::vec2 right{u.y, -u.x};
        const float h = road.width * 0.5f;
        // Both ends run half a width past the junction centres, matching the walkable geometry, so
        // that roads meeting at a corner close it.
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
        // A road 10 m wide and 100 m long has its markings between 6 and 94 m.
        const float s1 = len - h - 1.f;
        // A road with no room between its junction boxes gets no markings, and the jump skips its
        // crossings as well.
        if (s1 <= s0) {
            continue;
        }
        if (road.oneWay) {
            // Half the arrow's length in metres: five design units on the picture, but at least 3
            // m on the ground. At 0.512 pixels per metre and a unit of 1 that is about 9.8 m, or 5
            // pixels.
            const float size = std::max(3.f, 5.f / cv.scale() * cv.unit());
            // Arrows point from road.a to road.b. With markings from 6 to 94 m they sit at 26 and
            // 66 m, since the next one, at 106, is past the limit of 84.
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
            // Bars 1 m wide every 2 m, starting half a metre in from the edge. A 10 m road gets
            // five, the last one from 3.5 to 4.5 m right of the centre.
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
        // Grid points start half a spacing inside the block and stop 3 m short of its far edges.
        for (float x = b.rect.min.x + kSpacing * 0.5f; x < b.rect.max.x - 3.f; x += kSpacing) {
            for (float z = b.rect.min.y + kSpacing * 0.5f; z < b.rect.max.y - 3.f; z += kSpacing) {
                // The hash depends on the grid position alone, so no random state has to be kept
                // between draws, and a region shows the same trees as the whole map. The unsigned
                // products wrap around by definition, which also covers negative coordinates.
                std::uint32_t h = static_cast<std::uint32_t>(std::lround(x * 7.f)) * 73856093u ^
                                  static_cast<std::uint32_t>(std::lround(z * 7.f)) * 19349663u;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                // Leaves out about a third of the grid points, so the trees do not stand in full
                // rows.
                if (h % 3 == 0) {
                    continue;
                }
                // Different bits of the hash shift the tree by -3 to 3 whole metres on each axis.
                // With points 13 m apart, neighbours in a row stay at least 7 m apart along it.
                const glm::vec2 p{x + static_cast<float>(h % 7) - 3.f, z + static_cast<float>((h >> 8) % 7) - 3.f};
                bool clear = true;
                for (const CityBuilding& bd : city.buildings) {
                    const CityRect r = bd.Bounds();
                    // Rejects a tree whose centre is within 4 m of a building's axis-aligned
                    // bounds. The crown's radius is not part of the test.
                    clear = clear && !(p.x > r.min.x - 4.f && p.x < r.max.x + 4.f && p.y > r.min.y - 4.f &&
                                       p.y < r.max.y + 4.f);
                }
                if (clear) {
                    // Crowns measure 2.2, 3.2 or 4.2 m in radius and scale with the map instead of
                    // the design unit.
                    const float radius = (2.2f + static_cast<float>((h >> 16) % 3)) * cv.scale();
                    cv.DiscPx(cv.Px(p), radius, Rgb(84, 140, 70));
                    // A smaller, lighter disc to the north-west acts as the lit side, opposite to
                    // the direction in which buildings cast their shadows.
                    cv.DiscPx(cv.Px(p + glm::vec2(-0.6f, 0.6f)), radius * 0.6f, Rgb(104, 164, 84));
                }
            }
        }
    }
}

void DrawBuildings(Canvas& cv, const CityData& city) {
    // Shadows first, cast to the south-east and longer for taller buildings.
    for (const CityBuilding& b : city.buildings) {
        // The shift is in metres on each axis: a 50 m building casts 3.6 m east and 3.6 m south,
        // and from about 123 m the cap of 8 applies. A pass of its own keeps a shadow from falling
        // on a neighbour's roof.
        const glm::vec2 offset = glm::vec2(1.f, -1.f) * std::min(8.f, 0.6f + b.height * 0.06f);
        DrawTurnedRect(cv, b.center + offset, b.size, b.yaw, Rgb(0, 0, 0, 60));
    }
    for (const CityBuilding& b : city.buildings) {
        SDL_Color base = BuildingColor(b.kind);
        // Taller buildings read darker, so downtown shows its skyline.
        base = Shade(base, 1.08f - std::min(0.35f, b.height / 300.f));
        const auto q = TurnedRect(b.center, b.size, b.yaw);
        // Fills the whole footprint with the darker tone; the smaller roof drawn over it leaves a
        // rim as the outline.
        cv.FillQuad(q[0], q[1], q[2], q[3], Shade(base, 0.7f));
        // The rim is 1.2 pixels plus 0.3 m wide. The cap at a quarter of the shorter side leaves
        // the roof at least half of that side, however small the building or the map.
        const float inset = std::min(std::min(b.size.x, b.size.y) * 0.25f, 1.2f / cv.scale() + 0.3f);
        DrawTurnedRect(cv, b.center, b.size - glm::vec2(2.f * inset), b.yaw, base);
        if (b.kind == "hospital" && b.size.x > 40.f) {
            // Two bars three times as long as wide form the cross. A hospital of 50 by 30 m gets
            // bars of 16.2 by 5.4 m that turn with the building.
            const float arm = std::min(b.size.x, b.size.y) * 0.18f;
            DrawTurnedRect(cv, b.center, {arm * 3.f, arm}, b.yaw, Rgb(210, 30, 40));
            DrawTurnedRect(cv, b.center, {arm, arm * 3.f}, b.yaw, Rgb(210, 30, 40));
        }
    }
}

void DrawIslandFence(Canvas& cv, const CityData& city) {
    const auto& f = city.island.boundary;
    for (size_t i = 0; i < f.size(); ++i) {
        // The modulo leads the last dashed side back to the first point, along the same ring that
        // CityColliders fences.
        cv.Dashed(f[i], f[(i + 1) % f.size()], Rgb(255, 255, 255, 200), std::max(1.f, 1.2f * cv.unit()), 5.f, 5.f);
    }
}

void DrawAreaOutline(Canvas& cv, const CityArea& a, SDL_Color fill, SDL_Color edge) {
    const auto q = TurnedRect(Ground(a.center), {a.size.x, a.size.z}, a.yaw);
    // The fill is usually translucent and goes down before the edge, so the border keeps its full
    // colour.
    cv.FillQuad(q[0], q[1], q[2], q[3], fill);
    for (int i = 0; i < 4; ++i) {
        cv.Line(q[i], q[(i + 1) % 4], edge, std::max(1.f, 1.5f * cv.unit()));
    }
}

// The marker kinds of the map, each with its colour and its legend text.
enum class Mark {
    // MapLegend walks these values from 0 up to Count, so their order is the order in the legend,
    // and Home must stay first because LegendLines starts a section at its text. A new kind goes
    // before Count and needs a case in StyleOf, or it shows as a black marker with an empty legend
    // text.
    Home, Hospital, Police, Garage, HeliPad, Tank, Boat, Mission, SideMission, Gang, SpeedCam, Ramp,
    ForSale, Cash, Fuel, Nos, Gold, Weapon, Parked, Count
};

struct MarkStyle {
    SDL_Color color;
    const char* legend;
};

// The one place for a marker's colour and text; the map's outlines and the legend both read it.
MarkStyle StyleOf(Mark m) {
    switch (m) {
        case Mark::Home: return {Rgb(40, 170, 70), "HOME"};
        case Mark::Hospital: return {Rgb(220, 30, 40), "HOSPITAL"};
        case Mark::Police: return {Rgb(40, 80, 210), "POLICE"};
        case Mark::Garage: return {Rgb(240, 130, 20), "GARAGE"};
        case Mark::HeliPad: return {Rgb(20, 190, 210), "HELIPAD"};
        case Mark::Tank: return {Rgb(100, 110, 40), "TANK PARKING"};
        case Mark::Boat: return {Rgb(250, 250, 250), "BOAT DOCK"};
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
    // A dark disc below leaves a rim of 30 percent of the radius, and at least one pixel: a radius
    // of 6 gets a rim of 1.8.
    cv.DiscPx(p, radius + std::max(1.f, radius * 0.3f), Rgb(20, 20, 24));
    cv.DiscPx(p, radius, c);
}

void Marker(Canvas& cv, glm::vec3 w, Mark m, float radius) { MarkerPx(cv, cv.Px(Ground(w)), m, radius); }

// A label to the right of a marker, or to its left where the right would run past the city's square;
// never above or below the square either.
void Label(Canvas& cv, glm::vec3 w, std::string_view text, float offsetPx) {
    const SDL_FPoint p = cv.Px(Ground(w));
    const int s = cv.textScale();
    // On a tile the label stays right of its marker even past the edge. Moving it would make it
    // differ from the part that the neighbouring tile draws.
    if (!cv.keepsLabelsInside()) {
        cv.LabelPx(p.x + offsetPx, p.y - 3.5f * s, text, s, palette::kText);
        return;
    }
    const float width = Canvas::TextWidth(text, s);
    // The label keeps one font pixel of distance from each side of the square.
    const glm::vec2 lo = cv.offset() + glm::vec2(static_cast<float>(s));
    const glm::vec2 hi = cv.offset() + glm::vec2(static_cast<float>(cv.pixels() - s));
    float x = p.x + offsetPx;
    // Changes to the left side when the right has no room; the clamp below then covers the case
    // where neither side fits.
    if (x + width > hi.x) x = p.x - offsetPx - width;
    // std::clamp needs its lower bound not to exceed the upper one. The inner max ensures that for
    // a text wider than the square, which then starts at the left edge.
    x = std::clamp(x, lo.x, std::max(lo.x, hi.x - width));
    const float y = std::clamp(p.y - 3.5f * s, lo.y, hi.y - 7.f * s);
    cv.LabelPx(x, y, text, s, palette::kText);
}

// Declared ahead because DrawPlaces uses it for parked boats and helicopters, while its definition
// needs the shape functions further down.
void DrawMoving(Canvas& cv, MapOverlay::Kind kind, glm::vec3 at, float yaw);

void DrawPlaces(Canvas& cv, const CityData& city) {
    // Marker radii in design units, so they grow with the picture and not with the world scale.
    const float big = 6.f * cv.unit();
    const float small = 3.f * cv.unit();
    const float tiny = std::max(1.5f, 2.f * cv.unit());

    // The large areas come first, so the markers and labels that follow are not tinted by their
    // fills.
    for (const CityGangArea& g : city.gangAreas) {
        DrawAreaOutline(cv, g.area, Rgb(220, 20, 20, 60), StyleOf(Mark::Gang).color);
    }
    for (const CityRamp& r : city.ramps) {
        // Comparing i + 1 with the size handles an empty route; size() - 1 would wrap around to a
        // huge number.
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
        // Boats and helicopters are drawn near the end in the moving style. Tanks get no body
        // here; the map shows the tank parking point among the landmarks instead.
        if (v.kind == "tank" || v.kind == "boat" || v.kind == "heli") {
            continue;
        }
        const glm::vec2 size = v.kind == "bike" ? glm::vec2(1.f, 2.2f)
                               : v.kind == "bus" ? glm::vec2(2.6f, 11.f)
                                                 : glm::vec2(2.f, 4.4f);
        // The added 0.8 m leaves a dark rim of 0.4 m on every side of the light body.
        const auto q = TurnedRect(Ground(v.position), size + glm::vec2(0.8f), v.yaw);
        cv.FillQuad(q[0], q[1], q[2], q[3], Rgb(30, 30, 30));
        DrawTurnedRect(cv, Ground(v.position), size, v.yaw, StyleOf(Mark::Parked).color);
    }

    for (const CityPickup& p : city.pickups) {
        // Cash is the fallback: a pickup kind that none of the tests below names is drawn as cash.
        // The comparisons are case-sensitive.
        Mark m = Mark::Cash;
        if (p.kind == "Fuel") m = Mark::Fuel;
        if (p.kind == "Nos") m = Mark::Nos;
        if (p.kind == "Gold") m = Mark::Gold;
        if (p.kind == "AR" || p.kind == "Shotgun" || p.kind == "RPG") m = Mark::Weapon;
        // "Cash2" and gold are drawn half as large again as the other pickups.
        MarkerPx(cv, cv.Px(Ground(p.position)), m, p.kind == "Cash2" || m == Mark::Gold ? tiny * 1.5f : tiny);
    }

    for (const CitySpeedCamera& s : city.speedCameras) {
        DrawAreaOutline(cv, s.trigger, Rgb(230, 40, 200, 90), StyleOf(Mark::SpeedCam).color);
        Marker(cv, s.position, Mark::SpeedCam, small);
        // The label is the camera's required speed as a bare number.
        Label(cv, s.position, std::to_string(s.reqSpeed), small + 3.f);
    }

    for (const CityProperty& p : city.properties) {
        // A property whose building name is not found is left off the map.
        if (const CityBuilding* b = city.FindBuilding(p.building)) {
            const glm::vec3 at{b->center.x, 0.f, b->center.y};
            Marker(cv, at, Mark::ForSale, small);
            // The cost is shown in thousands, so 250000 reads $250K.
            Label(cv, at, fmt::format("${}K", p.cost / 1000), small + 3.f);
        }
    }

    for (const CitySideMission& m : city.sideMissions) {
        Marker(cv, m.location.position, Mark::SideMission, small);
    }

    for (const CityStoryLevel& s : city.story) {
        const CityArea& t = s.target;
        // A target 120 m or wider along x gets no outline, which would tint a large part of the
        // map; its marker and level number are still drawn.
        if (t.size.x < 120.f) {
            DrawAreaOutline(cv, t, Rgb(250, 210, 20, 50), Shade(StyleOf(Mark::Mission).color, 0.8f));
        }
        for (const CityPoint& e : s.enemies) {
            cv.DiscPx(cv.Px(Ground(e.position)), std::max(1.f, 1.5f * cv.unit()), Rgb(150, 0, 0));
        }
        Marker(cv, t.center, Mark::Mission, small);
        Label(cv, t.center, std::to_string(s.level), small + 3.f);
        // The level's car position has the mission colour but a tiny marker and no number, which
        // tells it apart from the target.
        Marker(cv, s.carSp.position, Mark::Mission, tiny);
    }

    struct Landmark {
        std::string_view point;
        Mark mark;
        std::string_view label;
    };
    // The names must match the city's points exactly. A point that the city lacks is skipped
    // without a message, and an empty label leaves the marker without text.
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
    // Boats and helicopters stand where the city places them, drawn as the moving ones are.
    for (const CityVehicle& v : city.vehicles) {
        if (v.kind == "boat") DrawMoving(cv, MapOverlay::Kind::Boat, v.position, v.yaw);
        else if (v.kind == "heli") DrawMoving(cv, MapOverlay::Kind::Heli, v.position, v.yaw);
    }
    if (!city.island.name.empty()) {
        const glm::vec2 corner{city.island.rect.max.x, city.island.rect.max.y};
        const int s = cv.textScale();
        // Label expects a world position, so the wanted pixel is converted back through World. The
        // text ends 4 font pixels left of the island's east edge; Label moves it up by 3.5, so its
        // top lies 4 below the north edge.
        const glm::vec2 at = cv.World({cv.Px(corner).x - Canvas::TextWidth("ISLAND", s) - 4.f * s, cv.Px(corner).y + 7.5f * s});
        Label(cv, {at.x, 0.f, at.y}, "ISLAND", 0.f);
    }
}

// Unpacks 0xRRGGBB; the casts keep the low byte of each shift. 0x548C46 becomes 84, 140, 70, the
// dark tree green of DrawTrees.
SDL_Color Hex(std::uint32_t c, std::uint8_t a = 255) {
    return Rgb(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), a);
}

// The inverse of Hex, except that alpha is lost; legend colours are stored in this form.
std::uint32_t HexOf(SDL_Color c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

using Shape = MapLegendEntry::Shape;

// Declared ahead for LampColor. The definition follows MapLegend in a second unnamed namespace,
// which within one source file is the same namespace as this one.
const MapLegendEntry& LegendNamed(std::string_view text);

constexpr std::uint32_t kOutline = 0x0A0A0A;

// The shapes of the moving kinds, centred on `c` (picture pixels), `len` pixels long, turned by `yaw`
// degrees (0 faces north, the picture's up).
void ShapePx(Canvas& cv, Shape shape, SDL_Color color, SDL_FPoint c, float len, float yaw) {
    const float r = glm::radians(yaw);
    // Picture y grows downwards, so north is -cos. At yaw 90 forward is (1, 0), to the right, and
    // `side` is (0, 1), down the picture.
    const SDL_FPoint f{std::sin(r), -std::cos(r)};
    const SDL_FPoint side{std::cos(r), std::sin(r)};
    // Turns a distance ahead and a distance to the right, both in pixels, into a picture point.
    // Shapes built with it follow the yaw.
    auto pt = [&](float fw, float sd) { return SDL_FPoint{c.x + f.x * fw + side.x * sd, c.y + f.y * fw + side.y * sd}; };
    auto box = [&](float length, float width, SDL_Color col) {
        const float h = length * 0.5f, w = width * 0.5f;
        cv.FillQuadPx(pt(h, -w), pt(h, w), pt(-h, w), pt(-h, -w), col);
    };
    const SDL_Color dark = Hex(kOutline);
    // Each shape is painted twice, first dark and larger by this edge, then in colour, which
    // leaves an outline. A car 20 pixels long has an edge of 2.4 and a dark box of 24.8 by 14.4.
    const float edge = std::max(1.f, len * 0.12f);
    switch (shape) {
        case Shape::Vehicle:
        case Shape::PoliceVehicle:
            box(len + 2 * edge, len * 0.48f + 2 * edge, dark);
            box(len, len * 0.48f, color);
            // A white band across the middle sets a police car apart from other cars by more than
            // its colour.
            if (shape == Shape::PoliceVehicle) box(len * 0.18f, len * 0.48f, Rgb(255, 255, 255));
            break;
        case Shape::Bike:
            box(len + 2 * edge, len * 0.28f + 2 * edge, dark);
            box(len, len * 0.28f, color);
            break;
        case Shape::Tank:
            box(len * 0.9f + 2 * edge, len * 0.55f + 2 * edge, dark);
            box(len * 0.9f, len * 0.55f, color);
            // The gun runs from the centre to 0.75 of the length, beyond the hull's front at 0.45,
            // and so shows which way the tank faces.
            cv.LinePx(c, pt(len * 0.75f, 0), dark, std::max(1.f, len * 0.12f));
            break;
        case Shape::Boat:
            // Both dark parts go down before both coloured ones; otherwise the dark hull would
            // cover the base of the coloured bow.
            cv.FillTrianglePx(pt(len * 0.6f + edge, 0), pt(len * 0.1f, len * 0.25f + edge), pt(len * 0.1f, -len * 0.25f - edge), dark);
            box(len * 0.7f + 2 * edge, len * 0.5f + 2 * edge, dark);
            cv.FillTrianglePx(pt(len * 0.55f, 0), pt(len * 0.1f, len * 0.25f), pt(len * 0.1f, -len * 0.25f), color);
            box(len * 0.7f, len * 0.5f, color);
            break;
        case Shape::Heli:
            cv.DiscPx(c, len * 0.4f + edge, dark);
            cv.DiscPx(c, len * 0.4f, color);
            // Two crossed bars through the centre stand for the rotor. They reach past the disc,
            // so the shape also differs from a marker in outline.
            cv.LinePx(pt(len * 0.55f, len * 0.55f), pt(-len * 0.55f, -len * 0.55f), dark, std::max(1.f, len * 0.1f));
            cv.LinePx(pt(len * 0.55f, -len * 0.55f), pt(-len * 0.55f, len * 0.55f), dark, std::max(1.f, len * 0.1f));
            break;
        case Shape::Person:
            cv.DiscPx(c, len * 0.5f + edge, dark);
            cv.DiscPx(c, len * 0.5f, color);
            break;
        case Shape::Officer:
            // Officers are squares and gangsters diamonds, laid out along the picture's axes, so
            // yaw has no effect on them, nor on the round person.
            cv.RectPx(c.x - len * 0.5f - edge, c.y - len * 0.5f - edge, len + 2 * edge, len + 2 * edge, dark);
            cv.RectPx(c.x - len * 0.5f, c.y - len * 0.5f, len, len, color);
            break;
        case Shape::Gangster: {
            const float d = len * 0.7f;
            cv.FillQuadPx({c.x, c.y - d - edge * 1.4f}, {c.x + d + edge * 1.4f, c.y}, {c.x, c.y + d + edge * 1.4f},
                          {c.x - d - edge * 1.4f, c.y}, dark);
            cv.FillQuadPx({c.x, c.y - d}, {c.x + d, c.y}, {c.x, c.y + d}, {c.x - d, c.y}, color);
            break;
        }
        case Shape::Player:
            // A pale translucent disc lifts the player's arrow off a busy background.
            cv.DiscPx(c, len * 0.9f, Rgb(255, 255, 255, 110));
            cv.FillTrianglePx(pt(len * 1.25f, 0), pt(-len * 0.8f, len * 0.85f), pt(-len * 0.8f, -len * 0.85f), dark);
            cv.FillTrianglePx(pt(len, 0), pt(-len * 0.6f, len * 0.62f), pt(-len * 0.6f, -len * 0.62f), color);
            break;
        // The legend's still shapes, such as areas and roads, draw nothing here; SamplePx handles
        // those itself.
        default:
            break;
    }
}

// Cars and traffic cars share a shape and differ only in their legend colour. The return after the
// switch answers values outside the enum.
Shape ShapeOf(MapOverlay::Kind k) {
    switch (k) {
        case MapOverlay::Kind::Car:
        case MapOverlay::Kind::TrafficCar: return Shape::Vehicle;
        case MapOverlay::Kind::PoliceCar: return Shape::PoliceVehicle;
        case MapOverlay::Kind::Bike: return Shape::Bike;
        case MapOverlay::Kind::Heli: return Shape::Heli;
        case MapOverlay::Kind::Tank: return Shape::Tank;
        case MapOverlay::Kind::Boat: return Shape::Boat;
        case MapOverlay::Kind::Pedestrian: return Shape::Person;
        case MapOverlay::Kind::Police: return Shape::Officer;
        case MapOverlay::Kind::Gangster: return Shape::Gangster;
    }
    return Shape::Vehicle;
}

// Taking the colour from the legend entry keeps the map and its legend the same.
SDL_Color OverlayColor(MapOverlay::Kind k) { return Hex(MapLegendOf(k).color); }

// The length of a moving kind's shape in pixels: its real size, but never too small to see.
float OverlayLength(const Canvas& cv, MapOverlay::Kind k) {
    float metres = 4.6f, least = 7.f;
    switch (k) {
        case MapOverlay::Kind::Bike: metres = 2.4f; break;
        case MapOverlay::Kind::Tank: metres = 7.f; break;
        case MapOverlay::Kind::Boat: metres = 8.f; break;
        case MapOverlay::Kind::Heli: metres = 10.f; break;
        case MapOverlay::Kind::Pedestrian:
        case MapOverlay::Kind::Police:
        case MapOverlay::Kind::Gangster: metres = 1.f, least = 4.5f; break;
        default: break;
    }
    // At 0.512 pixels per metre a 4.6 m car would be about 2.4 pixels long, so with a unit of 1 it
    // is drawn at 7. At 4 pixels per metre its real size wins, with 18.4.
    return std::max(least * cv.unit(), metres * cv.scale());
}

void DrawMoving(Canvas& cv, MapOverlay::Kind kind, glm::vec3 at, float yaw) {
    ShapePx(cv, ShapeOf(kind), OverlayColor(kind), cv.Px(Ground(at)), OverlayLength(cv, kind), yaw);
}

SDL_Color LampColor(MapOverlay::Lamp::Colour c) {
    // The texts must match the lamp entries in MapLegend; LegendNamed answers an unknown text with
    // the first entry.
    switch (c) {
        case MapOverlay::Lamp::Colour::Red: return Hex(LegendNamed("RED LIGHT").color);
        case MapOverlay::Lamp::Colour::Amber: return Hex(LegendNamed("AMBER LIGHT").color);
        case MapOverlay::Lamp::Colour::Green: return Hex(LegendNamed("GREEN LIGHT").color);
    }
    return Rgb(255, 255, 255);
}

void LampPx(Canvas& cv, SDL_FPoint at, SDL_Color color, float radius) {
    cv.DiscPx(at, radius + 1.f, Hex(kOutline));
    cv.DiscPx(at, radius, color);
}

void DrawOverlay(Canvas& cv, const MapOverlay& overlay) {
    // Lamps, vehicles, pedestrians and then the player: whatever comes later stays visible where
    // they crowd together.
    for (const MapOverlay::Lamp& lamp : overlay.lamps)
        LampPx(cv, cv.Px(Ground(lamp.position)), LampColor(lamp.colour), std::max(1.5f, 1.8f * cv.unit()));
    for (const MapOverlay::Item& v : overlay.vehicles) DrawMoving(cv, v.kind, v.position, v.yaw);
    // The shapes for people do not turn, so their yaw is not passed on.
    for (const MapOverlay::Item& p : overlay.pedestrians) DrawMoving(cv, p.kind, p.position, 0.f);
    if (overlay.player) {
        const MapOverlay::Item& p = *overlay.player;
        // The player has a fixed size in design units, with no real-size term as in OverlayLength,
        // and so stays easy to find at any scale.
        ShapePx(cv, Shape::Player, Hex(MapLegendOfPlayer().color), cv.Px(Ground(p.position)), 10.f * cv.unit(), p.yaw);
    }
}

// A legend sample: the kind's shape and colour in a box of 12 x 8 font units, centred on `c`.
void SamplePx(Canvas& cv, const MapLegendEntry& e, SDL_FPoint c, float s) {
    const SDL_Color col = Hex(e.color);
    const SDL_Color dark = Hex(kOutline);
    // The swatch is 7 font pixels high, the height of the text beside it.
    const float w = 12.f * s, h = 7.f * s, x = c.x - w * 0.5f, y = c.y - h * 0.5f;
    switch (e.shape) {
        case Shape::Area: cv.RectPx(x, y, w, h, col); cv.OutlinePx(x, y, w, h, Rgb(120, 120, 120), 1.f); break;
        case Shape::Building:
            // Repeats DrawBuildings in small: the darkened colour as a rim, the plain colour as
            // the roof.
            cv.RectPx(x, y, w, h, Shade(col, 0.7f));
            cv.RectPx(x + s, y + s, w - 2 * s, h - 2 * s, col);
            break;
        case Shape::Road:
            cv.RectPx(x, y, w, h, col);
            for (float d = x + s; d < x + w - s; d += 4 * s) cv.RectPx(d, c.y - 0.5f * s, 2 * s, s, palette::kLaneLine);
            break;
        case Shape::OneWay:
            cv.RectPx(x, y, w, h, col);
            cv.FillTrianglePx({x + w - 2 * s, c.y}, {x + 3 * s, c.y - 2.5f * s}, {x + 3 * s, c.y + 2.5f * s}, palette::kOneWayArrow);
            break;
        case Shape::Crossing:
            // Here the entry's colour belongs to the stripes, so the road colour has to be put
            // underneath.
            cv.RectPx(x, y, w, h, palette::kRoad);
            for (float d = x + s; d < x + w - s; d += 3 * s) cv.RectPx(d, y + s, 1.5f * s, h - 2 * s, col);
            break;
        case Shape::Line: cv.RectPx(x, c.y - s, w, 2 * s, col); break;
        case Shape::Dashed:
            cv.RectPx(x, y, w, h, Rgb(150, 150, 150));
            for (float d = x; d < x + w; d += 4 * s) cv.RectPx(d, c.y - s, 2 * s, 2 * s, col);
            break;
        case Shape::Outline:
            // The pale fill under the border imitates the translucent areas drawn by
            // DrawAreaOutline.
            cv.RectPx(x, y, w, h, Hex(e.color, 60));
            cv.OutlinePx(x, y, w, h, col, std::max(1.f, 1.5f * s / 1.5f));
            break;
        case Shape::Tree: cv.DiscPx(c, 3.f * s, col); break;
        case Shape::Lamp: LampPx(cv, c, col, 2.f * s); break;
        case Shape::Dot: cv.DiscPx(c, 1.8f * s, col); break;
        case Shape::Marker:
            cv.DiscPx(c, 4.f * s, dark);
            cv.DiscPx(c, 3.f * s, col);
            break;
        case Shape::Parked:
            cv.RectPx(c.x - 4 * s, c.y - 2.5f * s, 8 * s, 5 * s, Rgb(30, 30, 30));
            cv.RectPx(c.x - 3.5f * s, c.y - 2 * s, 7 * s, 4 * s, col);
            break;
        case Shape::Person:
        case Shape::Officer:
        case Shape::Gangster: ShapePx(cv, e.shape, col, c, 4.f * s, 0.f); break;
        case Shape::Player: ShapePx(cv, e.shape, col, c, 3.5f * s, 90.f); break;
        // The remaining kinds are vehicles, turned to 90 so they point right and lie lengthwise in
        // the swatch.
        default: ShapePx(cv, e.shape, col, c, 9.f * s, 90.f); break;
    }
}

// What the picture's parts measure for a city square of `pixels`.
struct Metrics {
    int s;          // pixels per font pixel
    float line;     // a legend line
    int left, top;  // the city's square
    int gap;
    // Together they hold all legend lines; the last column may be partly empty.
    int columns, rows;
    float columnWidth;
    float headerHeight;
};

// The legend's lines: section titles (shape-less, colour 0) and entries.
struct LegendLine {
    // One of the two pointers is set and the other is null; DrawLegend tests the title first.
    // Entries point into MapLegend's static list, which is not changed after it is built, so they
    // stay valid.
    const MapLegendEntry* entry;
    const char* title;
};

std::vector<LegendLine> LegendLines() {
    std::vector<LegendLine> lines;
    const char* const titles[] = {"GROUND", "BUILDINGS", "STREETS", "PLACES", "MOVING"};
    // The entries are listed section by section; a section starts at the entry named here.
    const char* const firsts[] = {"SEA", "RESIDENTIAL", "ROAD", "HOME", "PLAYER"};
    std::size_t section = 0;
    for (const MapLegendEntry& e : MapLegend()) {
        // Sections are matched in order, and the index advances only on a match. If the text of a
        // first entry is changed in MapLegend but not in `firsts`, its title and all later ones
        // vanish. The size test comes first, so nothing is read past the last section.
        if (section < std::size(firsts) && std::string_view(e.text) == firsts[section]) lines.push_back({nullptr, titles[section++]});
        lines.push_back({&e, nullptr});
    }
    return lines;
}

Metrics MeasureFor(int pixels) {
    Metrics m{};
    // Must give the same value as Canvas::textScale for a whole map, or the measured boxes would
    // not fit the drawn text.
    m.s = std::max(1, static_cast<int>(std::lround(pixels / 1024.f)));
    const float s = static_cast<float>(m.s);
    m.line = 11.f * s;
    // The left margin has room for a five-character coordinate and its spacing: 29 + 8 = 37 pixels
    // at scale 1.
    m.left = static_cast<int>(Canvas::TextWidth("-1000", m.s) + 8.f * s);
    m.top = static_cast<int>(14.f * s);
    m.gap = static_cast<int>(10.f * s);
    float widest = Canvas::TextWidth("MOVING", m.s);
    for (const MapLegendEntry& e : MapLegend()) widest = std::max(widest, Canvas::TextWidth(e.text, m.s));
    // 20 font pixels for the sample, the widest text, and 10 before the next column.
    m.columnWidth = 20.f * s + widest + 10.f * s;
    // The title, the north arrow, the scale bar and the grid's note.
    m.headerHeight = 4.f * m.line;
    const int lines = static_cast<int>(LegendLines().size());
    // The number of lines that fit beside the city's square below the header, at least one so the
    // division that follows is valid.
    const int fit = std::max(1, static_cast<int>((pixels - m.headerHeight - 12.f * s) / m.line));
    // Both divisions round up. At 512 pixels the 77 lines meet room for 41, which gives 2 columns
    // of 39 rows.
    m.columns = (lines + fit - 1) / fit;
    m.rows = (lines + m.columns - 1) / m.columns;
    return m;
}

MapLayout LayoutFor(int pixels) {
    // The layout follows from the pixel count alone, so DrawCityMap and CityMapPixel get the same
    // one without sharing state.
    const Metrics m = MeasureFor(pixels);
    MapLayout l;
    l.cityLeft = m.left;
    l.cityTop = m.top;
    l.citySize = pixels;
    // The legend stands right of the city. At 1024 pixels the square starts at 37, so the legend
    // starts at 37 + 1024 + 10 = 1071.
    l.legendLeft = m.left + pixels + m.gap;
    l.legendTop = m.top;
    l.legendWidth = static_cast<int>(std::ceil(m.columns * m.columnWidth + 12.f * m.s));
    l.legendHeight = static_cast<int>(std::ceil(m.headerHeight + m.rows * m.line + 12.f * m.s));
    l.width = l.legendLeft + l.legendWidth + m.gap;
    // The taller of the square and the legend sets the height, so a long legend is not cut off.
    l.height = m.top + std::max(pixels, l.legendHeight) + m.gap;
    return l;
}

void DrawGrid(Canvas& cv, const CityData& city) {
    constexpr float kStep = 100.f;
    const CityRect& b = city.bounds;
    const float width = std::max(1.f, cv.unit());
    // Starts at the first multiple of 100 inside the bounds: a western edge at -950 gives -900.
    // The lines stay tied to world coordinates and not to the city's corner.
    for (float x = std::ceil(b.min.x / kStep) * kStep; x <= b.max.x; x += kStep)
        cv.Line({x, b.min.y}, {x, b.max.y}, palette::kGrid, width);
    for (float z = std::ceil(b.min.y / kStep) * kStep; z <= b.max.y; z += kStep)
        cv.Line({b.min.x, z}, {b.max.x, z}, palette::kGrid, width);
}

// The grid's coordinates in the margins: x (east) above the city, z (north) left of it.
void DrawGridCoordinates(Canvas& cv, const CityData& city, const MapLayout& l) {
    // Must equal the step in DrawGrid, or the numbers would not belong to the lines.
    constexpr float kStep = 100.f;
    const CityRect& b = city.bounds;
    const int s = cv.textScale();
    // Far left of the picture, so the first number passes the spacing test.
    float lastRight = -1e9f;
    for (float x = std::ceil(b.min.x / kStep) * kStep; x <= b.max.x; x += kStep) {
        const std::string text = std::to_string(static_cast<int>(x));
        const float w = Canvas::TextWidth(text, s);
        // Centred on its grid line, then kept inside the picture and left of the square's right
        // edge.
        const float px = std::clamp(cv.Px({x, 0.f}).x - w * 0.5f, 1.f, static_cast<float>(l.cityLeft + l.citySize) - w);
        // A number too close to the previous one is left out, so a small map has fewer numbers
        // than lines.
        if (px < lastRight + 3.f * s) continue;
        cv.NoteLabel(px, l.cityTop - 10.f * s, text, s);
        cv.TextPx(px, l.cityTop - 10.f * s, text, s, palette::kGridText);
        lastRight = px + w;
    }
    float lastBottom = -1e9f;
    // Runs from north to south so that py grows and can be compared with the last bottom edge.
    for (float z = std::ceil(b.max.y / kStep) * kStep; z >= b.min.y; z -= kStep) {
        // Rounding up can start the loop beyond the city: with a northern edge at 950 it begins at
        // 1000, which is skipped.
        if (z > b.max.y) continue;
        const std::string text = std::to_string(static_cast<int>(z));
        const float w = Canvas::TextWidth(text, s);
        const float py = std::clamp(cv.Px({0.f, z}).y - 3.5f * s, static_cast<float>(l.cityTop),
                                    static_cast<float>(l.cityTop + l.citySize) - 7.f * s);
        if (py < lastBottom + 2.f * s) continue;
        // Right-aligned, with the text ending 4 font pixels before the city's square.
        const float px = l.cityLeft - 4.f * s - w;
        cv.NoteLabel(px, py, text, s);
        cv.TextPx(px, py, text, s, palette::kGridText);
        lastBottom = py + 7.f * s;
    }
}

void DrawLegend(Canvas& cv, const CityData& city, const MapLayout& l, const Metrics& m) {
    const float s = static_cast<float>(m.s);
    const float x = static_cast<float>(l.legendLeft), y = static_cast<float>(l.legendTop);
    cv.RectPx(x, y, static_cast<float>(l.legendWidth), static_cast<float>(l.legendHeight), palette::kPanel);
    cv.OutlinePx(x, y, static_cast<float>(l.legendWidth), static_cast<float>(l.legendHeight), Rgb(40, 40, 40), s);
    // Draws legend text without a halo, since the panel behind it is plain, and notes it first,
    // because TextPx does not note labels.
    auto text = [&cv, &m](float tx, float ty, std::string_view t) {
        cv.NoteLabel(tx, ty, t, m.s);
        cv.TextPx(tx, ty, t, m.s, palette::kText);
    };

    std::string title = city.name;
    // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char ch) { return std::toupper(ch); });
    float row = y + 6.f * s;
    text(x + 6.f * s, row, title);
    // The north arrow after the title.
    const float nx = x + 6.f * s + Canvas::TextWidth(title, m.s) + 14.f * s;
    cv.FillTrianglePx({nx, row - 1.f * s}, {nx - 4.f * s, row + 8.f * s}, {nx + 4.f * s, row + 8.f * s}, palette::kText);
    text(nx + 7.f * s, row, "N");
    row += m.line;
    // A scale bar of a round length that fits a column.
    int metres = 200;
    while (metres > 25 && metres * cv.scale() > m.columnWidth - 50.f * s) metres /= 2;
    // The length starts at 200 m and is halved to 100, 50 or 25 until it fits. Using the map's own
    // scale makes the bar measure true on the city.
    const float bar = metres * cv.scale();
    cv.RectPx(x + 6.f * s, row + 2.f * s, bar, 3.f * s, palette::kText);
    text(x + 10.f * s + bar, row, std::to_string(metres) + " M");
    row += m.line;
    text(x + 6.f * s, row, "GRID: 100 M");
    row += m.line;
    text(x + 6.f * s, row, "X EAST  Z NORTH");
    row += m.line;

    const std::vector<LegendLine> lines = LegendLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float cx = x + 6.f * s + static_cast<float>(i / static_cast<std::size_t>(m.rows)) * m.columnWidth;
        const float cy = row + static_cast<float>(i % static_cast<std::size_t>(m.rows)) * m.line;
        if (lines[i].title) {
            text(cx, cy + s, lines[i].title);
            cv.RectPx(cx, cy + 8.5f * s, Canvas::TextWidth(lines[i].title, m.s), s, palette::kText);
            continue;
        }
        // The sample is centred 8 font pixels in and 12 wide, so it ends at 14 and leaves a gap
        // before the text at 20.
        SamplePx(cv, *lines[i].entry, {cx + 8.f * s, cy + 4.f * s}, s);
        text(cx + 20.f * s, cy + 0.5f * s, lines[i].entry->text);
    }
}

}  // namespace

const std::vector<MapLegendEntry>& MapLegend() {
    // Built once, on the first call, and shared afterwards, so references to its entries stay
    // valid.
    static const std::vector<MapLegendEntry> legend = [] {
        // The order matters: LegendLines expects the five sections one after another, each
        // beginning with the entry it names.
        std::vector<MapLegendEntry> l = {
            {Shape::Area, HexOf(palette::kSea), "SEA"},
            {Shape::Area, HexOf(palette::kRiver), "RIVER"},
            {Shape::Area, HexOf(palette::kLand), "LAND"},
            {Shape::Area, HexOf(palette::kPavement), "PAVEMENT"},
            {Shape::Area, HexOf(palette::kPier), "PIER"},
        };
        const std::pair<const char*, const char*> blocks[] = {
            {"park", "PARK"},       {"plaza", "PLAZA"},          {"beach", "BEACH"},      {"harbour", "HARBOUR"},
            {"industrial", "YARD"}, {"stuntyard", "STUNT YARD"}, {"open", "OPEN GROUND"}, {"estate", "ESTATE"},
        };
        for (const auto& [kind, text] : blocks) l.push_back({Shape::Area, HexOf(BlockColor(kind)), text});
        const std::pair<const char*, const char*> buildings[] = {
            {"residential", "RESIDENTIAL"},  {"downtown", "DOWNTOWN"},  {"commercial", "COMMERCIAL"},
            {"industrial", "INDUSTRIAL"},    {"hospital", "HOSPITAL BUILDING"},  {"police", "POLICE STATION"},
            {"garage", "GARAGE BUILDING"},   {"house", "HOUSE"},        {"property", "PROPERTY"},
            {"park", "PARK BUILDING"},       {"shop", "SHOP"},          {"", "OTHER BUILDING"},
        };
        // The colours come from the function that paints the map, so only kinds and texts are
        // repeated here. A new building kind needs a line in this table to appear in the legend.
        for (const auto& [kind, text] : buildings) l.push_back({Shape::Building, HexOf(BuildingColor(kind)), text});
        const MapLegendEntry streets[] = {
            {Shape::Road, HexOf(palette::kRoad), "ROAD"},
            {Shape::OneWay, HexOf(palette::kRoad), "ONE-WAY ROAD"},
            {Shape::Crossing, HexOf(palette::kCrossing), "CROSSING"},
            {Shape::Line, HexOf(palette::kBridgeEdge), "BRIDGE RAIL"},
            {Shape::Dashed, 0xFFFFFF, "ISLAND FENCE"},
            {Shape::Tree, 0x548C46, "TREE"},
            {Shape::Dot, 0x1E1E1E, "TRAFFIC LIGHT"},
            {Shape::Lamp, 0xFF1E1E, "RED LIGHT"},
            {Shape::Lamp, 0xFFBE00, "AMBER LIGHT"},
            {Shape::Lamp, 0x28FF3C, "GREEN LIGHT"},
        };
        l.insert(l.end(), std::begin(streets), std::end(streets));
        // One entry for each marker kind, in enum order. Parked vehicles are rectangles on the
        // map, hence their own shape.
        for (int i = 0; i < static_cast<int>(Mark::Count); ++i) {
            const MarkStyle style = StyleOf(static_cast<Mark>(i));
            if (static_cast<Mark>(i) == Mark::Parked) l.push_back({Shape::Parked, HexOf(style.color), style.legend});
            else l.push_back({Shape::Marker, HexOf(style.color), style.legend});
        }
        // Shades and colours repeat the calls in DrawPlaces, such as the 0.8 on the mission
        // outline, and must change with them.
        const MapLegendEntry places[] = {
            {Shape::Outline, HexOf(StyleOf(Mark::Gang).color), "GANG AREA BORDER"},
            {Shape::Outline, HexOf(StyleOf(Mark::SpeedCam).color), "SPEED CAMERA ZONE"},
            {Shape::Outline, HexOf(Shade(StyleOf(Mark::Mission).color, 0.8f)), "MISSION TARGET AREA"},
            {Shape::Outline, HexOf(StyleOf(Mark::Ramp).color), "RAMP START AND END"},
            {Shape::Area, HexOf(StyleOf(Mark::Ramp).color), "RAMP"},
            {Shape::Dashed, HexOf(StyleOf(Mark::Ramp).color), "RAMP ROUTE"},
            {Shape::Dot, 0x960000, "STORY GANGSTER"},
            // The moving kinds, the player first.
            {Shape::Player, 0xFF2896, "PLAYER"},
            {Shape::Vehicle, 0xFA7814, "TRAFFIC CAR"},
            {Shape::Vehicle, 0xA8A8B4, "CAR"},
            {Shape::PoliceVehicle, 0x1E3CE6, "POLICE CAR"},
            {Shape::Bike, 0xE050A0, "MOTORBIKE"},
            {Shape::Heli, 0x14C8DC, "HELICOPTER"},
            {Shape::Tank, 0x5A6E1E, "TANK"},
            {Shape::Boat, 0xFFFFFF, "BOAT"},
            {Shape::Person, 0xFFF050, "PEDESTRIAN"},
            {Shape::Officer, 0x5A8CFF, "POLICE OFFICER"},
            {Shape::Gangster, 0xDC1414, "GANGSTER"},
        };
        l.insert(l.end(), std::begin(places), std::end(places));
        return l;
    }();
    return legend;
}

namespace {
const MapLegendEntry& LegendNamed(std::string_view text) {
    // The whole text has to match, so "CAR" does not find "TRAFFIC CAR". An unknown text yields
    // the first entry, the sea colour, so a text changed in MapLegend must be changed at the
    // callers too.
    for (const MapLegendEntry& e : MapLegend())
        if (text == e.text) return e;
    return MapLegend().front();
}
}  // namespace

const MapLegendEntry& MapLegendOfPlayer() { return LegendNamed("PLAYER"); }

// Links each moving kind to its legend entry by text; OverlayColor takes the drawing colour from
// here.
const MapLegendEntry& MapLegendOf(MapOverlay::Kind kind) {
    switch (kind) {
        case MapOverlay::Kind::Car: return LegendNamed("CAR");
        case MapOverlay::Kind::TrafficCar: return LegendNamed("TRAFFIC CAR");
        case MapOverlay::Kind::PoliceCar: return LegendNamed("POLICE CAR");
        case MapOverlay::Kind::Bike: return LegendNamed("MOTORBIKE");
        case MapOverlay::Kind::Heli: return LegendNamed("HELICOPTER");
        case MapOverlay::Kind::Tank: return LegendNamed("TANK");
        case MapOverlay::Kind::Boat: return LegendNamed("BOAT");
        case MapOverlay::Kind::Pedestrian: return LegendNamed("PEDESTRIAN");
        case MapOverlay::Kind::Police: return LegendNamed("POLICE OFFICER");
        case MapOverlay::Kind::Gangster: return LegendNamed("GANGSTER");
    }
    return LegendNamed("CAR");
}

std::uint32_t MapImage::At(int x, int y) const {
    // Outside the picture the answer is 0, which is also the value of a black pixel.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    // Rows follow each other without padding, three bytes per pixel: in a picture 100 wide, pixel
    // (1, 2) starts at byte 603. Widening before the product avoids int overflow.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    // Packed as 0xRRGGBB, the form of the legend's colours, so the two can be compared directly.
    return (static_cast<std::uint32_t>(rgb[i]) << 16) | (static_cast<std::uint32_t>(rgb[i + 1]) << 8) | rgb[i + 2];
}

glm::ivec2 CityMapPixel(const CityData& city, int pixels, glm::vec3 p) {
    const glm::vec2 size = city.bounds.Size();
    // Repeats the scale and origin of Canvas and the formula of Px; a change there has to be made
    // here as well.
    const float scale = static_cast<float>(pixels) / std::max(size.x, size.y);
    const glm::vec2 origin = city.bounds.Center() - glm::vec2(pixels * 0.5f / scale);
    const MapLayout l = LayoutFor(pixels);
    // For bounds of 2000 by 1000 m centred on (0, 0) and 1024 pixels, the centre gives (37 + 512,
    // 14 + 512) = (549, 526). floor, unlike a cast, also rounds down left of or above the square.
    // Points outside the city are not clamped.
    return {l.cityLeft + static_cast<int>(std::floor((p.x - origin.x) * scale)),
            l.cityTop + static_cast<int>(std::floor(pixels - (p.z - origin.y) * scale))};
}

MapImage DrawCityMap(const CityData& city, const MapOverlay& overlay, int pixels) {
    if (pixels < kMinPixels || pixels > kMaxPixels) {
        engine::Log::Error("city map: a picture of {} pixels is outside {} to {}", pixels, kMinPixels, kMaxPixels);
        return {};
    }
    // Written as a negation so that an area that is not a number is refused too. Canvas divides by
    // the longer side and needs it above zero.
    if (!(city.bounds.Area() > 0.f)) {
        engine::Log::Error("city map: the city '{}' has no bounds to draw", city.name);
        return {};
    }
    const MapLayout layout = LayoutFor(pixels);
    const Metrics metrics = MeasureFor(pixels);
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        engine::Log::Error("city map: cannot create a {} x {} surface: {}", layout.width, layout.height, SDL_GetError());
        return {};
    }
    // The software renderer paints straight into the surface and needs no window. It is declared
    // after the surface, so it is destroyed first, while its target still exists.
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        engine::Log::Error("city map: cannot create a software renderer: {}", SDL_GetError());
        return {};
    }
    // The sea colour remains wherever no rectangle is drawn, such as the bands beside bounds that
    // are not square.
    SDL_SetRenderDrawColor(renderer.get(), palette::kSea.r, palette::kSea.g, palette::kSea.b, 255);
    SDL_RenderClear(renderer.get());

    MapImage image;
    // Passing the list does two things: labels are noted in the image, and Label keeps them inside
    // the city's square.
    Canvas cv(renderer.get(), city.bounds, pixels, glm::vec2(layout.cityLeft, layout.cityTop), &image.labels);
    // Back to front: shadows fall over roads and trees, the grid lies over the buildings but under
    // the markers, and the moving overlay ends on top.
    DrawGround(cv, city);
    DrawRoads(cv, city);
    DrawTrees(cv, city);
    DrawBuildings(cv, city);
    DrawIslandFence(cv, city);
    DrawGrid(cv, city);
    DrawPlaces(cv, city);
    DrawOverlay(cv, overlay);
    // The margins are painted over whatever reached past the city's square, then filled.
    const float W = static_cast<float>(layout.width), H = static_cast<float>(layout.height);
    const float L = static_cast<float>(layout.cityLeft), T = static_cast<float>(layout.cityTop),
                P = static_cast<float>(pixels);
    // Four opaque strips around the square hide overhanging lines and shapes. They must come
    // before the coordinates and the legend, which stand on them.
    cv.RectPx(0, 0, W, T, palette::kMargin);
    cv.RectPx(0, T + P, W, H - T - P, palette::kMargin);
    cv.RectPx(0, T, L, P, palette::kMargin);
    cv.RectPx(L + P, T, W - L - P, P, palette::kMargin);
    DrawGridCoordinates(cv, city, layout);
    DrawLegend(cv, city, layout, metrics);
    SDL_RenderPresent(renderer.get());

    image.width = layout.width;
    image.height = layout.height;
    image.layout = layout;
    image.rgb.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 3);
    // A pitch of width * 3 packs the rows tightly, and RGB24 stores red first, the layout that
    // MapImage::At reads.
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(), layout.width * 3) != 0) {
        engine::Log::Error("city map: cannot read the picture back: {}", SDL_GetError());
        // Returns a fresh empty image, so a caller does not receive a size without valid pixels.
        return {};
    }
    return image;
}

void DrawCityRegion(const CityData& city, SDL_Renderer* renderer, const CityRect& region, int pixels, float unit) {
    // Clears the caller's whole render target. The draw colour and the blend mode set here are not
    // restored, and presenting is left to the caller.
    SDL_SetRenderDrawColor(renderer, palette::kSea.r, palette::kSea.g, palette::kSea.b, 255);
    SDL_RenderClear(renderer);
    // Without a label list the texts may run past the region's edge. A fixed unit lets tiles of
    // one view share the same marker and text sizes, whatever their pixel count.
    Canvas cv(renderer, region, pixels, glm::vec2(0.f), nullptr, unit);
    DrawGround(cv, city);
    DrawRoads(cv, city);
    DrawTrees(cv, city);
    DrawBuildings(cv, city);
    DrawIslandFence(cv, city);
    // No grid, overlay, margins or legend here; a caller that wants moving things on a region
    // draws them itself.
    DrawPlaces(cv, city);
}

bool RenderCityMap(const CityData& city, const MapOverlay& overlay, const std::string& pngPath, int pixels) {
    const MapImage image = DrawCityMap(city, overlay, pixels);
    // DrawCityMap has already logged the reason, so nothing more is reported here.
    if (image.Empty()) {
        return false;
    }
    std::string error;
    // The writer explains a failure through `error`, which is logged with this file's prefix
    // before returning false.
    if (!WritePng(pngPath, image.width, image.height, image.rgb, &error)) {
        engine::Log::Error("city map: {}", error);
        return false;
    }
    engine::Log::Info("city map: {} x {} written to {}", image.width, image.height, pngPath);
    return true;
}

}  // namespace game
