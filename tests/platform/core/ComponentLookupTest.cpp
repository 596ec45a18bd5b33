// GetComponent and the scene's FindAll/FindFirst keep their answers between calls;
// these tests ask the same question before and after each change of the scene's
// structure, so that a kept answer which outlives the change shows up as a stale one.
#include "EngineFixture.h"

#include <algorithm>
#include <utility>

namespace {
// Not a component: reached from a component by a cross-cast.
class Focusable {
public:
    virtual ~Focusable() = default;
    virtual int Order() const = 0;
};

class Marker : public Component {
public:
    int number = 0;
};

// Both bases have virtual functions, so the Focusable part lies at another address than the
// Component part, and a lookup has to adjust the pointer instead of reusing it.
class Field : public Component, public Focusable {
public:
    int Order() const override { return 7; }
};

// Compares addresses, so another marker with the same number does not count.
template <class T>
bool Holds(const std::vector<T*>& list, const T* wanted) {
    return std::find(list.begin(), list.end(), wanted) != list.end();
}
} // namespace

class ComponentLookupTest : public EngineTest {
protected:
    // Every lookup of Marker that the frame's walks use, asked from the root of a tree.
    struct Answers {
        // The fields are filled by position in Ask, so their order here and the order of the calls
        // there must change together; swapping two counts would still compile.
        Marker* own = nullptr;
        std::size_t ownCount = 0;
        Marker* inChildren = nullptr;
        std::size_t inChildrenCount = 0;
        std::size_t inChildrenWithInactive = 0;
        Marker* first = nullptr;
        std::size_t all = 0;
        std::size_t allWithInactive = 0;
    };

    // Besides reading the answers, a call leaves them kept for the next one. Tests therefore ask
    // before a change as well as after it, or there would be no older answer that could turn
    // stale.
    Answers Ask(const SceneObject& object) {
        return {object.GetComponent<Marker>(),
                object.GetComponents<Marker>().size(),
                object.GetComponentInChildren<Marker>(),
                object.GetComponentsInChildren<Marker>().size(),
                object.GetComponentsInChildren<Marker>(true).size(),
                scene().FindFirst<Marker>(),
                scene().FindAll<Marker>().size(),
                scene().FindAll<Marker>(true).size()};
    }

    // The object holds one marker, the only one of the scene, under root.
    void ExpectOnly(const Marker& marker, const SceneObject& object, const SceneObject& root) {
        // The object is asked for its own marker, and root separately, because the answers kept
        // for a parent must follow a change on its child too.
        Answers answers = Ask(object);
        EXPECT_EQ(answers.own, &marker);
        EXPECT_EQ(answers.ownCount, 1u);
        EXPECT_EQ(root.GetComponentInChildren<Marker>(), &marker);
        EXPECT_EQ(answers.first, &marker);
        EXPECT_EQ(answers.all, 1u);
    }
};

TEST_F(ComponentLookupTest, AnAddedComponentIsFoundAfterAnAnswerOfNone) {
    auto& root = scene().CreateObject("root");
    auto& child = scene().CreateObject("child", &root);
    Frames(1);
    // Asked while there is no marker, so that "none" is the kept answer which the addition below
    // has to replace, on the child, on the root and in the scene.
    Answers before = Ask(child);
    EXPECT_EQ(before.own, nullptr);
    EXPECT_EQ(before.first, nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr);

    auto& first = child.AddComponent<Marker>();
    ExpectOnly(first, child, root);

    // A second marker on the same object must raise the counts without taking over the single
    // answer, which stays with the first.
    auto& second = child.AddComponent<Marker>();
    Answers two = Ask(child);
    EXPECT_EQ(two.own, &first) << "the first added stays the answer";
    EXPECT_EQ(two.ownCount, 2u);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 2u);
    EXPECT_EQ(two.all, 2u);
    EXPECT_TRUE(Holds(scene().FindAll<Marker>(), &second));
}

TEST_F(ComponentLookupTest, DestroyedObjectsAreForgottenAtTheEndOfTheFrameOrAtOnce) {
    auto& root = scene().CreateObject("root");
    auto& later = scene().CreateObject("later", &root);
    auto& now = scene().CreateObject("now", &root);
    auto& laterMarker = later.AddComponent<Marker>();
    auto& nowMarker = now.AddComponent<Marker>();
    Frames(1);
    EXPECT_EQ(Ask(root).inChildrenCount, 2u);
    EXPECT_EQ(scene().FindFirst<Marker>(), &laterMarker);

    // Nothing may change yet: the counts asked next still include the queued object, and only the
    // frame after them drops it.
    scene().Destroy(later);
    Answers queued = Ask(root);
    EXPECT_EQ(queued.inChildrenCount, 2u) << "Destroy waits for the end of the frame";
    EXPECT_EQ(queued.first, &laterMarker);
    Frames(1);
    Answers gone = Ask(root);
    EXPECT_EQ(gone.inChildren, &nowMarker);
    EXPECT_EQ(gone.inChildrenCount, 1u);
    EXPECT_EQ(gone.first, &nowMarker);
    EXPECT_EQ(gone.all, 1u);
    EXPECT_EQ(gone.allWithInactive, 1u);

    Marker* kept = now.GetComponent<Marker>();
    EXPECT_EQ(kept, &nowMarker);
    // No frame runs between this and the next questions, so the kept answers have to be given up
    // during the call itself.
    scene().DestroyImmediate(now);
    Answers none = Ask(root);
    EXPECT_EQ(none.inChildren, nullptr);
    EXPECT_EQ(none.inChildrenWithInactive, 0u);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.all, 0u);
    EXPECT_EQ(none.allWithInactive, 0u);
}

