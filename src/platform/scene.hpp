#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game_object.hpp"

namespace engine {

/// A loaded scene: its name and the objects it owns, in creation order.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    [[nodiscard]] const std::string& name() const { return name_; }

    /// Every live object, roots and children, in creation order.
    [[nodiscard]] std::vector<GameObject*> Objects() const;
    /// Calls `visit` with every live object, roots and children, in creation order (no list is made).
    template <typename Visit>
    void ForEachObject(Visit&& visit) const {
        for (const auto& o : objects_)
            if (o) visit(*o);
    }
    /// Root objects in creation order.
    [[nodiscard]] std::vector<GameObject*> Roots() const;

    /// The first object named `name` in creation order, active or not; or, for "A/B/C", the path of names
    /// from a root object named A.
    [[nodiscard]] GameObject* Find(std::string_view nameOrPath) const;

private:
    friend class Engine;
    friend class GameObject;

    void Add(std::unique_ptr<GameObject> object);
    /// Closes the holes that removed objects left, keeping creation order.
    void Compact();

    std::string name_;
    // Creation order; a removed object leaves a null hole until the next Compact.
    std::vector<std::unique_ptr<GameObject>> objects_;
    bool holes_ = false;
};

}  // namespace engine
