/*
 * Drives the game: each Step advances the clocks, then runs starts, physics ticks, updates,
 * delayed calls, routines, late updates, destroys and a pending scene load, in that order.
 * Behaviours are reached through index lists into one shared array; destroyed ones leave a null
 * slot there until the compaction that ends the frame, so indices hold during a pass. Callbacks
 * may create, destroy or stop almost anything, so the passes work on copies, fixed counts or life
 * blocks whose object pointer is rechecked before use.
 */
#include "platform/engine.hpp"

#include <atomic>
#include <cmath>

#include <algorithm>
#include <filesystem>

#include "platform/cache_folder.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/reflect.hpp"
#include "platform/store/prefs_store.hpp"

namespace engine {

Engine* Engine::current_ = nullptr;

namespace {

// An empty folder name selects a store held in memory. If the folder cannot be created, the error
// is logged and the store is still opened at that path.
std::unique_ptr<PrefsStore> OpenStore(const std::string& dataFolder) {
    if (dataFolder.empty()) return std::make_unique<PrefsStore>(PrefsStore::InMemory());
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    if (ec) Log::Error("Cannot create the data folder {}: {}", dataFolder, ec.message());
    return std::make_unique<PrefsStore>(std::filesystem::path(dataFolder) / "prefs.db");
}

}  // namespace

Engine::Engine(EngineSettings settings)
    : settings_(std::move(settings)),
      activeScene_(std::make_unique<Scene>("")),
      persistentScene_(std::make_unique<Scene>("DontDestroyOnLoad")),
      store_(OpenStore(settings_.dataFolder)),
      clock_(std::make_unique<Clock>(settings_.device.utcOffsetMinutes)),
      random_(settings_.seed) {
    // An explicit cache folder wins, then the data folder, and the user's cache folder is the last
    // choice. The result can stay empty when the environment names no home.
    if (settings_.cacheFolder.empty())
        settings_.cacheFolder = settings_.dataFolder.empty()
                                    ? UserCacheFolder().string()
                                    : settings_.dataFolder;
    if (current_) Log::Error("A second engine was created while one is current; the new one takes over");
    current_ = this;
}

Engine::~Engine() {
    // Tear down with this engine current, so OnDestroy callbacks still reach it.
    Engine* previous = current_;
    current_ = this;
    UnloadScene(*activeScene_);
    UnloadScene(*persistentScene_);
    // Routines still listed after the scenes are gone have their coroutine frames freed here; an
    // empty handle marks a frame that was already destroyed.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    routinesByOwner_.clear();
    calls_.clear();
    callsByOwner_.clear();
    // Services go in reverse order of the list, so a later one can still use an earlier one while
    // it is torn down. The slot is cleared first, so a lookup during a service's own destruction
    // finds null.
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) {
        serviceSlots_[it->slot] = nullptr;
        it->get.reset();
    }
    // Flushed after the scenes and services are gone, so values they wrote while being torn down
    // are kept as well.
    if (store_) store_->FlushDurable();
    current_ = previous == this ? nullptr : previous;
}

// The counter is shared by all engines of the process, so a slot number stands for the same
// service in each of them.
std::size_t Engine::NextServiceSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

std::size_t Engine::NextTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// An object already being destroyed is not found, even when inactive ones are asked for.
bool Engine::Found(const Typed& e, bool includeInactive) {
    const Behaviour& b = *e.behaviour;
    if (b.IsDestroyRequested()) return false;
    return includeInactive || (b.gameObject().activeInHierarchy() && b.enabled());
}

// There is no null check here: code that may run without an engine must ask HasCurrent first.
Engine& Engine::Current() { return *current_; }
bool Engine::HasCurrent() { return current_ != nullptr; }

// Negative values and NaN both become 0, which freezes scaled time while real time goes on.
void Engine::SetTimeScale(float scale) { timeScale_ = std::max(0.f, scale); }

