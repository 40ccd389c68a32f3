// Morph factors from pose-space locators: translation slots, groups measured
// along a bone axis in the current pose, the render phases' morphing bit,
// and what goes to the vertex constants.
#include "JovTech/System/MorvekRenderer/Scene/MorphFactors.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace Morvek;

namespace {

// Names of two submeshes. Locators carry the name of the mesh they belong to, so a locator added
// under kOtherMesh must leave the factors of kMesh untouched.
constexpr uint32_t kMesh = 0x1234, kOtherMesh = 0x9999;

// A two-bone model: bone 0 at the origin, bone 1 bound 5 up the z axis.
class MorphModel {
public:
    MorphModel()
    {
        // Row 3 of a matrix holds the translation. Everything else in both bind matrices stays at
        // the default identity, so bone 0 needs no setup.
        bind[1].m[3][2] = 5.0f;
        skeleton.boneCount = 2;
        skeleton.bindWorld = bind;
        model.skeleton = &skeleton;
        mesh.index = 0;
        mesh.submeshNameCrc = kMesh;
        mesh.hasMorphs = 1;
        model.meshes = &mesh;
        model.meshCount = 1;
        // Each entry is a translation followed by a quaternion in x, y, z, w order. This one is
        // the identity, which leaves a bone at its bind place, because poses apply on top of the
        // bind matrix.
        pose[0] = pose[1] = BonePoseEntry{{0, 0, 0, 0}, {0, 0, 0, 1}};
    }
    // bindWorld points at this object's own array. The destructor body runs before the members are
    // destroyed, so the skeleton no longer refers to that array when its own turn comes.
    ~MorphModel() { skeleton.bindWorld = nullptr; }

    void Add(int type, int bone, float x, float y, float z, int group = 0, int slot = 0, uint32_t crc = kMesh)
    {
        locators.push_back(PsdLocator{x, y, z, bone, slot, type, crc, group});
        // push_back may move the vector's storage, so the pointer and the count are taken again
        // after every added locator.
        model.psdLocators = reinterpret_cast<uint8_t*>(locators.data());
        model.psdLocatorCount = int(locators.size());
    }
    std::vector<float> Factors()
    {
        // The start value -7 is none of the expected results, so a factor that ComputeMorphFactors
        // fails to write shows up in the comparison.
        std::vector<float> f(kMorphFactorCount, -7.0f);
        ComputeMorphFactors(model, kMesh, pose, f.data());
        return f;
    }

