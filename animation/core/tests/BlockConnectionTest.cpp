/*
 * Tests the links between blocks: when an automatic transition names its target, what cloning and
 * copying a connection duplicate, and how parameters pass from one block's controller to another.
 * The connection tests build their objects directly from type names. The parameter tests put two
 * controllers on one block, a source holding 1, 2 and 3 and a target, and compare the target's
 * values after SetWeights.
 */
#include "animation/core/BlockConnection.h"
#include "animation/core/BlockController.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/tests/BlockTestSupport.h"

namespace {

using namespace BlockTest;

// Both halves are CRCs cast to int32_t, so an expected CRC needs the same cast before it is
// compared with them.
DefRAnimFullBlockNameCrc FullName(const char* chore, const char* block)
{
    DefRAnimFullBlockNameCrc n{};
    n.mChoreCrc = int32_t(NameCrc(chore));
    n.mBlockCrc = int32_t(NameCrc(block));
    return n;
}

class BlockConnectionTest : public BlockFixture {};

TEST_F(BlockConnectionTest, AutoTransitionAnswersOnceTheFadeOutCoversWhatRemains)
{
    // AddClip makes fatal assertions of its own, which end only that function; the wrapper ends
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(AddClip("a", 1.0));
    SetCurve({0, 1}, 1);
    mBlock->Bind();
    AutoTransitionFromU transition(FullName("moves", "next"), "DT_RANIM_AUTO_TRANSITION_FROM_U");
    BlockController controller(*mBlock, mRig.skeleton.get(), 1);
    struct Case {
        float u;
        bool answers;
    };
    // Without a fade-out event the offset is 0.25 s; the clip plays 1 s over U 0 to 1.
    for (Case c : {Case{0.5f, false}, Case{0.74f, false}, Case{0.75f, true}, Case{0.9f, true}}) {
        // Places the controller at U without an update, so the cases don't depend on each other.
        // At 0.74 there are 0.26 s left, more than the offset, and both CRCs are 0; at 0.75 the
        // remainder equals the offset and the target is named.
        controller.SetStartTime(c.u);
        const DefRAnimFullBlockNameCrc name = transition.GetBlockName(controller);
        EXPECT_EQ(name.mBlockCrc, c.answers ? int32_t(NameCrc("next")) : 0) << c.u;
        EXPECT_EQ(name.mChoreCrc, c.answers ? int32_t(NameCrc("moves")) : 0) << c.u;
    }
    AutoTransition plain("DT_RANIM_AUTO_TRANSITION");
    // The controller still stands at U 0.9, where the other class answered; the base class has no
    // target to name.
    EXPECT_EQ(plain.GetBlockName(controller).mBlockCrc, 0);
}

TEST_F(BlockConnectionTest, CloneKeepsTheClassAndTarget)
{
    AutoTransitionFromU transition(FullName("c", "b"), "DT_RANIM_AUTO_TRANSITION_FROM_U");
    // Clone returns a base pointer that the caller owns, so the cast below is what shows whether
    // the derived class was kept.
    std::unique_ptr<AutoTransition> copy(transition.Clone());
    auto* fromU = dynamic_cast<AutoTransitionFromU*>(copy.get());
    ASSERT_NE(fromU, nullptr);
    EXPECT_TRUE(SameBlockName(fromU->FromUBlock()->mOutName, FullName("c", "b")));
    AutoTransition plain("DT_RANIM_AUTO_TRANSITION");
    std::unique_ptr<AutoTransition> plainCopy(plain.Clone());
    EXPECT_EQ(dynamic_cast<AutoTransitionFromU*>(plainCopy.get()), nullptr);
}

TEST_F(BlockConnectionTest, ARegistrationHoldsOneTimewarpBase)
{
    const float first[] = {0, 0, 1, 0.5f};
    const float second[] = {0, 0.2f, 0.5f, 0.6f, 1, 1};
    BlockRegistration registration(2, first, 2, "DT_RANIM_BLOCK_REGISTRATION");
    // Replaces the base that the constructor made from first, so the count stays at 1 instead of
    // growing to 2.
    registration.SetTimewarpBase(2, second, 3);
    EXPECT_EQ(registration.Block()->mTimewarpBaseCount, 1u);
    DefRAnimTimewarpBase* base = registration.GetTimewarpBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->mNumCtrlPts, 3);
    EXPECT_EQ(base->mDimension, 2);
    ASSERT_EQ(base->mCtrlPtsCount, 6u);
    // Points are stored one after another with mDimension values each, so index 3 is the second
    // value of the second point.
    EXPECT_FLOAT_EQ(base->mCtrlPts[3], 0.6f);

    // The connection takes the registration over, which is why nothing here deletes it.
    auto* owned = new BlockRegistration(2, first, 2, "DT_RANIM_BLOCK_REGISTRATION");
    BlockConnection connection(FullName("c", "a"), FullName("c", "b"), owned, "DT_RANIM_BLOCK_CONNECTION");
    EXPECT_EQ(connection.GetRegistration(), owned);
    EXPECT_TRUE(SameBlockName(connection.Block()->mEndBlock, FullName("c", "b")));
}

