/*
 * Checks how the stick history ages, discards and summarises its entries. AddInput takes a
 * direction, a strength and a time step; the step ages the entries already there, and the new one
 * joins at the end with age 0, so index 0 is the oldest. The queries then look back over a given
 * age.
 */
#include "animation/gamelayer/LocomoteControlSequence.h"

#include <gtest/gtest.h>

namespace {

using Morvek::LocomoteControlSequence;

TEST(LocomoteControlSequence, AnEntryAsOldAsTheWindowIsKept)
{
    LocomoteControlSequence history(50, 0.5f);
    for (int i = 0; i < 10; ++i)
        history.AddInput(1, 0, 1, 0.125f);
    // Ages are multiples of 1/8 and exact in binary, so the limit is tested precisely: 0.5 stays,
    // 0.625 goes.
    ASSERT_EQ(history.GetCount(), 5);
    const float ages[] = {0.5f, 0.375f, 0.25f, 0.125f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(history.GetInput(i).age, ages[i]) << i;
}

TEST(LocomoteControlSequence, CapacityAndLongStepsDropTheOldest)
{
    LocomoteControlSequence small(3, 10.0f);
    for (int i = 1; i <= 4; ++i)
        small.AddInput(float(i), 0, 1, 0.1f);
    ASSERT_EQ(small.GetCount(), 3);
    EXPECT_EQ(small.GetInput(0).x, 2.0f) << "the fourth input removed the first";

    LocomoteControlSequence history(50, 0.5f);
    history.AddInput(1, 0, 1, 0.1f);
    history.AddInput(1, 0, 1, 0.1f);
    // The step of 0.75 exceeds the window of 0.5, so both older entries expire at once while the
    // new one stays.
    history.AddInput(0, 1, 0.5f, 0.75f);
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetInput(0).y, 1.0f);
    history.Clear();
    EXPECT_EQ(history.GetCount(), 0);
}

TEST(LocomoteControlSequence, StrengthQueries)
{
    LocomoteControlSequence history(50, 1.0f);
    EXPECT_EQ(history.GetMaxStrengthSince(0.0f), 0.0f);
    float x = 7, y = 7;
    history.GetStrongestInputSince(1.0f, x, y);
    EXPECT_EQ(x, 7.0f) << "an empty history leaves the outputs";
    history.AddInput(1, 0, 0.9f, 0.1f);
    history.AddInput(0, 1, 0.9f, 0.1f);
    history.AddInput(-1, 0, -0.5f, 0.1f);
    EXPECT_EQ(history.GetMaxStrengthSince(0.0f), 0.0f) << "the newest's strength, 0 when negative";
    // The ages are now 0.2, 0.1 and 0; looking back 0.15 reaches the middle entry, past the newest
    // with its negative strength.
    EXPECT_FLOAT_EQ(history.GetMaxStrengthSince(0.15f), 0.9f);
    history.GetStrongestInputSince(1.0f, x, y);
    EXPECT_EQ(y, 1.0f) << "among equal strengths the newest";
}

TEST(LocomoteControlSequence, SustainedAndReversal)
{
    struct Case {
        float older, newer, drop;
        bool sustained;
    };
    // Strength falls from 1.0 to 0.8, a drop of 0.2: too much for a limit of 0.1, within one of
    // 0.3.
    const Case cases[] = {{1.0f, 0.0f, 0.1f, false}, {1.0f, 0.8f, 0.1f, false}, {1.0f, 0.8f, 0.3f, true}};
    for (Case const& c : cases) {
        LocomoteControlSequence history(50, 2.0f);
        history.AddInput(1, 0, c.older, 1.0f / 30.0f);
        history.AddInput(1, 0, c.newer, 1.0f / 30.0f);
        EXPECT_EQ(history.IsStrengthSustained(1.0f, c.drop), c.sustained) << c.older << " " << c.newer << " " << c.drop;
    }
    LocomoteControlSequence single(50, 2.0f);
    EXPECT_FALSE(single.IsStrengthSustained(1.0f, 0.0f));
    single.AddInput(0, 0, 0, 0.1f);
    EXPECT_TRUE(single.IsStrengthSustained(1.0f, 0.0f)) << "a single entry, even of strength 0";

    LocomoteControlSequence history(50, 2.0f);
    history.AddInput(1, 0, 1.0f, 0.1f);
    history.AddInput(-1, 0, 1.0f, 0.1f);
    EXPECT_TRUE(history.HasRecentReversal(0.2f, 0.5f, 0.0f));
    LocomoteControlSequence weak(50, 2.0f);
    weak.AddInput(1, 0, 1.0f, 0.1f);
    weak.AddInput(-1, 0, 0.4f, 0.1f);
    // Only the newer strength differs from the case above: 0.4 is under the required 0.5, so the
    // opposite direction does not count.
    EXPECT_FALSE(weak.HasRecentReversal(0.2f, 0.5f, 0.0f));
}

} // namespace
