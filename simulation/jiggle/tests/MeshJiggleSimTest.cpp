// Jiggle definitions read into records, the records bound to a skeleton, and
// the manager's components from creation to destruction.

#include "simulation/jiggle/MeshJiggleManager.h"
#include "simulation/jiggle/MeshJiggleSim.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Morvek::MeshJiggleBone;
using Morvek::MeshJiggleRestrictEllipse;
using Morvek::MeshJiggleSim;
using Morvek::MeshJiggleSpringConstraint;

// The records travel as flat buffers: 16-byte aligned, copyable as bytes,
// every vector, quaternion and matrix on a 16-byte boundary.
template <class T>
constexpr bool kFlatRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && alignof(T) == 16 &&
                             sizeof(T) % 16 == 0;
static_assert(kFlatRecord<MeshJiggleBone>);
static_assert(kFlatRecord<MeshJiggleRestrictEllipse>);
static_assert(kFlatRecord<MeshJiggleSpringConstraint>);
// An alignment of 16 for the whole record doesn't prove that a given field sits on a 16-byte
// boundary, so the offsets are checked one by one.
static_assert(offsetof(MeshJiggleBone, mRestRotation) % 16 == 0 && offsetof(MeshJiggleBone, mAxisSpring) % 16 == 0);
static_assert(offsetof(MeshJiggleRestrictEllipse, mRotation) % 16 == 0);
static_assert(offsetof(MeshJiggleSpringConstraint, mTargetAttachWorld) % 16 == 0);
static_assert(alignof(MeshJiggleSim) == 16 && alignof(Morvek::MeshJiggleComp) >= 8);

// Works out at 3/4096, about 0.00073. It is the absolute tolerance for the half-angle cosines and
// the bound rest rotations; other comparisons use 1e-5, 1e-6 or exact equality.
constexpr float kEstimate = 2.0f * 1.5f / 4096.0f;

// An empty name leaves the mBoneName element out altogether, which is how the tests get a bone
// without a name. The body is pasted in as raw XML, so it must already be well formed.
std::string Bone(const std::string& name, const std::string& body = "")
{
    return "<E>" + (name.empty() ? "" : "<mBoneName>" + name + "</mBoneName>") + body + "</E>";
}

// Gives one list holding count identical entries, so a test can tell the entries of different
// bones apart only by the bone name it passes.
std::string Ellipses(int count, const std::string& bone = "Root")
{
    std::string s = "<mRestrictEllipse>";
    for (int i = 0; i < count; ++i)
        s += "<E><mBoneName>" + bone + "</mBoneName></E>";
    return s + "</mRestrictEllipse>";
}

// Writes a whole list with a single entry. A bone with two springs needs both entries inside one
// mSpringConstraint element, so those tests spell the list out by hand.
std::string Spring(const std::string& target, const std::string& fields = "")
{
    return "<mSpringConstraint><E><mBoneName>" + target + "</mBoneName>" + fields + "</E></mSpringConstraint>";
}