// NaN needs its own test because every comparison with it is false, so clamp would hand it through
// unchanged.
void Engine::SetMasterVolume(float v) { masterVolume_ = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// ---- frames ----

void Engine::Step(double realDt) {
    Engine* previous = current_;
    current_ = this;
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(realDt);
    deltaTime_ = static_cast<float>(realDt * timeScale_);
    time_ += realDt * timeScale_;
    realTime_ += realDt;
    clock_->Advance(realDt);

    // The list is swapped out before it runs, so a task posted by another task waits for the next
    // frame instead of extending this loop.
    std::vector<std::function<void()>> posted;
    posted.swap(posted_);
    for (auto& task : posted) task();

    // Starts come first because the fixed, update and late update passes skip behaviours that have
    // not started.
    RunStarts();
    RunFixedTicks();
    RunUpdates();
    // Iterates over a copy, so a system may add or remove systems during its step without
    // invalidating the loop.
    for (FrameSystem* s : std::vector<FrameSystem*>(frameSystems_)) s->FrameStep(deltaTime_);
    RunDelayedCalls();
    RunRoutines();
    RunLateUpdates();
    RunDestroys(false);
    // The name is moved out before loading, so a LoadScene call made by the new scene's callbacks
    // is kept for the next frame rather than overwritten.
    if (!pendingScene_.empty()) {
        std::string name;
        name.swap(pendingScene_);
        LoadSceneImmediate(name);
    }
    if (store_) store_->Tick(static_cast<float>(realDt));
    // Compaction renumbers the slots, so it must wait until no pass of this frame is still walking
    // the index lists.
    CompactBehaviours();
    current_ = previous ? previous : this;
}

void Engine::Advance(double seconds) {
    // Whole frames; a remainder of less than half a frame is not run.
    const auto frames = static_cast<long long>(seconds / kFrameTime + 0.5);
    for (long long i = 0; i < frames; ++i) Step(kFrameTime);
}

void Engine::Frames(int count) {
    for (int i = 0; i < count; ++i) Step(kFrameTime);
}

// Visits the listed behaviours in order; those `visit` returns true for (and destroyed ones) leave the
// list. Entries added during the walk wait for the next one, as behaviours added during a pass do.
template <typename Visit>
void Engine::Walk(std::vector<std::uint32_t>& list, Visit visit) {
    // Kept entries slide to the front and the gap before `n` is cut out; entries appended during
    // the walk lie beyond `n` and survive. For example, if the second of 4, 7, 9 leaves, the list
    // is briefly 4, 9, 9 and the last of these is erased. Access is by index because a callback
    // may make the vector grow.
    const std::size_t n = list.size();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t i = list[k];
        Behaviour* b = behaviours_[i];
        if (b && !visit(*b)) list[kept++] = i;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Engine::RunStarts() {
    Walk(toStart_, [](Behaviour& b) {
        if (b.started_) return true;
        // A behaviour that is disabled or inactive stays listed, so its Start comes in the first
        // frame in which it runs.
        if (!b.IsRunning()) return false;
        b.started_ = true;
        b.Start();
        return true;
    });
}

void Engine::RunFixedTicks() {
    const float frameDelta = deltaTime_;
    // Catches up in whole ticks: a frame worth two and a half ticks runs two and leaves the half
    // for later frames. The small tolerance keeps rounding in the summed times from delaying a
    // tick by a frame.
    while (fixedTime_ + kFixedDeltaTime <= time_ + kTimeEpsilon) {
        fixedTime_ += kFixedDeltaTime;
        // Code that reads the delta time during a tick must see the tick's length; the frame's own
        // value is put back after the loop.
        deltaTime_ = kFixedDeltaTime;
        Walk(toFixedUpdate_, [](Behaviour& b) {
            // The base FixedUpdate clears the wants flag, so a class that does not override it
            // costs one call and then leaves the list. The update and late update passes work the
            // same way.
            if (b.wantsFixedUpdate_ && b.started_ && b.IsRunning()) b.FixedUpdate();
            return !b.wantsFixedUpdate_;
        });
        for (FixedStepSystem* s : std::vector<FixedStepSystem*>(fixedSystems_)) s->FixedStep(kFixedDeltaTime);
    }
    deltaTime_ = frameDelta;
}

void Engine::RunUpdates() {
    Walk(toUpdate_, [](Behaviour& b) {
        if (b.wantsUpdate_ && b.started_ && b.IsRunning()) b.Update();
        return !b.wantsUpdate_;
    });
}

void Engine::RunLateUpdates() {
    Walk(toLateUpdate_, [](Behaviour& b) {
        if (b.wantsLateUpdate_ && b.started_ && b.IsRunning()) b.LateUpdate();
        return !b.wantsLateUpdate_;
    });
}

void Engine::CompactBehaviours() {
    if (!behavioursDirty_) return;
    std::erase(behaviours_, nullptr);
    for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->engineSlot_ = i;
    behavioursDirty_ = false;
    // Removing null slots shifts the positions, so the old indices are worthless and all four
    // lists are rebuilt. Order of attachment is kept.
    for (auto* list : {&toStart_, &toFixedUpdate_, &toUpdate_, &toLateUpdate_}) list->clear();
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        const Behaviour& b = *behaviours_[i];
        const auto at = static_cast<std::uint32_t>(i);
        if (!b.started_) toStart_.push_back(at);
        if (b.wantsFixedUpdate_) toFixedUpdate_.push_back(at);
        if (b.wantsUpdate_) toUpdate_.push_back(at);
        if (b.wantsLateUpdate_) toLateUpdate_.push_back(at);
    }
}

void Engine::UnlistBehaviour(Behaviour& b) {
    // The slot is compared with the pointer first, so unlisting twice does nothing. The slot is
    // nulled, not erased, to keep other indices valid during a walk.
    if (b.engineSlot_ < behaviours_.size() && behaviours_[b.engineSlot_] == &b) {
        behaviours_[b.engineSlot_] = nullptr;
        behavioursDirty_ = true;
    }
}

// ---- delayed calls ----

void Engine::ScheduleCall(Behaviour& owner, OpKey key, std::function<void()> call, float delay, float every) {
    // One call is recorded in three places under its sequence number: the data in `calls_`, the
    // due time in the queue and the number under its owner. A negative delay counts as 0, and a
    // negative `every` means the call fires once.
    const std::uint64_t seq = callSeq_++;
    const double due = time_ + std::max(0.f, delay);
    calls_.emplace(seq, DelayedCall{owner.Life(), &owner, std::move(key), std::move(call), due, every});
    callQueue_.push({due, seq});
    callsByOwner_[&owner].push_back(seq);
}

// The owner's list is unordered, so the last number fills the gap. The queue entry stays behind
// and is skipped when it surfaces, because its number is no longer in `calls_`.
void Engine::RemoveCall(std::unordered_map<std::uint64_t, DelayedCall>::iterator it) {
    if (auto owned = callsByOwner_.find(it->second.owner); owned != callsByOwner_.end()) {
        std::vector<std::uint64_t>& seqs = owned->second;
        if (auto at = std::find(seqs.begin(), seqs.end(), it->first); at != seqs.end()) {
            *at = seqs.back();
            seqs.pop_back();
        }
        if (seqs.empty()) callsByOwner_.erase(owned);
    }
    calls_.erase(it);
}

void Engine::CancelCalls(Behaviour& owner, const OpKey& key) {
    auto owned = callsByOwner_.find(&owner);
    if (owned == callsByOwner_.end()) return;
    // Matches are gathered first because RemoveCall edits the owner's list and may erase it. An
    // empty key matches all of the owner's calls.
    std::vector<std::uint64_t> doomed;
    for (std::uint64_t seq : owned->second)
        if (key.empty() || calls_.at(seq).key == key) doomed.push_back(seq);
    for (std::uint64_t seq : doomed) RemoveCall(calls_.find(seq));
}

bool Engine::HasCalls(const Behaviour& owner, const OpKey& key) const {
    auto owned = callsByOwner_.find(&owner);
    if (owned == callsByOwner_.end()) return false;
    return std::any_of(owned->second.begin(), owned->second.end(), [&](std::uint64_t seq) {
        const DelayedCall& c = calls_.at(seq);
        return c.target->object && (key.empty() || c.key == key);
    });
}

void Engine::RunDelayedCalls() {
    // Only calls that existed when the pass began may fire, earliest first; each fires at most once per
    // frame. Calls made during the pass and repeating calls that fired go back into the queue afterwards.
    const std::uint64_t limit = callSeq_;
    std::vector<DueCall> later;
    while (!callQueue_.empty() && callQueue_.top().due <= time_ + kTimeEpsilon) {
        const DueCall next = callQueue_.top();
        callQueue_.pop();
        auto it = calls_.find(next.seq);
        if (it == calls_.end()) continue;  // cancelled
        if (next.seq >= limit) {
            later.push_back(next);
            continue;
        }
        DelayedCall& c = it->second;
        if (!c.target->object) {
            RemoveCall(it);
            continue;
        }
        // The function is copied out because the entry may be gone before or while it runs: a
        // one-time call is removed first, and a repeating one may cancel itself.
        std::function<void()> call = c.call;
        // The next due time is counted from the last due time, not from now: a call due at 1.0
        // that repeats every 0.5 and fires at 1.2 is next due at 1.5. A zero interval still moves
        // forward by a small minimum.
        if (c.every >= 0.f) {
            // Repeating calls keep their overshoot so they do not drift.
            c.due += std::max(c.every, static_cast<float>(kTimeEpsilon * 10));
            later.push_back({c.due, next.seq});
        } else {
            // Removed before it runs, so inside the call IsInvoking no longer counts it and the
            // call may schedule itself anew.
            RemoveCall(it);
        }
        call();
    }
    for (const DueCall& d : later) callQueue_.push(d);
    // Cancelled calls leave their queue entries behind; rebuild the queue before they outnumber the calls.
    // Only here, between passes: during one, a live call may sit outside the queue (in `later`).
    if (callQueue_.size() > 2 * calls_.size() + 64) {
        // With 10 live calls the rebuild starts above 84 queue entries; the constant part spares
        // small queues from frequent rebuilding.
        std::vector<DueCall> live;
        live.reserve(calls_.size());
        for (const auto& [seq, c] : calls_) live.push_back({c.due, seq});
        callQueue_ = decltype(callQueue_)(std::greater<>(), std::move(live));
    }
}

// ---- routines ----

RoutineHandle Engine::StartRoutine(Behaviour& owner, Routine routine) {
    // Release hands the coroutine to this function, so each way out must either list the handle or
    // destroy it. A result of 0 means that nothing was started; real handles count from 1.
    auto handle = routine.Release();
    if (!handle) return 0;
    if (!owner.gameObject().activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '{}' is inactive", owner.name());
        handle.destroy();
        return 0;
    }
    const RoutineHandle id = ++routineSeq_;
    // Recorded before the entry is pushed, so the current size is the index the new entry will
    // get.
    routinesByOwner_[&owner].push_back(routines_.size());
    routines_.push_back({id, owner.Life(), &owner, handle});
    ++owner.liveRoutines_;
    // Run at once up to the first wait.
    ResumeRoutine(routines_.size() - 1);
    return id;
}

// The routine list only grows between the compactions at the end of RunRoutines, so an index stays valid
// across the resume (an entry's address does not: the list may grow meanwhile).
bool Engine::ResumeRoutine(std::size_t index) {
    auto handle = routines_[index].handle;
    // While this is set, stopping the routine just marks it; destroying a coroutine frame that is
    // executing would be invalid. The mark is honoured below, once the routine has suspended.
    routines_[index].running = true;
    handle.resume();
    RoutineEntry* it = &routines_[index];
    it->running = false;
    if (handle.done() || it->stopped) {
        handle.destroy();
        it->handle = {};
        it->stopped = true;
        // The owner may have been destroyed during the resume, so the count is lowered through its
        // life block and not through the raw pointer.
        if (Behaviour* owner = static_cast<Behaviour*>(it->owner->object)) --owner->liveRoutines_;
        return false;
    }
    return true;
}

bool Engine::WaitDone(const RoutineWait& wait) const {
    // A wait always spans a frame boundary, so no routine resumes inside the frame that suspended it.
    if (frameCount_ <= wait.frame) return false;
    switch (wait.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::NextFrame:
            return true;
        case RoutineWait::Kind::ScaledUntil:
            return time_ + kTimeEpsilon >= wait.until;
        case RoutineWait::Kind::RealUntil:
            return realTime_ + kTimeEpsilon >= wait.until;
        // A condition wait with no function set counts as met.
        case RoutineWait::Kind::Condition:
            return !wait.condition || wait.condition();
    }
    return true;
}

void Engine::RunRoutines() {
    // Routines started during the pass wait for the next one.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const RoutineEntry& r = routines_[i];
        // Finished and stopped entries keep their place during the pass, which keeps the indices
        // held in `routinesByOwner_` correct.
        if (r.stopped || !r.owner->object) continue;
        if (!WaitDone(r.handle.promise().wait)) continue;
        ResumeRoutine(i);
    }
    // If nothing was erased, positions have not moved and the owner index still fits; otherwise it
    // is rebuilt from scratch.
    if (std::erase_if(routines_, [](const RoutineEntry& r) { return r.stopped; }) == 0) return;
    routinesByOwner_.clear();
    for (std::size_t i = 0; i < routines_.size(); ++i) routinesByOwner_[routines_[i].ownerPtr].push_back(i);
}