TEST_F(BlockConnectionTest, ACopySharesNothingWithTheOriginal)
{
    const float points[] = {0, 0, 1, 0.5f};
    auto original = std::make_unique<BlockConnection>(
        FullName("c", "a"), FullName("c", "b"), new BlockRegistration(2, points, 2, "DT_RANIM_BLOCK_REGISTRATION"),
        "DT_RANIM_BLOCK_CONNECTION");
    original->SetTransitionDuration(0.4f);
    original->SetTransitionType(1);
    original->SetBlockInitializer(new BlockInitializer("DT_RANIM_BLOCK_INITIALIZER"));

    BlockConnection copy(*original);
    EXPECT_NE(copy.mDefBlock, original->mDefBlock);
    // The copy's block has to lead to the copy. Duplicating the block's words as they are would
    // leave it pointing at the original's object.
    EXPECT_EQ(Def::DefBlockObject(copy.mDefBlock), &copy);
    EXPECT_TRUE(SameBlockName(copy.Block()->mEndBlock, FullName("c", "b")));
    EXPECT_FLOAT_EQ(copy.Block()->mTransitionDuration, 0.4f);
    EXPECT_EQ(copy.Block()->mTransitionType, 1);
    BlockRegistration* registration = copy.GetRegistration();
    ASSERT_NE(registration, nullptr);
    EXPECT_NE(registration, original->GetRegistration());
    EXPECT_EQ(Def::DefBlockObject(registration->mDefBlock), registration);
    ASSERT_NE(copy.GetBlockInitializer(), nullptr);
    EXPECT_NE(copy.GetBlockInitializer(), original->GetBlockInitializer());

    // The copy outlives the original whole (the sanitizer build checks the memory).
    original.reset();
    ASSERT_NE(registration->GetTimewarpBase(), nullptr);
    EXPECT_FLOAT_EQ(registration->GetTimewarpBase()->mCtrlPts[3], 0.5f);
}

// Parameter blocks of three values for both blocks of a connection.
class BlockInitCopyParamsTest : public BlockFixture {
protected:
    void SetUp() override
    {
        BlockFixture::SetUp();
        RegisterParams(GetParamRegistry(), "Pos3DParams", "X, Y, Z", &mPrototype);
        // Set before the controllers are made on the block, so that their parameters are of this
        // kind.
        mBlock->Def()->mParamType = int32_t(mPrototype.GetTypeId());
        mTarget = std::make_unique<BlockController>(*mBlock, nullptr, 1);
        mSource = std::make_unique<BlockController>(*mBlock, nullptr, 2);
        for (int i = 0; i < 3; ++i)
            mSource->SetParam(i, float(i + 1));
    }
    void TearDown() override
    {
        // The controllers refer to the fixture's block, so they go before the base class tears it
        // down.
        mTarget.reset();
        mSource.reset();
        BlockFixture::TearDown();
    }
    std::vector<float> TargetValues() const
    {
        Params const* p = mTarget->GetParams();
        return {p->GetValue(0), p->GetValue(1), p->GetValue(2)};
    }
    static inline Pos3DParams mPrototype;   // the process registry keeps the first one it is given
    std::unique_ptr<BlockController> mTarget, mSource;
};

TEST_F(BlockInitCopyParamsTest, CopiesValuesAndConstantsWhenTheCountsAgree)
{
    struct Case {
        const char* what;
        // An entry is target index, source index and constant. {0, 1, 0} puts the source's value
        // 1, which is 2, into target 0; {2, -1, 9} takes no source and stores the constant 9.
        std::vector<DefRAnimParamInitInfo> infos;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"swap and constant", {{0, 1, 0}, {1, 0, 0}, {2, -1, 9.0f}}, {2, 1, 9}},
        {"two entries for three values", {{0, 2, 0}, {1, 2, 0}}, {0, 0, 0}},
        {"source index past its values", {{0, 5, 0}, {1, -3, 0}, {2, 2, 0}}, {0, 0, 3}},
        {"target index past its values", {{7, 0, 0}, {-1, 0, 0}, {2, 0, 0}}, {0, 0, 1}},
    };
    for (Case const& c : cases) {
        // Zeroed for each case, so a value that was not written shows as 0. In the last case the
        // targets 7 and -1 are passed over and {2, 0, 0} alone writes, storing 1.
        for (int i = 0; i < 3; ++i)
            mTarget->SetParam(i, 0.0f);
        BlockInitCopyParams init(c.infos.data(), int(c.infos.size()), "DT_RANIM_BLOCK_INIT_COPY_PARAMS");
        init.SetWeights(*mTarget, *mSource, nullptr, 0);
        EXPECT_EQ(TargetValues(), c.expected) << c.what;
    }
}

TEST_F(BlockInitCopyParamsTest, ASourceWithoutParametersGivesOnlyConstants)
{
    Block bare("DT_RANIM_BLOCK");
    BlockController source(bare, nullptr, 3);
    const DefRAnimParamInitInfo infos[] = {{0, 0, 0}, {1, -1, 4.0f}, {2, 1, 0}};
    BlockInitCopyParams init(infos, 3, "DT_RANIM_BLOCK_INIT_COPY_PARAMS");
    init.SetWeights(*mTarget, source, nullptr, 0);
    // The entries that name a source leave their targets at zero, and the one with source -1
    // stores its constant 4.
    EXPECT_EQ(TargetValues(), (std::vector<float>{0, 4, 0}));
}

} // namespace