// Supplies a five-bone skeleton, a controller on it and the registered definition type. Tests turn
// XML into definition data with Read, then either inspect the records straight after
// ReadDefinition or bind them to the skeleton first.
class MeshJiggleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema registry is global, so it is emptied before the one schema is registered. The
        // type lookup has to come after that registration; a result of 0 means the type is unknown
        // and ends the set-up.
        Def::ClearDefSchemas();
        RegisterSchemaMeshJiggle();
        mType = Def::DefTypeFromName("DT_MESHJIGGLE");
        ASSERT_NE(mType, 0u);
        // Root; "B" 1 along the root's x, turned a quarter about z; "A" 2
        // along B's x, unturned; "C" 3 up the root's y; "D" 4 along C's z.
        const float s = std::sqrt(0.5f);
        // Each pose is relative to the parent bone. Because B is turned a quarter about z, A's 2
        // along B's x ends up at (1, 2, 0) in model space.
        mBind[0] = VintraMath::TQPair(VintraMath::Vec4(0, 0, 0, 0), VintraMath::Quat());
        mBind[1] = VintraMath::TQPair(VintraMath::Vec4(1, 0, 0, 0), VintraMath::Quat(0, 0, s, s));
        mBind[2] = VintraMath::TQPair(VintraMath::Vec4(2, 0, 0, 0), VintraMath::Quat());
        mBind[3] = VintraMath::TQPair(VintraMath::Vec4(0, 3, 0, 0), VintraMath::Quat());
        mBind[4] = VintraMath::TQPair(VintraMath::Vec4(0, 0, 4, 0), VintraMath::Quat());
        for (int i = 0; i < 5; ++i)
            mCrcs[i] = NameCrc(kNames[i]);
        // Parents, name CRCs and bind poses are parallel arrays, so one index names the same bone
        // in all three.
        mSkeleton = std::make_unique<Morvek::Animation::Skeleton>(kParents, mCrcs, mBind, 5, nullptr, nullptr, nullptr,
                                                                  nullptr, 0, nullptr);
        ASSERT_TRUE(mSkeleton->IsValid());
        ASSERT_TRUE(mController.Init(mSkeleton.get(), nullptr));
    }
    void TearDown() override
    {
        // Several tests have already freed their records when this runs, so FreeRecords must
        // accept a second call. The schemas are cleared last, after every definition read through
        // them has been deleted.
        mSim.FreeRecords();
        for (Def::Definition* d : mDefs)
            Def::DefinitionDelete(d);
        Def::ClearDefSchemas();
    }

    // Parses one definition around the given bone entries and returns its data, or null if no
    // record came out. The data belongs to the definition kept in mDefs, so the pointer stays
    // valid until TearDown. The check is an EXPECT because gtest's ASSERT macros can't be used in
    // a function that returns a value.
    const void* Read(const std::string& bones)
    {
        const std::string text = "<MeshJiggleDef><mBones>" + bones + "</mBones></MeshJiggleDef>";
        Def::Definition* record = nullptr;
        Def::DefAssetNames names;
        EXPECT_TRUE(Def::DefXMLReadFile(&record, mType, "test.meshjiggle.xml", &names, text.c_str(), text.size(), true));
        if (!record)
            return nullptr;
        mDefs.push_back(record);
        return record->mData;
    }
    // Doesn't free earlier records or reset flags such as mDisabled, so a test that calls it more
    // than once frees the records and assigns a fresh mSim in between.
    void ReadAndBind(const std::string& bones)
    {
        mSim.ReadDefinition(mType, Read(bones));
        mSim.BindTo(mSkeleton.get(), &mController);
    }

    // The position in this list is the skeleton index the tests expect: B is 1 and A is 2, so
    // names and indices deliberately don't run in alphabetical order.
    static constexpr const char* kNames[5] = {"Root", "B", "A", "C", "D"};
    // Root has no parent (-1), A hangs under B and D under C. Every parent comes before its
    // children.
    static constexpr int kParents[5] = {-1, 0, 1, 0, 3};
    uint32_t mCrcs[5] = {};
    VintraMath::TQPair mBind[5];
    // Declared before the controller, which is initialised with a raw pointer to it, so the
    // skeleton is destroyed after the controller.
    std::unique_ptr<Morvek::Animation::Skeleton> mSkeleton;
    Morvek::Animation::Controller mController;
    Def::DefTypeHandle mType = 0;
    std::vector<Def::Definition*> mDefs;
    MeshJiggleSim mSim;
};

