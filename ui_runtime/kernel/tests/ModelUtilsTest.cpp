/*
 * Checks the values elements inherit down the tree (active state, opacity, transforms, boxes), the
 * string tokenizer and the rotation conversions. The element tests build a small tree in one
 * presentation, write attributes, then call a function that stores its result as an attribute on
 * the element. Reading that attribute directly shows whether a later change above has dropped the
 * stored value, so the order of writes and reads is part of each test. The tokenizer and rotation
 * tests are pure value checks and need no kernel.
 */
#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/kernel/RotationMath.h"
#include "ui_runtime/kernel/SceneGraphContext.h"
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include <cmath>

namespace {

using namespace Kivra;

// Elements of one presentation under a scene-graph context, whose attribute
// triggers drop the caches when the values under them change.
class UiModelUtils : public KivraTest::KernelTest {
public:
    // With no parent given the element stays detached, which suits the tests of a single element's
    // own transform or box.
    CElement* Make(const char* kind, CElement* parent = nullptr)
    {
        CElement* element = p->CreateElement(kind, nullptr);
        if (parent)
            p->SetParent(element->GetElementID(), parent->GetElementID());
        return element;
    }
    // Multiplies a row vector by the matrix, so the translation sits in row 3: with m[3] = (10, 0,
    // 0) the origin goes to (10, 0, 0).
    static SVector3Value Apply(const SMatrixValue& m, float x, float y, float z)
    {
        return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2], 0};
    }

    // Members are built in declaration order, so the context is attached to the kernel before the
    // presentation is created. Swapping the two lines would create the presentation without it.
    CSceneGraphContext context{&kernel};
    CPresentation* p = kernel.CreatePresentation("model");
};