TEST_F(ComponentLookupTest, AComponentDestroyedWithItsObjectIsNoLongerItsAnswerInTheSameFrame) {
    // The object is gone from the tree, but code holding it (a Ref checked late, a
    // walk in progress) may still ask it.
    auto& object = scene().CreateObject("object");
    auto& marker = object.AddComponent<Marker>();
    Frames(1);
    // Leaves a kept answer on the object, which the destruction must clear even though the object
    // is no longer in the scene.
    EXPECT_EQ(object.GetComponent<Marker>(), &marker);
    // Shares ownership so that the object outlives its removal from the scene; without it, the
    // calls below could run on freed memory.
    std::shared_ptr<SceneEntity> hold = object.shared_from_this();
    scene().DestroyImmediate(object);
    EXPECT_EQ(object.GetComponent<Marker>(), nullptr);
    EXPECT_TRUE(object.GetComponents<Marker>().empty());
}

TEST_F(ComponentLookupTest, ARemovedComponentGoesFromEveryAnswerAtTheEndOfTheFrame) {
    auto& root = scene().CreateObject("root");
    auto& child = scene().CreateObject("child", &root);
    auto& first = child.AddComponent<Marker>();
    auto& second = child.AddComponent<Marker>();
    Frames(1);
    EXPECT_EQ(Ask(child).own, &first);
    // The removal is queued like a destruction, so the first marker is still the answer until the
    // frame ends; then the second takes its place without being added again.
    child.RemoveComponent(first);
    EXPECT_EQ(Ask(child).own, &first) << "still attached until the end of the frame";
    Frames(1);
    ExpectOnly(second, child, root);
    child.RemoveComponent(second);
    Frames(1);
    Answers none = Ask(child);
    EXPECT_EQ(none.own, nullptr);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.allWithInactive, 0u);
}

TEST_F(ComponentLookupTest, ActivityOfAnAncestorDecidesWhatTheSceneFinds) {
    auto& top = scene().CreateObject("top");
    auto& middle = scene().CreateObject("middle", &top);
    auto& leaf = scene().CreateObject("leaf", &middle);
    auto& marker = leaf.AddComponent<Marker>();
    Frames(1);
    EXPECT_EQ(Ask(top).first, &marker);

    // Only the top's flag changes, two levels above the marker, so neither the leaf nor its
    // component is touched directly and the scene's answer must still follow.
    top.SetActive(false);
    Answers hidden = Ask(top);
    EXPECT_EQ(hidden.first, nullptr);
    EXPECT_EQ(hidden.all, 0u);
    EXPECT_EQ(hidden.allWithInactive, 1u);
    // The search starts at the inactive top itself, so everything below counts as inactive and
    // only the variant that includes inactive objects finds the marker.
    EXPECT_EQ(hidden.inChildren, nullptr);
    EXPECT_EQ(hidden.inChildrenWithInactive, 1u);
    EXPECT_EQ(leaf.GetComponent<Marker>(), &marker) << "an object's own components do not depend on activity";

    top.SetActive(true);
    Answers shown = Ask(top);
    EXPECT_EQ(shown.first, &marker);
    EXPECT_EQ(shown.all, 1u);
    EXPECT_EQ(shown.inChildren, &marker);

    // Deactivating the middle while the top is inactive, then activating the top,
    // leaves the leaf inactive.
    top.SetActive(false);
    middle.SetActive(false);
    top.SetActive(true);
    EXPECT_EQ(scene().FindFirst<Marker>(), nullptr);
    // The top is already active again, so the middle's flag was the last one hiding the leaf.
    middle.SetActive(true);
    EXPECT_EQ(scene().FindFirst<Marker>(), &marker);
}

