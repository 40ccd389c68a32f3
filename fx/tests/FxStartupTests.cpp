// What the effect units hold before any of their code runs; a program of
// its own, so that no other test has touched the globals first.
#include "fx/boneblur/BoneBlurComp.h"
#include "fx/lightning/LightningBolt.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(FxStartupTest, TheLightningGeneratorStartsFromItsSeed)
{
    // In a process started afresh: this one may have run it before (twice in one run).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Morvek::fx::Lightning::LCG& shared = Morvek::fx::Lightning::SharedLCG();
            EXPECT_EQ(shared.state, 0xC0FFEE);
            EXPECT_EQ(shared.Next(), 667008782);   // one step from 12,648,430
            EXPECT_TRUE(Morvek::fx::Lightning::Noise<VintraMath::V4>::Table().empty());
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FxStartupTest, TheBoneBlurListWaitsForItsFirstUse)
{
    // Nothing made, so nothing to tear down at exit.
    EXPECT_FALSE(Morvek::BoneBlurComp::ListExists());
    EXPECT_EQ(Morvek::GetBoneBlurComp(1), nullptr);
    Morvek::BoneBlurComp::UpdateAll(0.1f);
    Morvek::BoneBlurComp::SubmitAll();
    Morvek::BoneBlurComp::DestroyAll();
    EXPECT_FALSE(Morvek::BoneBlurComp::ListExists());
}

} // namespace