void Engine::StopRoutine(Behaviour& owner, RoutineHandle handle) {
    auto owned = routinesByOwner_.find(&owner);
    if (owned == routinesByOwner_.end()) return;
    for (std::size_t i : owned->second) {
        RoutineEntry& r = routines_[i];
        if (r.id != handle || r.ownerPtr != &owner || r.stopped) continue;
        r.stopped = true;
        // A routine that stops itself is still executing, so ResumeRoutine frees it and lowers the
        // count after it suspends. Any other is freed here at once.
        if (!r.running) {
            r.handle.destroy();
            r.handle = {};
            --owner.liveRoutines_;
        }
    }
}

void Engine::StopRoutines(Behaviour& owner) {
    if (owner.liveRoutines_ == 0) return;
    auto owned = routinesByOwner_.find(&owner);
    if (owned == routinesByOwner_.end()) return;
    for (std::size_t i : owned->second) {
        RoutineEntry& r = routines_[i];
        if (r.ownerPtr != &owner || r.stopped) continue;
        r.stopped = true;
        if (!r.running) {
            r.handle.destroy();
            r.handle = {};
            --owner.liveRoutines_;
        }
    }
}

// ---- object lifecycle ----

Engine::ConstructionBatch::ConstructionBatch() { ++Engine::Current().constructionDepth_; }

