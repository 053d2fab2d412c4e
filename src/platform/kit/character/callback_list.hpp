#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/object.hpp"

namespace engine {

/// A list of callbacks with arguments (the engine's Delegate and Event carry none). Each callback may
/// belong to an owner object: once the owner is destroyed the callback is skipped and never called.
/// Invoke calls the list as it was when the call started, in the order the callbacks were added; a
/// callback removed during the call is not called afterwards, one added during it waits for the next.
template <typename... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;
    using Id = std::uint64_t;

    CallbackList() = default;
    // Entries are identified by id and owner; a copy would make removals ambiguous (deleted on purpose).
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    /// Adds `callback`, belonging to `owner` (kept as a weak handle). Returns the id that removes it.
    Id Add(const Object& owner, Callback callback) { return Push(owner.Life(), std::move(callback)); }
    /// Adds a callback that belongs to no object (it lives until removed).
    Id Add(Callback callback) { return Push(nullptr, std::move(callback)); }

    /// Removes the callback `id`; an unknown id is harmless.
    void Remove(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries_.erase(it);
                return;
            }
    }
    /// Removes every callback of `owner`.
    void RemoveAll(const Object& owner) {
        const LifeBlock* life = owner.Life().get();
        std::erase_if(entries_, [life](const std::shared_ptr<Entry>& e) {
            if (!e->owned || e->life.get() != life) return false;
            e->removed = true;
            return true;
        });
    }
    /// Removes every callback.
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }

    /// Calls every live callback; dead owners' callbacks are dropped on the way.
    void Invoke(Args... args) {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->owned && !e->life->object; });
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->removed || (e->owned && !e->life->object)) continue;
            e->callback(args...);
        }
    }

    /// Callbacks whose owners are alive.
    [[nodiscard]] std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& e : entries_)
            if (!e->owned || e->life->object) ++n;
        return n;
    }

private:
    struct Entry {
        Id id = 0;
        bool owned = false;
        std::shared_ptr<LifeBlock> life;
        Callback callback;
        bool removed = false;
    };

    Id Push(std::shared_ptr<LifeBlock> life, Callback callback) {
        auto e = std::make_shared<Entry>();
        e->id = ++lastId_;
        e->owned = life != nullptr;
        e->life = std::move(life);
        e->callback = std::move(callback);
        entries_.push_back(std::move(e));
        return lastId_;
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    Id lastId_ = 0;
};

}  // namespace engine