TEST_F(MeshJiggleTest, TheReaderConvertsLimitsMassesAndShowFlags)
{
    // A gives no fields and shows the defaults, B sets nearly everything, and C and D probe large
    // angles. Records keep the order of the definition, so b[0] to b[3] are A, B, C and D.
    mSim.ReadDefinition(mType, Read(Bone("A") +
                                    Bone("B", "<mAxisMoveLimit>0.5</mAxisMoveLimit><mPlaneMoveLimit>0.25</mPlaneMoveLimit>"
                                              "<mRotateAngleLimit>90</mRotateAngleLimit><mMass>2</mMass>"
                                              "<mRotInertia>4</mRotInertia><mGravity>1.5</mGravity><mDrag>0.1</mDrag>"
                                              "<mShowTarget>1</mShowTarget><mShowSprConstr>1</mShowSprConstr>") +
                                    Bone("C", "<mRotateAngleLimit>270</mRotateAngleLimit>") +
                                    Bone("D", "<mRotateAngleLimit>300</mRotateAngleLimit><mAxisSpring>7</mAxisSpring>")));
    ASSERT_EQ(mSim.mBoneCount, 4u);
    const MeshJiggleBone* b = mSim.mBoneRecords;
    EXPECT_EQ(b[0].mBoneNameCrc, NameCrc("A"));
    EXPECT_EQ(b[0].mAxisMoveLimit, 0.0f);
    EXPECT_EQ(b[0].mPlaneMoveLimit, 0.0f);
    // The stored limit is the cosine of half the angle, so an angle of zero gives cos 0 = 1.
    EXPECT_NEAR(b[0].mCosHalfRotateLimit, 1.0f, kEstimate);
    EXPECT_EQ(b[0].mMass, 0.0f);
    // A mass of zero has no reciprocal; the inverse becomes 1 while mMass itself stays 0. The
    // rotational inertia is treated the same way.
    EXPECT_EQ(b[0].mInvMass, 1.0f);
    EXPECT_EQ(b[0].mRotInertia, 0.0f);
    EXPECT_EQ(b[0].mInvRotInertia, 1.0f);
    EXPECT_EQ(b[0].mShowFlags, 0u);
    EXPECT_EQ(b[0].mFirstEllipse, -1);
    EXPECT_EQ(b[0].mLastEllipse, -1);

    EXPECT_EQ(b[1].mAxisMoveLimit, 0.5f);
    EXPECT_EQ(b[1].mPlaneMoveLimit, 0.25f);
    // 90 degrees is halved to 45, whose cosine is 0.7071.
    EXPECT_NEAR(b[1].mCosHalfRotateLimit, 0.7071068f, kEstimate);
    EXPECT_EQ(b[1].mInvMass, 0.5f);
    EXPECT_EQ(b[1].mInvRotInertia, 0.25f);
    EXPECT_EQ(b[1].mGravity, 1.5f);
    EXPECT_FLOAT_EQ(b[1].mDrag, 0.1f);
    // The two show switches end up as separate bits of one word, together 0x22.
    EXPECT_EQ(b[1].mShowFlags, 0x2u | 0x20u);
    // Beyond 180 degrees the conversion's case choice decides the sign.
    EXPECT_NEAR(b[2].mCosHalfRotateLimit, -0.7071068f, kEstimate);
    EXPECT_NEAR(b[3].mCosHalfRotateLimit, 0.8660254f, kEstimate);
    EXPECT_EQ(b[3].mAxisSpring, 7.0f);
    EXPECT_EQ(mSim.mEllipseCount, 0u);
    EXPECT_EQ(mSim.mEllipseRecords, nullptr);
    EXPECT_EQ(mSim.mSpringRecords, nullptr);
}

TEST_F(MeshJiggleTest, EllipseRangesAndSpringsFollowBoneOrder)
{
    mSim.ReadDefinition(mType, Read(Bone("A", Ellipses(2) + Spring("C")) + Bone("B") +
                                    Bone("C", Ellipses(3, "D") + "<mSpringConstraint><E><mBoneName>A</mBoneName>"
                                                                 "<mSpringConstant>5</mSpringConstant></E>"
                                                                 "<E><mBoneName>Root</mBoneName></E></mSpringConstraint>")));
    ASSERT_EQ(mSim.mBoneCount, 3u);
    const MeshJiggleBone* b = mSim.mBoneRecords;
    // Ellipses of all bones share one array and each bone keeps an inclusive first and last index.
    // A's two take 0 and 1, B has none and gets -1 for both, and C's three take 2 to 4.
    EXPECT_EQ(b[0].mFirstEllipse, 0);
    EXPECT_EQ(b[0].mLastEllipse, 1);
    EXPECT_EQ(b[1].mFirstEllipse, -1);
    EXPECT_EQ(b[1].mLastEllipse, -1);
    EXPECT_EQ(b[2].mFirstEllipse, 2);
    EXPECT_EQ(b[2].mLastEllipse, 4);
    ASSERT_EQ(mSim.mEllipseCount, 5u);
    EXPECT_EQ(mSim.mEllipseRecords[1].mBoneNameCrc, NameCrc("Root"));
    EXPECT_EQ(mSim.mEllipseRecords[2].mBoneNameCrc, NameCrc("D"));
    ASSERT_EQ(mSim.mSpringCount, 3u);
    // Springs are also one array in bone order, and each record names the bone it was listed
    // under. A's single spring comes first, then C's two in the order they were written.
    const MeshJiggleSpringConstraint* s = mSim.mSpringRecords;
    EXPECT_EQ(s[0].mSelfBoneNameCrc, NameCrc("A"));
    EXPECT_EQ(s[0].mTargetBoneNameCrc, NameCrc("C"));
    EXPECT_EQ(s[1].mSelfBoneNameCrc, NameCrc("C"));
    EXPECT_EQ(s[1].mTargetBoneNameCrc, NameCrc("A"));
    EXPECT_EQ(s[1].mSpringConstant, 5.0f);
    EXPECT_EQ(s[2].mSelfBoneNameCrc, NameCrc("C"));
    EXPECT_EQ(s[2].mTargetBoneNameCrc, NameCrc("Root"));
}

