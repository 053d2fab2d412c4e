/*
 * Checks how scenes are loaded and searched, and how behaviours are reached by name through
 * reflection. Two registered scenes fill themselves with recorders, and tests load them, run
 * frames and compare the journal or the objects that can still be found. Look-ups by type are held
 * against a plain walk over both scenes after each change. The reflection tests read, write and
 * call members of a small described type using text values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/reflect.hpp"
#include "recorder.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// The journal is declared before the engine, so it is destroyed after it and can still take
// entries during teardown. The scene loaders capture this fixture and run only when a test loads
// the scene; nothing is loaded at the start.
struct SceneFixture : ::testing::Test {
    std::vector<std::string> journal;
    Engine engine;
    SceneFixture() {
        engine.RegisterScene("One", [this](Scene&) {
            GameObject::Create("a").AddComponent<Recorder>(journal, "one");
            GameObject& keep = GameObject::Create("Keeper");
            keep.AddComponent<Recorder>(journal, "keeper");
            // Moves the object out of the scene being loaded, so unloading "One" does not destroy
            // it.
            DontDestroyOnLoad(keep);
        });
        engine.RegisterScene("Two", [this](Scene&) { GameObject::Create("b").AddComponent<Recorder>(journal, "two"); });
    }
};

TEST_F(SceneFixture, LoadingIsDeferredToTheEndOfTheFrameAndPersistentObjectsSurvive) {
    engine.LoadSceneImmediate("One");
    ASSERT_NE(engine.FindObject("Keeper"), nullptr);
    // Drops the Awake and OnEnable entries written by the immediate load, leaving the journal to
    // show only the frame with the deferred load.
    journal.clear();
    engine.LoadScene("Two");
    EXPECT_EQ(engine.activeScene().name(), "One");
    engine.Frames(1);
    EXPECT_EQ(engine.activeScene().name(), "Two");
    EXPECT_EQ(engine.FindObject("a"), nullptr);
    EXPECT_NE(engine.FindObject("Keeper"), nullptr);
    // The order shows the frame at work: the pending Starts run first, then the old scene is torn
    // down, and only then does the new one awake. "two.Start" is absent because it waits for the
    // next frame, and the keeper has no OnDisable because it is not unloaded.
    EXPECT_THAT(journal, ElementsAre("one.Start", "keeper.Start", "one.OnDisable", "one.OnDestroy", "two.Awake",
                                     "two.OnEnable"));
}

TEST_F(SceneFixture, TheLoadableScenesAreListedByName) {
    EXPECT_THAT(engine.SceneNames(), ElementsAre("One", "Two"));
    engine.RegisterScene("Alpha", [](Scene&) {});
    // "Alpha" is registered last but listed first, so the order is by name and not by
    // registration.
    EXPECT_THAT(engine.SceneNames(), ElementsAre("Alpha", "One", "Two"));
}

TEST_F(SceneFixture, GameTimeGoesOnAcrossLoadsAndTimeSinceLoadRestarts) {
    engine.LoadSceneImmediate("One");
    engine.Advance(2);
    engine.LoadScene("Two");
    engine.Frames(1);
    // The frame that ends with the load still counts, giving 2 s plus 1/60 s. The time since the
    // load is 0 because no frame has run in the new scene yet.
    EXPECT_NEAR(engine.time(), 2 + 1 / 60.0, 1e-6);
    EXPECT_NEAR(engine.timeSinceLevelLoad(), 0, 1e-9);
}

TEST_F(SceneFixture, AnUnknownSceneIsRefusedWithOneErrorLine) {
    engine.LoadSceneImmediate("One");
    LogCapture log;
    engine.LoadScene("Nowhere");
    engine.Frames(1);
    EXPECT_EQ(engine.activeScene().name(), "One");
    EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(SceneFixture, FindByPathAndFindObjectOfType) {
    engine.LoadSceneImmediate("One");
    GameObject& root = GameObject::Create("Root");
    GameObject& mid = GameObject::Create("Mid", &root.transform());
    GameObject::Create("Leaf", &mid.transform());
    EXPECT_EQ(engine.FindObject("Root/Mid/Leaf")->name, "Leaf");
    // A path has to name each level, so leaving out "Mid" finds nothing.
    EXPECT_EQ(engine.FindObject("Root/Leaf"), nullptr);
    mid.SetActive(false);
    EXPECT_NE(engine.FindObject("Root/Mid/Leaf"), nullptr);  // inactive objects are found by name
    EXPECT_NE(engine.FindObjectOfType<Recorder>(), nullptr);
}

// Has one member for each kind of value the reflection tests use: numbers, a flag, text, a
// reference, a list and two operations. The starting values matter, since the tests expect coins
// at 5 and speed at 1.5 before any write.
struct Reflected : Behaviour {
    GANGCITY_TYPE(Reflected)
    int coins = 5;
    float speed = 1.5f;
    bool open = false;
    std::string label = "x";
    Ref<GameObject> target;
    std::vector<Ref<GameObject>> entries;
    // The float is truncated before the sum, and the result is the new total: 5 coins with Add(3,
    // 2) gives 10.
    int Add(int a, float b) { return coins += a + static_cast<int>(b); }
    void Toggle() { open = !open; }
};
// The strings given here are the names by which the tests find fields and operations; the
// operations are also found by their member pointer.
GANGCITY_DESCRIBE(Reflected, Behaviour) {
    t.Field("coins", &Reflected::coins)
        .Field("speed", &Reflected::speed)
        .Field("open", &Reflected::open)
        .Field("label", &Reflected::label)
        .Field("target", &Reflected::target)
        .Field("entries", &Reflected::entries)
        .Op("Add", &Reflected::Add)
        .Op("Toggle", &Reflected::Toggle);
}

// Tools that keep lists of objects (the automatic player's panel watch) rebuild them when the tree
// changes, and only then; world poses read after a parent moves are the new ones.
TEST_F(SceneFixture, TheStructureVersionMovesWithTheTreeAndWorldPosesFollowTheirParents) {
    std::uint64_t seen = engine.structureVersion();
    // Compares with the version last seen and then takes the current one as the new baseline, so
    // each call reports only what happened since the call before it.
    const auto changed = [&] {
        const bool moved = engine.structureVersion() != seen;
        seen = engine.structureVersion();
        return moved;
    };
    GameObject& parent = GameObject::Create("Parent");
    EXPECT_TRUE(changed()) << "an object made";
    GameObject& child = GameObject::Create("Child");
    child.transform().SetLocalPosition({1.f, 0.f, 0.f});
    // Called only to reset the baseline, so that making "Child" is not mistaken for the effect of
    // adding the behaviour.
    changed();
    child.AddComponent<Recorder>(journal, "child");
    EXPECT_TRUE(changed()) << "a behaviour added";
    child.transform().SetParent(&parent.transform(), false);
    EXPECT_TRUE(changed()) << "re-parented";
    parent.transform().SetPosition({0.f, 5.f, 0.f});
    child.SetActive(false);
    child.SetActive(true);
    engine.Frames(2);
    EXPECT_FALSE(changed()) << "moves, activation and frames leave the tree as it is";
    // The child's local (1, 0, 0) added to the parent's (0, 5, 0).
    EXPECT_EQ(child.transform().position(), glm::vec3(1.f, 5.f, 0.f));
    // A quarter turn about +Y carries +X to -Z and +Z to +X. The child's offset of 1 along X
    // therefore ends at z = -1, and its forward axis, which starts along +Z, points along +X.
    parent.transform().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f)));
    EXPECT_NEAR(child.transform().position().z, -1.f, 1e-5f) << "the cached world pose follows the parent";
    EXPECT_NEAR(glm::dot(child.transform().forward(), glm::vec3(1.f, 0.f, 0.f)), 1.f, 1e-5f);
    Destroy(child);
    engine.Frames(1);
    EXPECT_TRUE(changed()) << "an object destroyed";
}

/// A recorder that looks every recorder up while it is switched off (as a rule tidying up might).
class LookingRecorder : public Recorder {
public:
    LookingRecorder(std::vector<std::string>& journal, std::string tag, int& lookUps)
        : Recorder(journal, std::move(tag)), lookUps_(lookUps) {}
    void OnDisable() override {
        Recorder::OnDisable();
        // The look-up runs in the middle of a deactivation or teardown, when a type list could be
        // rebuilt with a behaviour that is about to go. The counter rises only if the look-up
        // found something.
        if (!Engine::Current().FindObjectsOfType<Recorder>(true).empty()) ++lookUps_;
    }

private:
    int& lookUps_;
};

/// The look-up by walking every object of both scenes, as the type lists must answer.
template <typename T>
std::vector<T*> WalkFor(Engine& engine, bool includeInactive) {
    std::vector<T*> out;
    // The active scene comes before the persistent one, and the comparison with the type lists is
    // sensitive to this order.
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (GameObject* o : scene->Objects()) {
            // Without includeInactive, a behaviour must pass two tests: its object is active
            // together with its parents, and the behaviour itself is enabled.
            if (!includeInactive && !o->activeInHierarchy()) continue;
            for (T* t : o->GetComponents<T>())
                if (includeInactive || t->enabled()) out.push_back(t);
        }
    return out;
}

// The type lists answer as a walk over every object would, after every kind of change to the scenes,
// and never hold a behaviour that is gone (a look-up made while a tree is torn down included).
TEST_F(SceneFixture, LookUpsByTypeAnswerAsAWalkOverTheScenesAfterEveryChange) {
    engine.LoadSceneImmediate("One");
    GameObject& first = GameObject::Create("First");
    GameObject& parent = GameObject::Create("Parent");
    GameObject& child = GameObject::Create("Child", &parent.transform());
    int lookUps = 0;
    auto& looking = child.AddComponent<LookingRecorder>(journal, "looking", lookUps);
    auto& late = first.AddComponent<Recorder>(journal, "late");
    Recorder* second = nullptr;
    // Compares the type lists with the walk, both with and without inactive ones. The single
    // look-up must give the front of the list, or null when it is empty. LookingRecorder is asked
    // for separately because it must appear in its own list as well as in that of its base class.
    const auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        for (bool inactive : {false, true}) {
            EXPECT_EQ(engine.FindObjectsOfType<Recorder>(inactive), WalkFor<Recorder>(engine, inactive));
            const std::vector<Recorder*> all = WalkFor<Recorder>(engine, inactive);
            EXPECT_EQ(engine.FindObjectOfType<Recorder>(inactive), all.empty() ? nullptr : all.front());
            EXPECT_EQ(engine.FindObjectsOfType<LookingRecorder>(inactive), WalkFor<LookingRecorder>(engine, inactive));
        }
    };
    same("made");
    // Objects in creation order, each one's behaviours in the order added, the persistent scene last:
    // the recorder added to "First" afterwards comes before the child's.
    const std::vector<Recorder*> order = engine.FindObjectsOfType<Recorder>();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(&order[0]->gameObject(), engine.FindObject("a"));
    EXPECT_EQ(order[1], &late);
    EXPECT_EQ(order[2], &looking);
    EXPECT_EQ(order[3]->gameObject().name, "Keeper");

    parent.SetActive(false);
    same("parent switched off");
    // Switching the parent off has already caused one look-up through OnDisable. Starting again
    // from 0 makes the later expectation of 1 count the teardown alone.
    lookUps = 0;
    parent.SetActive(true);
    late.SetEnabled(false);
    same("a behaviour disabled");
    late.SetEnabled(true);
    // "Parent" is older than "Child", so the new recorder belongs before the child's in the list,
    // and appending it at the end would fail the comparison.
    second = &parent.AddComponent<Recorder>(journal, "second");
    same("a behaviour added to an older object");
    // The request and its execution are checked separately: the list must match the walk before
    // the frame has run as well as after.
    Destroy(*second);
    same("a behaviour's destroy requested");
    engine.Frames(1);
    same("a behaviour destroyed");
    Destroy(parent);
    engine.Frames(1);
    EXPECT_EQ(lookUps, 1) << "the child looked up during the tear-down";
    same("a tree destroyed whose child looked up during it");
    // Left are the recorders on "a", "First" and "Keeper".
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 3u);
    engine.LoadSceneImmediate("Two");
    same("another scene loaded");
    EXPECT_EQ(engine.FindObjectsOfType<LookingRecorder>(true).size(), 0u);
}

TEST_F(SceneFixture, ReflectionReadsWritesAndCallsByName) {
    engine.LoadSceneImmediate("One");
    auto& r = GameObject::Create("R").AddComponent<Reflected>();
    const TypeInfo& type = r.Type();
    EXPECT_EQ(type.name, "Reflected");
    EXPECT_EQ(ToText(type.FindField("coins")->get(r)), "5");
    EXPECT_TRUE(type.FindField("speed")->set(r, std::string("2.25")));
    EXPECT_FLOAT_EQ(r.speed, 2.25f);
    EXPECT_FALSE(type.FindField("coins")->set(r, std::string("lots")));
    // An empty reference reads as "null", and a set one as the name of its object.
    EXPECT_EQ(ToText(type.FindField("target")->get(r)), "null");
    r.target = engine.FindObject("a");
    EXPECT_EQ(ToText(type.FindField("target")->get(r)), "a");
    auto result = type.FindOp("Add")->call(r, {std::string("3"), std::string("2")});
    ASSERT_TRUE(result);
    EXPECT_EQ(ToText(*result), "10");
    // One argument for a two-parameter operation makes the call fail as a whole, giving an empty
    // result.
    EXPECT_FALSE(type.FindOp("Add")->call(r, {std::string("3")}));
    EXPECT_EQ(type.FindOp(OpKey::Of(&Reflected::Toggle))->name, "Toggle");
}

TEST_F(SceneFixture, AFloatTakesOnlyFiniteNumbersWithinItsRange) {
    engine.LoadSceneImmediate("One");
    auto& r = GameObject::Create("R").AddComponent<Reflected>();
    const TypeInfo& type = r.Type();
    // The largest finite float is about 3.4028e38. So 1e39, -3.5e38 and 1e300 are refused although
    // a double can hold them, while 3.4e38 below still fits.
    for (const char* bad : {"nan", "-nan", "inf", "-inf", "infinity", "1e39", "-3.5e38", "1e300"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(type.FindField("speed")->set(r, std::string(bad)));
        EXPECT_FLOAT_EQ(r.speed, 1.5f) << "a refused value changes nothing";
        // One bad argument must stop the operation before it runs, otherwise the valid "1" would
        // already have changed coins.
        EXPECT_FALSE(type.FindOp("Add")->call(r, {std::string("1"), std::string(bad)}));
        EXPECT_EQ(r.coins, 5);
    }
    EXPECT_TRUE(type.FindField("speed")->set(r, std::string("3.4e38")));
    EXPECT_FLOAT_EQ(r.speed, 3.4e38f);
}

TEST_F(SceneFixture, AListFieldReadsAsItsLengthAndCannotBeWritten) {
    engine.LoadSceneImmediate("One");
    auto& r = GameObject::Create("R").AddComponent<Reflected>();
    const FieldInfo* entries = r.Type().FindField("entries");
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(ToText(entries->get(r)), "0");
    r.entries.emplace_back(engine.FindObject("a"));
    // An empty reference still counts as an entry, so the length becomes 2.
    r.entries.emplace_back();
    EXPECT_EQ(ToText(entries->get(r)), "2");
    // Passes either when the field has no setter or when its setter refuses the value.
    EXPECT_FALSE(entries->set && entries->set(r, 5));
    EXPECT_EQ(r.entries.size(), 2u);
}

}  // namespace
}  // namespace engine::testing