// The tolerance is absolute, and the fourth component of the vector is not compared.
void ExpectVector(const SVector3Value& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(UiModelUtils, AChildOfAnInactiveParentIsInactiveAndAChangeDropsOnlyTheChangedCache)
{
    CElement* parent = Make("group");
    CElement* child = Make("node", parent);
    child->SetBoolAttribute(Slot::Element::active, true);
    parent->SetBoolAttribute(Slot::Element::active, false);
    // One call on the child also fills the parent's cache, because the answer has to be worked out
    // from the parent's.
    EXPECT_FALSE(CacheGActive(*child));
    EXPECT_TRUE(child->HasAttribute(Slot::Element::globalactive, true));
    EXPECT_TRUE(parent->HasAttribute(Slot::Element::globalactive, true));

    parent->SetBoolAttribute(Slot::Element::active, true);
    EXPECT_FALSE(parent->HasAttribute(Slot::Element::globalactive, true));
    EXPECT_TRUE(child->HasAttribute(Slot::Element::globalactive, true));   // still the old answer
    // An existing cache is returned without looking up the tree again, so the child stays inactive
    // although its parent is active now. The parent lost its cache and computes a new answer.
    EXPECT_FALSE(CacheGActive(*child));
    EXPECT_TRUE(CacheGActive(*parent));

    // A new element has no old cache to answer from, so here the result comes from its own false
    // time flag under a parent that is globally active.
    CElement* outside = Make("node", parent);
    outside->SetBoolAttribute(Slot::Asset::timeactive, false);
    EXPECT_FALSE(CacheGActive(*outside));
}

TEST_F(UiModelUtils, GlobalOpacityMultipliesDownTheTreeAndAChangeClearsTheSubtree)
{
    CElement* group = Make("group");
    CElement* node = Make("node", group);
    CElement* grandchild = Make("text", node);
    group->SetFloatAttribute(Slot::Transparent::opacity, 50.0f);
    node->SetFloatAttribute(Slot::Transparent::opacity, 50.0f);
    // Opacities are percentages: 50% of 50% is 25. GetGlobalOpacity answers as a fraction instead,
    // and the grandchild, with no opacity of its own, counts as 100%, giving 0.25.
    EXPECT_FLOAT_EQ(CacheGOpacity(*node), 25.0f);
    EXPECT_FLOAT_EQ(GetGlobalOpacity(*grandchild), 0.25f);

    // Unlike the active state, an opacity change clears the caches of all three levels, so the
    // next read gives 100% of 50% = 50.
    group->SetFloatAttribute(Slot::Transparent::opacity, 100.0f);
    for (CElement* e : {group, node, grandchild})
        EXPECT_FALSE(e->HasAttribute(Slot::Transparent::globalopacity, true));
    EXPECT_FLOAT_EQ(CacheGOpacity(*grandchild), 50.0f);
}

TEST_F(UiModelUtils, TransformsComposeDownTheTreeAndFollowChangesAbove)
{
    CElement* bare = Make("node");
    // The comparison is exact: an element without transform attributes must give precisely 0 and
    // 1, with no rounding left over.
    auto isIdentity = [](const SMatrixValue& m) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m.m[i][j] != (i == j ? 1.0f : 0.0f))
                    return false;
        return true;
    };
    EXPECT_TRUE(isIdentity(GetLocalTransform(*bare)));
    EXPECT_TRUE(isIdentity(bare->GetGlobalTransform()));
    EXPECT_TRUE(isIdentity(Make("event")->GetGlobalTransform()));

    // ((p - pivot) x scale) + position, under a parent moved by (0, 100, 0).
    CElement* parent = Make("group");
    parent->SetVectorAttribute(Slot::Node::position, {0, 100, 0, 0});
    CElement* child = Make("node", parent);
    child->SetVectorAttribute(Slot::Node::pivot, {1, 0, 0, 0});
    child->SetVectorAttribute(Slot::Node::scale, {2, 2, 2, 0});
    child->SetVectorAttribute(Slot::Node::position, {10, 0, 0, 0});
    // Along x: (2 - 1) * 2 + 10 = 12. The parent then adds its 100 to y.
    ExpectVector(Apply(child->GetGlobalTransform(), 2, 0, 0), 12, 100, 0);

    parent->SetVectorAttribute(Slot::Node::position, {0, -5, 0, 0});   // marks the child dirty too
    ExpectVector(Apply(child->GetGlobalTransform(), 2, 0, 0), 12, -5, 0);

    // A quarter turn (the first angle) keeps lengths and leaves the pivot where the position puts it.
    child->SetVectorAttribute(Slot::Node::rotation, {1.5707963f, 0.0f, 0.0f, 0});
    // The point lies 1 from the pivot and the scale doubles that, so it must end 2 away from (10,
    // 0, 0), where the pivot lands. The local transform is used, which leaves the parent's -5 out
    // of the sum.
    const SVector3Value turned = Apply(GetLocalTransform(*child), 2, 0, 0);
    EXPECT_NEAR(std::sqrt((turned.x - 10) * (turned.x - 10) + turned.y * turned.y + turned.z * turned.z), 2.0f, 1e-4f);
    // Without the rotation x would be 12, so a clear distance from it proves that the angle took
    // effect.
    EXPECT_GT(std::fabs(turned.x - 12), 1.0f);
    // The pivot is subtracted before scaling and turning, so neither can move it: it always lands
    // on the position.
    ExpectVector(Apply(GetLocalTransform(*child), 1, 0, 0), 10, 0, 0);
}

