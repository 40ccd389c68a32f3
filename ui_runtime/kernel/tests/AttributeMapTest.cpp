/*
 * Exercises the attribute map of an element: a fixed table of typed slots per kind, plus dynamic
 * attributes for names the kind has no slot for. An id is either a slot index or a name hash; a
 * name is looked up among the dynamic attributes first and then resolved to a slot. The cases
 * often write through one form of id and read through the other, and they compare addresses where
 * sharing or reuse of storage matters.
 */
#include "ui_runtime/kernel/AttributeMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Kivra;

// Maps come from the factory and go back through it, so the smart pointer must not use plain
// delete.
struct MapDeleter {
    void operator()(CAttributeMap* map) const { CAttributeMapFactory::Destroy(map); }
};
using MapPtr = std::unique_ptr<CAttributeMap, MapDeleter>;

// Maps are locals of the test bodies, so they are gone before the fixture's heap they were created
// on.
class UiAttributeMaps : public testing::Test {
protected:
    MapPtr Make(uint64_t kindBit) { return MapPtr(CAttributeMapFactory::Create(kindBit, &heap)); }
    CVariantHeap heap;
};

TEST_F(UiAttributeMaps, ANewMapHasNothingSetAndAnswersItsSlotTypes)
{
    for (const STypeInfo2* kind : kElementKinds) {
        SCOPED_TRACE(kind->name);
        MapPtr map = Make(kind->ownBit);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetDescriptor(), kind);
        for (uint32_t slot = 0; slot < kind->slotCount; ++slot) {
            EXPECT_FALSE(map->Has(slot));
            const EVariant expected = kind->slotTypes[slot];
            EXPECT_EQ(map->GetType(HashAttributeName(kind->slotNames[slot])), expected);
        }
    }
    MapPtr event = Make(KindBit::Event);
    // An unset variant slot answers VARIANT; once it holds a value it answers that value's type.
    EXPECT_EQ(event->GetType(Attr::Event::param1), VARIANT);
    EXPECT_EQ(event->GetType(HashAttributeName("nosuchname")), NONE);
}

TEST_F(UiAttributeMaps, TheFactoryMakesExactlyOneKindBit)
{
    // 0x3 names two kinds at once, bit 38 names no kind and 0 has no bit; each gives null instead
    // of a map.
    EXPECT_EQ(Make(0x3), nullptr);
    EXPECT_EQ(Make(uint64_t(1) << 38), nullptr);
    EXPECT_EQ(Make(0), nullptr);
}

TEST_F(UiAttributeMaps, ASlotsNameSetsTheSlotAndAnUnknownNameAddsADynamicAttribute)
{
    MapPtr node = Make(KindBit::Node);
    node->Set(Attr::Transparent::opacity, 50.0f);
    float opacity = 0;
    // Set by name and read by index gives the same value, and the dynamic count of 0 shows that no
    // second copy was made.
    EXPECT_TRUE(node->Get(Slot::Transparent::opacity, opacity));
    EXPECT_EQ(opacity, 50.0f);
    EXPECT_EQ(node->GetDynamicCount(), 0u);

    node->Set(Attr::Asset::priority, int32_t(7));
    const int32_t* priority = node->GetPtr<int32_t>(Slot::Asset::priority, nullptr);
    ASSERT_NE(priority, nullptr);
    EXPECT_EQ(*priority, 7);

    const AttributeId custom = HashAttributeName("custom");
    node->Set(custom, int32_t(3));
    EXPECT_EQ(node->GetType(custom), INT32);
    EXPECT_EQ(node->GetDynamicCount(), 1u);
    // Starts as true so that the miss is seen to clear it; the miss also hands back the fallback's
    // own address.
    bool found = true;
    const int32_t fallback = -1;
    EXPECT_EQ(node->GetPtr<int32_t>(HashAttributeName("other"), &fallback, &found), &fallback);
    EXPECT_FALSE(found);
    // A slot index past the kind's table stores nothing.
    node->Set(AttributeId(40), int32_t(1));
    EXPECT_FALSE(node->Has(40));
}

