#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/character/lock_on_aim.hpp"
#include "platform/kit/character/third_person_controller.hpp"

namespace engine::kit_test {

/// Counts the calls of an operation it is subscribed with (a delegate target for Events).
class CallCounter : public Behaviour {
    GANGCITY_TYPE(CallCounter)
    int calls = 0;
    void Count() { ++calls; }
};

/// An engine with an empty scene and small builders for characters and weapons standing on flat ground.
class CharacterTest : public ::testing::Test {
protected:
    template <typename T = ThirdPersonController>
    T& MakeCharacter(const std::string& name, glm::vec3 at, const std::string& tag = "Untagged",
                     float health = 100.f) {
        GameObject& object = GameObject::Create(name);
        object.tag = tag;
        object.transform().SetPosition(at);
        T& c = object.template AddComponent<T>();
        c.maxHealth = health;
        c.health = health;
        return c;
    }

    /// Turns `character` to face along the world direction (flat).
    static void Face(ThirdPersonController& character, glm::vec3 direction) {
        character.FaceTowards(character.transform().position() + direction);
    }

    /// A weapon record on a child of `holder`.
    static WeaponItem& MakeWeapon(GameObject& holder, const std::string& name, int kind) {
        GameObject& object = GameObject::Create(name, &holder.transform());
        WeaponItem& w = object.AddComponent<WeaponItem>();
        w.itemName = name;
        w.gunKind = kind;
        w.isMelee = kind == gun_kind::kFists;
        return w;
    }

    /// A character with an item manager holding one gun of `kind`, equipped at once.
    struct Gunman {
        ThirdPersonController* character;
        ItemManager* items;
        WeaponItem* gun;
    };
    Gunman MakeGunman(const std::string& name, glm::vec3 at, int kind) {
        ThirdPersonController& c = MakeCharacter(name, at, "Player");
        ItemManager& items = c.gameObject().AddComponent<ItemManager>();
        WeaponItem& gun = MakeWeapon(c.gameObject(), name + "Gun", kind);
        gun.equipTime = 0.f;
        EXPECT_TRUE(items.AddItemToSlot(gun, 0, kind, true, true));
        return {&c, &items, &gun};
    }

    Engine engine;
};

}  // namespace engine::kit_test
