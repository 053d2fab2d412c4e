#include "app/auto_player_traffic.hpp"

#include <fmt/format.h>

#include <glm/glm.hpp>

#include <cmath>
#include <limits>
#include <ostream>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "traffic/traffic_manager.hpp"
#include "traffic/traffic_vehicle_path_handler.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game::app {

namespace {

constexpr double kStartAfter = 15.0;
constexpr double kLineEvery = 30.0;
constexpr float kInFront = 9.f;

const char* PhaseName(int phase) {
    static const char* const kNames[] = {"waits for traffic", "steps in front of a traffic car", "gets into it",
                                         "runs over a pedestrian", "rams a traffic car", "gets out", "is done"};
    return kNames[phase];
}

bool IsTrafficCar(const engine::GameObject& o) { return o.name == "AIVehicle" && !o.transform().parent(); }
bool IsPedestrian(const engine::GameObject& o) { return o.name == "Pedestrian(Clone)" && !o.transform().parent(); }

/// The nearest live object `pick` accepts, within `reach` metres of `from`.
template <typename Pick>
engine::GameObject* Nearest(engine::Engine& engine, glm::vec3 from, float reach, Pick pick) {
    engine::GameObject* best = nullptr;
    float bestDistance = reach;
    for (engine::GameObject* o : engine.activeScene().Objects()) {
        if (o->IsDestroyRequested() || !o->activeInHierarchy() || !pick(*o)) continue;
        const float d = glm::distance(o->transform().position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    return best;
}

bool Dead(const engine::GameObject& person) {
    const auto* ai = person.GetComponent<engine::AICharacter>();
    return !ai || ai->IsDead();
}

}  // namespace

void TrafficActivity::SetPhase(Phase phase, const std::string& why) {
    phase_ = phase;
    phaseSince_ = now_;
    note_(fmt::format("player {} ({})", PhaseName(static_cast<int>(phase)), why));
}

void TrafficActivity::Watch(engine::Engine& engine) {
    if (now_ < nextScan_) return;
    nextScan_ = now_ + 0.5;
    for (engine::GameObject* o : engine.activeScene().Objects()) {
        const bool car = IsTrafficCar(*o);
        if (!car && !IsPedestrian(*o)) continue;
        auto [it, fresh] = seen_.try_emplace(o->Life(), Seen{car, false});
        if (fresh) ++(car ? spawnedCars_ : spawnedPeople_);
        if (!car && !it->second.ended && Dead(*o)) {
            it->second.ended = true;
            ++pedestriansKilled_;
            note_(fmt::format("traffic: a pedestrian is killed at ({:.0f}, {:.0f})", o->transform().position().x,
                              o->transform().position().z));
        }
        if (car && !it->second.ended) {
            const auto* health = o->GetComponent<VehicleHealth>();
            if (health && health->health <= 0.f) {
                it->second.ended = true;
                ++carsWrecked_;
                note_("traffic: a traffic car is wrecked");
            }
        }
    }
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->first->object) {
            ++it;
            continue;
        }
        if (!it->second.ended) ++(it->second.car ? recycledCars_ : recycledPeople_);
        it = seen_.erase(it);
    }
    if (now_ >= nextLine_) {
        nextLine_ += kLineEvery;
        if (const TrafficManager* m = TrafficManager::manager.get())
            note_(fmt::format("traffic: {} cars and {} pedestrians alive (limits {} and {}), spawned {} and {}, "
                              "recycled {} and {}",
                              m->VehiclesActive, m->HumansActive, m->AmountOFVehicles, m->AmountOfNPC, spawnedCars_,
                              spawnedPeople_, recycledCars_, recycledPeople_));
    }
}

bool TrafficActivity::Drive(engine::Engine& engine) {
    GameManager* gm = GameManager::Instance.get();
    engine::GameObject* car = gm ? gm->CurrentVehicle.get() : nullptr;
    auto* controller = car ? car->GetComponent<engine::CarController>() : nullptr;
    engine::GameObject* target = target_.get();
    if (!controller || !target) return false;
    const glm::vec3 local = car->transform().InverseTransformPoint(target->transform().position());
    const float angle = std::atan2(local.x, local.z);
    controller->externalController = true;
    controller->steerInput = glm::clamp(angle / glm::radians(30.f), -1.f, 1.f);
    controller->throttleInput = std::fabs(angle) > glm::radians(100.f) ? 0.4f : 0.8f;
    controller->brakeInput = 0.f;
    (void)engine;
    return true;
}