// Batches may nest; the count reaches 0 when the outermost one closes, and that one activates
// everything collected.
Engine::ConstructionBatch::~ConstructionBatch() {
    Engine& e = Engine::Current();
    if (--e.constructionDepth_ == 0) e.FlushConstruction();
}

void Engine::OnBehaviourAttached(Behaviour& behaviour) {
    ++structureVersion_;
    const auto at = static_cast<std::uint32_t>(behaviours_.size());
    behaviour.engineSlot_ = behaviours_.size();
    behaviours_.push_back(&behaviour);
    // Added to all lists without checking what the class overrides; the walks drop it from those
    // it does not need.
    for (auto* list : {&toStart_, &toFixedUpdate_, &toUpdate_, &toLateUpdate_}) list->push_back(at);
    if (constructionDepth_ > 0) {
        behaviour.constructing_ = true;
        constructed_.push_back(behaviour.Life());
        return;
    }
    if (behaviour.gameObject().activeInHierarchy()) RunActivation(behaviour);
}

void Engine::FlushConstruction() {
    // Everything added in the batch is activated in the order it was added, whichever object it sits on.
    std::vector<std::shared_ptr<LifeBlock>> pending;
    // Swapped out so that a batch opened by an Awake during this flush collects into a fresh list.
    // All construction marks are cleared before the first activation, because RunActivation
    // ignores marked behaviours and an early Awake may activate a later member.
    pending.swap(constructed_);
    for (auto& life : pending)
        if (auto* b = static_cast<Behaviour*>(life->object)) b->constructing_ = false;
    for (auto& life : pending) {
        auto* b = static_cast<Behaviour*>(life->object);
        if (b && b->gameObject().activeInHierarchy()) RunActivation(*b);
    }
}