TEST_F(ComponentLookupTest, MovingUnderAnInactiveParentHidesAndMovingBackShows) {
    auto& shelf = scene().CreateObject("shelf");
    shelf.SetActive(false);
    auto& item = scene().CreateObject("item");
    auto& marker = item.AddComponent<Marker>();
    Frames(1);
    EXPECT_EQ(scene().FindFirst<Marker>(), &marker);
    // Inactive objects are included, so null here means that the item is not under the shelf, not
    // that it is hidden.
    EXPECT_EQ(shelf.GetComponentInChildren<Marker>(true), nullptr);

    // Moving changes the item's activity in the hierarchy without any SetActive call on it, so
    // reparenting alone must refresh the scene's answers.
    item.SetParent(&shelf);
    EXPECT_EQ(scene().FindFirst<Marker>(), nullptr);
    EXPECT_TRUE(scene().FindAll<Marker>().empty());
    EXPECT_EQ(scene().FindAll<Marker>(true).size(), 1u);
    EXPECT_EQ(shelf.GetComponentInChildren<Marker>(true), &marker);

    // A null parent takes the item out of the shelf, and with that out of the reach of its
    // inactive flag.
    item.SetParent(nullptr);
    EXPECT_EQ(scene().FindFirst<Marker>(), &marker);
    EXPECT_EQ(scene().FindAll<Marker>().size(), 1u);
    EXPECT_EQ(shelf.GetComponentInChildren<Marker>(true), nullptr);
}

TEST_F(ComponentLookupTest, ACloneAnswersWithItsOwnComponents) {
    auto& original = scene().CreateObject("original");
    auto& part = scene().CreateObject("part", &original);
    auto& marker = part.AddComponent<Marker>();
    marker.number = 3;
    Frames(1);
    EXPECT_EQ(original.GetComponentInChildren<Marker>(), &marker);
    EXPECT_EQ(scene().FindAll<Marker>().size(), 1u);

    // The callback looks the marker up before Clone returns, so an answer is kept on the copy that
    // early; it must already be the copy's own marker and still hold afterwards.
    Marker* seenInConfigure = nullptr;
    SceneObject& copy = scene().Clone(
        original, nullptr, [&](SceneObject& made) { seenInConfigure = made.GetComponentInChildren<Marker>(); });
    Marker* copied = copy.GetComponentInChildren<Marker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &marker);
    EXPECT_EQ(copied, seenInConfigure);
    // The marker sits on the copy of "part", the first child, and not on the copied root.
    EXPECT_EQ(&copied->Object(), copy.Child(0));
    EXPECT_EQ(copied->number, 3);
    EXPECT_EQ(original.GetComponentInChildren<Marker>(), &marker) << "the original keeps its own";

    std::vector<Marker*> all = scene().FindAll<Marker>();
    EXPECT_EQ(all, (std::vector<Marker*>{&marker, copied})) << "in the order the components were added";
    // The original's marker was first in the list, so the copied one has to move up to be the
    // first answer.
    scene().DestroyImmediate(original);
    EXPECT_EQ(scene().FindFirst<Marker>(), copied);
}

TEST_F(ComponentLookupTest, InterfacesAreFoundByCrossCastAndForgottenWithTheirComponent) {
    auto& root = scene().CreateObject("root");
    auto& host = scene().CreateObject("host", &root);
    host.AddComponent<Marker>();
    Frames(1);
    // Keeps an answer of none under the interface type, which a later component of a different
    // class has to overturn.
    EXPECT_EQ(host.GetComponent<Focusable>(), nullptr);
    EXPECT_EQ(scene().FindFirst<Focusable>(), nullptr);

    // The type added is Field while the kept answer is for Focusable, so comparing exact types
    // would miss that the answer has changed.
    auto& field = host.AddComponent<Field>();
    Focusable* asInterface = host.GetComponent<Focusable>();
    ASSERT_NE(asInterface, nullptr);
    EXPECT_EQ(asInterface, static_cast<Focusable*>(&field)) << "the pointer adjusted to the interface";
    EXPECT_EQ(asInterface->Order(), 7);
    EXPECT_EQ(host.GetComponent<Field>(), &field);
    EXPECT_EQ(root.GetComponentInChildren<Focusable>(), asInterface);
    EXPECT_EQ(root.GetComponentsInChildren<Focusable>().size(), 1u);
    EXPECT_EQ(scene().FindFirst<Focusable>(), asInterface);
    EXPECT_EQ(scene().FindAll<Focusable>().size(), 1u);
    EXPECT_NE(host.GetComponent<Marker>(), nullptr) << "each type keeps its own answer";

    // One removal has to clear the answers kept under the class and under the interface, on the
    // host, its parent and the scene, and leave the host's Marker answer standing.
    host.RemoveComponent(field);
    Frames(1);
    EXPECT_EQ(host.GetComponent<Focusable>(), nullptr);
    EXPECT_EQ(host.GetComponent<Field>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Focusable>(), nullptr);
    EXPECT_EQ(scene().FindFirst<Focusable>(), nullptr);
    EXPECT_NE(host.GetComponent<Marker>(), nullptr);
}

