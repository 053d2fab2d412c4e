#pragma once

#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/engine.hpp"
#include "platform/event.hpp"

namespace engine {

/// The copies of every `PerEngine` value that one engine has touched, keyed by the value's address.
/// A service of the engine, so the copies go with it.
class PerEngineValues {
public:
    template <typename T>
    T& Get(const void* key, const T& initial) {
        auto [it, inserted] = values_.try_emplace(key);
        if (inserted) it->second = std::make_shared<T>(initial);
        return *static_cast<T*>(it->second.get());
    }
    /// The same for a value made by its default constructor (for types that do not copy).
    template <typename T>
    T& Get(const void* key) {
        auto [it, inserted] = values_.try_emplace(key);
        if (inserted) it->second = std::make_shared<T>();
        return *static_cast<T*>(it->second.get());
    }

private:
    std::unordered_map<const void*, std::shared_ptr<void>> values_;
};

/// A class-wide variable whose value belongs to the current engine: each engine starts from `initial`
/// on first use and keeps its own copy until it is destroyed, so state shared by the objects of one run
/// never leaks into the next. Reads and writes look like those of a plain variable of type T; use only
/// while an engine is current, and only for variables of static storage (the copies are found by the
/// variable's address).
template <typename T>
class PerEngine {
public:
    explicit PerEngine(T initial = T{}) : initial_(std::move(initial)) {}
    PerEngine(const PerEngine&) = delete;

    /// The current engine's copy.
    [[nodiscard]] T& get() const { return Engine::Current().Service<PerEngineValues>().Get(this, initial_); }
    operator T&() const { return get(); }

    PerEngine& operator=(const PerEngine& other) {
        get() = other.get();
        return *this;
    }
    PerEngine& operator=(T value) {
        get() = std::move(value);
        return *this;
    }

private:
    T initial_;
};

/// A class-wide event whose subscribers belong to the current engine: the calls of an `Event`, on the
/// running engine's own subscriber list, which starts empty in every engine. Same rules as `PerEngine`.
class PerEngineEvent {
public:
    PerEngineEvent() = default;
    PerEngineEvent(const PerEngineEvent&) = delete;
    PerEngineEvent& operator=(const PerEngineEvent&) = delete;

    /// The current engine's list.
    [[nodiscard]] Event& get() const { return Engine::Current().Service<PerEngineValues>().Get<Event>(this); }
    void Add(const Delegate& d) const { get().Add(d); }
    void Remove(const Delegate& d) const { get().Remove(d); }
    void Raise() const { get().Raise(); }
    [[nodiscard]] std::size_t Count() const { return get().Count(); }
    [[nodiscard]] bool Empty() const { return get().Empty(); }
    void Clear() const { get().Clear(); }
};

}  // namespace engine