void Engine::RunActivation(Behaviour& b) {
    if (b.destroyRequested_ || b.constructing_) return;
    if (!b.awoken_) {
        // Raised before the call, so an Awake that triggers activation again does not run twice.
        b.awoken_ = true;
        b.Awake();
    }
    // Checked after Awake, which may have disabled the behaviour or deactivated its object;
    // OnEnable is then left for a later activation.
    if (b.enabled_ && !b.enabledCalled_ && b.gameObject().activeInHierarchy() && !b.destroyRequested_) {
        b.enabledCalled_ = true;
        b.OnEnable();
    }
}

void Engine::RunDeactivation(Behaviour& b) {
    if (!b.enabledCalled_) return;
    // Cleared first, so IsRunning is already false inside OnDisable and a nested deactivation does
    // nothing.
    b.enabledCalled_ = false;
    b.OnDisable();
}

void Engine::RequestDestroy(Object* object, float delay) {
    if (!object || object->destroyRequested_) return;
    // The object is not marked yet, so it may be queued more than once. The request that comes due
    // first destroys it, and the others find its life block empty.
    destroys_.push({object->Life(), time_ + std::max(0.f, delay), destroySeq_++});
}

void Engine::RunDestroys(bool all) {
    // Destroys asked for by OnDestroy callbacks run in the same pass. Those due together run in the
    // order they were asked for.
    for (;;) {
        std::vector<PendingDestroy> due;
        while (!destroys_.empty() && (all || destroys_.top().due <= time_ + kTimeEpsilon)) {
            if (destroys_.top().target->object) due.push_back(destroys_.top());
            destroys_.pop();
        }
        if (due.empty()) return;
        std::sort(due.begin(), due.end(), [](const PendingDestroy& a, const PendingDestroy& b) { return a.seq < b.seq; });
        // Checked again because an earlier destroy in this batch may have taken the object with
        // it, as a parent does with its children.
        for (const PendingDestroy& d : due)
            if (d.target->object) DestroyNow(d.target->object);
    }
}

