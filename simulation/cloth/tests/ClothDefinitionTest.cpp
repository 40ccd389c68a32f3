// Cloth item definitions read into the tuning values, the two value ramps,
// and the "ClothLevel" rule that switches cloth off at low detail.

#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothSkinPart.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::ClothSkinPart;
using Morvek::ClothValueRamp;

// About 7.3e-4, the tolerance for the components of the force-out direction. It is much looser
// than the 1e-5 allowed for the plain tuning values.
constexpr float kEstimate = 2.0f * 1.5f / 4096.0f;

// Compares bits and not floats: a lane of all ones is a NaN, which is unequal even to itself, so a
// float comparison could not recognise a mask that is on.
bool MaskIs(const VintraMath::Vec4& mask, bool on)
{
    const uint32_t lane = on ? 0xFFFFFFFFu : 0u;
    return std::bit_cast<uint32_t>(mask.x) == lane && std::bit_cast<uint32_t>(mask.y) == lane &&
           std::bit_cast<uint32_t>(mask.z) == lane && std::bit_cast<uint32_t>(mask.w) == lane;
}

// Gives each test its own schema registry, cloth item type, constructed skin part and manager. A
// test passes XML fields through Read and hands the resulting block to ReadDefinition, then looks
// at the members of mSkin.
class ClothDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from an empty registry, so the type looked up below comes from this registration
        // and not from one an earlier test left behind. A handle of 0 means the type was not
        // found.
        Def::ClearDefSchemas();
        RegisterSchemaClothItem();
        mType = Def::DefTypeFromName("DT_CLOTHITEM");
        ASSERT_NE(mType, 0u);
        mSkin = std::make_unique<ClothSkinPart>();
        mSkin->Construct();
        // ReadDefinition takes the debug drawing permission from the manager, so the global must
        // point at one before a definition is read.
        Morvek::gpClothManager = &mManager;
    }
    void TearDown() override
    {
        // The manager is a member of the fixture and dies with it, so the global pointer must not
        // outlive this call. The records are deleted while the schema of their type is still
        // registered.
        Morvek::gpClothManager = nullptr;
        for (Def::Definition* d : mDefs)
            Def::DefinitionDelete(d);
        Def::ClearDefSchemas();
    }

    // Wraps the fields in a root element and parses them from memory. The returned handle points
    // into the record, which mDefs keeps alive until TearDown, so a test must not use the handle
    // later than that. A parse error marks the test as failed and gives a handle with null data.
    Def::BlockHandle Read(const std::string& fields)
    {
        const std::string text = "<ClothItemDef>" + fields + "</ClothItemDef>";
        Def::Definition* record = nullptr;
        Def::DefAssetNames names;
        EXPECT_TRUE(Def::DefXMLReadFile(&record, mType, "test.clothitem.xml", &names, text.c_str(), text.size(), true))
            << Def::DefXMLLastError();
        if (record)
            mDefs.push_back(record);
        return Def::BlockHandle{mType, record ? record->mData : nullptr};
    }

    Morvek::ClothManager mManager;
    Def::DefTypeHandle mType = 0;
    std::unique_ptr<ClothSkinPart> mSkin;
    // Owns the records made by Read. A test may read several, and the earlier blocks stay valid.
    std::vector<Def::Definition*> mDefs;
};

TEST_F(ClothDefinitionTest, TheClothItemTypeIsFoundByTheAssetTypeIdOfItsName)
{
    EXPECT_EQ(uint32_t(ASSET_TYPE_CLOTHITEM), 0x0341F9A1u);
    EXPECT_EQ(NameCrc("ASSET_TYPE_CLOTHITEM"), 0x0341F9A1u);
    const Def::DEF_MAP* type = Def::DefGetType(mType);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->mAssetType, 0x0341F9A1u);
    // The sub-mesh name and the 39 tuning fields.
    int fields = 0;
    // The field table has no stored length; an entry with offset -1 ends it and is not counted.
    while (type->mFields[fields].mOffset != -1)
        ++fields;
    EXPECT_EQ(fields, 40);
    const Def::DefTypeHandle list = Def::DefTypeFromName("DT_CLOTHITEM_ATTRIBDEF");
    ASSERT_NE(list, 0u);
    EXPECT_EQ(Def::DefGetType(list)->mFields[0].mhDefinitionType, Def::DT_VARIABLE_ARRAY);
}

