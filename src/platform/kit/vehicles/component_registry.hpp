#pragma once

#include <algorithm>
#include <vector>

#include "platform/engine.hpp"

namespace engine {

/// The running behaviours of one kind, for components that walk them every frame (minimap items, HUD
/// markers) without scanning the whole scene. A behaviour adds itself in OnEnable and removes itself in
/// OnDisable, so the list never holds a behaviour that is disabled, inactive or destroyed.
///
/// Reach it as `Engine::Current().Service<ComponentRegistry<T>>()`; it lives as long as the engine.
template <typename T>
class ComponentRegistry {
public:
    /// Adds `item` once (a second add is ignored).
    void Add(T& item) {
        if (std::find(items_.begin(), items_.end(), &item) == items_.end())
            items_.push_back(&item);
    }
    /// Removes `item`; removing one that is absent is harmless.
    void Remove(T& item) { std::erase(items_, &item); }
    /// The registered behaviours in the order they were enabled. Valid until the next Add or Remove.
    [[nodiscard]] const std::vector<T*>& items() const { return items_; }

    /// The registry of the current engine.
    static ComponentRegistry& Current() { return Engine::Current().Service<ComponentRegistry<T>>(); }

private:
    std::vector<T*> items_;
};

}  // namespace engine