void Engine::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyGameObjectNow(*go);
    } else if (auto* b = dynamic_cast<Behaviour*>(object)) {
        DestroyBehaviourNow(*b);
    }
}

void Engine::DestroyBehaviourNow(Behaviour& b) {
    if (b.destroyRequested_) return;
    ++structureVersion_;
    // Marked before any callback, so a repeated destroy returns at once and OnDisable cannot lead
    // to a new activation.
    b.destroyRequested_ = true;
    RunDeactivation(b);
    StopRoutines(b);
    if (b.awoken_) b.OnDestroy();
    // Cancelled after OnDestroy, so calls scheduled from that callback go as well.
    CancelCalls(b, OpKey{});
    UnlistBehaviour(b);
    // Erasing the owning pointer deletes the behaviour, so `b` must not be touched after this.
    auto& list = b.gameObject_->behaviours_;
    std::erase_if(list, [&](const std::unique_ptr<Behaviour>& p) { return p.get() == &b; });
    // Once more now that it is gone: a type list made during its OnDisable or OnDestroy still held it.
    ++structureVersion_;
}

void Engine::DestroyGameObjectNow(GameObject& root) {
    if (root.destroyRequested_) return;
    ++structureVersion_;
    // Children first, then the parent.
    std::vector<GameObject*> order;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        for (Transform* c : o.transform_.children_) collect(c->gameObject());
        order.push_back(&o);
    };
    collect(root);
    // The whole tree is marked before any callback runs, so a request to destroy one of its
    // objects from a callback is ignored.
    for (GameObject* o : order) o->destroyRequested_ = true;
    // Life blocks are held instead of pointers because a callback may delete a behaviour that has
    // not had its turn.
    std::vector<std::shared_ptr<LifeBlock>> lives;
    for (GameObject* o : order)
        for (auto& b : o->behaviours_) lives.push_back(b->Life());
    // All behaviours of the tree are disabled and their routines stopped before the first
    // OnDestroy, so no OnDestroy meets a part of the tree that is still running.
    for (auto& life : lives)
        if (auto* b = static_cast<Behaviour*>(life->object)) {
            RunDeactivation(*b);
            StopRoutines(*b);
        }
    for (auto& life : lives)
        if (auto* b = static_cast<Behaviour*>(life->object)) {
            b->destroyRequested_ = true;
            if (b->awoken_) b->OnDestroy();
            CancelCalls(*b, OpKey{});
        }
    for (auto& life : lives)
        if (auto* b = static_cast<Behaviour*>(life->object)) UnlistBehaviour(*b);
    // An OnDestroy may have parented something new under the tree; it goes with it.
    order.clear();
    collect(root);
    if (Transform* parent = root.transform_.parent_) std::erase(parent->children_, &root.transform_);
    root.transform_.parent_ = nullptr;
    Scene& scene = *root.scene_;
    // Taken out in `order`, so they are deleted children before parents.
    std::vector<std::unique_ptr<GameObject>> doomed;
    for (GameObject* o : order)
        if (o->scene_ == &scene && o->sceneSlot_ < scene.objects_.size() && scene.objects_[o->sceneSlot_].get() == o) {
            doomed.push_back(std::move(scene.objects_[o->sceneSlot_]));
            scene.holes_ = true;
        }
    // During a scene unload the emptied slots stay until UnloadScene compacts once at the end,
    // instead of after each root.
    if (unloading_ == 0) scene.Compact();
    // Once more now that the tree is out of its scene: a type list made during one of its OnDisable or
    // OnDestroy calls still held it.
    ++structureVersion_;
    for (GameObject* o : order) {
        // Behaviours attached by an OnDestroy callback are not in `lives`, so they are unlisted
        // here before their objects are deleted.
        for (auto& b : o->behaviours_) UnlistBehaviour(*b);
        o->transform_.children_.clear();
        o->transform_.parent_ = nullptr;
    }
    for (auto& p : doomed) p.reset();
}

