#pragma once

#include <cstring>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace engine {

class Object;

/// Shared between an object and every handle to it; cleared when the object is destroyed.
struct LifeBlock {
    Object* object = nullptr;
};

/// Base of everything a scene owns (game objects and behaviours). Objects are never copied: a copy would
/// split the identity that handles, delayed calls and delegates are keyed by (deleted on purpose).
class Object {
public:
    Object() : life_(std::make_shared<LifeBlock>(LifeBlock{this})) {}
    virtual ~Object() { life_->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The block that handles share; `object` reads null once this object is destroyed.
    [[nodiscard]] const std::shared_ptr<LifeBlock>& Life() const { return life_; }

    /// True once Destroy has been asked for (the object still exists until the end of the frame).
    [[nodiscard]] bool IsDestroyRequested() const { return destroyRequested_; }

protected:
    friend class Engine;
    bool destroyRequested_ = false;

private:
    std::shared_ptr<LifeBlock> life_;
};

/// A weak handle to an object or behaviour. It reads as null once its target is destroyed, so rules
/// code may keep it across frames. Test it before use when the reference is optional.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : life_(target ? target->Life() : nullptr) {}
    Ref(T& target) : life_(target.Life()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or null when unset or destroyed.
    [[nodiscard]] T* get() const {
        return life_ && life_->object ? static_cast<T*>(life_->object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    /// Clears the handle.
    void reset() { life_.reset(); }

private:
    std::shared_ptr<LifeBlock> life_;
};

/// Identifies an operation of a class (a member function pointer) for delayed calls and delegates:
/// two keys are equal when they name the same member function of the same class.
class OpKey {
public:
    OpKey() = default;

    template <typename C, typename F>
    static OpKey Of(F C::*op) {
        OpKey key;
        key.type_ = &typeid(C);
        static_assert(sizeof(op) <= sizeof(key.bytes_), "member function pointer too large");
        std::memcpy(key.bytes_, &op, sizeof(op));
        key.size_ = sizeof(op);
        return key;
    }

    friend bool operator==(const OpKey& a, const OpKey& b) {
        return a.size_ == b.size_ && (a.type_ == b.type_ || (a.type_ && b.type_ && *a.type_ == *b.type_)) &&
               std::memcmp(a.bytes_, b.bytes_, a.size_) == 0;
    }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const std::type_info* type() const { return type_; }

private:
    const std::type_info* type_ = nullptr;
    unsigned char bytes_[16] = {};
    std::size_t size_ = 0;
};

}  // namespace engine
