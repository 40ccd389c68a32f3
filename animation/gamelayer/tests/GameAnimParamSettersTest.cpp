#include "animation/gamelayer/GameAnimParamSetters.h"

#include "JovTech/Core/LibJOV/defs/DefSchema.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Def;

template <class T>
bool AllocatedAligned()
{
    void* p = T::operator new(16);
    const bool aligned = reinterpret_cast<uintptr_t>(p) % 16 == 0;
    T::operator delete(p);
    return aligned;
}

TEST(GameAnimParamSetters, AllocateSixteenAlignedFromTheCurrentHeap)
{
    using namespace Morvek;
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimPlenkGrip>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimPlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimPlenkTarget>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkVurorLock>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkHitReact>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkTeleport>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_ReachPlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_SpeedDirectionPlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_SpeedDirectionPlenkScripted>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimAI>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_LookAtAI>());
}

TEST(GameAnimParamSetters, CreateCallbacksMakeTheSetterOfTheirType)
{
    DEF_MAP_FIELD end{-1, nullptr, 0, 0, 0, 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr};
    DEF_MAP grip{};
    grip.mTypeName = "DT_RANIM_PLENK_AIM_GRIP";
    grip.mDefinitionName = "RAnimPlenkAimGrip";
    grip.mFields = &end;
    grip.mDefinitionSize = sizeof(DefRAnimPlenkAimGrip);
    grip.mAssetType = kDefNoAssetType;
    RegisterDefinitionType(DefHandle(&grip));
    Morvek::RegisterGameAnimParamSetterCallbacks();

    void* block = DefinitionNewBlock(DefHandle(&grip), true);
    auto* setter = dynamic_cast<Morvek::GameAnimParamSetter_AimPlenkGrip*>(DefBlockObject(block));
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(setter) % 16, 0u);
    EXPECT_EQ(setter->mDefBlock, block);
    EXPECT_EQ(setter->mDefType, DefHandle(&grip));
    DefinitionFreeBlock(block, DefHandle(&grip), true);  // deletes the setter (the leak check sees it)
    ClearDefSchemas();
}

} // namespace