TEST_F(UiAttributeMaps, ADynamicAttributeShadowsASlotByNameAndIsRemovedFirst)
{
    MapPtr node = Make(KindBit::Node);
    node->Set(Attr::Transparent::opacity, 20.0f);
    node->Set(Attr::Transparent::opacity, 80.0f, false);   // into the dynamic attributes
    float byName = 0, bySlot = 0;
    // A name finds the dynamic 80 first, while an index goes straight to the slot's 20.
    EXPECT_TRUE(node->Get(Attr::Transparent::opacity, byName));
    EXPECT_TRUE(node->Get(Slot::Transparent::opacity, bySlot));
    EXPECT_EQ(byName, 80.0f);
    EXPECT_EQ(bySlot, 20.0f);

    // Each Remove by name takes away one layer: the dynamic 80, then the slot's 20, and the third
    // finds nothing.
    EXPECT_TRUE(node->Remove(Attr::Transparent::opacity));
    EXPECT_EQ(node->GetDynamicCount(), 0u);
    EXPECT_TRUE(node->Get(Attr::Transparent::opacity, byName));
    EXPECT_EQ(byName, 20.0f);
    EXPECT_TRUE(node->Remove(Attr::Transparent::opacity));
    EXPECT_FALSE(node->Has(Slot::Transparent::opacity));
    EXPECT_FALSE(node->Remove(Attr::Transparent::opacity));
    EXPECT_FALSE(node->Remove(HashAttributeName("unknown")));
}

TEST_F(UiAttributeMaps, TableStringsAreSharedAndOwnStringsBelongToTheMap)
{
    MapPtr first = Make(KindBit::Text);
    MapPtr second = Make(KindBit::Text);
    first->Set(Attr::Text::font, "shared font name");
    second->Set(Attr::Text::font, "shared font name");
    // Addresses are compared, not texts: both maps point at the interned string, while textstring
    // below is a string of the map's own.
    EXPECT_EQ(first->GetPtr<AK_STRING>(Slot::Text::font, nullptr), second->GetPtr<AK_STRING>(Slot::Text::font, nullptr))
        << "one table entry";
    EXPECT_EQ(first->GetPtr<AK_STRING>(Slot::Text::font, nullptr), InternString("shared font name"));

    first->Set(Attr::Text::textstring, "hello");
    const AK_STRING* own = first->GetPtr<AK_STRING>(Slot::Text::textstring, nullptr);
    ASSERT_NE(own, nullptr);
    // The text is assigned into the existing string, so an address read earlier stays usable and
    // shows the new text.
    first->Set(Attr::Text::textstring, "changed");
    EXPECT_EQ(first->GetPtr<AK_STRING>(Slot::Text::textstring, nullptr), own) << "the map's own string changes";
    EXPECT_EQ(*own, "changed");
    EXPECT_EQ(InternString("changed")->size(), 7u);   // (the table never saw it; this adds it)

    AK_STRING read;
    EXPECT_FALSE(first->Get(Slot::Text::boxwidth, read)) << "no string in a float slot";
    float notAString = 0;
    first->Set(Slot::Text::font, notAString);
    EXPECT_EQ(*first->GetPtr<AK_STRING>(Slot::Text::font, nullptr), "shared font name") << "a float never lands on a string";
}

TEST_F(UiAttributeMaps, VariantSlotsHoldAnyTypeButAMatrix)
{
    MapPtr event = Make(KindBit::Event);
    event->Set(Attr::Event::param1, int32_t(12));
    EXPECT_EQ(event->GetType(Slot::Event::param1), INT32);
    event->Set(Attr::Event::param1, "text now");
    EXPECT_EQ(event->GetType(Slot::Event::param1), STRING);
    EXPECT_EQ(*event->GetPtr<AK_STRING>(Slot::Event::param1, nullptr), "text now");

    SMatrixValue matrix;
    SMatrixValue read;
    // A variant cannot hold a matrix. The slot is marked as set all the same, so Has alone does
    // not promise a readable value.
    event->Set(Attr::Event::param2, matrix);
    EXPECT_TRUE(event->Has(Slot::Event::param2));
    EXPECT_EQ(event->GetType(Slot::Event::param2), NONE) << "set, holding an empty variant";
    EXPECT_FALSE(event->Get(Slot::Event::param2, read));

    const AttributeId dynamic = HashAttributeName("dynamicmatrix");
    event->Set(dynamic, matrix);
    EXPECT_TRUE(event->Has(dynamic));
    EXPECT_FALSE(event->Get(dynamic, read));
    EXPECT_TRUE(event->Remove(Slot::Event::param1));
    EXPECT_FALSE(event->Has(Slot::Event::param1));
}

