#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/device.hpp"
#include "platform/random.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"

namespace engine {

class PrefsStore;
class Clock;

/// A system the engine steps on every physics tick (every 0.02 s of scaled time), after the behaviours'
/// FixedUpdate. Physics registers one.
class FixedStepSystem {
public:
    virtual ~FixedStepSystem() = default;
    /// `dt` is the fixed tick in seconds of scaled time.
    virtual void FixedStep(float dt) = 0;
};

/// A system the engine steps once a frame, after the behaviours' Update (navigation agents, for example).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    /// `dt` is the scaled frame time in seconds (0 while the time scale is 0).
    virtual void FrameStep(float dt) = 0;
};

/// Settings of a run.
struct EngineSettings {
    /// Folder of the player's data (the store file lives there). Empty: an in-memory store.
    std::string dataFolder;
    /// Folder of derived data that is costly to make (the navigation mesh). Empty: the data folder, or the
    /// user's cache folder (UserCacheFolder) when there is no data folder.
    std::string cacheFolder;
    std::uint64_t seed = 1;
    DeviceSettings device;
};

/// Owns the clock, the scenes, the scheduler of delayed calls and routines, the services, and runs frames.
/// One engine is current per process at a time (constructing one makes it current).
///
/// One frame, in this order: posted tasks → pending Start calls → physics ticks due (FixedUpdate, fixed-step
/// systems) → Update → frame systems → delayed calls due → routines due → LateUpdate → destroys due →
/// a scene load requested during the frame.
class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The current engine; it must exist.
    static Engine& Current();
    static bool HasCurrent();

    /// Runs one frame of `realDt` seconds of real time.
    void Step(double realDt);
    /// Runs whole frames of 1/60 s of real time until `seconds` have passed.
    void Advance(double seconds);
    /// Runs `count` frames of 1/60 s.
    void Frames(int count);
    static constexpr double kFrameTime = 1.0 / 60.0;

    // Time. Game time counts scaled time and goes on across scene loads; real time counts unscaled time.
    [[nodiscard]] double time() const { return time_; }
    [[nodiscard]] double realtimeSinceStartup() const { return realTime_; }
    [[nodiscard]] double timeSinceLevelLoad() const { return time_ - levelLoadTime_; }
    [[nodiscard]] float deltaTime() const { return deltaTime_; }
    [[nodiscard]] float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    [[nodiscard]] float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale);
    [[nodiscard]] std::uint64_t frameCount() const { return frameCount_; }
    static constexpr float kFixedDeltaTime = 0.02f;

    // Scenes.
    using SceneBuilder = std::function<void(Scene&)>;
    /// Makes `name` loadable; the builder creates the scene's objects and wires them.
    void RegisterScene(std::string name, SceneBuilder builder);
    [[nodiscard]] bool HasScene(const std::string& name) const;
    /// The names of every loadable scene, in alphabetical order.
    [[nodiscard]] std::vector<std::string> SceneNames() const;
    /// Asks for `name` to replace the active scene at the end of this frame. Unknown names are refused
    /// with a log line.
    void LoadScene(const std::string& name);
    /// Replaces the active scene now (between frames; used at start-up and by tools).
    void LoadSceneImmediate(const std::string& name);
    [[nodiscard]] Scene& activeScene() { return *activeScene_; }
    [[nodiscard]] Scene& persistentScene() { return *persistentScene_; }
    /// Called after each scene load with the scene's name (the builder and activation callbacks have run).
    void AddSceneLoadedListener(std::function<void(const std::string&)> listener);

    /// The first behaviour of type T in the loaded scenes (active scene first, then persistent objects);
    /// only running ones unless `includeInactive`.
    template <typename T>
    [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
        for (const Typed& e : TypedList<T>())
            if (Found(e, includeInactive)) return static_cast<T*>(e.typed);
        return nullptr;
    }
    /// Every behaviour of type T in the loaded scenes: active scene first, then persistent objects; objects
    /// in creation order, each object's behaviours in the order they were added. Only running ones unless
    /// `includeInactive`. The candidates of each type are kept in a list made again only when the tree of
    /// objects changed (structureVersion), so a look-up costs what the scene holds of T, not the scene.
    template <typename T>
    [[nodiscard]] std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const Typed& e : TypedList<T>())
            if (Found(e, includeInactive)) out.push_back(static_cast<T*>(e.typed));
        return out;
    }
    /// The object a script or tool names: first match in the active scene (creation order), then in the
    /// persistent objects; active or not.
    [[nodiscard]] GameObject* FindObject(std::string_view nameOrPath) const;

    /// While a construction batch is open, new objects and behaviours wait for their activation callbacks;
    /// closing the outermost batch runs them in creation order. Scene builders and templates run in one.
    class ConstructionBatch {
    public:
        ConstructionBatch();
        ~ConstructionBatch();
        ConstructionBatch(const ConstructionBatch&) = delete;
        ConstructionBatch& operator=(const ConstructionBatch&) = delete;
    };
    [[nodiscard]] bool InConstruction() const { return constructionDepth_ > 0; }
    /// Changes whenever an object or behaviour is made or destroyed, an object is re-parented or made
    /// persistent: tools that keep lists of objects rebuild them when it moves.
    [[nodiscard]] std::uint64_t structureVersion() const { return structureVersion_; }
    /// Called by the object model when the tree of objects changes.
    void OnStructureChanged() { ++structureVersion_; }

    // Services: one instance per type, created on first use, destroyed with the engine in reverse order.
    template <typename T>
    T& Service() {
        if (T* s = FindService<T>()) return *s;
        return SetService<T>(std::make_unique<T>());
    }
    // A look-up is one index into a table: each service type gets its slot number once per process.
    template <typename T>
    [[nodiscard]] T* FindService() const {
        const std::size_t slot = ServiceSlot<T>();
        return slot < serviceSlots_.size() ? static_cast<T*>(serviceSlots_[slot]) : nullptr;
    }
    template <typename T>
    T& SetService(std::unique_ptr<T> service) {
        T& ref = *service;
        auto holder = std::shared_ptr<void>(service.release(), [](void* p) { delete static_cast<T*>(p); });
        const std::size_t slot = ServiceSlot<T>();
        if (slot >= serviceSlots_.size()) {
            serviceSlots_.resize(slot + 1, nullptr);
            serviceOrder_.resize(slot + 1, kNoService);
        }
        serviceSlots_[slot] = &ref;
        if (serviceOrder_[slot] != kNoService) {
            services_[serviceOrder_[slot]].get = std::move(holder);
        } else {
            serviceOrder_[slot] = services_.size();
            services_.push_back({std::move(holder), slot});
        }
        return ref;
    }

    void AddFixedStepSystem(FixedStepSystem* system);
    void RemoveFixedStepSystem(FixedStepSystem* system);
    void AddFrameSystem(FrameSystem* system);
    void RemoveFrameSystem(FrameSystem* system);

    /// Runs `task` on the main thread at the start of the next frame (platform callbacks use this).
    void Post(std::function<void()> task);

    // The application's lifecycle: pause and quit call the behaviours' callbacks, flush the store and wait
    // until the flush is durable (as a scene change does).
    void SetPaused(bool paused);
    /// True while the application is in the background.
    [[nodiscard]] bool paused() const { return paused_; }
    void Quit();

    [[nodiscard]] PrefsStore& store() { return *store_; }
    /// Replaces the store (tests and tools); the old one is flushed and closed.
    void SetStore(std::unique_ptr<PrefsStore> store);
    [[nodiscard]] Random& random() { return random_; }
    [[nodiscard]] DeviceSettings& device() { return settings_.device; }
    [[nodiscard]] Clock& clock() { return *clock_; }
    [[nodiscard]] const EngineSettings& settings() const { return settings_; }
    /// Master volume of the audio output, 0 to 1.
    [[nodiscard]] float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float v);

    // Internal entry points of the object model (called by GameObject, Behaviour and Destroy).
    void OnBehaviourAttached(Behaviour& behaviour);
    void RequestDestroy(Object* object, float delay);
    void ScheduleCall(Behaviour& owner, OpKey key, std::function<void()> call, float delay, float every);
    void CancelCalls(Behaviour& owner, const OpKey& key);
    [[nodiscard]] bool HasCalls(const Behaviour& owner, const OpKey& key) const;
    RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutine(Behaviour& owner, RoutineHandle handle);
    void StopRoutines(Behaviour& owner);
    void RunActivation(Behaviour& behaviour);
    void RunDeactivation(Behaviour& behaviour);
    void MoveToPersistent(GameObject& root);