TEST_F(ClothDefinitionTest, AFullDefinitionFillsEveryMemberAndItsDerivedValues)
{
    // The spring, damping, density and repulsion fields run through 1 to 18 without a repeat, so
    // two members filled from each other's fields would show up in the table below.
    mSkin->ReadDefinition(Read(
        "<mSubMeshName>cape</mSubMeshName><mExpansionSpringCoMin>1</mExpansionSpringCoMin>"
        "<mExpansionSpringCoMax>2</mExpansionSpringCoMax><mExpansionSpringAdjCo>3</mExpansionSpringAdjCo>"
        "<mNeutralExpLengthScale>1.5</mNeutralExpLengthScale><mCompressionSpringCoMin>4</mCompressionSpringCoMin>"
        "<mCompressionSpringCoMax>5</mCompressionSpringCoMax><mCompressionSpringAdjCo>6</mCompressionSpringAdjCo>"
        "<mNeutralCompLengthScale>0.5</mNeutralCompLengthScale><mBendingCompSpringCo>7</mBendingCompSpringCo>"
        "<mDampCo>8</mDampCo><mClothWindEffect>0.25</mClothWindEffect><mClothDensity>9</mClothDensity>"
        "<mGravityMultiplier>2</mGravityMultiplier><mSkinnedVertRestorationStr>10</mSkinnedVertRestorationStr>"
        "<mSkinnedVertRestorationDamp>11</mSkinnedVertRestorationDamp>"
        "<mSkinnedVertRestorationRopeLen>0.5</mSkinnedVertRestorationRopeLen>"
        "<mCollideRepulsionMaxDist>12</mCollideRepulsionMaxDist><mCollideRepulsionSprStr>13</mCollideRepulsionSprStr>"
        "<mCollideRepulsionDampStr>14</mCollideRepulsionDampStr><mSelfCollisionRepulseDist>0.3</mSelfCollisionRepulseDist>"
        "<mSelfCollisionRepulseExclDist>15</mSelfCollisionRepulseExclDist>"
        "<mSelfCollisionRepulseStr>16</mSelfCollisionRepulseStr>"
        "<mSelfCollisionRepulseStrDetangle>17</mSelfCollisionRepulseStrDetangle>"
        "<mSelfCollisionRepulseStrongDist>0.2</mSelfCollisionRepulseStrongDist>"
        "<mSelfCollisionRepulseStrongStr>18</mSelfCollisionRepulseStrongStr>"
        "<mBodyAccurateRepulsionsOn>1</mBodyAccurateRepulsionsOn><mUsesSelfCollision>1</mUsesSelfCollision>"
        "<mBracketBindingMinVal>0.1</mBracketBindingMinVal><mBracketBindingMaxVal>0.9</mBracketBindingMaxVal>"
        "<mVurorOutDirX>0</mVurorOutDirX><mVurorOutDirY>0</mVurorOutDirY><mVurorOutDirZ>2</mVurorOutDirZ>"
        "<mCapeSpecialMode>3</mCapeSpecialMode><mVurorWeldVerts>1</mVurorWeldVerts>"
        "<mUseNewCollider>1</mUseNewCollider><mAdjustClothToCameraDist>1.5</mAdjustClothToCameraDist>"));
    const ClothSkinPart& s = *mSkin;
    // Some rows have no field of their own in the XML. Gravity is 2 x -9.81 = -19.62, the rope of
    // 0.5 gives a reciprocal of 2 and a square of 0.25, and the distances 0.3 and 0.2 give 0.09
    // and 0.04. The collision adjust limit, friction, particle mass, size margin and binding
    // thresholds are values the definition does not set.
    struct Row {
        const char* member;
        float value, expected;
    } const rows[] = {
        {"mExpansionSpringCoMin", s.mExpansionSpringCoMin, 1},
        {"mExpansionSpringCoMax", s.mExpansionSpringCoMax, 2},
        {"mExpansionSpringAdjCo", s.mExpansionSpringAdjCo, 3},
        {"mNeutralExpLengthScale", s.mNeutralExpLengthScale, 1.5f},
        {"mCompressionSpringCoMin", s.mCompressionSpringCoMin, 4},
        {"mCompressionSpringCoMax", s.mCompressionSpringCoMax, 5},
        {"mCompressionSpringAdjCo", s.mCompressionSpringAdjCo, 6},
        {"mNeutralCompLengthScale", s.mNeutralCompLengthScale, 0.5f},
        {"mBendingCompSpringCo", s.mBendingCompSpringCo, 7},
        {"mDampCo", s.mDampCo, 8},
        {"mClothWindEffect", s.mClothWindEffect, 0.25f},
        {"mClothDensity", s.mClothDensity, 9},
        {"mGravity", s.mGravity, 2 * -9.81f},
        {"mFrictionCoeff", s.mFrictionCoeff, 0},
        {"mSkinnedVertRestorationStr", s.mSkinnedVertRestorationStr, 10},
        {"mSkinnedVertRestorationDamp", s.mSkinnedVertRestorationDamp, 11},
        {"mSkinnedVertRestorationRopeLen", s.mSkinnedVertRestorationRopeLen, 0.5f},
        {"mInvRopeLen", s.mInvRopeLen, 2},
        {"mRopeLenSq", s.mRopeLenSq, 0.25f},
        {"mCollideRepulsionMaxDist", s.mCollideRepulsionMaxDist, 12},
        {"mCollideRepulsionSprStr", s.mCollideRepulsionSprStr, 13},
        {"mCollideRepulsionDampStr", s.mCollideRepulsionDampStr, 14},
        {"mMaxPostCollisionAdjust", s.mMaxPostCollisionAdjust, 1000},
        {"mMaxPostCollisionAdjustSq", s.mMaxPostCollisionAdjustSq, 1000000},
        {"mSelfCollisionRepulseDist", s.mSelfCollisionRepulseDist, 0.3f},
        {"mSelfCollisionRepulseDistSq", s.mSelfCollisionRepulseDistSq, 0.09f},
        {"mSelfCollisionRepulseExclDist", s.mSelfCollisionRepulseExclDist, 15},
        {"mSelfCollisionRepulseStr", s.mSelfCollisionRepulseStr, 16},
        {"mSelfCollisionRepulseStrDetangle", s.mSelfCollisionRepulseStrDetangle, 17},
        {"mSelfCollisionRepulseStrongDist", s.mSelfCollisionRepulseStrongDist, 0.2f},
        {"mSelfCollisionRepulseStrongDistSq", s.mSelfCollisionRepulseStrongDistSq, 0.04f},
        {"mSelfCollisionRepulseStrongStr", s.mSelfCollisionRepulseStrongStr, 18},
        {"mBracketBindingMinVal", s.mBracketBindingMinVal, 0.1f},
        {"mBracketBindingMaxVal", s.mBracketBindingMaxVal, 0.9f},
        {"mAdjustClothToCameraDist", s.mAdjustClothToCameraDist, 1.5f},
        {"mParticleMass", s.mParticleMass, 0.01f},
        {"mInvParticleMass", s.mInvParticleMass, 100},
        {"mParticleSizeMargin", s.mParticleSizeMargin, 0.025f},
        {"mBindingSkinningThreshold", s.mBindingSkinningThreshold, 0.001f},
        {"mBindingFreezeThreshold", s.mBindingFreezeThreshold, 0.999f},
    };
    // One absolute tolerance serves all rows. Neighbouring floats near 1000000 are 0.0625 apart,
    // so the squared adjust limit has to match exactly.
    for (const Row& row : rows)
        EXPECT_NEAR(row.value, row.expected, 1e-5f) << row.member;
    EXPECT_EQ(s.mBodyAccurateRepulsionsOn, 1);
    EXPECT_EQ(s.mUsesSelfCollision, 1);
    EXPECT_EQ(s.mVurorWeldVerts, 1);
    EXPECT_EQ(s.mUseNewCollider, 1);
    // This flag has no field either: it is on because the camera distance is 1.5, and the minimal
    // definition, with a distance of 0, leaves it off.
    EXPECT_EQ(s.mAdjustsToCamera, 1);
    EXPECT_EQ(s.mCapeSpecialMode, 3);
    // A separate switch from mBodyAccurateRepulsionsOn, which the definition did turn on.
    EXPECT_EQ(s.mUsesBodyAccurateCollision, 0);
    EXPECT_NEAR(s.mVurorOutDir.z, 1.0f, kEstimate) << "a long direction is made unit length";
    EXPECT_TRUE(MaskIs(s.mVurorOutActiveMask, true));
    EXPECT_TRUE(MaskIs(s.mVurorOutToSkinnedMask, false));
    const float cache[5] = {-1, -1, -1, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.mBindingCache[i], cache[i]) << i;
}

