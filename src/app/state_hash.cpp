/*
 * Reduces the state of a running game to one 64-bit number. GameStateHash walks the physics
 * bodies, stored values, wanted level, coins and open panels, and feeds each into a StateHasher,
 * whose typed methods all end in Byte. Every byte changes the running hash, so the order of the
 * calls is part of the result: moving a section or a field gives another number for the same
 * state.
 */
#include "app/state_hash.hpp"

#include <fmt/format.h>

#include <cmath>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"

namespace game::app {

void StateHasher::Byte(std::uint8_t b) {
    hash_ ^= b;
    // Unsigned multiplication wraps modulo 2^64, which the hash relies on.
    hash_ *= 0x100000001b3ULL;
}

void StateHasher::Int(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void StateHasher::Real(double value) {
    // Markers lie outside the range of quantised values (|v| <= 1e12 gives at most 1e16).
    constexpr std::int64_t kNaN = INT64_MIN, kHuge = INT64_MAX, kMinusHuge = INT64_MIN + 1;
    if (std::isnan(value)) return Int(kNaN);
    if (value > 1e12) return Int(kHuge);
    if (value < -1e12) return Int(kMinusHuge);
    // 1.23456 becomes 12346, and -0.00001 becomes 0 just like 0.0. The limits above keep the
    // product within 64 bits.
    Int(std::llround(value * 1e4));
}

void StateHasher::Vec(glm::vec3 v) {
    Real(v.x);
    Real(v.y);
    Real(v.z);
}

void StateHasher::Text(std::string_view text) {
    // Without the length, "ab" then "c" would feed the same bytes as "a" then "bc".
    Int(static_cast<std::int64_t>(text.size()));
    for (char c : text) Byte(static_cast<std::uint8_t>(c));
}

namespace {

std::string PathOf(const engine::GameObject& o) {
    std::string path = o.name;
    for (const engine::Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

}  // namespace

std::uint64_t GameStateHash(engine::Engine& engine) {
    StateHasher h;
    engine::Scene* scenes[] = {&engine.activeScene(), &engine.persistentScene()};

    h.Text("bodies");
    for (engine::Scene* scene : scenes)
        for (engine::GameObject* o : scene->Objects())
            for (engine::Rigidbody* body : o->GetComponents<engine::Rigidbody>()) {
                // Bodies without an id add nothing, not even their name.
                if (body->id() == engine::kNoId) continue;
                h.Text(o->name);
                h.Vec(body->position());
                h.Vec(body->velocity());
                h.Vec(body->angularVelocity());
            }

    h.Text("store");
    for (const engine::PrefsStore::Entry& entry : engine.store().Entries()) {
        h.Text(entry.key);
        h.Int(static_cast<std::int64_t>(entry.type));
        if (const auto* i = std::get_if<std::int32_t>(&entry.value)) h.Int(*i);
        else if (const auto* f = std::get_if<float>(&entry.value)) h.Real(*f);
        else h.Text(std::get<std::string>(entry.value));
    }

    h.Text("wanted");
    const auto* gm = engine.FindObjectOfType<GameManager>(true);
    // -1 keeps a missing manager apart from a wanted level of 0.
    h.Int(gm ? gm->currentPoliceStars : -1);

    h.Text("coins");
    h.Int(DATASAVER::instance().Coins());

    h.Text("panels");
    for (engine::Scene* scene : scenes)
        for (engine::GameObject* o : scene->Objects())
            if (o->activeInHierarchy() && o->GetComponent<engine::CanvasGroup>()) h.Text(PathOf(*o));
    return h.value();
}

std::string HashText(std::uint64_t hash) { return fmt::format("{:016x}", hash); }

}  // namespace game::app
