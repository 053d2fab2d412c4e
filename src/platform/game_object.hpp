#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"

namespace engine {

class GameObject;
class Scene;

class Transform;

/// Hears of every change to a transform's world pose: its own local values, an ancestor's, or its
/// parent. Called during the change (the new values are in place), once per change.
class TransformWatcher {
public:
    virtual void OnTransformChanged(Transform& transform) = 0;

protected:
    ~TransformWatcher() = default;
};

/// Position, rotation and scale of a game object, relative to its parent. World values are derived from
/// the parents' and kept until this transform or an ancestor changes. Every change bumps `Version()` (on
/// this transform and its descendants) and tells the transform's watcher, so physics can tell a teleport.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] GameObject& gameObject() const { return *owner_; }

    [[nodiscard]] glm::vec3 localPosition() const { return localPosition_; }
    [[nodiscard]] glm::quat localRotation() const { return localRotation_; }
    [[nodiscard]] glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(glm::vec3 p);
    void SetLocalRotation(glm::quat r);
    void SetLocalScale(glm::vec3 s);

    /// World position and rotation.
    [[nodiscard]] glm::vec3 position() const;
    [[nodiscard]] glm::quat rotation() const;
    void SetPosition(glm::vec3 p);
    void SetRotation(glm::quat r);
    void SetPositionAndRotation(glm::vec3 p, glm::quat r);
    /// World rotation as Euler angles in degrees (pitch x, yaw y, roll z), each in [0, 360).
    [[nodiscard]] glm::vec3 eulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    /// Local rotation as Euler angles in degrees, each in [0, 360); set from any angles (810 is 90).
    [[nodiscard]] glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);

    /// Unit axes of the world rotation: forward is +z, right +x, up +y.
    [[nodiscard]] glm::vec3 forward() const;
    [[nodiscard]] glm::vec3 right() const;
    [[nodiscard]] glm::vec3 up() const;

    [[nodiscard]] glm::vec3 TransformPoint(glm::vec3 local) const;
    [[nodiscard]] glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    [[nodiscard]] glm::vec3 TransformDirection(glm::vec3 local) const;
    [[nodiscard]] glm::mat4 LocalToWorld() const;

    /// Turns the forward axis towards `target` (world), keeping `worldUp` up.
    void LookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});
    /// Moves by `delta` in world space.
    void Translate(glm::vec3 delta) { SetPosition(position() + delta); }

    [[nodiscard]] Transform* parent() const { return parent_; }
    /// Re-parents; keeps the world pose unless `worldPositionStays` is false. Null makes it a root.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] const std::vector<Transform*>& children() const { return children_; }
    [[nodiscard]] int childCount() const { return static_cast<int>(children_.size()); }
    [[nodiscard]] Transform* GetChild(int index) const;
    /// The first direct child named `name`, or a path of names separated by '/'.
    [[nodiscard]] Transform* Find(std::string_view path) const;
    [[nodiscard]] Transform& root();
    [[nodiscard]] bool IsChildOf(const Transform& ancestor) const;

    [[nodiscard]] std::uint64_t Version() const { return version_; }

    /// The one watcher of this transform (the physics system uses it), or null. The watcher must clear
    /// itself before it goes.
    void SetWatcher(TransformWatcher* watcher) { watcher_ = watcher; }
    [[nodiscard]] TransformWatcher* watcher() const { return watcher_; }

private:
    friend class GameObject;
    friend class Engine;
    void Touch();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    std::uint64_t version_ = 0;
    TransformWatcher* watcher_ = nullptr;
    // World values as of `version_` (valid while the cached version matches).
    mutable glm::mat4 world_{1.f};
    mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable std::uint64_t worldVersion_ = ~0ull;
    mutable std::uint64_t rotationVersion_ = ~0ull;
};

/// A scene object: name, tag, layer, transform, own active flag and behaviours. Owned by its scene.
class GameObject final : public Object {
public:
    GameObject(std::string name, Scene& scene);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    /// Creates an empty object in the active scene (or under `parent`). Outside a construction batch its
    /// activation runs at once.
    static GameObject& Create(std::string name, Transform* parent = nullptr);

    [[nodiscard]] Transform& transform() { return transform_; }
    [[nodiscard]] const Transform& transform() const { return transform_; }
    [[nodiscard]] Scene& scene() const { return *scene_; }

    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    /// Own flag and every ancestor's flag.
    [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activating runs Awake/OnEnable on what becomes active (parents first); deactivating runs OnDisable
    /// and stops routines. Setting the flag it already has runs nothing.
    void SetActive(bool active);

    [[nodiscard]] bool CompareTag(std::string_view t) const { return tag == t; }

    /// Adds a behaviour built from `args`. Outside a construction batch, and when the object is active in
    /// hierarchy, its Awake and OnEnable run before this returns.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto behaviour = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *behaviour;
        Attach(std::move(behaviour));
        return ref;
    }

    template <typename T>
    [[nodiscard]] T* GetComponent() const {
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get()); t && !b->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <typename T>
    [[nodiscard]] std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get()); t && !b->IsDestroyRequested()) out.push_back(t);
        return out;
    }
    /// This object first, then its descendants depth first; inactive ones only if asked.
    template <typename T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitTree(includeInactive, [&](const GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    /// This object first, then its ancestors.
    template <typename T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    [[nodiscard]] const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;

    void Attach(std::unique_ptr<Behaviour> behaviour);
    void VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    void RefreshActive(bool parentActive, bool notify);

    Scene* scene_;
    std::size_t sceneSlot_ = 0;  // index in its scene's object list
    Transform transform_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
};

/// A template of objects: `Instantiate` makes a live copy by running the builder on a new root object
/// named after the template with "(Clone)" appended. The builder adds children and behaviours and sets
/// their fields; activation callbacks run after it returns.
struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};
using PrefabRef = std::shared_ptr<const Prefab>;

/// Makes a live copy of `prefab` at a world pose, in the active scene (or under `parent`).
GameObject* Instantiate(const PrefabRef& prefab, glm::vec3 position, glm::quat rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const PrefabRef& prefab, Transform* parent = nullptr);

/// Destroys an object (with its children) or a behaviour at the end of the frame, or once `delay`
/// seconds of scaled time have passed.
void Destroy(Object* object, float delay = 0.f);
inline void Destroy(Object& object, float delay = 0.f) { Destroy(&object, delay); }

/// Marks a root object to survive scene loads (it moves to the persistent scene).
void DontDestroyOnLoad(GameObject& object);

}  // namespace engine