// Fields missing from the XML must give usable defaults and not leftovers. Most tuning values fall
// to 0, while the mass, its reciprocal and the adjust limit keep their non-zero values.
TEST_F(ClothDefinitionTest, AMinimalDefinitionLeavesTheDefaultsOfTheTable)
{
    mSkin->ReadDefinition(Read("<mSubMeshName>cape</mSubMeshName>"));
    const ClothSkinPart& s = *mSkin;
    for (const float zero : {s.mExpansionSpringCoMin, s.mCompressionSpringCoMax, s.mDampCo, s.mGravity, s.mClothDensity,
                             s.mSkinnedVertRestorationRopeLen, s.mRopeLenSq, s.mSelfCollisionRepulseDistSq,
                             s.mBracketBindingMinVal, s.mBracketBindingMaxVal, s.mAdjustClothToCameraDist,
                             s.mAccelMultiplier, s.mBindingSkinningTweakValue})
        EXPECT_EQ(zero, 0.0f);
    EXPECT_EQ(s.mParticleMass, 0.01f);
    EXPECT_EQ(s.mInvParticleMass, 100.0f);
    EXPECT_EQ(s.mMaxPostCollisionAdjust, 1000.0f);
    EXPECT_TRUE(std::isinf(s.mInvRopeLen)) << "a rope of 0 has an infinite reciprocal";
    EXPECT_EQ(s.mUsesSelfCollision, 0);
    EXPECT_EQ(s.mAdjustsToCamera, 0);
    EXPECT_EQ(s.mRotateCompensatorMode, 1);
    // Without the three direction fields the direction has no length, so the force-out is
    // inactive.
    EXPECT_TRUE(MaskIs(s.mVurorOutActiveMask, false));
    EXPECT_TRUE(MaskIs(s.mVurorOutToSkinnedMask, false));
}

