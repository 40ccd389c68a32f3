/*
 * Checks the table of element kinds and the operations tied to particular kinds: creation,
 * animation tracks and velocities. The first tests walk kElementKinds, where a kind's index is
 * also its bit number, and create elements through the hub or the factory. The later ones set
 * attributes on elements and then call the free functions that evaluate a track or integrate a
 * velocity. Tests of change reports rely on the fixture's heard list, which is cleared after the
 * preparation so that later reports stand alone.
 */
#include "ui_runtime/kernel/KindOperations.h"
#include "ui_runtime/kernel/tests/HubFixture.h"

#include <cmath>

namespace {

using namespace Kivra;
using Heard = std::pair<CElement*, AttributeId>;

class UiElementKinds : public KivraTest::HubTest {};

TEST_F(UiElementKinds, EveryKindCreatesEmptyWithItsBitsAndSlotTable)
{
    // bit is the index in kElementKinds, isa the expected mask of the kind itself and its bases,
    // and slots the length of its slot table, inherited slots included.
    struct Expect {
        const char* name;
        int bit;
        uint64_t isa;
        uint32_t slots;
    };
    // Hand-written samples that pin the table down. Node's 0xF is bits 0 to 3: its own bit 3 and
    // three bases. Memory has its own bit alone, so it does not derive from element at bit 0.
    const Expect some[] = {
        {"element", 0, 0x1, 2},
        {"node", 3, 0xF, 21},
        {"text", 21, 0xF | (uint64_t(1) << 21), 39},
        {"scene", 8, 0x1CF | (uint64_t(1) << 8), 29},
        {"contract", 5, 0x33, 8},
        {"logicevent", 35, 0x1 | (uint64_t(1) << 31) | (uint64_t(1) << 35), 15},
        {"memory", 37, uint64_t(1) << 37, 14},
    };
    for (const Expect& e : some) {
        const STypeInfo2* kind = kElementKinds[e.bit];
        EXPECT_STREQ(kind->name, e.name);
        EXPECT_EQ(kind->isaMask, e.isa) << e.name;
        EXPECT_EQ(kind->slotCount, e.slots) << e.name;
    }
    for (int bit = 0; bit < kElementKindCount; ++bit) {
        const STypeInfo2* kind = kElementKinds[bit];
        SCOPED_TRACE(kind->name);
        // The position in the table and the bit must agree, because the mask tests further down
        // find bases by index.
        EXPECT_EQ(kind->ownBit, uint64_t(1) << bit);
        EXPECT_EQ(hub.GetTypeManager().FindType(kind->kindId), kind);
        CElement* element = Make(kind->kindId);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetKind(), kind);
        EXPECT_EQ(element->GetPresentationId(), 1);
        EXPECT_EQ(element->GetParent(), nullptr);
        EXPECT_EQ(element->GetFirstChild(), nullptr);
        EXPECT_EQ(hub.Resolve(element->GetElementID()), element);
        // A new element holds no value of its own in any slot; the local-only read keeps inherited
        // values out of the check.
        for (uint32_t slot = 0; slot < kind->slotCount; ++slot)
            EXPECT_FALSE(element->HasAttribute(slot, true));
        // Every slot of the base comes first, at the same index and with the same name.
        for (int base = 0; base < kElementKindCount; ++base) {
            const STypeInfo2* other = kElementKinds[base];
            // Skips the kind itself and all kinds whose bit is not in its mask. For node, with
            // mask 0xF, the kinds at bits 0, 1 and 2 remain to be compared.
            if (base == bit || !(kind->isaMask & other->ownBit))
                continue;
            for (uint32_t slot = 0; slot < other->slotCount; ++slot)
                EXPECT_STREQ(kind->slotNames[slot], other->slotNames[slot]) << other->name;
        }
    }
    // One element was made per kind and none was deleted, so the count equals the number of kinds,
    // bits 0 to 37.
    EXPECT_EQ(hub.GetElementCount(), 38u);
}

TEST_F(UiElementKinds, OnlyOneKindBitMakesAnElement)
{
    CElementFactory factory;
    // 0x3 has two bits set and so does not pick a single kind.
    EXPECT_EQ(factory.Create(0x3, &hub, kNoElement, 0), nullptr);
    // A single bit, but one past the last kind, which is memory at bit 37.
    EXPECT_EQ(factory.Create(uint64_t(1) << 38, &hub, kNoElement, 0), nullptr);
    EXPECT_EQ(hub.CreateElement("nokind", nullptr, 0), nullptr);
    EXPECT_EQ(hub.CreateElement(Attr::Kind::Global, nullptr, 0), nullptr) << "\"global\" names no kind";
}

