/*
 * Gives the engine tests a behaviour that leaves a trace of what the engine does to it, and a
 * fixture that owns an engine to run it in. Lifecycle callbacks go as text into one journal shared
 * by several recorders, so a test checks their relative order by comparing a single list. Delayed
 * calls and coroutines raise plain counters instead, which the test reads after letting time pass.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"

namespace engine::testing {

/// Appends "<tag>.<callback>" to a shared journal for every lifecycle callback it receives.
class Recorder : public Behaviour {
public:
    Recorder(std::vector<std::string>& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Each call is counted, but the journal gets an entry only when logUpdates is set.
    void Update() override {
        ++updates;
        if (logUpdates) Note("Update");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Fire() { ++fired; }
    void Other() { ++others; }

    // The wait comes before the count, so 2.05 s with a period of 1 s gives 2 ticks, not 3.
    Routine Counter(float every) {
        for (;;) {
            co_await WaitForSeconds{every};
            ++ticks;
        }
    }
    Routine RealCounter(float every) {
        for (;;) {
            co_await WaitForSecondsRealtime{every};
            ++ticks;
        }
    }

    int updates = 0;
    int fired = 0;
    int others = 0;
    int ticks = 0;
    bool logUpdates = false;

private:
    void Note(const char* what) { journal_.push_back(tag_ + "." + what); }
    // Held by reference, so the journal must live until the last callback, OnDestroy included.
    std::vector<std::string>& journal_;
    std::string tag_;
};

/// An engine with an in-memory store and an empty active scene.
struct EngineFixture {
    std::vector<std::string> journal;  // outlives the engine, whose teardown still writes to it
    Engine engine;

    EngineFixture() {
        engine.RegisterScene("Empty", [](Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }

    GameObject& Make(const std::string& name, Transform* parent = nullptr) {
        return GameObject::Create(name, parent);
    }
    Recorder& MakeRecorder(const std::string& name, Transform* parent = nullptr) {
        return Make(name, parent).AddComponent<Recorder>(journal, name);
    }
};

}  // namespace engine::testing