bool TrafficActivity::Step(engine::Engine& engine) {
    now_ = engine.time();
    if (start_ < 0) {
        start_ = now_;
        nextLine_ = now_ + kLineEvery;
    }
    Watch(engine);
    GameManager* gm = GameManager::Instance.get();
    if (!gm || phase_ == Phase::Done) return false;
    if (gm->OtherPanelactive || engine.timeScale() == 0.f) return true;
    auto* player = dynamic_cast<engine::ThirdPersonController*>(gm->PlayerController.get());
    if (!player || player->IsDead()) return phase_ != Phase::Wait;
    const double inPhase = now_ - phaseSince_;
    const glm::vec3 me = gm->Character ? gm->Character->transform().position() : glm::vec3(0.f);
    switch (phase_) {
        case Phase::Wait:
            if (now_ - start_ < kStartAfter) return true;
            if (gm->InCar) {
                gm->ExitCar(false);
                return true;
            }
            if (inPhase > 90) {
                SetPhase(Phase::Done, "no traffic car came");
                return false;
            }
            if (engine::GameObject* car = Nearest(engine, me, 120.f, [](const engine::GameObject& o) {
                    const auto* f = o.GetComponent<TrafficVehiclePathHandler>();
                    return IsTrafficCar(o) && f && f->AIActive;
                })) {
                car_ = car;
                player->isRunning = true;
                SetPhase(Phase::StepInFront, fmt::format("one is {:.0f} m away", glm::distance(car->transform().position(), me)));
            }
            return true;
        case Phase::StepInFront: {
            engine::GameObject* car = car_.get();
            const auto* f = car ? car->GetComponent<TrafficVehiclePathHandler>() : nullptr;
            if (!f || inPhase > 60) {
                car_.reset();
                SetPhase(Phase::Wait, "lost sight of it");
                return true;
            }
            const glm::vec3 ahead = car->transform().position() + car->transform().forward() * kInFront;
            if (static_cast<int>(inPhase * 2) != static_cast<int>((inPhase - engine.deltaTime()) * 2) || inPhase < 0.05)
                player->MoveTo(ahead);
            const bool stopped = f->vehicleSpeed < 2.f && glm::distance(me, car->transform().position()) < 12.f;
            if (stopped) {
                player->StopMoving();
                SetPhase(Phase::GetIn, fmt::format("the car stopped {:.1f} m from him", glm::distance(me, car->transform().position())));
            }
            return true;
        }
        case Phase::GetIn: {
            engine::GameObject* car = car_.get();
            auto* handler = car ? car->GetComponent<VechicleManager>() : nullptr;
            if (!handler) {
                SetPhase(Phase::Wait, "the car is gone");
                return true;
            }
            if (gm->InCar && gm->CurrentVehicle.get() == car) {
                ++carsTaken_;
                note_("traffic: the player takes a traffic car");
                SetPhase(Phase::RunOver, "seated");
            } else if (inPhase < 0.05) {
                handler->EnterCar();
            } else if (inPhase > 6) {
                SetPhase(Phase::Wait, "the car would not take him");
            }
            return true;
        }
        case Phase::RunOver: {
            if (!gm->InCar) {
                SetPhase(Phase::Wait, "no longer in the car");
                return true;
            }
            if (pedestriansKilled_ > 0 || inPhase > 90) {
                target_.reset();
                SetPhase(Phase::Ram, pedestriansKilled_ > 0 ? "a pedestrian is dead" : "nobody in reach");
                return true;
            }
            if (!target_ || Dead(*target_))
                target_ = Nearest(engine, me, 150.f, [](const engine::GameObject& o) { return IsPedestrian(o) && !Dead(o); });
            if (!Drive(engine) && inPhase > 90) SetPhase(Phase::Ram, "nobody in reach");
            return true;
        }
        case Phase::Ram: {
            if (!gm->InCar) {
                SetPhase(Phase::Done, "no longer in the car");
                return true;
            }
            engine::GameObject* driven = gm->CurrentVehicle.get();
            if (carsWrecked_ > 0 || inPhase > 240) {
                SetPhase(Phase::GetOut, carsWrecked_ > 0 ? "a traffic car is wrecked" : "gives up");
                return true;
            }
            // Rams again and again: backs off after each hit, so that the next one is a new blow. Each run
            // goes for the nearest traffic car, one standing at a light first.
            const double cycle = std::fmod(inPhase, 7.0);
            const auto* health = target_ ? target_->GetComponent<VehicleHealth>() : nullptr;
            if (!target_ || target_->IsDestroyRequested() || (health && health->health <= 0.f) || cycle < 0.02) {
                auto standing = [driven](const engine::GameObject& o) {
                    const auto* f = o.GetComponent<TrafficVehiclePathHandler>();
                    return IsTrafficCar(o) && &o != driven && f && f->vehicleSpeed < 5.f;
                };
                engine::GameObject* next = Nearest(engine, me, 150.f, standing);
                if (!next)
                    next = Nearest(engine, me, 150.f, [driven](const engine::GameObject& o) {
                        return IsTrafficCar(o) && &o != driven;
                    });
                if (next) target_ = next;
                health = target_ ? target_->GetComponent<VehicleHealth>() : nullptr;
            }
            auto* controller = driven ? driven->GetComponent<engine::CarController>() : nullptr;
            const bool close = target_ && glm::distance(target_->transform().position(), me) < 6.f;
            if (cycle > 5.0 || (close && cycle > 2.0)) {
                if (controller) {
                    controller->externalController = true;
                    controller->throttleInput = 0.f;
                    controller->brakeInput = 1.f;
                    controller->steerInput = 0.f;
                }
            } else {
                static_cast<void>(Drive(engine));
            }
            return true;
        }
        case Phase::GetOut:
            if (gm->CurrentVehicle)
                if (auto* controller = gm->CurrentVehicle->GetComponent<engine::CarController>()) {
                    controller->throttleInput = 0.f;
                    controller->brakeInput = 1.f;
                    if (inPhase > 2) controller->externalController = false;
                }
            if (inPhase > 2) {
                if (gm->InCar) gm->ExitCar(false);
                SetPhase(Phase::Done, "back on foot");
            }
            return true;
        case Phase::Done:
            return false;
    }
    return false;
}

void TrafficActivity::Summary(std::ostream& out) const {
    out << fmt::format("  traffic: cars spawned {}, recycled {}, taken {}, wrecked {}; pedestrians spawned {}, "
                       "recycled {}, killed {}\n",
                       spawnedCars_, recycledCars_, carsTaken_, carsWrecked_, spawnedPeople_, recycledPeople_,
                       pedestriansKilled_);
}

}  // namespace game::app
