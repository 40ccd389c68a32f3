// What the effect units hold before any of their code runs; a program of
// its own, so that no other test has touched the globals first.
#include "fx/boneblur/BoneBlurComp.h"
#include "fx/lightning/LightningBolt.h"

#include <gtest/gtest.h>

namespace {

TEST(FxStartupTest, TheLightningGeneratorStartsFromItsSeed)
{
    Morvek::fx::Lightning::LCG& shared = Morvek::fx::Lightning::SharedLCG();
    EXPECT_EQ(shared.state, 0xC0FFEE);
    EXPECT_EQ(shared.Next(), 667008782);   // one step from 12,648,430
    EXPECT_TRUE(Morvek::fx::Lightning::Noise<VintraMath::V4>::Table().empty());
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
