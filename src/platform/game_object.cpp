/*
 * Keeps the tree of transforms and game objects, storing local poses and deriving world poses from
 * the parents when asked. The pose setters end in Touch, which marks the cached world values of
 * the whole subtree stale. Activity runs down the same tree: RefreshActive first flips the flags,
 * then has the engine run the callbacks. Scenes own the objects, while the current engine handles
 * activation, destruction and persistence, so creating, attaching and destroying need one to
 * exist.
 */
#include "platform/game_object.hpp"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>

#include "platform/engine.hpp"
#include "platform/log.hpp"

namespace engine {

// ---- Transform ----

void Transform::Touch() {
    // Both world caches compare their stamp with this number, so raising it makes them stale.
    // Children follow because their world pose builds on this one; the watcher is told before they
    // are reached.
    ++version_;
    if (watcher_) watcher_->OnTransformChanged(*this);
    for (Transform* c : children_) c->Touch();
}

void Transform::SetLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(glm::quat r) {
    localRotation_ = glm::normalize(r);
    Touch();
}
void Transform::SetLocalScale(glm::vec3 s) {
    localScale_ = s;
    Touch();
}

glm::mat4 Transform::LocalToWorld() const {
    if (worldVersion_ != version_) {
        // Scale applies first, then rotation, then translation. With scale 2, yaw 90 and position
        // (0, 0, 5), the local point (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (0, 0, 3).
        const glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                                glm::scale(glm::mat4(1.f), localScale_);
        world_ = parent_ ? parent_->LocalToWorld() * local : local;
        worldVersion_ = version_;
    }
    return world_;
}

glm::vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    // Has its own stamp, apart from the matrix's, because either may be read first after a change.
    // Scale plays no part in the product.
    if (rotationVersion_ != version_) {
        worldRotation_ = parent_->rotation() * localRotation_;
        rotationVersion_ = version_;
    }
    return worldRotation_;
}

void Transform::SetPosition(glm::vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(glm::quat r) {
    r = glm::normalize(r);
    // World rotation is parent times local, so the parent's inverse goes on the left: under a
    // parent yawed 30 degrees, a wanted yaw of 90 gives a local yaw of 60.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : r;
    Touch();
}

// Touches the subtree twice, so a watcher first sees the new position with the old rotation.
void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat r) {
    SetPosition(p);
    SetRotation(r);
}

namespace {

/// Euler angles of `rotation` in degrees, each in [0, 360).
glm::vec3 EulerDegrees(glm::quat rotation) {
    // Yaw about y, then pitch about x, then roll about z, as a game camera composes them.
    float yaw = 0, pitch = 0, roll = 0;
    // Uses the same order as the setters below, so angles read here restore the same rotation,
    // though the numbers may differ: a pitch of 100 reads back as pitch 80, yaw 180, roll 180.
    glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), yaw, pitch, roll);
    auto wrap = [](float radians) {
        // fmod keeps the sign, so -90 stays -90 here and becomes 270 on the next line.
        float degrees = std::fmod(glm::degrees(radians), 360.f);
        if (degrees < 0) degrees += 360.f;
        // A tiny negative angle wraps to 360 in float; it reads as 0.
        return degrees >= 360.f ? 0.f : degrees;
    };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}

}  // namespace

glm::vec3 Transform::eulerAngles() const { return EulerDegrees(rotation()); }

glm::vec3 Transform::localEulerAngles() const { return EulerDegrees(localRotation()); }

void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    SetLocalRotation(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

void Transform::SetEulerAngles(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    SetRotation(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

// The axes come from the rotation alone, so they keep unit length under any scale. Forward is +z,
// which matches the left-handed look-at in LookAt.
glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(glm::vec3 local) const { return glm::vec3(LocalToWorld() * glm::vec4(local, 1.f)); }

// Inverts the matrix on each call; the scale must be non-zero on every axis here and in the
// ancestors, or there is no inverse.
glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(LocalToWorld()) * glm::vec4(world, 1.f));
}

glm::vec3 Transform::TransformDirection(glm::vec3 local) const { return rotation() * local; }

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
    const glm::vec3 dir = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so parenting to oneself is refused too. A cycle
    // would make Touch and LocalToWorld recurse without end.
    for (Transform* p = parent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("SetParent: {} cannot become a child of its own descendant", owner_->name);
            return;
        }
    }
    // Read before relinking, since afterwards these getters would answer relative to the new
    // parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    if (Engine::HasCurrent()) Engine::Current().OnStructureChanged();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Only position and rotation are kept. The local scale is unchanged, so moving from the root
    // to a parent of scale 2 doubles the world size.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    } else {
        Touch();
    }
    // Comes last so that activation callbacks see the new parent and pose. A root counts as having
    // an active parent.
    owner_->RefreshActive(parent_ ? parent_->owner_->activeInHierarchy() : true, true);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    // Each step takes the first child of that name and doesn't go back: with two children called
    // "Arm", "Arm/Hand" searches only the first. An empty path returns this transform.
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->owner_->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// ---- GameObject ----

