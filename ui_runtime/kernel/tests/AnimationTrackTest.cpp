// Tracks bound by "animate" events and evaluated at every update at the
// local time of the element's clock, slide changes dropping them, and
// velocities moving elements. The clocks' times are set by hand here (no
// scene-graph context runs), so each case states the time it evaluates at.
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include "ui_runtime/kernel/AnimationTrackContext.h"

#include <cmath>
#include <limits>

namespace {

using namespace Kivra;

// Builds one presentation with scene, component and node in a chain; the component is the clock
// the cases set by hand. The context is declared before p, so it is constructed before the
// presentation exists, and it is destroyed before the base class that holds the kernel it points
// to.
class UiAnimationTracks : public KivraTest::KernelTest {
public:
    UiAnimationTracks() : p(kernel.CreatePresentation("tracks"))
    {
        scene = Make("scene", nullptr);
        p->SetRootElement(scene->GetElementID());
        component = Make("component", scene);
        node = Make("node", component);
        SetClock(component, 500);
    }
    CElement* Make(const char* kind, CElement* parent)
    {
        CElement* e = p->CreateElement(kind, nullptr);
        if (parent)
            p->SetParent(e->GetElementID(), parent->GetElementID());
        return e;
    }
    static void SetClock(CElement* clock, int32_t time) { clock->SetInt32Attribute(Slot::TimeContext::time, time); }
    // Fills the parallel key arrays of one track and gives every key the same pair of controls.
    // The key count comes from times alone, so values must hold as many entries.
    ElementRef Track(std::vector<int32_t> times, std::vector<float> values, float c1 = 0, float c2 = 0)
    {
        CElement* t = p->CreateElement("animationtrack", nullptr);
        t->SetArrayAttribute<int32_t>(Slot::AnimationTrack::atkeytime, times.data(), uint32_t(times.size()));
        t->SetFloatArrayAttribute(Slot::AnimationTrack::atkeyvalue, values.data(), uint32_t(values.size()));
        t->SetInt32Attribute(Slot::AnimationTrack::atkeycount, int32_t(times.size()));
        std::vector<float> first(times.size(), c1), second(times.size(), c2);
        t->SetFloatArrayAttribute(Slot::AnimationTrack::atkeyc1, first.data(), uint32_t(first.size()));
        t->SetFloatArrayAttribute(Slot::AnimationTrack::atkeyc2, second.data(), uint32_t(second.size()));
        return t->GetElementID();
    }
    // Hands the event to the presentation; the cases run an Update before they look at its effect.
    // A track's position in the list is the component it drives, so a one-value attribute such as
    // opacity takes one track.
    void Animate(CElement* target, const char* attribute, std::vector<ElementRef> tracks)
    {
        CElement* event = kernel.GetElementHub().CreateElement(Attr::Kind::AnimateEvent, nullptr, p->GetID());
        SetEventName(*event, "animate");
        SetTargetId(*event, target->GetElementID());
        event->SetStringAttribute(Slot::Event::param1, attribute);
        event->SetElementRefArrayAttribute(Slot::AnimateEvent::tracksarray, tracks.data(), uint32_t(tracks.size()));
        p->AddEvent(event->GetElementID());
    }
    void Update(int32_t time)
    {
        CPresentation* list[] = {p, nullptr};
        kernel.Update(time, list);
    }
    float Opacity(CElement* e) const
    {
        const float unset = 100;   // the value no write left
        return *e->GetFloatAttribute(Slot::Transparent::opacity, &unset);
    }
    size_t Bindings(CElement* e) const
    {
        auto* data = static_cast<CAnimationTrackContextData*>(p->FindData(CAnimationTrackContextData::kType));
        const auto found = data->bindings.find(e->GetElementID());
        return found == data->bindings.end() ? 0 : found->second.size();
    }