// The mode is clamped to 0 to 4, so 7 becomes 4 and -3 becomes 0. Without the permission, both the
// mode and the body display are forced to 0, whatever the definition says.
TEST_F(ClothDefinitionTest, TheWireframeModeIsClampedAndHonouredOnlyWithDebugDrawing)
{
    struct Case {
        const char* mode;
        bool allowed;
        int32_t expected;
        uint8_t body;
    } const cases[] = {{"7", true, 4, 1}, {"-3", true, 0, 1}, {"2", true, 2, 1}, {"3", false, 0, 0}};
    for (const Case& c : cases) {
        // Must be set before the read, since the permission is applied while the definition is
        // read. The skin is reused, so the last case also shows that a refused mode clears the 2
        // and the body flag left by the case before.
        mManager.mDebugDrawAllowed = c.allowed;
        mSkin->ReadDefinition(Read(std::string("<mWireframeMode>") + c.mode + "</mWireframeMode><mShowBody>1</mShowBody>"));
        EXPECT_EQ(mSkin->mWireframeMode, c.expected) << c.mode << " " << c.allowed;
        EXPECT_EQ(mSkin->mShowBody, c.body) << c.allowed;
    }
}

// A direction of length 0.0005 is too short to normalise: x would otherwise come out as 1. The
// third case has length 5, so x is 3 / 5 = 0.6. Pushing to the skin switches the force on even
// with the short direction, which still stays as read.
TEST_F(ClothDefinitionTest, AShortForceOutDirectionStaysAsReadAndInactiveUnlessItPushesToTheSkin)
{
    struct Case {
        const char* fields;
        bool active, toSkinned;
        float x;
    } const cases[] = {
        {"<mVurorOutDirX>0.0005</mVurorOutDirX>", false, false, 0.0005f},
        {"<mVurorOutDirX>0.0005</mVurorOutDirX><mVurorOutToSkinned>1</mVurorOutToSkinned>", true, true, 0.0005f},
        {"<mVurorOutDirX>3</mVurorOutDirX><mVurorOutDirY>4</mVurorOutDirY>", true, false, 0.6f},
    };
    for (const Case& c : cases) {
        mSkin->ReadDefinition(Read(c.fields));
        EXPECT_TRUE(MaskIs(mSkin->mVurorOutActiveMask, c.active)) << c.fields;
        EXPECT_TRUE(MaskIs(mSkin->mVurorOutToSkinnedMask, c.toSkinned)) << c.fields;
        EXPECT_NEAR(mSkin->mVurorOutDir.x, c.x, kEstimate) << c.fields;
    }
}