void Engine::MoveToPersistent(GameObject& root) {
    if (root.scene_ == persistentScene_.get()) return;
    ++structureVersion_;
    if (root.transform_.parent_) {
        Log::Error("DontDestroyOnLoad only works for root objects ({})", root.name);
        return;
    }
    Scene& from = *root.scene_;
    std::vector<GameObject*> tree;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        tree.push_back(&o);
        for (Transform* c : o.transform_.children_) collect(c->gameObject());
    };
    collect(root);
    // In creation order, as they stood in the scene they leave.
    std::sort(tree.begin(), tree.end(), [](const GameObject* a, const GameObject* b) { return a->sceneSlot_ < b->sceneSlot_; });
    for (GameObject* o : tree) {
        // The slot must still hold this object before its ownership is moved. Emptied slots stay
        // until the compaction after the loop, so the remaining slot numbers hold.
        if (o->scene_ != &from || from.objects_[o->sceneSlot_].get() != o) continue;
        persistentScene_->Add(std::move(from.objects_[o->sceneSlot_]));
        from.holes_ = true;
    }
    from.Compact();
}

// ---- scenes ----

void Engine::RegisterScene(std::string name, SceneBuilder builder) { sceneBuilders_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(const std::string& name) const { return sceneBuilders_.count(name) > 0; }

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, builder] : sceneBuilders_) names.push_back(name);
    return names;
}