TEST_F(UiElementKinds, AnElementMadeFromAMapOwnsItsOwnCopyOfTheText)
{
    CElement* original = Make(Attr::Kind::Text);
    original->SetStringAttribute(Attr::Text::textstring, "Press start");
    CElement* copy = hub.CreateElement(Attr::Kind::Text, &original->GetAttributeMap(), 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPresentationId(), 2);
    // The original changes after the copy was made, so text shared between the two would show up
    // here as "Changed".
    original->SetStringAttribute(Attr::Text::textstring, "Changed");
    AK_STRING text;
    EXPECT_TRUE(copy->ReadStringAttribute(Attr::Text::textstring, text, true));
    EXPECT_EQ(text, "Press start");
    // Compares the returned pointers, not the text: the two elements must hold separate string
    // objects.
    EXPECT_NE(copy->GetStringAttribute(Slot::Text::textstring, nullptr), original->GetStringAttribute(Slot::Text::textstring, nullptr));
}

// A track of keys at the given times, values, and both control values.
CElement* MakeTrack(CElementHub& hub, std::vector<int32_t> times, std::vector<float> values, std::vector<float> c1,
                    std::vector<float> c2)
{
    // The key count comes from the times alone, while each array is stored with its own length.
    // That lets a test build a track whose arrays do not match.
    CElement* track = hub.CreateElement(Attr::Kind::AnimationTrack, nullptr, 1);
    track->SetAttribute(Attr::AnimationTrack::atkeycount, int32_t(times.size()));
    track->SetArrayAttribute(Attr::AnimationTrack::atkeytime, times.data(), uint32_t(times.size()));
    track->SetArrayAttribute(Attr::AnimationTrack::atkeyvalue, values.data(), uint32_t(values.size()));
    track->SetArrayAttribute(Attr::AnimationTrack::atkeyc1, c1.data(), uint32_t(c1.size()));
    track->SetArrayAttribute(Attr::AnimationTrack::atkeyc2, c2.data(), uint32_t(c2.size()));
    return track;
}

TEST_F(UiElementKinds, TracksEvaluateTheCubicOfTheirSegment)
{
    CElement* two = MakeTrack(hub, {0, 100}, {10, 20}, {12, 0}, {18, 0});
    // The cubic Bezier weights at the middle of a segment are 1/8, 3/8, 3/8 and 1/8. Here they
    // give 1.25 + 4.5 + 6.75 + 2.5 = 15, from the key values 10 and 20 and the control values 12
    // and 18.
    const float mid = 0.125f * 10 + 0.375f * 12 + 0.375f * 18 + 0.125f * 20;
    struct Case {
        int32_t time;
        bool ok;
        float value;
    };
    // Time 50 is halfway along the segment. Times outside the keys are held at the nearest end, so
    // -10 gives 10 and 200 gives 20, and both still count as success.
    const Case cases[] = {{50, true, mid}, {-10, true, 10}, {0, true, 10}, {100, true, 20}, {200, true, 20}};
    for (const Case& c : cases) {
        float value = -999;
        EXPECT_EQ(EvaluateAnimationTrack(*two, c.time, value), c.ok) << c.time;
        EXPECT_FLOAT_EQ(value, c.value) << c.time;
    }

    float value = 0;
    // A single key forms no segment, so the evaluation fails even at that key's own time.
    CElement* one = MakeTrack(hub, {0}, {5}, {0}, {0});
    EXPECT_FALSE(EvaluateAnimationTrack(*one, 0, value));
    // The first two keys share time 50. The evaluation must refuse the track rather than divide by
    // a length of zero, although a time before the first key would otherwise give the first value.
    CElement* flat = MakeTrack(hub, {50, 50, 80}, {1, 2, 3}, {0, 0}, {0, 0});
    EXPECT_FALSE(EvaluateAnimationTrack(*flat, 20, value)) << "a segment of zero length";
    CElement* shortArrays = MakeTrack(hub, {0, 100}, {1, 2}, {0}, {0});
    // Raises the stored count to 5 while the arrays keep two keys, so trusting the count would
    // read past their ends.
    shortArrays->SetInt32Attribute(Slot::AnimationTrack::atkeycount, 5);
    EXPECT_FALSE(EvaluateAnimationTrack(*shortArrays, 50, value)) << "more keys than the arrays hold";
    // No count and no arrays at all.
    CElement* bare = Make(Attr::Kind::AnimationTrack);
    EXPECT_FALSE(EvaluateAnimationTrack(*bare, 0, value));
}