TEST_F(UiModelUtils, BoxesOfTextsAndModelsAreExtendedThroughTheLocalTransform)
{
    CElement* text = Make("text");
    text->SetFloatAttribute(Slot::Text::boxwidth, 100.0f);
    text->SetFloatAttribute(Slot::Text::boxheight, 20.0f);
    // Alignment 1 centres the box on the origin: a width of 100 runs from -50 to 50 and a height
    // of 20 from -10 to 10.
    text->SetUInt8Attribute(Slot::Text::horzalign, 1);
    text->SetUInt8Attribute(Slot::Text::vertalign, 1);
    CBBox box;
    ASSERT_TRUE(GetElementBBox(*text, box));
    ExpectVector(box.minimum, -50, -10, 0);
    ExpectVector(box.maximum, 50, 10, 0);

    struct Align {
        uint8_t horizontal, vertical;
        float x0, y0;
    };
    // Horizontal 0 starts the box at the origin and 2 ends it there; vertical 0 puts it below the
    // origin and 2 above. The unlisted horizontal value 7 behaves like 0.
    for (const Align a : {Align{0, 0, 0, -20}, Align{2, 2, -100, 0}, Align{7, 1, 0, -10}}) {
        text->SetUInt8Attribute(Slot::Text::horzalign, a.horizontal);
        text->SetUInt8Attribute(Slot::Text::vertalign, a.vertical);
        const CBBox aligned = TextBox(*text);
        ExpectVector(aligned.minimum, a.x0, a.y0, 0);
        ExpectVector(aligned.maximum, a.x0 + 100, a.y0 + 20, 0);
    }

    // Two vertices in the text form (eight numbers each), the second one short of its last token.
    CElement* buffer = Make("modelbuffer");
    // The leading 3 is no coordinate. The positions are (1, 2, 3) and (-1, 5, 0), and the trailing
    // 9s do not widen the box.
    buffer->SetStringAttribute(Slot::ModelBuffer::modeldata, "3 1 2 3 0 0 0 0 0 -1 5 0 0 0 0 0 0 9 9");
    CElement* group = Make("group");
    group->SetVectorAttribute(Slot::Node::position, {100, 0, 0, 0});
    CElement* model = Make("model", group);
    model->SetElementRefAttribute(Slot::Model::modelbufref, buffer->GetElementID());
    CBBox hierarchy;
    // The group's own position is part of the result: the model's x range of -1 to 1 becomes 99 to
    // 101.
    ASSERT_TRUE(GetHierarchyBBox(*group, true, hierarchy));
    ExpectVector(hierarchy.minimum, 99, 2, 0);
    ExpectVector(hierarchy.maximum, 101, 5, 3);
    // An inactive model adds nothing, and with no other box below the group the call reports
    // failure and leaves the output empty.
    model->SetBoolAttribute(Slot::Element::active, false);
    CBBox none;
    EXPECT_FALSE(GetHierarchyBBox(*group, true, none));
    EXPECT_TRUE(none.IsEmpty());

    CElement* empty = Make("modelbuffer");
    EXPECT_FALSE(CalculateBBoxFromText(*empty, "   "));
    // The leading blank does not shift the numbers: 4 5 6 is still read as the position, and the
    // result is stored on the buffer element.
    ASSERT_TRUE(CalculateBBoxFromText(*empty, " 1 4 5 6 0 0 0 0 0"));
    SVector3Value corner;
    ASSERT_TRUE(empty->ReadVectorAttribute(Slot::ModelBuffer::boxmax, corner, true));
    ExpectVector(corner, 4, 5, 6);
}

TEST(UiTokenize, RunsOfSeparatorsSplitOnceAndOnlyALeadingOneGivesAnEmptyPiece)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // In "a, b," the comma and the blank form one run, and the final comma ends "b" without adding
    // an empty piece.
    const Case cases[] = {
        {"3 1.0", {"3", "1.0"}},
        {"a   b", {"a", "b"}},
        {" a", {"", "a"}},
        {"a, b,", {"a", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        AkVector<AK_STRING> pieces;
        TokenizeString(c.text, " ,", pieces);
        std::vector<std::string> got;
        for (const AK_STRING& piece : pieces)
            got.emplace_back(piece.c_str());
        EXPECT_EQ(got, c.pieces) << '"' << c.text << '"';
    }
}

// ---- rotations ---------------------------------------------------------------------

TEST(UiRotations, NormalizeLeavesNearUnitQuaternionsAndTurnsZeroIntoTheIdentity)
{
    struct Case {
        SQuaternion in, out;
    };
    // A zero quaternion has no direction to scale, so it needs its own case to avoid a division by
    // zero. (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8).
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 0, 0, 1.00000024f}, {0, 0, 0, 1.00000024f}},   // squared length 1.0000005
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        SQuaternion q = c.in;
        Normalize(q);
        EXPECT_FLOAT_EQ(q.x, c.out.x);
        EXPECT_FLOAT_EQ(q.y, c.out.y);
        EXPECT_FLOAT_EQ(q.z, c.out.z);
        EXPECT_FLOAT_EQ(q.w, c.out.w);
    }
}

