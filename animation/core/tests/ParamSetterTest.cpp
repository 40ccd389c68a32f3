#include "animation/core/ParamSetter.h"
#include "animation/core/StaticUpdateContext.h"
#include "animation/core/tests/BlockTestSupport.h"

namespace {

using namespace BlockTest;

// A setter that counts its updates; the tests never run it through a node.
class CountingSetter : public ParamSetter {
public:
    using ParamSetter::ParamSetter;
    CountingSetter(int32_t whenActive) : ParamSetter(whenActive, "DT_RANIM_PARAM_SETTER") {}
    void Update(BlockNode&, PlaybackUpdateContext&) override {}
};

class CountingCreator : public ParamSetterCreator {
public:
    explicit CountingCreator(int* deleted) : mDeleted(deleted) {}
    ~CountingCreator() override { ++*mDeleted; }
    ParamSetter* Create(const char* const*, int32_t whenActive, Morvek::Animation::Block&) override
    {
        return new CountingSetter(whenActive);
    }
    // Borrowed from the test, so the counter must outlive the creator, which writes to it on
    // destruction.
    int* mDeleted;
};

class ParamSetterTest : public BlockFixture {
protected:
    void SetUp() override
    {
        BlockFixture::SetUp();
        // The block deletes a setter it holds through the type's callbacks.
        Def::RegisterDefCallbacks<DefRAnimParamSetter, CountingSetter>("DT_RANIM_PARAM_SETTER");
    }
    // The block must go before the base fixture is torn down.
    void TearDown() override
    {
        mBlock.reset();  // frees its setter through the callbacks
        BlockFixture::TearDown();
    }
};

TEST_F(ParamSetterTest, ABlockHoldsOneSetterWhoseModeItReports)
{
    // A block without a setter reports mode 0 and does not fail.
    EXPECT_EQ(mBlock->GetParamSetter(), nullptr);
    EXPECT_EQ(mBlock->GetParamSetterMode(), 0);
    auto* first = new CountingSetter(kDefIfFadingIn);
    mBlock->SetParamSetter(first);
    mBlock->SetParamSetter(first);   // the same record: nothing changes
    EXPECT_EQ(mBlock->Def()->mParamSetterCount, 1u);
    EXPECT_EQ(mBlock->GetParamSetter(), first);
    EXPECT_EQ(mBlock->GetParamSetterMode(), kDefIfFadingIn);
    EXPECT_TRUE(first->IsOfType(AnimTypes::ParamSetter));
    EXPECT_STREQ(first->GetTypeName(), "ParamSetter");

    auto* second = new CountingSetter(kDefAlways);
    mBlock->SetParamSetter(second);   // replaces (and frees) the first
    EXPECT_EQ(mBlock->Def()->mParamSetterCount, 1u);
    EXPECT_EQ(mBlock->GetParamSetter(), second);
    EXPECT_EQ(mBlock->GetParamSetterMode(), kDefAlways);
    StaticUpdateContext context;
    // The base class computes no static parameters and answers null, so a caller has to expect
    // that.
    EXPECT_EQ(second->ComputeStaticParams(*mBlock, context), nullptr);

    mBlock->SetParamSetter(nullptr);
    EXPECT_EQ(mBlock->GetParamSetter(), nullptr);
}

TEST_F(ParamSetterTest, ASecondCreatorUnderTheSameCrcReplacesAndDeletesTheFirst)
{
    const uint32_t crc = NameCrc("TestSetterForRegistry");
    int deleted = 0;
    auto* first = new CountingCreator(&deleted);
    RegisterParamSetterCreator(crc, first);
    // Registering the stored pointer again must not count as a replacement, or the registry would
    // delete the creator it goes on holding.
    RegisterParamSetterCreator(crc, first);   // the same creator stays alive
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(FindParamSetterCreator(crc), first);

    auto* second = new CountingCreator(&deleted);
    RegisterParamSetterCreator(crc, second);
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(FindParamSetterCreator(crc), second);
    // Create returns a new setter that no block holds, so the test has to free it.
    std::unique_ptr<ParamSetter> made(second->Create(nullptr, kDefFirstUpdateOnly, *mBlock));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDefaultWhenActive(), kDefFirstUpdateOnly);
    EXPECT_EQ(FindParamSetterCreator(NameCrc("NoSuchSetter")), nullptr);

    // Erasing the entry deletes the second creator too. It must happen inside the test, because
    // the creator points at the local counter.
    GetParamSetterCreators().erase(crc);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(FindParamSetterCreator(crc), nullptr);
}

} // namespace