TEST_F(MeshJiggleTest, AnEllipseMapsTheUnitSphereOntoItsBoneSpace)
{
    mSim.ReadDefinition(mType, Read(Bone("A", "<mRestrictEllipse><E><mBoneName>B</mBoneName>"
                                              "<mRestrictToInside>1</mRestrictToInside><mOffsetX>1</mOffsetX>"
                                              "<mOffsetY>2</mOffsetY><mOffsetZ>3</mOffsetZ><mScaleX>2</mScaleX>"
                                              "<mScaleY>3</mScaleY><mScaleZ>4</mScaleZ><mRotateZDeg>90</mRotateZDeg>"
                                              "</E></mRestrictEllipse>")));
    ASSERT_EQ(mSim.mEllipseCount, 1u);
    const MeshJiggleRestrictEllipse& e = mSim.mEllipseRecords[0];
    EXPECT_EQ(e.mRestrictToInside, 1u);
    EXPECT_EQ(e.mOffset.w, 1.0f);
    // A quarter turn about z has a quaternion with z = sin 45 and w = cos 45, both 0.7071.
    EXPECT_NEAR(e.mRotation.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(e.mRotation.w, std::sqrt(0.5f), 1e-6f);
    // The unit x axis turns onto y and is scaled by mScaleX; the centre sits at the offset.
    const float expected[4][4] = {{0, 2, 0, 0}, {-3, 0, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
    // Rows hold the images of the axes and the last row the translation, so points multiply from
    // the left. Scale comes before rotation: (1, 0, 0) becomes (2, 0, 0), turns to (0, 2, 0) and
    // moves by the offset to (1, 4, 3).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(e.mLocalTransform.m[r][c], expected[r][c], 1e-5f) << r << "," << c;
    VintraMath::Mat44 product;
    // Multiplying by the stored inverse must give the identity, which checks its translation as
    // well as its rotation and scale.
    VintraMath::Mat44Mul(product, e.mLocalTransform, e.mInvLocalTransform);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
}

TEST_F(MeshJiggleTest, ANullDefinitionGivesNoRecordsAndLoadsAsEmpty)
{
    mSim.Load(0, mType, nullptr);
    EXPECT_EQ(mSim.mBoneCount, 0u);
    EXPECT_EQ(mSim.mBoneRecords, nullptr);
    EXPECT_EQ(mSim.mEllipseRecords, nullptr);
    EXPECT_EQ(mSim.mSpringRecords, nullptr);
    // Loading null still marks the sim as having a definition and asks for a reset. With zero
    // bones it is empty, not disabled.
    EXPECT_EQ(mSim.mHasDefinition, 1);
    EXPECT_EQ(mSim.mResetRequested, 1);
    EXPECT_EQ(mSim.mDisabled, 0);
}

TEST_F(MeshJiggleTest, BindingTakesRestPoseAndJiggleParentsFromTheSkeleton)
{
    ReadAndBind(Bone("A", Spring("D")) + Bone("B"));
    ASSERT_EQ(mSim.mDisabled, 0);
    const MeshJiggleBone* b = mSim.mBoneRecords;
    // mSkeletonIndex counts skeleton bones, while mJiggleParentIndex counts jiggle records. A is
    // skeleton bone 2 but record 0, and its parent B is skeleton bone 1 and also record 1.
    EXPECT_EQ(b[0].mSkeletonIndex, 2);
    EXPECT_EQ(b[0].mSkeletonParentIndex, 1);
    const float offset[4] = {2, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b[0].mRestOffset[i], offset[i], 1e-5f) << i;
    EXPECT_NEAR(b[0].mRestRotation.x, 0.0f, kEstimate);
    EXPECT_NEAR(b[0].mRestRotation.y, 0.0f, kEstimate);
    EXPECT_NEAR(b[0].mRestRotation.z, 0.0f, kEstimate);
    EXPECT_NEAR(b[0].mRestRotation.w, 1.0f, kEstimate);
    // The parent's record comes after the child's here, so the search for a jiggle parent can't
    // stop at the records already bound.
    EXPECT_EQ(b[0].mJiggleParentIndex, 1);
    // B's own rest pose: 1 along the root's x, a quarter turn about z.
    EXPECT_NEAR(b[1].mRestOffset.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b[1].mRestRotation.z, std::sqrt(0.5f), kEstimate);
    EXPECT_NEAR(b[1].mRestRotation.w, std::sqrt(0.5f), kEstimate);
    // B's skeleton parent is Root, which has no jiggle record, hence -1.
    EXPECT_EQ(b[1].mJiggleParentIndex, -1);

    ASSERT_EQ(mSim.mSpringCount, 1u);
    const MeshJiggleSpringConstraint& s = mSim.mSpringRecords[0];
    EXPECT_EQ(s.mSelfSkeletonIndex, 2);
    EXPECT_EQ(s.mSelfJiggleIndex, 0);
    EXPECT_EQ(s.mTargetSkeletonIndex, 4);
    // D exists in the skeleton but isn't a jiggle bone. That is a valid spring target: the
    // skeleton index is found, the jiggle index is -1 and the sim stays enabled.
    EXPECT_EQ(s.mTargetJiggleIndex, -1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.mTargetBoneWorld.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(MeshJiggleTest, DuplicateNamesGiveTheParentTheFirstAndSpringsTheLast)
{
    ReadAndBind(Bone("B", Spring("A")) + Bone("B") + Bone("A", Spring("B")));
    ASSERT_EQ(mSim.mDisabled, 0);
    // Records 0 and 1 are both B and record 2 is A. A's parent lookup takes the first B, record 0.
    EXPECT_EQ(mSim.mBoneRecords[2].mJiggleParentIndex, 0);
    ASSERT_EQ(mSim.mSpringCount, 2u);
    // This spring was listed under record 0, yet its own index resolves by name to the last B,
    // record 1. The spring from A back to B lands on record 1 too.
    EXPECT_EQ(mSim.mSpringRecords[0].mSelfJiggleIndex, 1);
    EXPECT_EQ(mSim.mSpringRecords[0].mTargetJiggleIndex, 2);
    EXPECT_EQ(mSim.mSpringRecords[1].mSelfJiggleIndex, 2);
    EXPECT_EQ(mSim.mSpringRecords[1].mTargetJiggleIndex, 1);
}

TEST_F(MeshJiggleTest, RestLengthsAreTheBindPoseDistanceOfTheAttachments)
{
    // C sits at (0, 3, 0) and D at (0, 3, 4) in model space.
    ReadAndBind(Bone("C", "<mSpringConstraint>"
                          "<E><mBoneName>D</mBoneName><mOffsetTargetZ>-4</mOffsetTargetZ></E>"
                          "<E><mBoneName>Root</mBoneName><mOffsetTargetZ>4</mOffsetTargetZ></E>"
                          "</mSpringConstraint>"));
    ASSERT_EQ(mSim.mDisabled, 0);
    ASSERT_EQ(mSim.mSpringCount, 2u);
    // The target offset of -4 along z brings D's attachment from (0, 3, 4) back to (0, 3, 0),
    // exactly where C is, so the length is zero.
    EXPECT_EQ(mSim.mSpringRecords[0].mRestLength, 0.0f);
    // Root's attachment is at (0, 0, 4) and C's at (0, 3, 0), which makes a 3-4-5 triangle.
    EXPECT_NEAR(mSim.mSpringRecords[1].mRestLength, 5.0f, 5.0f * 1e-6f);
}

// One definition that must end up disabled; what labels the failing case in the test output.
struct DisableCase {
    const char* what;
    std::string bones;
};

TEST_F(MeshJiggleTest, BindingDisablesWhatItCannotResolve)
{
    // Most cases pair the bad entry with a valid bone A, so one unresolved name is enough to
    // disable the whole sim. Root does resolve by name, but it has no parent to take a rest pose
    // against.
    const DisableCase cases[] = {
        {"a bone without a name", Bone("") + Bone("A")},
        {"a bone the skeleton lacks", Bone("A") + Bone("Tail")},
        {"a root bone, every name present", Bone("A") + Bone("Root")},
        {"a missing ellipse bone", Bone("A") + Bone("B", Ellipses(1, "Nowhere"))},
        {"a spring to a missing bone", Bone("A", Spring("Nowhere"))},
    };
    for (const DisableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sim clears mDisabled from the case before; otherwise a later case could pass on
        // a stale flag. The previous records were freed at the end of the last round, before this
        // assignment drops the pointers to them.
        mSim = MeshJiggleSim();
        ReadAndBind(c.bones);
        EXPECT_EQ(mSim.mDisabled, 1);
        mSim.FreeRecords();
    }
    // The ellipses are resolved first: no bone record has been touched.
    mSim = MeshJiggleSim();
    ReadAndBind(Bone("A") + Bone("B", Ellipses(1, "Nowhere")));
    EXPECT_EQ(mSim.mDisabled, 1);
    // Had A been bound, these would be skeleton index 2, an offset w of 1 and a jiggle parent of
    // 1. The zeros show that binding stopped before reaching it.
    EXPECT_EQ(mSim.mBoneRecords[0].mSkeletonIndex, 0);
    EXPECT_EQ(mSim.mBoneRecords[0].mRestOffset.w, 0.0f);
    EXPECT_EQ(mSim.mBoneRecords[0].mJiggleParentIndex, 0);
}

TEST_F(MeshJiggleTest, MoreThan255BonesDisableAtLoad)
{
    std::string bones;
    // 255 records with the same name are accepted, so the limit is on the number of records, not
    // on distinct bones. One more makes 256: the records are still built and counted, but the sim
    // is disabled.
    for (int i = 0; i < 255; ++i)
        bones += Bone("A");
    ReadAndBind(bones);
    EXPECT_EQ(mSim.mDisabled, 0);
    mSim.FreeRecords();
    mSim = MeshJiggleSim();
    ReadAndBind(bones + Bone("A"));
    EXPECT_EQ(mSim.mBoneCount, 256u);
    EXPECT_EQ(mSim.mDisabled, 1);
}

TEST_F(MeshJiggleTest, AnOwnerShowingTheStillModelIsBoundAndThenDisabled)
{
    // The entity table must exist before RenCreate and outlive the display objects, which is why
    // those live in an inner scope that closes before the table is disposed of.
    Morvek::RenInitTable(false);
    {
        Morvek::DisplayManager displays;
        Morvek::Ren* ren = Morvek::RenCreate("jiggler", 0);
        ASSERT_NE(ren, nullptr);
        Morvek::DisplayComp display(displays, ren->renID, 0);
        ren->display = &display;
        for (const uint32_t key : {0xCBA9E8B6u, 0x12345678u, 0u}) {
            SCOPED_TRACE(key);
            display.modelKey = key;
            mSim = MeshJiggleSim();
            // Set by hand because ReadAndBind doesn't go through Load. Binding reaches the owner's
            // display, and so its model key, through this ID.
            mSim.mOwner = ren->renID;
            ReadAndBind(Bone("A", Spring("D")));
            // Only the first key disables the sim; an unrelated key and a key of zero leave it
            // running. The checks that follow hold for all three.
            EXPECT_EQ(mSim.mDisabled, key == 0xCBA9E8B6u ? 1 : 0);
            EXPECT_NEAR(mSim.mBoneRecords[0].mRestOffset.x, 2.0f, 1e-5f) << "bound completely first";
            EXPECT_EQ(mSim.mSpringRecords[0].mTargetSkeletonIndex, 4);
            mSim.FreeRecords();
        }
        // The display is a local about to go out of scope, so the entity must stop pointing at it
        // first.
        ren->display = nullptr;
    }
    Morvek::RenDisposeTable();
}

TEST_F(MeshJiggleTest, TheManagerKeepsOneComponentPerOwnerAndFreesWhatItLoaded)
{
    // Being local to the test body, the manager is destroyed before TearDown deletes the
    // definition that its component's mDefData points into.
    Morvek::MeshJiggleManager manager;
    EXPECT_EQ(manager.mEnabled, 1);
    EXPECT_EQ(manager.mDebugDisplay, 0);
    EXPECT_EQ(manager.LoadComp(7), nullptr);
    manager.DestroyComp(7);  // nothing to do

    Morvek::MeshJiggleComp* comp = manager.CreateComp(7);
    // Creating again for the same owner returns the existing component instead of adding a second
    // one.
    EXPECT_EQ(manager.CreateComp(7), comp);
    EXPECT_EQ(manager.Comps().size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(comp) % 16, 0u);
    EXPECT_EQ(comp->mSim.mResetRequested, 1);
    // CreateComp takes only the owner, so the definition's type and data must be put on the
    // component before LoadComp can build records from them.
    comp->mDefType = mType;
    comp->mDefData = Read(Bone("A", Ellipses(1) + Spring("D")));
    EXPECT_EQ(manager.LoadComp(7), comp);
    EXPECT_EQ(comp->mLoaded, 1);
    ASSERT_NE(comp->mTaskBuilder, nullptr);
    EXPECT_GE(comp->mTaskBuilder->CapacityWords(), 128u);
    EXPECT_NE(comp->mSim.mBoneRecords, nullptr);
    EXPECT_EQ(comp->mSim.mOwner, 7u);
    EXPECT_EQ(comp->mSim.mDisabled, 1) << "no animated owner: nothing to bind to";

    Morvek::MeshJiggleComp* unloaded = manager.CreateComp(3);
    // Owner 3 was created after owner 7 but comes first in the list.
    EXPECT_EQ(manager.Comps()[0], unloaded) << "sorted by owner";
    // Runs over one loaded but disabled component and one that was never loaded, first with the
    // debug display off and then with it on. Nothing is asserted; the calls only have to get
    // through both states.
    manager.ReactAll();
    manager.mDebugDisplay = 1;
    manager.ReactAll();

    // A component that was never loaded unloads without freeing anything.
    Morvek::MeshJiggleComp loose(9);
    loose.Unload();
    EXPECT_EQ(loose.mTaskBuilder, nullptr);
    EXPECT_EQ(loose.mLoaded, 0);

    manager.DestroyComp(3);
    EXPECT_EQ(manager.Comps().size(), 1u);
    // Owner 7 is still loaded here, so this also covers destroying a component that holds records
    // and a task builder.
    manager.DestroyAllComps();
    EXPECT_TRUE(manager.Comps().empty());
    manager.CreateComp(11);  // the destructor takes what is left
}

} // namespace

namespace {

TEST(MeshJiggleNames, TheActorAttributeAndTheAssetTypeAreKnownByTheirCrcs)
{
    // The hashes are pinned as literals so that a change to the CRC function or to either spelling
    // shows up here. The last check ties the enum value to the hash of its own name.
    EXPECT_EQ(NameCrc("mesh_jiggle"), 0xD339F85Cu);
    EXPECT_EQ(NameCrc("ASSET_TYPE_MESHJIGGLE"), 0x8B9F8FFBu);
    EXPECT_EQ(uint32_t(ASSET_TYPE_MESHJIGGLE), 0x8B9F8FFBu);
}

} // namespace
