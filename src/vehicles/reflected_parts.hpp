#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/reflect.hpp"

namespace engine {
class Behaviour;
class GameObject;
}  // namespace engine

namespace game {

/// Reaches behaviours of the game by their reflected class name, for the few classes and operations the
/// rules reach that the game does not define: the drive-distance tracker and the in-play panels. A scene
/// without one of them finds none and skips the step; the first time in a run, the log says what the
/// scene is missing (one information line). Every class the game defines is called directly by type
/// instead.
namespace reflected {

/// The first live behaviour of class `type` on `object`, or null (a plain test: nothing is logged).
[[nodiscard]] engine::Behaviour* On(const engine::GameObject& object, std::string_view type);
/// The same, for a behaviour `object` should carry: when it has none, the log says so.
[[nodiscard]] engine::Behaviour* Required(const engine::GameObject& object, std::string_view type);
/// The same, searching `object` and then its parents.
[[nodiscard]] engine::Behaviour* InParents(const engine::GameObject& object, std::string_view type);
/// The first live behaviour of class `type` in the loaded scenes (inactive ones included), or null (the
/// log then says the scene has none).
[[nodiscard]] engine::Behaviour* InScene(std::string_view type);

/// Calls `op` of `behaviour` with `args`. False when the behaviour is null, has no such operation (the log
/// then names it), or an argument does not fit.
bool Call(engine::Behaviour* behaviour, std::string_view op, const std::vector<engine::Value>& args = {});
/// A field of `behaviour`, or nullopt when either is missing (a missing field is logged). References read
/// as their target's name ("null" when unset).
[[nodiscard]] std::optional<engine::Value> Get(const engine::Behaviour* behaviour, std::string_view field);
/// Writes a field; false when the behaviour or the field is missing or the value does not fit.
bool Set(engine::Behaviour* behaviour, std::string_view field, const engine::Value& value);
/// A bool field (false when missing).
[[nodiscard]] bool Flag(const engine::Behaviour* behaviour, std::string_view field);
/// Adds `delta` to an int field; false when it is missing.
bool AddToCounter(engine::Behaviour* behaviour, std::string_view field, int delta);
/// The object a reference field of `behaviour` points at, found by its name among `root` and its
/// descendants (inactive ones included); null when the field is unset or nothing there has that name.
[[nodiscard]] engine::GameObject* ReferencedChild(const engine::Behaviour* behaviour, std::string_view field,
                                                  engine::GameObject& root);

/// The scene object a reference field of `behaviour` points at, found by its name in the loaded scenes;
/// null when the field is unset or no object has that name.
[[nodiscard]] engine::GameObject* Referenced(const engine::Behaviour* behaviour, std::string_view field);

}  // namespace reflected

}  // namespace game
