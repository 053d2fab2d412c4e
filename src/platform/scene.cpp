/*
 * Stores a scene's objects in creation order and searches them. A removed object leaves a null
 * slot, so queries skip nulls until Compact closes the gaps.
 */
#include "platform/scene.hpp"

namespace engine {

Scene::~Scene() {
    // Children before parents, so no object outlives the transform tree it hangs in.
    while (!objects_.empty()) objects_.pop_back();
}

void Scene::Add(std::unique_ptr<GameObject> object) {
    object->scene_ = this;
    // The slot is the object's index in objects_, taken before the push; Compact renumbers it once
    // objects have shifted.
    object->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(object));
}

void Scene::Compact() {
    if (!holes_) return;
    std::erase(objects_, nullptr);
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneSlot_ = i;
    holes_ = false;
}

std::vector<GameObject*> Scene::Objects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& o : objects_)
        if (o) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && !o->transform().parent()) out.push_back(o.get());
    return out;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& o : objects_)
            if (o && o->name == nameOrPath) return o.get();
        return nullptr;
    }
    const std::string_view first = nameOrPath.substr(0, slash);
    for (const auto& o : objects_) {
        // Only a root can start a path. When several roots share the first name, one that lacks
        // the rest of the path doesn't end the search; the next is tried.
        if (!o || o->transform().parent() || o->name != first) continue;
        if (Transform* t = o->transform().Find(nameOrPath.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

}  // namespace engine