TEST(UiRotations, EulerAnglesSurviveTheTripThroughAQuaternionAndAMatrix)
{
    // The angles stay within a quarter turn either way. Beyond that, different triples can
    // describe the same rotation, and comparing angle by angle would fail.
    const float angles[][3] = {{0.3f, -0.7f, 1.2f}, {-1.4f, 1.3f, -0.2f}, {0, 0, 0}, {1.0f, 0.0f, -1.5f}};
    for (const auto& a : angles) {
        const SEulerRotation back =
            MatrixToEuler(QuaternionToMatrix(EulerToQuaternion(EulerFromAngles(a[0], a[1], a[2]))), kElementRotationOrder);
        EXPECT_NEAR(back.first, a[0], 1e-4f);
        EXPECT_NEAR(back.second, a[1], 1e-4f);
        EXPECT_NEAR(back.third, a[2], 1e-4f);
    }
}

TEST(UiRotations, MatricesAndAxisAnglesGiveTheSameQuaternion)
{
    // Angles up to a half turn reach the branch of the largest diagonal element.
    const float turns[] = {0.4f, 2.0f, 3.1f};
    for (int axis = 0; axis < 3; ++axis) {
        // The matrix trace is 1 + 2 cos(angle), about 2.84, 0.17 and -1.0 for these turns, so only
        // the last is negative. There w is near zero, and each axis makes a different diagonal
        // element the largest.
        for (const float angle : turns) {
            SAxisAngle axisAngle;
            for (int i = 0; i < 3; ++i)
                axisAngle.axis[i] = i == axis ? 1.0f : 0.0f;
            axisAngle.angle = angle;
            const SQuaternion q = AxisAngleToQuaternion(axisAngle);
            const SQuaternion back = MatrixToQuaternion(QuaternionToMatrix(q));
            // q and -q are the same rotation, so the absolute dot product is compared with 1 and
            // not the components.
            const float dot = q.x * back.x + q.y * back.y + q.z * back.z + q.w * back.w;
            EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << "axis " << axis << " angle " << angle;
        }
    }
    // For row vectors a turn about Z carries x towards y.
    SAxisAngle aboutZ;
    // Only the angle is set; the Z axis comes from the default of SAxisAngle.
    aboutZ.angle = 1.5707963f;
    const SMatrix3 m = QuaternionToMatrix(AxisAngleToQuaternion(aboutZ));
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][0], -1.0f, 1e-6f);
}

TEST(UiRotations, DirectionsGivePitchAndHeading)
{
    const SEulerRotation ahead = EulerFromDirection(0, 0, 1);
    EXPECT_FLOAT_EQ(ahead.first, 0.0f);
    EXPECT_FLOAT_EQ(ahead.second, 0.0f);
    EXPECT_FLOAT_EQ(ahead.third, 0.0f);
    const SEulerRotation right = EulerFromDirection(1, 0, 0);
    EXPECT_FLOAT_EQ(right.first, 0.0f);
    EXPECT_FLOAT_EQ(right.second, 1.5707964f);
    EXPECT_FLOAT_EQ(right.third, 0.0f);
    // Looking up gives a negative pitch, here 45 degrees. The direction has length sqrt(2), so it
    // need not be normalized first.
    EXPECT_FLOAT_EQ(EulerFromDirection(0, 1, 1).first, -0.78539819f);
}

} // namespace