// Just notes the name; the load happens near the end of the frame. A second request before then
// replaces the first.
void Engine::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene '{}' couldn't be loaded because it has not been added to the build", name);
        return;
    }
    pendingScene_ = name;
}

void Engine::UnloadScene(Scene& scene) {
    ++unloading_;
    for (GameObject* root : scene.Roots()) DestroyGameObjectNow(*root);
    --unloading_;
    scene.Compact();
}

void Engine::LoadSceneImmediate(const std::string& name) {
    auto it = sceneBuilders_.find(name);
    if (it == sceneBuilders_.end()) {
        Log::Error("Scene '{}' couldn't be loaded because it has not been added to the build", name);
        return;
    }
    Engine* previous = current_;
    current_ = this;
    // The old scene is torn down before the store is flushed, so what its OnDestroy callbacks save
    // is included.
    UnloadScene(*activeScene_);
    // A scene change is a point the player's progress must be kept at, power cut or not.
    if (store_) store_->FlushDurable();
    activeScene_ = std::make_unique<Scene>(name);
    ++structureVersion_;
    levelLoadTime_ = time_;
    {
        // Holds back Awake and OnEnable until the builder has finished, so they can find all
        // objects of the scene. The listeners below run after them, but before any Start.
        ConstructionBatch batch;
        it->second(*activeScene_);
    }
    for (auto& listener : std::vector(sceneLoadedListeners_)) listener(name);
    current_ = previous ? previous : this;
}

void Engine::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    sceneLoadedListeners_.push_back(std::move(listener));
}

GameObject* Engine::FindObject(std::string_view nameOrPath) const {
    // The active scene is searched first, so its object hides a persistent one of the same name.
    if (GameObject* o = activeScene_->Find(nameOrPath)) return o;
    return persistentScene_->Find(nameOrPath);
}

// ---- systems, tasks, application lifecycle ----

void Engine::AddFixedStepSystem(FixedStepSystem* system) { fixedSystems_.push_back(system); }
void Engine::RemoveFixedStepSystem(FixedStepSystem* system) { std::erase(fixedSystems_, system); }
void Engine::AddFrameSystem(FrameSystem* system) { frameSystems_.push_back(system); }
void Engine::RemoveFrameSystem(FrameSystem* system) { std::erase(frameSystems_, system); }

void Engine::Post(std::function<void()> task) { posted_.push_back(std::move(task)); }

void Engine::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // The count is fixed before the callbacks, so behaviours added by one are not told. Destroyed
    // ones leave null slots, which the loop skips.
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->IsRunning()) b->OnApplicationPause(paused);
    if (store_) {
        if (paused) {
            store_->FlushDurable();
        } else {
            store_->Flush();
        }
    }
}

void Engine::Quit() {
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->IsRunning()) b->OnApplicationQuit();
    // Flushed after the callbacks, so values they store while quitting are kept. Nothing is
    // destroyed here.
    if (store_) store_->FlushDurable();
}

void Engine::SetStore(std::unique_ptr<PrefsStore> store) {
    // The old store is flushed before it is replaced. A null store is accepted; the engine checks
    // for one before each use here.
    if (store_) store_->FlushDurable();
    store_ = std::move(store);
}

}  // namespace engine