GameObject::GameObject(std::string objectName, Scene& scene)
    : name(std::move(objectName)), scene_(&scene), transform_(*this) {}

GameObject::~GameObject() {
    // Behaviours go first so their handles read null before the object's own.
    behaviours_.clear();
}

GameObject& GameObject::Create(std::string objectName, Transform* parent) {
    Engine& engine = Engine::Current();
    Scene& scene = parent ? parent->gameObject().scene() : engine.activeScene();
    auto object = std::make_unique<GameObject>(std::move(objectName), scene);
    GameObject& ref = *object;
    scene.Add(std::move(object));
    engine.OnStructureChanged();
    if (parent) {
        ref.transform_.parent_ = parent;
        parent->children_.push_back(&ref.transform_);
        // Copied without callbacks, as the new object has no behaviours yet; under an inactive
        // parent it starts inactive.
        ref.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    }
    return ref;
}

void GameObject::Attach(std::unique_ptr<Behaviour> behaviour) {
    Behaviour& ref = *behaviour;
    // The back pointer and ownership are in place before the engine hears of the behaviour, so it
    // can already reach its object.
    ref.gameObject_ = this;
    behaviours_.push_back(std::move(behaviour));
    Engine::Current().OnBehaviourAttached(ref);
}

void GameObject::VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
    if (!includeInactive && !activeInHierarchy_) return;
    if (!visit(*this)) return;
    for (const Transform* c : transform_.children_) {
        // Carries the visitor's last answer out of the nested call, so a false deep in one branch
        // also stops the siblings. A skipped inactive child leaves it true.
        bool more = true;
        c->owner_->VisitTree(includeInactive, [&](const GameObject& o) { return more = visit(o); });
        if (!more) return;
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive(transform_.parent_ ? transform_.parent_->owner_->activeInHierarchy_ : true, true);
}

void GameObject::RefreshActive(bool parentActive, bool notify) {
    const bool now = activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    // Flip the whole subtree first, then run the callbacks, so a callback sees a consistent hierarchy.
    std::vector<GameObject*> changed;
    std::function<void(GameObject&, bool)> flip = [&](GameObject& o, bool parentNow) {
        const bool v = o.activeSelf_ && parentNow;
        // An object whose state doesn't change ends the descent, because its descendants depend on
        // nothing else above it.
        if (v == o.activeInHierarchy_) return;
        o.activeInHierarchy_ = v;
        changed.push_back(&o);
        for (Transform* c : o.transform_.children_) flip(*c->owner_, v);
    };
    flip(*this, parentActive);
    if (!notify) return;
    Engine& engine = Engine::Current();
    // Life handles are collected before any callback runs, since a callback may destroy behaviours
    // or alter the lists; a destroyed one then reads null and is skipped.
    std::vector<std::shared_ptr<LifeBlock>> lives;
    for (GameObject* o : changed)
        for (auto& b : o->behaviours_) lives.push_back(b->Life());
    for (auto& life : lives) {
        auto* b = static_cast<Behaviour*>(life->object);
        if (!b) continue;
        // One value serves the whole list: nothing under an inactive parent is active, so all
        // changed objects flip the same way.
        if (now) {
            engine.RunActivation(*b);
        } else {
            engine.RunDeactivation(*b);
            // Follows the deactivation, so a routine started during it is stopped as well.
            engine.StopRoutines(*b);
        }
    }
}

GameObject* Instantiate(const PrefabRef& prefab, glm::vec3 position, glm::quat rotation, Transform* parent) {
    if (!prefab) {
        Log::Error("Instantiate: the template is missing");
        return nullptr;
    }
    GameObject* root = nullptr;
    {
        // Holds back activation callbacks until this scope closes, so they see the finished object
        // in its final pose. Inside an outer batch they wait for that one.
        Engine::ConstructionBatch batch;
        root = &GameObject::Create(prefab->name + "(Clone)", parent);
        root->transform().SetPositionAndRotation(position, rotation);
        if (prefab->build) prefab->build(*root);
        // The builder may have moved the root; the requested pose wins.
        root->transform().SetPositionAndRotation(position, rotation);
    }
    return root;
}

GameObject* Instantiate(const PrefabRef& prefab, Transform* parent) {
    // Taking the parent's world pose puts the copy exactly on it, with no local offset or turn;
    // without a parent it gets the origin and no rotation.
    const glm::vec3 p = parent ? parent->position() : glm::vec3(0.f);
    const glm::quat r = parent ? parent->rotation() : glm::quat(1.f, 0.f, 0.f, 0.f);
    return Instantiate(prefab, p, r, parent);
}

void Destroy(Object* object, float delay) {
    if (!object) return;
    Engine::Current().RequestDestroy(object, delay);
}

// Passes the root, so naming a child keeps its whole tree across scene loads.
void DontDestroyOnLoad(GameObject& object) { Engine::Current().MoveToPersistent(object.transform().root().gameObject()); }

}  // namespace engine