    // model points at skeleton and mesh, and skeleton points at bind. A MorphModel therefore has
    // to stay where it was built: a copy would still refer to the members of the original.
    alignas(16) VintraMath::Mat44 bind[2];
    Skeleton skeleton;
    ModelMesh mesh;
    Model model;
    BonePoseEntry pose[2];
    std::vector<PsdLocator> locators;
};

// R[1..3] of the weights W: E[i] = 1 / (1 - W[i] + 0.001), scaled to unit length.
std::array<float, 3> Expected(const float w[4])
{
    // All four terms enter the length, although e[0] is not returned. With W = {0, 1, 0, 0} the
    // terms are about 0.999, 1000, 0.999 and 0.999, which gives roughly {1, 0.001, 0.001}. The
    // added 0.001 keeps a weight of 1 from dividing by zero.
    float e[4], length = 0.0f;
    for (int i = 0; i < 4; ++i) {
        e[i] = 1.0f / (1.0f - w[i] + 0.001f);
        length += e[i] * e[i];
    }
    length = std::sqrt(length);
    return {e[1] / length, e[2] / length, e[3] / length};
}

// A slot covers three consecutive factors starting at 3 * slot, so slot 2 fills 6 to 8. Slot 10
// starts at 30 and has room for two of its three values, and slot 11 would start at 33, beyond the
// 32 factors.
TEST(MorphFactors, TranslationLocatorsCopyTheirBonesTranslationIntoTheirSlots)
{
    MorphModel m;
    m.pose[0].translation[0] = 1.5f, m.pose[0].translation[1] = 2.5f, m.pose[0].translation[2] = 3.5f;
    m.pose[1].translation[0] = -1, m.pose[1].translation[1] = -2, m.pose[1].translation[2] = -3;
    m.Add(kPsdTranslation, 0, 0, 0, 0, 0, 2);
    m.Add(kPsdTranslation, 1, 0, 0, 0, 0, 10);   // slot 10: x and y only
    m.Add(kPsdTranslation, -1, 0, 0, 0, 0, 4);   // no bone
    m.Add(kPsdTranslation, 7, 0, 0, 0, 0, 5);    // outside the skeleton
    m.Add(kPsdTranslation, 0, 0, 0, 0, 0, 11);   // past the factors
    m.Add(kPsdTranslation, 1, 0, 0, 0, 0, 3, kOtherMesh);
    m.Add(kPsdAxisStart, 0, 0, 0, 0);             // translation mode wins over groups
    std::vector<float> expected(kMorphFactorCount, 0.0f);
    expected[6] = 1.5f, expected[7] = 2.5f, expected[8] = 3.5f;
    expected[30] = -1.0f, expected[31] = -2.0f;
    EXPECT_EQ(m.Factors(), expected);
}

// Having no locator of its own is a different case from having a group without an axis: the latter
// gives small non-zero factors, while here everything stays exactly zero.
TEST(MorphFactors, WithoutMatchingLocatorsAllFactorsAreZero)
{
    MorphModel m;
    EXPECT_EQ(m.Factors(), std::vector<float>(kMorphFactorCount, 0.0f));
    m.Add(kPsdTranslation, 0, 0, 0, 0, 0, 1, kOtherMesh);
    m.Add(1, 0, 1, 0, 0, 0, 0, kOtherMesh);
    EXPECT_EQ(m.Factors(), std::vector<float>(kMorphFactorCount, 0.0f));
}

TEST(MorphFactors, GroupsWeighDirectionLocatorsAgainstTheAxis)
{
    struct Case {
        const char* name;
        int type;
        float x, y, z;     // the direction locator on bone 0; the axis runs from the origin along +x
        bool axis;
        float w[4];        // the weights it should give
    };
    // The weight is (1 + cos) / 2 of the angle between the direction and the axis: 1 along it, 0.5
    // across it, 0 against it. The point (1, sqrt 3) has length 2 and cosine 0.5, hence 0.75. The
    // locator type, 1 to 3, picks which weight is set, and without an axis W[0] takes the full
    // weight.
    const Case cases[] = {
        {"along the axis", 1, 2, 0, 0, true, {0, 1, 0, 0}},
        {"against the axis", 1, -2, 0, 0, true, {0, 0, 0, 0}},
        {"across the axis", 2, 0, 3, 0, true, {0, 0, 0.5f, 0}},
        {"type 3 at 60 degrees", 3, 1, std::sqrt(3.0f), 0, true, {0, 0, 0, 0.75f}},
        {"no axis", 1, 2, 0, 0, false, {1, 0, 0, 0}},
        {"type 4 ignored", 4, 2, 0, 0, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The first and the last of the eight groups, so that an error in the group stride would
        // show.
        for (int group : {0, 7}) {
            MorphModel m;
            if (c.axis) {
                m.Add(kPsdAxisStart, 0, 0, 0, 0, group);
                m.Add(kPsdAxisEnd, 0, 1, 0, 0, group);
            }
            m.Add(c.type, 0, c.x, c.y, c.z, group);
            const std::vector<float> f = m.Factors();
            float w[4];
            std::copy(c.w, c.w + 4, w);
            const float sum = w[0] + w[1] + w[2] + w[3];
            // When all weights are zero the factors are zero too. The formula is not applied then,
            // since it would turn four equal terms into 0.5 each.
            const std::array<float, 3> r = sum > 0 ? Expected(w) : std::array<float, 3>{0, 0, 0};
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(f[8 * i + group], r[i], 1e-5f) << c.name << " group " << group << " R" << i + 1;
            // Factors lie in rows of eight, one column per group, with R1 to R3 in the first three
            // rows. The sum covers the seven columns that received no locators.
            float others = 0.0f;
            for (int i = 0; i < kMorphFactorCount; ++i)
                if (i % 8 != group)
                    others += std::fabs(f[i]);
            EXPECT_GT(others, 0.0f) << "the other groups have no axis: about 0.000999 each";
            // The fourth row has no weight behind it and stays zero in group mode.
            EXPECT_EQ(f[24 + group], 0.0f);
        }
    }
    // The no-axis factor is below the activity threshold.
    MorphModel m;
    m.Add(1, 0, 2, 0, 0, 0);
    EXPECT_NEAR(m.Factors()[0], 0.000999f, 1e-6f);
}

TEST(MorphFactors, LocatorsFollowTheBindPoseAndTheCurrentPoseOfTheirBone)
{
    // Bone 1 (bound at z = 5) turned half a turn about z and moved 1 along x:
    // its local (0,0,0) lands at (1,0,5) and its local (1,0,0) at (0,0,5).
    MorphModel m;
    // The pose acts after the bind matrix: local (1,0,0) goes to (1,0,5) by the bind, to (-1,0,5)
    // by the half turn and to (0,0,5) by the move.
    m.pose[1] = BonePoseEntry{{1, 0, 0, 0}, {0, 0, 1, 0}};
    m.Add(kPsdAxisStart, 1, 0, 0, 0);
    m.Add(kPsdAxisEnd, 1, 1, 0, 0);
    // Bone 0 is at rest, so these coordinates are final. From the axis start (1,0,5) this locator
    // lies at (-4,0,0), a cosine of 1. The next one lies at (0,-3,0), a cosine of 0 and so a
    // weight of 0.5. With the pose left out, the axis would point to +x and the first weight would
    // be 0.
    m.Add(1, 0, -3, 0, 5);  // along the axis, which now points to -x
    m.Add(2, 0, 1, -3, 5);  // across it
    m.Add(2, 7, 9, 9, 9);   // outside the skeleton: skipped
    const std::vector<float> f = m.Factors();
    const float w[4] = {0, 1, 0.5f, 0};
    const std::array<float, 3> r = Expected(w);
    EXPECT_NEAR(f[0], r[0], 1e-4f);
    EXPECT_NEAR(f[8], r[1], 1e-4f);
    EXPECT_NEAR(f[16], r[2], 1e-4f);
}

TEST(MorphFactors, RenderPhasesDecideTheMorphingBit)
{
    struct Case {
        int phase;
        uint32_t flags;
        float factor;     // the largest factor
        bool depthWrite;
        bool upload;
        uint32_t after;
    };
    // In phase 5 a magnitude of 0.04 sets bit 0x100 and 0.039 clears it, while depth writing sets
    // it whatever the factors are. Phase 1 goes by the bit it finds: 0.9 does not switch morphing
    // on, and 0 does not switch it off. Phases 0 and 3 set it even for zero factors. Other bits,
    // such as 0x1, survive.
    const Case cases[] = {
        {5, 0, 0.04f, false, true, 0x100},   {5, 0, -0.04f, false, true, 0x100},
        {5, 0x101, 0.039f, false, false, 0x1}, {5, 0, 0.000999f, true, true, 0x100},
        {1, 0x1, 0.9f, false, false, 0x1},   {1, 0x100, 0.0f, false, true, 0x100},
        {3, 0, 0.0f, false, true, 0x100},    {0, 0, 0.0f, false, true, 0x100},
    };
    for (const Case& c : cases) {
        float factors[kMorphFactorCount] = {};
        // A single non-zero factor away from the start, so the search for the largest has to go
        // past the first rows.
        factors[17] = c.factor;
        uint32_t flags = c.flags;
        EXPECT_EQ(DecideMorphing(flags, factors, c.phase, c.depthWrite), c.upload) << c.phase << " " << c.factor;
        EXPECT_EQ(flags, c.after) << c.phase << " " << c.factor;
    }
}

// The base fixture supplies the recorded device, which logs the calls made to it and passes them
// to an inner device.
class MorphUploadTest : public renderer_test::DeviceTest {};

TEST_F(MorphUploadTest, TheFactorsAndTheScaleGoToTheVariationsRegisters)
{
    MorphModel m;
    m.pose[0].translation[0] = 0.5f;
    m.Add(kPsdTranslation, 0, 0, 0, 0, 0, 0);
    RenderItemHeader header;
    RenderItem item;
    item.header = &header;
    header.mesh = &m.mesh;
    // The instance's model at its current LOD, and its palette.
    ModelInstanceHeader instanceHeader;
    ModelInstance instance;
    instance.header = &instanceHeader;
    // Only level 1 is given a model here, so FillMorphInputs has to go by currentLod to find it.
    instance.lodModels[1] = &m.model;
    instanceHeader.currentLod = 1;
    instanceHeader.bonePalette = m.pose;
    item.instance = &instance;
    const float scale[4] = {2, 3, 4, 5};
    MorphFactorInputs inputs;
    FillMorphInputs(&item, inputs);
    EXPECT_EQ(inputs.lodModel, &m.model);
    EXPECT_EQ(inputs.pose, m.pose);
    // The header is a local variable, so the instance lets go of it before its own destruction.
    // The inputs already hold the model and the pose taken from it.
    instance.header = nullptr;
    inputs.morphParameters = scale;
    // The bone's 0.5 is above the phase 5 threshold, so the item counts as morphing.
    inputs.renderPhase = 5;

    // No registers: the item morphs, nothing is sent.
    SetupMorphFactors(&item, inputs, recorded);
    EXPECT_EQ(item.flags, kRenderItemMorphing);
    EXPECT_EQ(recorded->CountOf("SetVertexShaderConstantF"), 0u);

    // The 32 factors fill eight registers of four floats, 40 to 47, so the scale at 48 follows
    // directly without overlapping them.
    inputs.factorRegister = 40;
    inputs.scaleRegister = 48;
    SetupMorphFactors(&item, inputs, recorded);
    const renderer_test::Calls calls = recorded->CallsOf({"SetVertexShaderConstantF"});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("SetVertexShaderConstantF(40, ", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find(", 8)"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[1].rfind("SetVertexShaderConstantF(48, ", 0), 0u) << calls[1];
    float sent[4] = {};
    // The log gives only the arguments of a call. Reading the registers back from the inner device
    // checks the values that arrived.
    ASSERT_EQ(recorded->Inner()->GetVertexShaderConstantF(40, sent, 1), D3D_OK);
    EXPECT_EQ(sent[0], 0.5f);
    ASSERT_EQ(recorded->Inner()->GetVertexShaderConstantF(48, sent, 1), D3D_OK);
    EXPECT_EQ(sent[3], 5.0f);

    // A mesh without morphs changes nothing.
    recorded->ClearCalls();
    m.mesh.hasMorphs = 0;
    // The calls above left the morphing bit set, so it is cleared to show that this call does not
    // set it again.
    item.flags = 0;
    SetupMorphFactors(&item, inputs, recorded);
    EXPECT_EQ(item.flags, 0u);
    EXPECT_EQ(recorded->CountOf("SetVertexShaderConstantF"), 0u);
}

} // namespace