TEST_F(UiElementKinds, VelocitiesMoveAndTurnNodesAndReportTheChange)
{
    Record(Attr::Kind::Node, Slot::Node::position);
    CElement* node = Make(Attr::Kind::Node);
    node->SetVectorAttribute(Attr::Node::position, {1, 2, 3, 7});
    node->SetVectorAttribute(Attr::Node::positionvelocity, {10, 0, 0, 0});
    // Drops the report caused by setting the starting position, so what remains comes from the
    // integration.
    heard.clear();
    // Time is in milliseconds and velocity in units per second: x goes from 1 to 1 + 10 * 0.5 = 6.
    // The w component is not part of the movement and keeps its 7.
    EXPECT_TRUE(IntegrateVelocity(*node, Slot::Node::positionvelocity, 500));
    SVector3Value position;
    node->ReadVectorAttribute(Slot::Node::position, position, true);
    EXPECT_FLOAT_EQ(position.x, 6);
    EXPECT_FLOAT_EQ(position.y, 2);
    EXPECT_FLOAT_EQ(position.z, 3);
    EXPECT_FLOAT_EQ(position.w, 7);
    EXPECT_EQ(heard, (std::vector<Heard>{{node, Slot::Node::position}}));

    node->SetVectorAttribute(Attr::Node::rotation, {0, 0, 0, 0});
    node->SetVectorAttribute(Attr::Node::rotationvelocity, {90, 0, 0, 0});
    // Rotation velocity is in degrees per second while rotation is in radians, so 90 for one
    // second adds half of pi, about 1.5708.
    EXPECT_TRUE(IntegrateVelocity(*node, Slot::Node::rotationvelocity, 1000));
    SVector3Value rotation;
    node->ReadVectorAttribute(Slot::Node::rotation, rotation, true);
    EXPECT_NEAR(rotation.x, 1.5707963, 1e-6);

    // Scale is not a velocity slot, so there is nothing to integrate and the call returns false.
    EXPECT_FALSE(IntegrateVelocity(*node, AttributeId(Slot::Node::scale), 1000));
    CElement* still = Make(Attr::Kind::Node);
    still->SetVectorAttribute(Attr::Node::position, {1, 1, 1, 0});
    EXPECT_FALSE(IntegrateVelocity(*still, Slot::Node::positionvelocity, 100)) << "no velocity";
}

TEST_F(UiElementKinds, VelocityTriggersCoverTheMovingKindsAndWhatDerivesFromThem)
{
    RegisterVelocityTriggers(hub, &trigger);
    CElement* component = Make(Attr::Kind::Component);   // a group and a component: heard twice
    CElement* camera = Make(Attr::Kind::Camera);
    CElement* layer = Make(Attr::Kind::Layer);            // not a moving kind
    for (CElement* e : {component, camera, layer})
        e->SetVectorAttribute(Attr::Node::rotationvelocity, {1, 0, 0, 0});
    // The component is reported once for its registration as a group and once for its own kind.
    // The layer carries the same attribute but is absent.
    EXPECT_EQ(heard, (std::vector<Heard>{{component, Slot::Node::rotationvelocity},
                                         {component, Slot::Node::rotationvelocity},
                                         {camera, Slot::Node::rotationvelocity}}));
    // Takes back twelve registrations, six kinds by two slots. If one covering the camera's
    // rotation velocity stayed behind, the check below would hear it.
    for (uint32_t kind : {Attr::Kind::Camera, Attr::Kind::Light, Attr::Kind::Model, Attr::Kind::Text,
                              Attr::Kind::Group, Attr::Kind::Component})
        for (AttributeId slot : {AttributeId(Slot::Node::positionvelocity), AttributeId(Slot::Node::rotationvelocity)})
            hub.UnregisterTrigger(kind, slot, &trigger);
    heard.clear();
    camera->SetVectorAttribute(Attr::Node::rotationvelocity, {1, 0, 0, 0});
    EXPECT_TRUE(heard.empty());
}

} // namespace
