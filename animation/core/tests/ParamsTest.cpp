/*
 * Checks the value types that carry animation parameters: copying, type ids, comparison, spherical
 * positions, the memory pool behind new and delete, and the registry that names their values. A
 * type id is the CRC of the type's name, and the registry finds its entries by that same id. Pool
 * and process registry are shared by the whole process, so what one test leaves there can be seen
 * by another, while the first registry test uses a registry of its own.
 */
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Morvek::Animation;
using VintraMath::Vec4;

TEST(ParamsTest, NewInstancesAreZeroAndCopiesCopyEveryValue)
{
    SpeedTurnAngleParams source;
    for (int i = 0; i < 4; ++i)
        source.SetValue(i, float(i) + 0.5f);
    // CreateInstance gives the same kind with zeroed values, and Copy also takes the values over.
    // The caller owns both results.
    std::unique_ptr<Params> fresh(source.CreateInstance());
    std::unique_ptr<Params> copy(source.Copy());
    ASSERT_EQ(fresh->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fresh->GetValue(i), 0.0f);
        EXPECT_EQ(copy->GetValue(i), float(i) + 0.5f);
    }
    EXPECT_EQ(copy->GetTypeId(), source.GetTypeId());
    // Four values mean indices 0 to 3. Index 4 is refused with false.
    EXPECT_FALSE(source.SetValue(4, 1.0f));
}

TEST(ParamsTest, KindsCompareByTheirOwnTypeId)
{
    AngleHitReactionParams a, b;
    AngleParams angle;
    EXPECT_EQ(a.GetTypeId(), b.GetTypeId());
    EXPECT_NE(a.GetTypeId(), angle.GetTypeId());
    EXPECT_EQ(a.GetTypeId(), NameCrc("AngleHitReactionParams"));
}

TEST(ParamsTest, ApproximateEqualityTakesTheLargerSignedValue)
{
    struct Case {
        float a, b;
        bool equal;
    };
    // The tolerance scales with the larger of the two signed values, so two negative numbers get a
    // negative tolerance and fail even when they nearly match. Around 1e6 a difference of 0.5
    // still passes. Two zeros pass because the comparison includes equality.
    const Case cases[] = {{1.0f, 1.0000005f, true}, {-1.0f, -1.0000005f, false}, {0.0f, 0.0f, true},
                          {2.0f, 2.1f, false},      {1e6f, 1e6f + 0.5f, true}};
    for (Case c : cases) {
        SpeedParams x, y;
        x.SetValue(0, c.a);
        y.SetValue(0, c.b);
        EXPECT_EQ(x.ApproxEquals(y), c.equal) << c.a << " " << c.b;
    }
    SpeedParams one;
    AimParams two;
    EXPECT_FALSE(one.ApproxEquals(two));   // counts differ
}

TEST(ParamsTest, SphericalPositionsRoundTrip)
{
    // Covers points on the axes, where one of the angles has no unique value, as well as points
    // with negative coordinates.
    const Vec4 points[] = {Vec4(1, 0, 0, 0), Vec4(0, 0, 2, 0), Vec4(-1, 2, -3, 0), Vec4(0.5f, -0.25f, 0.1f, 0),
                           Vec4(0, 5, 0, 0)};
    for (Vec4 const& v : points) {
        Pos3DSphericalParams p;
        p.SetFromPosition(v);
        Vec4 back;
        p.GetPosition(back);
        EXPECT_NEAR(back.x, v.x, 1e-5f);
        EXPECT_NEAR(back.y, v.y, 1e-5f);
        EXPECT_NEAR(back.z, v.z, 1e-5f);
    }
    Pos3DSphericalParams zero;
    // The value set beforehand shows that a zero position resets all three values, with no old
    // angle left behind.
    zero.SetValue(1, 3.0f);
    zero.SetFromPosition(Vec4(0, 0, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zero.GetValue(i), 0.0f);
}

TEST(ParamsTest, ThePoolHandsOutBeyondItsSlotsFromTheHeap)
{
    ParamsPool::Free(nullptr);
    std::vector<Params*> live;
    // All objects stay alive at once, so one more than the number of slots forces the last one
    // onto the heap.
    for (uint32_t i = 0; i < ParamsPool::kSlots + 1; ++i)
        live.push_back(new AngleParams());
    Params* last = live.back();
    EXPECT_FALSE(ParamsPool::GetInstance().Owns(last));
    last->SetValue(0, 3.0f);
    EXPECT_EQ(last->GetValue(0), 3.0f);
    // The same delete has to serve both kinds, returning slots to the pool and the extra block to
    // the heap.
    for (Params* p : live)
        delete p;
}

TEST(ParamsTest, BlocksComeAndGoFromSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                std::unique_ptr<Params> p(new LungeHitReactionParams());
                p->SetValue(1, float(t));
                std::unique_ptr<Params> copy(p->Copy());
                // If two threads were ever given the same block, one would read the other's number
                // here.
                EXPECT_EQ(copy->GetValue(1), float(t));
            }
        });
    for (auto& th : threads)
        th.join();
}

TEST(ParamsTest, RegistryNamesValuesAndKeepsTheFirstRegistration)
{
    ParamRegistry registry;
    TurnAngleParams prototype, second;
    // The list is split at commas and the spaces around each name are removed, including the
    // double one before the second name.
    RegisterParams(registry, "TurnAngleParams", "Angle,  Target Direction X, Target Direction Z", &prototype);
    RegisterParams(registry, "TurnAngleParams", "Other", &second);
    ParamRegistryEntry* entry = FindParamRegistryEntryByName(registry, "TurnAngleParams");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->prototype, &prototype);
    EXPECT_EQ(entry->valueNames, (std::vector<std::string>{"Angle", "Target Direction X", "Target Direction Z"}));
    EXPECT_EQ(FindParamRegistryEntry(registry, NameCrc("AimParams")), nullptr);
    // A null name list is allowed and registers the type without value names.
    AimParams none;
    RegisterParams(registry, "AimParams", nullptr, &none);
    EXPECT_TRUE(FindParamRegistryEntry(registry, none.GetTypeId())->valueNames.empty());
}

TEST(ParamsTest, ValueNamesComeFromTheProcessRegistry)
{
    // Static because the process registry keeps the pointer after this test has ended.
    static StrafeParams prototype;
    RegisterParams(GetParamRegistry(), "StrafeParams", "Speed, Relative Travel Direction", &prototype);
    StrafeParams p;
    EXPECT_STREQ(p.GetValueName(1), "Relative Travel Direction");
    EXPECT_STREQ(p.GetValueName(2), "");
    EXPECT_STREQ(p.GetValueName(-1), "");
    // Holds only as long as nothing in the process registers LungeParams. An unregistered type
    // gives this text, whereas a bad index of a registered one gives an empty string.
    LungeParams unregistered;
    EXPECT_STREQ(unregistered.GetValueName(0), "No parameters");
}

} // namespace