    CAnimationTrackContext context{&kernel};
    CPresentation* p;
    CElement* scene;
    CElement* component;
    CElement* node;
};

TEST_F(UiAnimationTracks, AnimateDrivesAnAttributeAlongATwoKeyTrackAtItsClocksTime)
{
    struct Case {
        float c1, c2;
        int32_t time;
        float expected;
    };
    // At 500 of 1000 the curve is halfway, where a cubic Bezier weighs its four points by 0.125,
    // 0.375, 0.375 and 0.125. Between 0 and 10, controls 0 and 10 give 3.75 + 1.25 = 5, and
    // controls 0 and 0 leave 1.25. Before the first key and after the last one, that key's value
    // holds.
    const Case cases[] = {
        {0, 10, 500, 5}, {0, 0, 500, 1.25f}, {0, 10, -100, 0}, {0, 10, 0, 0}, {0, 10, 1000, 10}, {0, 10, 4000, 10},
    };
    int32_t now = 0;
    for (const Case& c : cases) {
        // A new target per case keeps the earlier cases' tracks, which stay bound, from writing
        // the opacity checked here.
        CElement* target = Make("node", component);
        Animate(target, "opacity", {Track({0, 1000}, {0, 10}, c.c1, c.c2)});
        SetClock(component, c.time);
        Update(now += 10);
        EXPECT_FLOAT_EQ(Opacity(target), c.expected) << "controls " << c.c1 << ", " << c.c2 << " at " << c.time;
    }
}

TEST_F(UiAnimationTracks, TracksWithoutAValueOrAClockWriteNothing)
{
    CElement* loose = p->CreateElement("node", nullptr);   // under no scene or component
    Animate(loose, "opacity", {Track({0, 1000}, {0, 10})});
    // The clock stands at 500, exactly on both keys, where the fraction along the segment would be
    // 0 / 0.
    Animate(node, "opacity", {Track({500, 500}, {3, 7})});   // a segment of zero length
    CElement* single = Make("node", component);
    Animate(single, "opacity", {Track({0}, {4})});   // a single key
    // The first three tracks have a single key and no value to write. The last one would give 1.25
    // at 500, so only its index, one past z, stops the write.
    Animate(node, "position", {Track({0}, {1}), Track({0}, {1}), Track({0}, {1}), Track({0, 1000}, {0, 10})});
    Update(10);
    for (CElement* e : {loose, node, single})
        EXPECT_EQ(Opacity(e), 100.0f);
    const SVector3Value* position = node->GetVectorAttribute(Slot::Node::position, nullptr);
    EXPECT_TRUE(!position || (position->x == 0 && position->y == 0 && position->z == 0));   // component 3 of a vector
    // Tracks that write nothing are still bound: 1 for opacity and 4 for position.
    EXPECT_EQ(Bindings(node), 5u);
}

TEST_F(UiAnimationTracks, ASlideChangeDropsTheBindingsBelowTheComponentOnly)
{
    // The component has node, nested and group as children; deep lies under nested and grandchild
    // under group. The drop goes down through a plain group but stops at a nested component, whose
    // own clock times what is below it.
    CElement* nested = Make("component", component);
    CElement* deep = Make("node", nested);
    CElement* group = Make("group", component);
    CElement* grandchild = Make("node", group);
    for (CElement* e : {component, node, nested, deep, group, grandchild})
        Animate(e, "opacity", {Track({0, 1000}, {0, 10})});
    Update(10);
    p->AddEvent(kernel.CreateEvent(component->GetElementID(), "onslidechange", nullptr, p->GetID())->GetElementID());
    Update(20);
    EXPECT_EQ(Bindings(component), 1u);
    EXPECT_EQ(Bindings(node), 0u);
    EXPECT_EQ(Bindings(nested), 0u);   // the nested clock itself is a child
    EXPECT_EQ(Bindings(deep), 1u);     // below a nested clock: kept
    EXPECT_EQ(Bindings(group), 0u);
    EXPECT_EQ(Bindings(grandchild), 0u);

    // A deleted element is dropped, never written.
    kernel.GetElementHub().DeleteElement(deep);
    // The binding of deep was still there before the deletion, so this update meets a target that
    // no longer exists.
    Update(30);
    EXPECT_EQ(Bindings(component), 1u);
}

TEST_F(UiAnimationTracks, VelocitiesMoveByTheTimeSinceTheLastUpdateAndStopAtZero)
{
    CElement* mover = Make("model", component);
    mover->SetVectorAttribute(Slot::Node::position, SVector3Value{0, 0, 0, 0});
    // Sets the time of the last update before there is any velocity, so that the next step
    // measures 150 - 100 = 50 ms.
    Update(100);
    mover->SetVectorAttribute(Slot::Node::positionvelocity, SVector3Value{1000, 0, 0, 0});
    Update(150);   // 50 ms: 1000 x 0.05
    EXPECT_FLOAT_EQ(mover->GetVectorAttribute(Slot::Node::position, nullptr)->x, 50);
    mover->SetVectorAttribute(Slot::Node::positionvelocity, SVector3Value{0, 0, 0, 0});
    Update(400);
    EXPECT_FLOAT_EQ(mover->GetVectorAttribute(Slot::Node::position, nullptr)->x, 50);
    mover->SetVectorAttribute(Slot::Node::positionvelocity, SVector3Value{0, -1000, 0, 0});
    Update(420);   // 20 ms from the last update, not from when it stopped
    EXPECT_FLOAT_EQ(mover->GetVectorAttribute(Slot::Node::position, nullptr)->y, -20);
    kernel.GetElementHub().DeleteElement(mover);
    // The mover is deleted with its velocity still at -1000, so this update runs after a moving
    // element has gone. Nothing is compared; the case holds if the update returns.
    Update(500);
}

TEST_F(UiAnimationTracks, ValuesAreWrittenByTheAttributesType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float value;
        int32_t int32;
        uint32_t uint32;
    };
    // Converting a float outside the integer's range is undefined in C++, so the results are fixed
    // here. Fractions are cut toward zero. Too large a value or NaN gives INT32_MIN in a signed
    // attribute, while an unsigned one is held between 0 and 0xFFFFFFFF, with NaN as 0.
    const Case cases[] = {
        {"truncated", 7.9f, 7, 7},          {"negative", -3.5f, -3, 0},
        {"too large", 5e9f, INT32_MIN, 0xFFFFFFFFu}, {"NaN", nan, INT32_MIN, 0},
    };
    const AttributeId i32 = HashAttributeName("counter"), u32 = HashAttributeName("ucounter");
    for (const Case& c : cases) {
        // Setting a number first gives each name its type, which is what WriteValue picks the
        // conversion by.
        node->SetInt32Attribute(i32, 0);
        node->SetUInt32Attribute(u32, 0);
        EXPECT_TRUE(CAnimationTrackContext::WriteValue(*node, i32, 0, c.value));
        EXPECT_TRUE(CAnimationTrackContext::WriteValue(*node, u32, 0, c.value));
        EXPECT_EQ(*node->GetInt32Attribute(i32, nullptr), c.int32) << c.what;
        EXPECT_EQ(*node->GetUInt32Attribute(u32, nullptr), c.uint32) << c.what;
    }
    node->SetColorAttribute(HashAttributeName("tint"), SColorValue{1, 2, 3, 4});
    EXPECT_TRUE(CAnimationTrackContext::WriteValue(*node, HashAttributeName("tint"), 3, 300));
    EXPECT_FALSE(CAnimationTrackContext::WriteValue(*node, HashAttributeName("tint"), 1, 2.5f));   // unchanged
    EXPECT_EQ(node->GetColorAttribute(HashAttributeName("tint"), nullptr)->a, 255);
    const uint8_t bytes[] = {1, 2};
    node->SetUInt8ArrayAttribute(HashAttributeName("bytes"), bytes, 2);
    EXPECT_TRUE(CAnimationTrackContext::WriteValue(*node, HashAttributeName("bytes"), 1, 9));
    EXPECT_FALSE(CAnimationTrackContext::WriteValue(*node, HashAttributeName("bytes"), 2, 9));   // past its length
    const uint8_t* first = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(node->ReadArrayAttribute(HashAttributeName("bytes"), first, count, true));
    EXPECT_EQ(first[1], 9);
    EXPECT_FALSE(CAnimationTrackContext::WriteValue(*node, Slot::Node::position, 3, 1));
    EXPECT_FALSE(CAnimationTrackContext::WriteValue(*node, Slot::Asset::name, 0, 1));   // a text: nothing
}

} // namespace