TEST(ClothValueRampTest, ARampReachesItsTargetAtTheUpdateItsTimeRunsOut)
{
    struct Case {
        float start, target, time, dt;
        std::vector<float> values;  // after each update
    } const cases[] = {
        {0.5f, 1.0f, 0.0f, 0.0f, {1.0f}},                    // time 0: at the next update, even with dt 0
        {1.0f, 0.0f, 0.25f, 0.1f, {0.6f, 0.2f, 0.0f}},       // remaining 0.15, 0.05, then 0
        {0.0f, 2.0f, 0.25f, -1.0f, {0.0f}},                  // a negative step counts as 0
    };
    for (const Case& c : cases) {
        ClothValueRamp ramp;
        float value = c.start;
        ramp.Start(c.target, value, c.time);
        for (size_t i = 0; i < c.values.size(); ++i) {
            // The ramp holds the target and the time, while the value belongs to the caller and is
            // changed in place.
            ramp.Update(c.dt, value);
            EXPECT_NEAR(value, c.values[i], 1e-5f) << c.time << " update " << i;
        }
        // A ramp fed with a negative step has used up none of its time, so it is not expected to
        // be idle.
        if (c.dt >= 0.0f) {
            EXPECT_EQ(ramp.mState, ClothValueRamp::kIdle) << c.time;
        }
    }
    // Idle ramps leave the value alone.
    ClothValueRamp idle;
    float value = 3.0f;
    idle.Update(1.0f, value);
    EXPECT_EQ(value, 3.0f);
}

// One UpdateRamps call drives both ramps. The tweak has time 0 and arrives at once, while the
// multiplier is halfway after 0.25 of 0.5, so from 0 towards 2 it stands at 1.
TEST(ClothValueRampTest, TheSkinningObjectRampsTheTweakAndTheAccelerationSeparately)
{
    ClothSkinPart skin;
    skin.Construct();
    skin.RampTweak(1.0f, 0.0f);
    skin.RampAccelMultiplier(2.0f, 0.5f);
    skin.UpdateRamps(0.25f);
    EXPECT_EQ(skin.mBindingSkinningTweakValue, 1.0f);
    EXPECT_NEAR(skin.mAccelMultiplier, 1.0f, 1e-6f);
    // The delay depends on the mode asked for: 2 for mode 0 and 1 for mode 3. A new request
    // replaces the pending one together with its delay.
    skin.RequestDetangleMode(0);
    EXPECT_EQ(skin.mDetangleModeDelay, 2);
    skin.RequestDetangleMode(3);
    EXPECT_EQ(skin.mDetangleModeDelay, 1);
    EXPECT_EQ(skin.mDetangleModeRequest, 3);
}

// "ClothLevel" as the settings store would give it, counting the reads.
struct LevelSetting {
    // Static because Read is handed over as a plain function and has no object to keep state in.
    // The values therefore survive from test to test and are reset in SetUp.
    static inline double level = 0.0;
    static inline bool present = false;
    static inline int reads = 0;
    static inline bool stored = false;
    static double Read(const char* key, double fallback, bool store)
    {
        // Other settings get their fallback and are left out of the count, so reads stands for
        // "ClothLevel" alone.
        if (std::strcmp(key, "ClothLevel") != 0)
            return fallback;
        ++reads;
        // Acts like a store that writes a missing setting back: the fallback becomes the level and
        // the setting counts as present from then on.
        if (!present && store) {
            stored = true;
            present = true;
            level = fallback;
        }
        return level;
    }
};

