/*
 * Fixes the order in which behaviours receive their callbacks, from creation through frames and
 * enabling to destruction and scene unloading. Recorder components write entries such as "a.Awake"
 * to a shared journal, which most tests compare with an exact, ordered list. Tests about
 * destruction first run a frame and clear the journal, so that only the entries of the teardown
 * remain. Behaviours declared inside a test record what a callback could see at the moment it ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recorder.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

class Lifecycle : public ::testing::Test, public EngineFixture {};

TEST_F(Lifecycle, AwakeAndOnEnableRunAtCreationStartBeforeTheFirstUpdate) {
    Recorder& r = MakeRecorder("a");
    EXPECT_THAT(journal, ElementsAre("a.Awake", "a.OnEnable"));
    // Updates reach the journal only with this flag on, so it is set before the first frame. Start
    // appears once, ahead of both updates.
    r.logUpdates = true;
    engine.Frames(2);
    EXPECT_THAT(journal, ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"));
}

TEST_F(Lifecycle, ABehaviourCreatedDuringAFrameStartsOnTheNextFrame) {
    struct Spawner : Behaviour {
        std::vector<std::string>* journal;
        Recorder* spawned = nullptr;
        void Update() override {
            // The guard limits the spawner to one newcomer; otherwise the second frame would add
            // another set of entries.
            if (spawned) return;
            // Awake and OnEnable run inside this call, in the middle of the spawner's Update.
            // Start and the first Update wait for the next frame.
            spawned = &GameObject::Create("late").AddComponent<Recorder>(*journal, "late");
            spawned->logUpdates = true;
        }
    };
    auto& spawner = Make("spawner").AddComponent<Spawner>();
    // The pointer has no initial value, so it must be set before the first frame runs Update.
    spawner.journal = &journal;
    engine.Frames(1);
    EXPECT_THAT(journal, ElementsAre("late.Awake", "late.OnEnable"));
    engine.Frames(1);
    EXPECT_THAT(journal, ElementsAre("late.Awake", "late.OnEnable", "late.Start", "late.Update"));
}

TEST_F(Lifecycle, ConstructionBatchDefersActivationUntilTheBuilderHasConfiguredEverything) {
    struct Configured : Behaviour {
        int setting = 0;
        // The value -1 means that Awake has not run yet, which 0 could not show because it is also
        // the default setting.
        int seenInAwake = -1;
        void Awake() override { seenInAwake = setting; }
    };
    Configured* c = nullptr;
    {
        // Without the batch, Awake would run inside AddComponent and see 0. The batch holds it
        // back until the closing brace, when the setting is already 7.
        Engine::ConstructionBatch batch;
        c = &Make("x").AddComponent<Configured>();
        c->setting = 7;
        EXPECT_EQ(c->seenInAwake, -1);
    }
    EXPECT_EQ(c->seenInAwake, 7);
}

TEST_F(Lifecycle, ABatchActivatesWhatItAddsToOlderObjectsAndNothingBeforeItCloses) {
    GameObject& older = Make("older");
    GameObject* fresh = nullptr;
    {
        Engine::ConstructionBatch batch;
        // The object was active before the batch opened, yet the component added to it now must
        // wait as well.
        older.AddComponent<Recorder>(journal, "older");
        fresh = &Make("fresh");
        fresh->SetActive(false);
        fresh->AddComponent<Recorder>(journal, "fresh");
        fresh->SetActive(true);  // switched on while the builder still configures it
        EXPECT_TRUE(journal.empty());
    }
    // Activation follows the order in which the components were added, and each one finishes Awake
    // and OnEnable before the next begins.
    EXPECT_THAT(journal, ElementsAre("older.Awake", "older.OnEnable", "fresh.Awake", "fresh.OnEnable"));
}

TEST_F(Lifecycle, AnInactiveObjectAwakesOnItsFirstActivationAndReactivationRunsOnEnableAgain) {
    GameObject& parent = Make("parent");
    parent.SetActive(false);
    MakeRecorder("child", &parent.transform());
    // Under an inactive parent even Awake is held back.
    EXPECT_TRUE(journal.empty());

    parent.SetActive(true);
    parent.SetActive(true);  // already active: nothing
    parent.SetActive(false);
    parent.SetActive(true);
    // Awake runs once in the object's life, while OnEnable runs again on reactivation. The
    // repeated SetActive(true) leaves no entry.
    EXPECT_THAT(journal, ElementsAre("child.Awake", "child.OnEnable", "child.OnDisable", "child.OnEnable"));
}

TEST_F(Lifecycle, ActiveInHierarchyFollowsEveryAncestor) {
    GameObject& a = Make("a");
    GameObject& b = Make("b", &a.transform());
    GameObject& c = Make("c", &b.transform());
    b.SetActive(false);
    EXPECT_TRUE(c.activeSelf());
    EXPECT_FALSE(c.activeInHierarchy());
    // Moving out from under the inactive parent is enough to make the object active again; its own
    // flag never changed.
    c.transform().SetParent(&a.transform());
    EXPECT_TRUE(c.activeInHierarchy());
}

TEST_F(Lifecycle, DisablingABehaviourStopsItsUpdatesOnly) {
    Recorder& r = MakeRecorder("a");
    engine.Frames(1);
    r.SetEnabled(false);
    engine.Frames(3);
    // The one update comes from the frame before disabling. The three frames after it add none.
    EXPECT_EQ(r.updates, 1);
    EXPECT_EQ(journal.back(), "a.OnDisable");
    r.SetEnabled(true);
    engine.Frames(1);
    EXPECT_EQ(r.updates, 2);
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameChildrenFirstAndRefsReadNull) {
    GameObject& parent = Make("p");
    Recorder& child = MakeRecorder("c", &parent.transform());
    parent.AddComponent<Recorder>(journal, "p");
    GameObject& late = Make("late");
    Ref<GameObject> parentRef = &parent;
    Ref<Recorder> childRef = &child;
    Ref<GameObject> lateRef = &late;
    engine.Frames(1);
    journal.clear();

    Destroy(parent);
    // This object joins the tree after Destroy was called and still goes with it, so the children
    // that go are those present when the destroy is carried out.
    late.transform().SetParent(&parent.transform());  // parented a moment before the destroy lands
    EXPECT_TRUE(parentRef);
    engine.Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(lateRef);
    // The teardown makes two passes over the tree, first disabling and then destroying, with the
    // child ahead of its parent in both.
    EXPECT_THAT(journal, ElementsAre("c.OnDisable", "p.OnDisable", "c.OnDestroy", "p.OnDestroy"));
}

TEST_F(Lifecycle, DelayedDestroyCountsScaledTime) {
    GameObject& o = Make("o");
    Ref<GameObject> ref = &o;
    Destroy(o, 1.f);
    // At time scale 0 the five seconds do not count towards the delay. Afterwards 0.9 s is still
    // short of the 1 s delay, and 1.1 s is past it.
    engine.SetTimeScale(0);
    engine.Advance(5);
    EXPECT_TRUE(ref);
    engine.SetTimeScale(1);
    engine.Advance(0.9);
    EXPECT_TRUE(ref);
    engine.Advance(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroysDueInTheSameFrameRunInTheOrderTheyWereAskedFor) {
    MakeRecorder("a");
    MakeRecorder("b");
    MakeRecorder("c");
    engine.Frames(1);
    journal.clear();
    Destroy(*engine.FindObject("b"), 0.5f);
    Destroy(*engine.FindObject("a"), 0.4f);
    Destroy(*engine.FindObject("c"), 0.1f);
    // Only the 0.1 s delay has run out at this point.
    engine.Step(0.2);
    EXPECT_THAT(journal, ElementsAre("c.OnDisable", "c.OnDestroy"));
    journal.clear();
    // At 0.7 s both remaining delays have passed. Although "a" was due at 0.4 s and "b" at 0.5 s,
    // "b" goes first because its destroy was requested first.
    engine.Step(0.5);
    EXPECT_THAT(journal, ElementsAre("b.OnDisable", "b.OnDestroy", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(Lifecycle, UnloadingASceneDestroysRootByRootChildrenFirstAndCancelsEveryCall) {
    // Each OnDestroy looks the others up by name, as rules do while a scene goes.
    struct Seeker : Recorder {
        using Recorder::Recorder;
        std::vector<std::string>* found = nullptr;
        void OnDestroy() override {
            // The base version is called first so that the journal still receives the OnDestroy
            // entry.
            Recorder::OnDestroy();
            // The last object must still be found while earlier trees are destroyed, and even
            // during its own OnDestroy, so all three lookups succeed.
            found->push_back(Engine::Current().FindObject("r2/c2") ? "r2/c2" : "-");
        }
    };
    std::vector<std::string> found;
    engine.RegisterScene("Other", [](Scene&) {});
    for (int i = 0; i < 3; ++i) {
        Recorder& root = MakeRecorder("r" + std::to_string(i));
        auto& child = Make("c" + std::to_string(i), &root.transform()).AddComponent<Seeker>(journal, "c" + std::to_string(i));
        child.found = &found;
        root.InvokeRepeating(&Recorder::Fire, 0.5f, 0.5f);
        child.Invoke(&Recorder::Fire, 0.5f);
        // Each tree is unloaded with a repeating call, a single call and a delayed destroy still
        // pending.
        Destroy(root.gameObject(), 5.f);
    }
    engine.Frames(1);
    journal.clear();
    engine.LoadSceneImmediate("Other");
    // Each root's tree is disabled and destroyed completely before the next root is touched, so r0
    // is gone before c1 is disabled.
    EXPECT_THAT(journal, ElementsAre("c0.OnDisable", "r0.OnDisable", "c0.OnDestroy", "r0.OnDestroy",  //
                                     "c1.OnDisable", "r1.OnDisable", "c1.OnDestroy", "r1.OnDestroy",  //
                                     "c2.OnDisable", "r2.OnDisable", "c2.OnDestroy", "r2.OnDestroy"));
    EXPECT_THAT(found, ElementsAre("r2/c2", "r2/c2", "r2/c2"));
    EXPECT_TRUE(engine.activeScene().Objects().empty());
    journal.clear();
    // Six seconds go past both the 0.5 s calls and the 5 s destroys, so any that had survived the
    // unload would show in the journal.
    engine.Advance(6);  // the calls and the late destroys of the unloaded objects come to nothing
    EXPECT_TRUE(journal.empty());
    // The new scene's objects are found and destroyed as usual.
    MakeRecorder("n");
    Destroy(*engine.FindObject("n"));
    engine.Frames(1);
    // An object destroyed before its first frame still gets Start, since the destroy waits for the
    // end of that frame. Updates are missing because logging them was never switched on.
    EXPECT_THAT(journal, ElementsAre("n.Awake", "n.OnEnable", "n.Start", "n.OnDisable", "n.OnDestroy"));
}

TEST_F(Lifecycle, InstantiateNamesTheCopyAfterTheTemplateAndConfiguresBeforeAwake) {
    struct Part : Behaviour {
        float speed = 0;
        float speedAtAwake = -1;
        void Awake() override { speedAtAwake = speed; }
    };
    // A prefab pairs a name with a builder function. The builder fills in a new root for each
    // copy, which is why the two copies have separate parts.
    auto prefab = std::make_shared<Prefab>(Prefab{"PoliceCar", [](GameObject& root) {
                                                     root.AddComponent<Part>().speed = 12;
                                                     GameObject::Create("Wheel", &root.transform());
                                                 }});
    GameObject* a = Instantiate(prefab, {1, 2, 3}, glm::quat(1, 0, 0, 0));
    GameObject* b = Instantiate(prefab, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "PoliceCar(Clone)");
    // Reading 12 here instead of 0 shows that the builder had finished before Awake ran.
    EXPECT_EQ(a->GetComponent<Part>()->speedAtAwake, 12);
    EXPECT_NE(a->GetComponent<Part>(), b->GetComponent<Part>());
    EXPECT_EQ(a->transform().position(), glm::vec3(1, 2, 3));
    ASSERT_NE(a->transform().Find("Wheel"), nullptr);
    // The wheel has no offset of its own, so it must sit exactly where the root was placed.
    EXPECT_EQ(a->transform().Find("Wheel")->position(), glm::vec3(1, 2, 3));
}

TEST_F(Lifecycle, SetParentKeepsTheWorldPoseUnlessToldOtherwise) {
    GameObject& car = Make("car");
    car.transform().SetPosition({10, 0, 0});
    car.transform().SetEulerAngles({0, 90, 0});
    GameObject& man = Make("man");
    man.transform().SetPosition({12, 1, 0});
    // The car is turned by 90 degrees, so keeping the world position means storing a local offset
    // of (0, 1, 2) instead of the plain difference (2, 1, 0).
    man.transform().SetParent(&car.transform());
    EXPECT_NEAR(glm::distance(man.transform().position(), glm::vec3(12, 1, 0)), 0, 1e-4);
    // The car moves 10 m towards -x and takes its child along, from x = 12 to x = 2.
    car.transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(glm::distance(man.transform().position(), glm::vec3(2, 1, 0)), 0, 1e-4);
    // With false the local values are kept instead of the world pose, so the object jumps to the
    // position that its old local offset describes.
    man.transform().SetParent(nullptr, false);
    EXPECT_NEAR(glm::distance(man.transform().position(), man.transform().localPosition()), 0, 1e-6);
}

}  // namespace
}  // namespace engine::testing