namespace {
// Each number makes a separate component type, so a range of numbers gives as many types as a test
// needs.
template <int N>
class Probe : public Component {};

// Makes one lookup for each number in the sequence and adds up those that find something. The
// sequence must not be empty, because a fold over + without an initial value does not compile for
// no elements.
template <int... N>
int CountFound(const SceneObject& object, std::integer_sequence<int, N...>) {
    return ((object.GetComponent<Probe<N>>() != nullptr ? 1 : 0) + ...);
}
} // namespace

TEST_F(ComponentLookupTest, AnObjectAskedForManyTypesAnswersEachRightly) {
    // More types than an object keeps answers for: the rest are looked up each time.
    auto& object = scene().CreateObject("object");
    Frames(1);
    // The numbers 0 to 23, so Probe<2> and Probe<22> are both among the types asked for, near the
    // two ends of the range.
    auto types = std::make_integer_sequence<int, 24>{};
    EXPECT_EQ(CountFound(object, types), 0);
    // Every type has just been answered with none, so both additions must show up whether or not
    // the answer for their type was kept.
    auto& early = object.AddComponent<Probe<2>>();
    auto& late = object.AddComponent<Probe<22>>();
    EXPECT_EQ(CountFound(object, types), 2);
    EXPECT_EQ(CountFound(object, types), 2) << "asked again, from the kept answers";
    EXPECT_EQ(object.GetComponent<Probe<2>>(), &early);
    EXPECT_EQ(object.GetComponent<Probe<22>>(), &late);
    // Once the frame ends only Probe<2> is left, so the count falls from 2 to 1.
    object.RemoveComponent(late);
    Frames(1);
    EXPECT_EQ(CountFound(object, types), 1);
    EXPECT_EQ(object.GetComponent<Probe<22>>(), nullptr);
}

namespace {
// A kind of marker the scene first meets after its answer for Marker is kept.
class SpecialMarker : public Marker {};
} // namespace

TEST_F(ComponentLookupTest, TheScenesKeptAnswerFollowsComponentsOfEveryKindAsTheyComeAndGo) {
    auto& root = scene().CreateObject("root");
    auto& a = root.AddComponent<Marker>();
    root.AddComponent<Field>();
    Frames(1);
    // Puts the answers for Marker and Focusable in place before the additions; asserted, since the
    // rest of the test builds on them.
    ASSERT_EQ(scene().FindAll<Marker>(), (std::vector<Marker*>{&a}));
    ASSERT_EQ(scene().FindAll<Focusable>().size(), 1u);

    // Added after the answers are kept: another kind of marker, a component of another
    // type between them, and a plain marker on an inactive object.
    auto& second = scene().CreateObject("second", &root);
    Marker& special = second.AddComponent<SpecialMarker>();
    second.AddComponent<Probe<1>>();
    auto& hidden = scene().CreateObject("hidden", &root);
    hidden.SetActive(false);
    auto& c = hidden.AddComponent<Marker>();
    // Added last but to the root, so a walk down the tree would list it right after a. Its place
    // at the end shows that the order is that of adding.
    auto& d = root.AddComponent<Marker>();
    EXPECT_EQ(scene().FindAll<Marker>(), (std::vector<Marker*>{&a, &special, &d})) << "in the order added";
    EXPECT_EQ(scene().FindAll<Marker>(true), (std::vector<Marker*>{&a, &special, &c, &d}));
    EXPECT_EQ(scene().FindAll<SpecialMarker>().size(), 1u);
    EXPECT_EQ(scene().FindAll<Focusable>().size(), 1u) << "a marker is no focusable";

    // Activation is not an addition: c appears between special and d, where it was added, and not
    // at the end.
    hidden.SetActive(true);
    EXPECT_EQ(scene().FindAll<Marker>(), (std::vector<Marker*>{&a, &special, &c, &d}));

    // An object destroyed at once leaves the answer at once, a removed component at the
    // end of the frame; one added afterwards comes last.
    scene().DestroyImmediate(second);
    EXPECT_EQ(scene().FindAll<Marker>(), (std::vector<Marker*>{&a, &c, &d}));
    root.RemoveComponent(a);
    Frames(1);
    EXPECT_EQ(scene().FindAll<Marker>(), (std::vector<Marker*>{&c, &d}));
    // The host already holds c, yet the new marker follows d, which is on another object, because
    // it was added later.
    auto& e = hidden.AddComponent<SpecialMarker>();
    EXPECT_EQ(scene().FindAll<Marker>(), (std::vector<Marker*>{&c, &d, &e}));
    EXPECT_EQ(scene().FindAll<SpecialMarker>(), (std::vector<SpecialMarker*>{&e}));
    // The only Probe<1> was on "second" and went with it.
    EXPECT_EQ(scene().FindFirst<Probe<1>>(), nullptr);
}