private:
    struct DelayedCall {
        std::shared_ptr<LifeBlock> target;
        Behaviour* owner;
        OpKey key;
        std::function<void()> call;
        double due;
        float every;
    };
    /// A place in the queue of delayed calls: earliest first, then in the order they were made.
    struct DueCall {
        double due;
        std::uint64_t seq;
        friend bool operator>(const DueCall& a, const DueCall& b) {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    struct RoutineEntry {
        RoutineHandle id;
        std::shared_ptr<LifeBlock> owner;
        Behaviour* ownerPtr;
        std::coroutine_handle<Routine::promise_type> handle;
        bool stopped = false;
        bool running = false;
    };
    struct PendingDestroy {
        std::shared_ptr<LifeBlock> target;
        double due;
        std::uint64_t seq;
        friend bool operator>(const PendingDestroy& a, const PendingDestroy& b) {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    struct ServiceHolder {
        std::shared_ptr<void> get;
        std::size_t slot;
    };

    void RunStarts();
    void RunFixedTicks();
    void RunUpdates();
    void RunDelayedCalls();
    void RunRoutines();
    void RunLateUpdates();
    void RunDestroys(bool all);
    void DestroyNow(Object* object);
    void DestroyGameObjectNow(GameObject& object);
    void DestroyBehaviourNow(Behaviour& behaviour);
    void UnloadScene(Scene& scene);
    void FlushConstruction();
    /// Resumes routines_[index]; false once the routine has finished or was stopped.
    bool ResumeRoutine(std::size_t index);
    void RemoveCall(std::unordered_map<std::uint64_t, DelayedCall>::iterator it);
    void UnlistBehaviour(Behaviour& behaviour);
    bool WaitDone(const RoutineWait& wait) const;
    void CompactBehaviours();

    static Engine* current_;

    EngineSettings settings_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> persistentScene_;
    std::map<std::string, SceneBuilder> sceneBuilders_;
    std::string pendingScene_;
    std::vector<std::function<void(const std::string&)>> sceneLoadedListeners_;

    std::vector<Behaviour*> behaviours_;  // creation order; null where destroyed, compacted per frame
    // Indexes into behaviours_, in creation order, of those that may still need Start, FixedUpdate,
    // Update or LateUpdate: each frame walks only these (a behaviour leaves a list for good once it
    // has started or its base hook ran), and they are rebuilt when behaviours_ is compacted.
    std::vector<std::uint32_t> toStart_;
    std::vector<std::uint32_t> toFixedUpdate_;
    std::vector<std::uint32_t> toUpdate_;
    std::vector<std::uint32_t> toLateUpdate_;
    template <typename Visit>
    void Walk(std::vector<std::uint32_t>& list, Visit visit);
    bool behavioursDirty_ = false;
    std::vector<std::shared_ptr<LifeBlock>> constructed_;  // behaviours added in the open batch
    int constructionDepth_ = 0;

    // Delayed calls by their sequence number, the queue of their due times (an entry whose call is gone
    // is dropped when it comes up), and each owner's calls, so cancelling costs what the owner has.
    std::unordered_map<std::uint64_t, DelayedCall> calls_;
    std::priority_queue<DueCall, std::vector<DueCall>, std::greater<>> callQueue_;
    std::unordered_map<const Behaviour*, std::vector<std::uint64_t>> callsByOwner_;
    std::uint64_t callSeq_ = 0;
    std::vector<RoutineEntry> routines_;
    // Each owner's places in routines_, rebuilt when the list is compacted at the end of RunRoutines.
    std::unordered_map<const Behaviour*, std::vector<std::size_t>> routinesByOwner_;
    RoutineHandle routineSeq_ = 0;
    std::priority_queue<PendingDestroy, std::vector<PendingDestroy>, std::greater<>> destroys_;
    std::uint64_t destroySeq_ = 0;
    int unloading_ = 0;  // while a scene unloads, its object list keeps its holes until the end
    std::vector<std::function<void()>> posted_;

    std::vector<FixedStepSystem*> fixedSystems_;
    std::vector<FrameSystem*> frameSystems_;

    // The behaviours of one type T in the loaded scenes, in the order of a walk over them, as of a
    // structure version: the behaviour, and the same object as a T (a cast done once).
    struct Typed {
        Behaviour* behaviour;
        void* typed;
    };
    struct TypedEntries {
        std::uint64_t version = ~std::uint64_t{0};
        std::vector<Typed> entries;
    };
    template <typename T>
    [[nodiscard]] const std::vector<Typed>& TypedList() const {
        const std::size_t slot = TypeSlot<T>();
        if (slot >= typedLists_.size()) typedLists_.resize(slot + 1);
        TypedEntries& list = typedLists_[slot];
        if (list.version != structureVersion_) {
            list.entries.clear();
            for (const Scene* scene : {activeScene_.get(), persistentScene_.get()})
                scene->ForEachObject([&list](GameObject& o) {
                    for (const auto& b : o.behaviours())
                        if (T* t = dynamic_cast<T*>(b.get()); t && !b->IsDestroyRequested())
                            list.entries.push_back({b.get(), t});
                });
            list.version = structureVersion_;
        }
        return list.entries;
    }
    [[nodiscard]] static bool Found(const Typed& e, bool includeInactive);
    static std::size_t NextTypeSlot();
    template <typename T>
    static std::size_t TypeSlot() {
        static const std::size_t slot = NextTypeSlot();
        return slot;
    }
    mutable std::vector<TypedEntries> typedLists_;  // by type slot

    static constexpr std::size_t kNoService = ~std::size_t{0};
    static std::size_t NextServiceSlot();
    template <typename T>
    static std::size_t ServiceSlot() {
        static const std::size_t slot = NextServiceSlot();
        return slot;
    }
    std::vector<void*> serviceSlots_;         // by slot: the service, or null
    std::vector<std::size_t> serviceOrder_;   // by slot: its index in services_
    std::vector<ServiceHolder> services_;     // creation order (destroyed in reverse)

    std::unique_ptr<PrefsStore> store_;
    std::unique_ptr<Clock> clock_;
    Random random_;

    double time_ = 0;
    double realTime_ = 0;
    double levelLoadTime_ = 0;
    double fixedTime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    float masterVolume_ = 1;
    std::uint64_t frameCount_ = 0;
    std::uint64_t structureVersion_ = 0;
    bool paused_ = false;
};

/// Read-only access to the current engine's clock, for rules code.
struct Time {
    [[nodiscard]] static float time() { return static_cast<float>(Engine::Current().time()); }
    [[nodiscard]] static double timeAsDouble() { return Engine::Current().time(); }
    [[nodiscard]] static float deltaTime() { return Engine::Current().deltaTime(); }
    [[nodiscard]] static float unscaledDeltaTime() { return Engine::Current().unscaledDeltaTime(); }
    [[nodiscard]] static float fixedDeltaTime() { return Engine::kFixedDeltaTime; }
    [[nodiscard]] static float realtimeSinceStartup() {
        return static_cast<float>(Engine::Current().realtimeSinceStartup());
    }
    [[nodiscard]] static float timeSinceLevelLoad() {
        return static_cast<float>(Engine::Current().timeSinceLevelLoad());
    }
    [[nodiscard]] static float timeScale() { return Engine::Current().timeScale(); }
    static void SetTimeScale(float s) { Engine::Current().SetTimeScale(s); }
    [[nodiscard]] static std::uint64_t frameCount() { return Engine::Current().frameCount(); }
};

/// Tolerance of due-time comparisons: sums of 1/60 s frames are not exact in binary.
inline constexpr double kTimeEpsilon = 1e-6;

}  // namespace engine
