// What the effect units hold before any of their code runs; a program of
// its own, so that no other test has touched the globals first.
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

} // namespace