// A string or an array is held by its address: a number read from one
// would be that address's bits, a different value in every run.
TEST_F(UiAttributeMaps, ANumberIsNeverReadFromAStringOrAnArray)
{
    MapPtr event = Make(KindBit::Event);
    MapPtr track = Make(KindBit::AnimationTrack);
    const AttributeId message = HashAttributeName("message");
    const float keys[2] = {1, 2};
    event->Set(message, "1");                       // a dynamic attribute
    event->Set(Attr::Event::param1, "2");           // a variant slot
    event->SetArray(HashAttributeName("list"), keys, 2);
    track->SetArray(Attr::AnimationTrack::atkeyvalue, keys, 2);   // an array slot
    // Three of these hold their value in a variant and the last in a typed array slot, so both
    // ways of storing are covered.
    const struct {
        const CAttributeMap* map;
        AttributeId id;
    } holders[] = {{event.get(), message},
                   {event.get(), Slot::Event::param1},
                   {event.get(), HashAttributeName("list")},
                   {track.get(), Slot::AnimationTrack::atkeyvalue}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.id);
        ASSERT_TRUE(holder.map->Has(holder.id));
        // A refused read leaves its output as it was; -7 is in none of the stored values, so a
        // change would show.
        float number = -7.0f;
        int32_t whole = -7;
        bool flag = false;
        uint8_t byte = 9;
        SVector3Value vector{4, 5, 6, 7};
        EXPECT_FALSE(holder.map->Get(holder.id, number));
        EXPECT_FALSE(holder.map->Get(holder.id, whole));
        EXPECT_FALSE(holder.map->Get(holder.id, flag));
        EXPECT_FALSE(holder.map->Get(holder.id, byte));
        EXPECT_FALSE(holder.map->Get(holder.id, vector));
        EXPECT_EQ(number, -7.0f);
        EXPECT_EQ(whole, -7);
    }
    // The same variant holding a number again reads as one.
    event->Set(message, 1.5f);
    float number = 0;
    EXPECT_TRUE(event->Get(message, number));
    EXPECT_EQ(number, 1.5f);
}