// Puts a fake settings store, a graphics object and a manager behind the globals that the level
// rule looks at, and takes them away again afterwards.
class ClothLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LevelSetting::level = 0.0;
        LevelSetting::present = false;
        LevelSetting::reads = 0;
        LevelSetting::stored = false;
        // Drops the level remembered from an earlier test. It comes after the fake setting is
        // cleared, so the next read sees the cleared state.
        Morvek::ResetClothConfiguration(LevelSetting::Read);
        saved = Morvek::gpMorvekGfx;
        Morvek::gpMorvekGfx = &gfx;
        gfx.clothSwitch = true;
        Morvek::gpClothManager = &manager;
    }
    void TearDown() override
    {
        // The flag is also what the renderer sees as its cinematic switch, so it is turned off
        // here lest the next test start in cinematic mode.
        manager.mCinematicMode = false;
        Morvek::gpClothManager = nullptr;
        Morvek::gpMorvekGfx = saved;
        // Detaches the configuration from the fake store, so that code running after this fixture
        // does not read from it.
        Morvek::ResetClothConfiguration(nullptr);
    }
    Morvek::MorvekGfx gfx;
    Morvek::MorvekGfx* saved = nullptr;
    Morvek::ClothManager manager;
};

TEST_F(ClothLevelTest, AnAbsentLevelIsZeroWrittenBackAndReadOncePerProcess)
{
    ClothSkinPart skin;
    skin.Construct();
    skin.ApplyClothLevel();
    EXPECT_EQ(skin.mDisabledByDetail, 1);
    EXPECT_TRUE(LevelSetting::stored) << "the default is stored when the setting has none";
    LevelSetting::level = 2.0;  // later changes are not seen
    skin.ApplyClothLevel();
    EXPECT_EQ(skin.mDisabledByDetail, 1);
    // The second ApplyClothLevel used the remembered level: one read in all, and the change to 2
    // had no effect.
    EXPECT_EQ(LevelSetting::reads, 1);
}

// The skin part and the renderer decide separately whether a mesh is simulated. If they disagreed,
// a mesh could be drawn as simulated without being stepped, or the reverse, so the test goes
// through all 4 x 2 x 12 = 96 combinations.
TEST_F(ClothLevelTest, SteppingAndTheRendererAgreeOnEveryLevelCinematicAndName)
{
    // Sub-mesh names, given by their CRC, that stay simulated at any level. "cape" is added below
    // as an ordinary name that the level can switch off.
    const uint32_t always[] = {0x2A978055, 0x444C3D5F, 0x6A7E8B34, 0x6AFD2F6B, 0x858FA531, 0x93ADFF9C,
                               0xB91C7FFD, 0xC6B90B6F, 0xCA30C43C, 0xD032A5CD, 0xE9A66ACA};
    std::vector<uint32_t> names(std::begin(always), std::end(always));
    names.push_back(NameCrc("cape"));
    Morvek::ModelMesh mesh;
    // Marks the mesh as cloth for the renderer's check, which then depends on the level, the
    // cinematic switch and the name. The model only points at this local mesh.
    mesh.clothRender = 1;
    Morvek::Model model;
    model.meshCount = 1;
    model.meshes = &mesh;
    for (const double level : {0.0, 1.0, 0.9, 3.0})
        for (const bool cinematic : {false, true})
            for (const uint32_t crc : names) {
                LevelSetting::level = level;
                LevelSetting::present = true;
                // The level is read once and remembered, so without this reset all passes would
                // use the level of the first.
                Morvek::ResetClothConfiguration(LevelSetting::Read);
                manager.mCinematicMode = cinematic;
                ClothSkinPart skin;
                skin.Construct();
                skin.mSubMeshNameCrc = crc;
                mesh.submeshNameCrc = crc;
                skin.ApplyClothLevel();
                // The level is cut to a whole number, so 0.9 counts as 0 just like 0.0, while 1.0
                // and 3.0 keep cloth on. That leaves two of the 96 combinations switched off:
                // "cape" at 0.0 and at 0.9, both outside a cinematic.
                const bool off = int(level) == 0 && !cinematic && crc == NameCrc("cape");
                EXPECT_EQ(skin.mDisabledByDetail, off ? 1 : 0) << level << " " << cinematic << " " << crc;
                EXPECT_EQ(Morvek::IsSimulatedClothMesh(&model, 0), !skin.mDisabledByDetail) << level << " " << crc;
            }
    // The last pass of the loops ran with the cinematic flag set, so the switch must read as on
    // here.
    EXPECT_TRUE(Morvek::ClothCinematicSwitch()) << "the manager's cinematic flag is the renderer's switch";
}

} // namespace
