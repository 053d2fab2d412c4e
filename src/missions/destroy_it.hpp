#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/reflect.hpp"

namespace game {

/// Carried by every police officer: turns it towards the player's new body whenever the player enters
/// or leaves a vehicle, and on its death takes it out of the police list and counts the kill.
class DestroyIt : public engine::Behaviour {
    GANGCITY_TYPE(DestroyIt)
    /// A tutorial officer: its death is not counted.
    bool tut = false;
    /// The officer's AI; the one on this object when unset.
    engine::Ref<engine::AICharacter> AI;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Bound to the officer's death.
    void RemoveIt();
    /// Removes the officer's object 3 s from now.
    void RemoveAfterSomeTime();
    /// The player's body changed: the AI drops its target and searches again.
    void updateTarget();

private:
    bool removed_ = false;
};

}  // namespace game
