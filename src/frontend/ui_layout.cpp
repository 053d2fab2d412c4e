/*
 * Turns the showing canvas groups of the engine's UI into panels of widgets with boxes in window
 * pixels, and finds the widget under a point. LayoutPanels picks the canvases, Collect flattens
 * the object tree of each into a list of widgets, and then LayoutHud or LayoutPanel gives those
 * widgets their boxes. HUD panels come first in the result and the others follow, and HitTest
 * reads that list from the back so that later panels win. Nothing is kept between calls, and the
 * views hold plain pointers to game objects, so a list must not outlive the objects it was built
 * from.
 */
#include "frontend/ui_layout.hpp"

#include <algorithm>
#include <cctype>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/ui.hpp"

namespace game::frontend {

namespace {

// Sizes of the layout, in window pixels.
constexpr float kRow = 30.f;
constexpr float kBarRow = 16.f;
constexpr float kGap = 4.f;
constexpr float kPanelWidth = 440.f;
constexpr float kHudButtonW = 150.f;
constexpr float kHudButtonH = 26.f;
constexpr float kPadW = 96.f;
constexpr float kPadH = 64.f;
/// The HUD's read-outs and the minimap keep these corners free.
constexpr float kReadoutsW = 270.f;
constexpr float kReadoutsH = 214.f;
constexpr float kMinimap = 200.f;

// Finds `part` in `name` whatever the case of either. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
bool Has(std::string_view name, std::string_view part) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    return lower(name).find(lower(part)) != std::string::npos;
}

bool EndsWith(std::string_view s, std::string_view end) {
    // The size test comes first because the unsigned subtraction would wrap round for a shorter
    // `s`.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

/// The canvas group's own switches and those of the canvases above it.
struct GroupState {
    float alpha = 1.f;
    bool interactable = true;
};

// Walks from `o` itself up to the root, skipping disabled groups. Alphas multiply, so a canvas at
// 0.5 inside another at 0.5 gives 0.25, while a single group that is not interactable or does not
// block raycasts turns `interactable` off for everything below it.
GroupState StateAbove(const engine::GameObject& o) {
    GroupState s;
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        for (engine::CanvasGroup* g : t->gameObject().GetComponents<engine::CanvasGroup>())
            if (g->enabled()) {
                s.alpha *= g->alpha;
                s.interactable = s.interactable && g->interactable && g->blocksRaycasts;
            }
    return s;
}

bool IsCanvas(const engine::GameObject& o) { return o.GetComponent<engine::CanvasGroup>() != nullptr; }

/// The nearest canvas above `o` (not `o` itself), or null.
const engine::GameObject* CanvasAbove(const engine::GameObject& o) {
    for (const engine::Transform* t = o.transform().parent(); t; t = t->parent())
        if (IsCanvas(t->gameObject())) return &t->gameObject();
    return nullptr;
}

bool HoldsPad(const engine::GameObject& o) {
    for (const engine::Transform* c : o.transform().children()) {
        if (c->gameObject().GetComponent<engine::TouchControl>()) return true;
    }
    return false;
}

// A nested canvas takes the answer of the outermost canvas above it, so a whole tree is either HUD
// or not and the nested canvas's own name is not looked at. The "canvas" tests ignore case; the
// endings must match exactly.
bool IsHud(const engine::GameObject& o) {
    if (const engine::GameObject* above = CanvasAbove(o)) return IsHud(*above);
    const std::string& n = o.name;
    return Has(n, "canvas") || Has(n, "canves") || EndsWith(n, "Control") || EndsWith(n, "Ui") ||
           EndsWith(n, "UI") || HoldsPad(o);
}

Widget Make(Widget::Kind kind, engine::GameObject& o, std::string label) {
    Widget w;
    w.kind = kind;
    w.object = &o;
    w.label = std::move(label);
    return w;
}

// Adds at most one widget per object, chosen by the order of the tests below, then goes on to the
// children, so a parent stands before its children in `out`.
void Collect(engine::GameObject& o, bool interactable, std::vector<Widget>& out) {
    const GroupState above = StateAbove(o);
    const bool canUse = interactable && above.interactable;
    // A control that is also a button (the NOS button) is tapped: its click is what drives it.
    auto* b = o.GetComponent<engine::Button>();
    if (auto* pad = o.GetComponent<engine::TouchControl>(); pad && pad->enabled() && !(b && b->enabled())) {
        Widget w = Make(Widget::Kind::Pad, o, o.name);
        w.pressed = pad->pressed;
        w.value = pad->input;
        w.enabled = canUse;
        out.push_back(std::move(w));
    } else if (b && b->enabled()) {
        Widget w = Make(Widget::Kind::Button, o, ButtonLabel(o));
        w.enabled = b->IsClickable();
        out.push_back(std::move(w));
    } else if (auto* s = o.GetComponent<engine::Slider>(); s && s->enabled()) {
        Widget w = Make(Widget::Kind::Slider, o, o.name);
        const float range = s->maxValue - s->minValue;
        // Position within the range, so 15 on a slider from 10 to 20 gives 0.5. An empty or
        // reversed range gives 0 rather than a division by zero.
        w.value = range > 0.f ? (s->value - s->minValue) / range : 0.f;
        w.enabled = canUse && s->interactable;
        out.push_back(std::move(w));
    } else if (auto* t = o.GetComponent<engine::Toggle>(); t && t->enabled()) {
        Widget w = Make(Widget::Kind::Toggle, o, o.name);
        w.value = t->isOn ? 1.f : 0.f;
        w.enabled = canUse && t->interactable;
        out.push_back(std::move(w));
    } else if (auto* f = o.GetComponent<engine::InputField>(); f && f->enabled()) {
        Widget w = Make(Widget::Kind::Input, o, f->text);
        w.enabled = canUse && f->interactable;
        out.push_back(std::move(w));
    } else if (auto* text = o.GetComponent<engine::Text>(); text && text->enabled()) {
        if (!text->text.empty()) out.push_back(Make(Widget::Kind::Text, o, text->text));
    } else if (auto* image = o.GetComponent<engine::Image>(); image && image->enabled()) {
        Widget w = Make(Widget::Kind::Image, o, o.name);
        w.value = std::clamp(image->fillAmount, 0.f, 1.f);
        w.color = image->color;
        out.push_back(std::move(w));
    }
    for (engine::Transform* c : o.transform().children()) {
        engine::GameObject& child = c->gameObject();
        // A nested canvas gets a PanelView of its own in LayoutPanels; going into it here would
        // list its widgets twice.
        if (!child.activeInHierarchy() || IsCanvas(child)) continue;
        // A button's label text is part of the button.
        if (o.GetComponent<engine::Button>() && child.GetComponent<engine::Text>() && child.transform().childCount() == 0 &&
            !child.GetComponent<engine::Button>())
            continue;
        // Passes on `interactable` rather than `canUse`, since each call works out the group state
        // again from its own object upwards.
        Collect(child, interactable, out);
    }
}

float RowHeight(const Widget& w) { return w.kind == Widget::Kind::Image ? kBarRow : kRow; }

// Centres the panel and stacks its widgets in one column, or in two when they are too tall for the
// window and it is wide enough. In a 1280 x 720 window, 20 buttons need 34 + 20 * 34 = 714 pixels,
// more than the 680 allowed, so two columns are used. The panel is then 34 + 370 + 12 = 416 high,
// with 11 buttons in the first column and 9 in the second.
void LayoutPanel(PanelView& p, int width, int height, int depth) {
    float total = 34.f;  // the title row
    for (const Widget& w : p.widgets) total += RowHeight(w) + kGap;
    const float maxH = static_cast<float>(height) - 40.f;
    const int columns = total > maxH && width >= 2 * kPanelWidth + 40 ? 2 : 1;
    const float colW = std::min(kPanelWidth, static_cast<float>(width) - 40.f);
    const float panelW = colW * static_cast<float>(columns) + 24.f * static_cast<float>(columns - 1);
    float perColumn = 0;
    for (const Widget& w : p.widgets) perColumn += RowHeight(w) + kGap;
    // Rows are not split between columns, so half the height gets one spare row to make room for
    // an uneven division.
    perColumn = columns == 2 ? perColumn / 2.f + kRow : perColumn;
    const float panelH = std::min(maxH, 34.f + perColumn + 12.f);
    // Shifts each further panel down and to the right, so that the edges of those beneath stay
    // visible.
    const float offset = 14.f * static_cast<float>(depth);
    p.box = {(static_cast<float>(width) - panelW) / 2.f - 12.f + offset, (static_cast<float>(height) - panelH) / 2.f + offset,
             panelW + 24.f, panelH};
    float y = p.box.y + 34.f;
    float x = p.box.x + 12.f;
    int column = 0;
    for (Widget& w : p.widgets) {
        const float h = RowHeight(w);
        if (y + h > p.box.y + p.box.h - 6.f && column + 1 < columns) {
            ++column;
            x += colW + 24.f;
            y = p.box.y + 34.f;
        }
        w.box = {x, y, colW, h};
        y += h + kGap;
    }
}

// The running positions are shared by all the HUD canvases, so the widgets of one carry on where
// those of the one before ended instead of covering them.
void LayoutHud(std::vector<PanelView*>& huds, int width, int height) {
    // Buttons in columns from the top right (below the minimap), controls along the bottom from the left,
    // texts and bars down the left below the read-outs.
    float bx = static_cast<float>(width) - kHudButtonW - 8.f;
    float by = kMinimap + 16.f;
    const float bottom = static_cast<float>(height) - kPadH - 16.f;
    float px = 8.f;
    float py = static_cast<float>(height) - kPadH - 8.f;
    float tx = 8.f;
    float ty = kReadoutsH + 12.f;
    for (PanelView* p : huds) {
        for (Widget& w : p->widgets) {
            switch (w.kind) {
                case Widget::Kind::Pad:
                    // Starts a new row above when the next pad would pass the right margin. At a
                    // width of 1280, 12 pads fit in a row.
                    if (px + kPadW > static_cast<float>(width) - 8.f) {
                        px = 8.f;
                        py -= kPadH + kGap;
                    }
                    w.box = {px, py, kPadW, kPadH};
                    px += kPadW + kGap;
                    break;
                case Widget::Kind::Text:
                case Widget::Kind::Image: {
                    const float h = w.kind == Widget::Kind::Image ? 10.f : 22.f;
                    w.box = {tx, ty, 240.f, h};
                    ty += h + 2.f;
                    break;
                }
                default:
                    // `bottom` keeps the buttons above the lowest row of pads. At a height of 720
                    // it is 640, so a column holds 14 buttons before the next one starts to its
                    // left.
                    if (by + kHudButtonH > bottom) {
                        by = kMinimap + 16.f;
                        bx -= kHudButtonW + kGap;
                    }
                    w.box = {bx, by, kHudButtonW, kHudButtonH};
                    by += kHudButtonH + kGap;
                    break;
            }
        }
        // A HUD's box is the whole window, which is why HitTest and OverPanel check `hud` before
        // they let a box stop a click.
        p->box = {0.f, 0.f, static_cast<float>(width), static_cast<float>(height)};
    }
}

// Splits a name at underscores, square brackets and each step from a small letter to a capital:
// "Free_RideMode" becomes "Free Ride Mode". Runs of capitals stay together, and no space is left
// at either end by a separator.
std::string Words(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_' || c == '[' || c == ']') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        const bool prevLower = i > 0 && std::islower(static_cast<unsigned char>(name[i - 1])) != 0;
        if (upper && prevLower && !out.empty() && out.back() != ' ') out.push_back(' ');
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// Takes the object's own text, else the first non-empty text of an active direct child that is not
// itself a button, else words made from the object's name: "OnClickBuyCar" gives "Buy Car".
std::string ButtonLabel(const engine::GameObject& object) {
    if (auto* t = object.GetComponent<engine::Text>(); t && !t->text.empty()) return t->text;
    for (const engine::Transform* c : object.transform().children()) {
        const engine::GameObject& child = c->gameObject();
        if (auto* t = child.GetComponent<engine::Text>();
            t && !t->text.empty() && child.activeInHierarchy() && !child.GetComponent<engine::Button>())
            return t->text;
    }
    std::string_view name = object.name;
    // The operation prefixes of button names say nothing to a player.
    for (std::string_view prefix : {"OnClick", "OnCLick", "ONClick", "OnClik", "On", "ON"}) {
        // A capital must follow the prefix, so "Once" stays whole. The longer prefixes are tried
        // before "On", which would otherwise leave "Click" in the label.
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            std::isupper(static_cast<unsigned char>(name[prefix.size()]))) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    std::string words = Words(name);
    if (!words.empty()) words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words;
}

std::vector<PanelView> LayoutPanels(engine::Engine& engine, int width, int height) {
    std::vector<PanelView> huds;
    std::vector<PanelView> panels;
    // The canvases in creation order, active scene first, from the engine's list by type (an object
    // with two canvas groups is one canvas).
    const engine::GameObject* last = nullptr;
    for (engine::CanvasGroup* group : engine.FindObjectsOfType<engine::CanvasGroup>(true)) {
        engine::GameObject* o = &group->gameObject();
        // Compares with the previous object only, so it relies on the groups of one object
        // standing next to each other in the list.
        if (o == last) continue;
        last = o;
        if (!o->activeInHierarchy()) continue;
        const GroupState state = StateAbove(*o);
        // The alpha includes the canvases above, so a faded-out parent hides its nested canvases
        // too.
        if (state.alpha <= 0.01f) continue;
        PanelView p;
        p.root = o;
        p.name = o->name;
        p.hud = IsHud(*o);
        p.alpha = state.alpha;
        p.blocks = o->GetComponent<engine::CanvasGroup>()->blocksRaycasts;
        Collect(*o, true, p.widgets);
        // An empty HUD has nothing to show, but an empty panel stays, as its box can still block
        // clicks.
        if (p.widgets.empty() && p.hud) continue;
        (p.hud ? huds : panels).push_back(std::move(p));
    }
    // The pointers are taken only once `huds` has stopped growing, because push_back may move its
    // elements.
    std::vector<PanelView*> hudRefs;
    for (PanelView& p : huds) hudRefs.push_back(&p);
    LayoutHud(hudRefs, width, height);
    int depth = 0;
    // The shift repeats after four panels, so it is at most 42 pixels.
    for (PanelView& p : panels) LayoutPanel(p, width, height, depth++ % 4);
    std::vector<PanelView> out = std::move(huds);
    for (PanelView& p : panels) out.push_back(std::move(p));
    return out;
}

// Searches from the last panel to the first. A blocking panel that contains the point ends the
// search even if no usable widget is there, so a disabled button does not let the click through to
// what lies beneath. The result points into `panels` and lasts only as long as that vector is
// unchanged.
const Widget* HitTest(const std::vector<PanelView>& panels, glm::vec2 point) {
    for (auto p = panels.rbegin(); p != panels.rend(); ++p) {
        for (const Widget& w : p->widgets)
            if (w.enabled && w.kind != Widget::Kind::Text && w.kind != Widget::Kind::Image && w.box.Contains(point))
                return &w;
        if (!p->hud && p->blocks && p->box.Contains(point)) return nullptr;
    }
    return nullptr;
}

// True anywhere on a blocking panel, including its gaps and title row, where HitTest gives null.
bool OverPanel(const std::vector<PanelView>& panels, glm::vec2 point) {
    for (const PanelView& p : panels)
        if (!p.hud && p.blocks && p.box.Contains(point)) return true;
    return false;
}

}  // namespace game::frontend
