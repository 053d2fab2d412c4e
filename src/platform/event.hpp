#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/object.hpp"

namespace engine {

/// A single-target callback bound to one operation of one object. Two delegates are equal when they
/// name the same operation of the same target. Calling a delegate whose target was destroyed does nothing.
class Delegate {
public:
    Delegate() = default;

    /// Binds `op` of `target`. The target must be an engine object (a behaviour); the delegate keeps only
    /// a weak handle to it.
    template <typename C>
    static Delegate Bind(C* target, void (C::*op)()) {
        Delegate d;
        if (!target) return d;
        d.life_ = target->Life();
        d.key_ = OpKey::Of(op);
        d.call_ = [op](Object* o) { (static_cast<C*>(o)->*op)(); };
        return d;
    }

    /// Runs the bound operation if the target still exists.
    void operator()() const {
        if (Object* target = Target()) call_(target);
    }

    /// The target, or null when unbound or destroyed.
    [[nodiscard]] Object* Target() const { return life_ ? life_->object : nullptr; }
    [[nodiscard]] bool IsBound() const { return static_cast<bool>(call_); }
    [[nodiscard]] bool IsAlive() const { return Target() != nullptr; }
    [[nodiscard]] const OpKey& Key() const { return key_; }
    explicit operator bool() const { return IsAlive(); }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.life_.get() == b.life_.get() && a.key_ == b.key_;
    }

private:
    std::shared_ptr<LifeBlock> life_;
    OpKey key_;
    std::function<void(Object*)> call_;
};

/// A class-wide subscriber list of delegates. Add and Remove replace an immutable snapshot of the list
/// with an atomic compare-and-swap, so a subscription made during a raise takes effect from the next
/// raise. Raise calls the snapshot it started with, in subscription order, skipping dead targets.
class Event {
public:
    using List = std::vector<Delegate>;

    Event() : list_(std::make_shared<const List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Appends `d` (duplicates are allowed, as with any subscriber list).
    void Add(const Delegate& d) {
        auto current = list_.load();
        for (;;) {
            auto next = std::make_shared<List>(*current);
            next->push_back(d);
            if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
        }
    }

    /// Removes the first delegate equal to `d`; removing an absent one is harmless.
    void Remove(const Delegate& d) {
        auto current = list_.load();
        for (;;) {
            auto next = std::make_shared<List>(*current);
            auto it = std::find(next->begin(), next->end(), d);
            if (it == next->end()) return;
            next->erase(it);
            if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
        }
    }

    /// Calls every live subscriber of the current snapshot, in order.
    void Raise() const {
        const auto snapshot = list_.load();
        for (const Delegate& d : *snapshot) d();
    }

    /// Subscribers in the current snapshot, dead ones included.
    [[nodiscard]] std::size_t Count() const { return list_.load()->size(); }
    [[nodiscard]] bool Empty() const { return Count() == 0; }

    /// Drops every subscriber (used when a scene's class-wide event is reset).
    void Clear() { list_.store(std::make_shared<const List>()); }

private:
    std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace engine