TEST_F(UiAttributeMaps, ArraySlotsReuseTheirBlockAndFreeItOnRemove)
{
    MapPtr track = Make(KindBit::AnimationTrack);
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    float* first = track->SetArray(Attr::AnimationTrack::atkeyvalue, a, 3);
    // Setting three floats over three writes into the same block, so a pointer taken earlier sees
    // the new numbers.
    float* second = track->SetArray(Attr::AnimationTrack::atkeyvalue, b, 3);
    EXPECT_EQ(first, second) << "same length: same block";
    const float* read = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(track->GetArray(Slot::AnimationTrack::atkeyvalue, read, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(read[2], 6.0f);
    EXPECT_EQ(track->GetType(Slot::AnimationTrack::atkeyvalue), FLOAT_ARRAY);

    const CMemoryPoolManager& global = CMemoryPoolManager::GetGlobalManager();
    // The counters belong to the global pool manager, so the block's release is checked as a drop
    // of one and not as an absolute number.
    const int32_t live = global.GetPoolData(2).served.Get(SMemoryStatistics::kLive, 1);   // 12 + 4 bytes
    EXPECT_TRUE(track->Remove(Slot::AnimationTrack::atkeyvalue));
    EXPECT_EQ(global.GetPoolData(2).served.Get(SMemoryStatistics::kLive, 1), live - 1);
    // After the removal read may still hold the address of the released block, so only the results
    // are checked from here on.
    EXPECT_FALSE(track->GetArray(Slot::AnimationTrack::atkeyvalue, read, &count));
    EXPECT_FALSE(track->Has(Slot::AnimationTrack::atkeyvalue));
    EXPECT_EQ(track->SetArray(Attr::AnimationTrack::atkeycount, a, 3), nullptr) << "not an array slot";
}

TEST_F(UiAttributeMaps, CopyFromCopiesTheSlotsTheKindsShare)
{
    MapPtr light = Make(KindBit::Light);
    light->Set(Attr::Node::position, SVector3Value{1, 2, 3, 0});
    light->Set(Attr::Asset::name, "lamp");
    light->Set(Attr::Light::range, 9.0f);
    light->Set(HashAttributeName("extra"), int32_t(4));
    const ElementRef refs[2] = {ElementRef(1), ElementRef(2)};
    light->SetArray(HashAttributeName("refs"), refs, 2);

    MapPtr node = Make(KindBit::Node);
    node->Set(Attr::Transparent::opacity, 5.0f);   // cleared by the copy
    // Light's slots that Node also has are taken over, set or unset: position and name arrive, and
    // opacity is cleared because the light has none. The range has no slot in Node and is left
    // out.
    node->CopyFrom(*light);
    SVector3Value position;
    ASSERT_TRUE(node->Get(Slot::Node::position, position));
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_EQ(*node->GetPtr<AK_STRING>(Slot::Asset::name, nullptr), "lamp");
    EXPECT_FALSE(node->Has(Slot::Transparent::opacity));
    // These are extra and refs; range was not turned into a dynamic attribute.
    EXPECT_EQ(node->GetDynamicCount(), 2u);
    const ElementRef* copied = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(node->GetArray(HashAttributeName("refs"), copied, &count));
    EXPECT_EQ(count, 2u);
    const ElementRef* original = nullptr;
    light->GetArray(HashAttributeName("refs"), original, nullptr);
    EXPECT_NE(copied, original) << "an independent block";

    MapPtr backToLight = Make(KindBit::Light);
    // Going back, the node has no range to give, so a round trip through a kind without that slot
    // loses it.
    backToLight->CopyFrom(*node);
    EXPECT_TRUE(backToLight->Has(Slot::Node::position));
    EXPECT_FALSE(backToLight->Has(Slot::Light::range)) << "the light's own slots stay unset";

    MapPtr custom = Make(KindBit::CustomEvent);
    custom->Set(Attr::CustomEvent::name, "untouched");
    custom->CopyFrom(*node);   // no is-a bit in common
    EXPECT_EQ(*custom->GetPtr<AK_STRING>(Slot::CustomEvent::name, nullptr), "untouched");
    EXPECT_EQ(custom->GetDynamicCount(), 0u);
}

TEST_F(UiAttributeMaps, CopyAttributeCopiesArraysIntoSlotsOnly)
{
    MapPtr source = Make(KindBit::Model);
    const ElementRef materials[3] = {ElementRef(7), ElementRef(8), ElementRef(9)};
    source->SetArray(Attr::Model::materials, materials, 3);
    MapPtr target = Make(KindBit::Model);
    // One entry first, so that the copy has to replace an array of another length.
    target->SetArray(Attr::Model::materials, materials, 1);
    // The first id is where the value lands in the target, the second where it is read in the
    // source.
    EXPECT_TRUE(target->CopyAttribute(Slot::Model::materials, Attr::Model::materials, *source));
    const ElementRef* read = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(target->GetArray(Slot::Model::materials, read, &count));
    EXPECT_EQ(count, 3u);
    // The source array exists, so the refusal comes from the target id, which names no slot.
    EXPECT_FALSE(target->CopyAttribute(HashAttributeName("dynamicarray"), Slot::Model::materials, *source));
    EXPECT_FALSE(target->CopyAttribute(Slot::Model::modelbufref, Slot::Model::modelbufref, *source)) << "nothing set";
}

} // namespace
