/*
 * Checks how elements hold and inherit attributes, how they are linked as children, and how boxes
 * grow and transform. Attributes can be addressed by name hash or by slot index, and the tests mix
 * the two on purpose to show that both reach the same value. Writes, touches and removals are
 * reported through the hub, and the fixture's heard list collects the element and the identifier
 * in order. The linking tests use either the graph or the low-level child list calls, where the
 * parent field is set separately. The box test stands apart and needs no hub.
 */
#include "ui_runtime/kernel/ElementGraph.h"
#include "ui_runtime/kernel/tests/HubFixture.h"

namespace {

using namespace Kivra;
using Heard = std::pair<CElement*, AttributeId>;

class UiElements : public KivraTest::HubTest {};

TEST_F(UiElements, ReadsInheritFromTheParentUnlessLocalOnly)
{
    CElementGraph graph(&hub);
    CElement* parent = Make(Attr::Kind::Group);
    CElement* child = Make(Attr::Kind::Node);
    graph.SetParent(child->GetElementID(), parent->GetElementID());
    parent->SetFloatAttribute(Attr::Transparent::opacity, 50.0f);

    const float fallback = -1;
    EXPECT_EQ(*child->GetFloatAttribute(Attr::Transparent::opacity, &fallback), 50.0f);
    // Compares pointers: when the element has no value of its own, the getter hands back the very
    // fallback it was given.
    EXPECT_EQ(child->GetFloatAttribute(Attr::Transparent::opacity, &fallback, true), &fallback);
    float value = 0;
    // Receives the handle of the element that really held the value, here the parent and not the
    // child that was asked.
    ElementRef supplier = kNoElement;
    EXPECT_TRUE(child->ReadFloatAttribute(Attr::Transparent::opacity, value, false, &supplier));
    EXPECT_EQ(value, 50.0f);
    EXPECT_EQ(supplier, parent->GetElementID());
    EXPECT_FALSE(child->ReadFloatAttribute(Attr::Transparent::opacity, value, true));
    EXPECT_TRUE(child->HasAttribute(Attr::Transparent::opacity, false, &supplier));
    EXPECT_FALSE(child->HasAttribute(Attr::Transparent::opacity, true));
    // With no value anywhere up the tree and a null fallback, the result is null, so such a call
    // must be checked before it is dereferenced.
    EXPECT_EQ(child->GetFloatAttribute(HashAttributeName("nowhere"), nullptr), nullptr);

    // Written by slot and read by name. The child's own 10 now hides the parent's 50.
    child->SetFloatAttribute(Slot::Transparent::opacity, 10.0f);
    EXPECT_EQ(*child->GetFloatAttribute(Attr::Transparent::opacity, &fallback), 10.0f);
}

TEST_F(UiElements, SettersReportTheSlotIndexOrTheDynamicNameToTheHub)
{
    // A name without a slot in the node's table, so reports carry the name hash itself instead of
    // a slot index.
    const AttributeId custom = HashAttributeName("custom");
    // Both triggers are registered on base kinds, yet they hear a node, because a trigger also
    // covers the kinds derived from its own.
    Record(Attr::Kind::Asset, Slot::Transparent::opacity);
    Record(Attr::Kind::Element, custom);
    CElement* node = Make(Attr::Kind::Node);

    // Set by name, but reported as the slot index, which is what the listeners compare against.
    node->SetFloatAttribute(Attr::Transparent::opacity, 3.0f);
    float bySlot = 0;
    EXPECT_TRUE(node->ReadFloatAttribute(Slot::Transparent::opacity, bySlot, true));
    EXPECT_EQ(bySlot, 3.0f);
    node->SetInt32Attribute(custom, 9);
    EXPECT_EQ(node->GetAttributeType(custom, true), INT32);
    // A touch is reported like a write, although no setter runs.
    node->TouchAttribute(Attr::Transparent::opacity, true);
    node->RemoveAttribute(custom, -1);
    node->RemoveAttribute(custom, -1);   // nothing left: no report
    // Four reports in call order: opacity set, custom set, opacity touched, custom removed.
    EXPECT_EQ(heard, (std::vector<Heard>{{node, Slot::Transparent::opacity}, {node, custom},
                                         {node, Slot::Transparent::opacity}, {node, custom}}));
}

TEST_F(UiElements, RemoveAttributeReachesTheChildrenOnlyWhenTheElementHadTheValue)
{
    CElementGraph graph(&hub);
    CElement* group = Make(Attr::Kind::Group);
    CElement* first = Make(Attr::Kind::Node);
    CElement* second = Make(Attr::Kind::Node);
    graph.SetParent(first->GetElementID(), group->GetElementID());
    graph.SetParent(second->GetElementID(), group->GetElementID());
    // Gives all three elements their own opacity, so each removal starts from the same state.
    auto setAll = [&] {
        for (CElement* e : {group, first, second})
            e->SetFloatAttribute(Attr::Transparent::opacity, 1.0f);
    };

    setAll();
    // Depth 0 takes the value from the group and from its children as well.
    group->RemoveAttribute(Attr::Transparent::opacity, 0);
    for (CElement* e : {group, first, second})
        EXPECT_FALSE(e->HasAttribute(Slot::Transparent::opacity, true));

    setAll();
    // Depth -1 stops at the element itself, and the children keep their own values.
    group->RemoveAttribute(Attr::Transparent::opacity, -1);
    EXPECT_FALSE(group->HasAttribute(Slot::Transparent::opacity, true));
    EXPECT_TRUE(first->HasAttribute(Slot::Transparent::opacity, true));
    EXPECT_TRUE(second->HasAttribute(Slot::Transparent::opacity, true));

    group->RemoveAttribute(Attr::Transparent::opacity, 0);   // the group has none: the children keep theirs
    EXPECT_TRUE(first->HasAttribute(Slot::Transparent::opacity, true));
}

TEST_F(UiElements, CopyAttributeFromCopiesIntoTheDestinationsSlotOrADynamicName)
{
    Record(Attr::Kind::Node, Slot::Node::position);
    CElement* source = Make(Attr::Kind::Light);
    CElement* target = Make(Attr::Kind::Text);
    source->SetVectorAttribute(Attr::Node::position, {4, 5, 6, 0});
    // Forgets the report from setting the source, so the list shows just what the copy causes.
    heard.clear();
    EXPECT_TRUE(target->CopyAttributeFrom(Attr::Node::position, *source, Attr::Node::position));
    // The copy counts as a write on the target and is reported with the target's slot index.
    EXPECT_EQ(heard, (std::vector<Heard>{{target, Slot::Node::position}}));
    SVector3Value copied;
    EXPECT_TRUE(target->ReadVectorAttribute(Slot::Node::position, copied, true));
    EXPECT_EQ(copied.y, 5.0f);

    // The destination name need not match the source. Without a slot for it, the target stores the
    // value under the name and keeps its type, FLOAT.
    const AttributeId dynamic = HashAttributeName("copiedrange");
    source->SetFloatAttribute(Attr::Light::range, 2.5f);
    EXPECT_TRUE(target->CopyAttributeFrom(dynamic, *source, Attr::Light::range));
    EXPECT_EQ(target->GetAttributeType(dynamic, true), FLOAT);
    EXPECT_FALSE(target->CopyAttributeFrom(Attr::Node::pivot, *source, Attr::Node::pivot)) << "the source has none";
}

TEST_F(UiElements, ChildListPrimitivesLinkAndUnlinkWhereTheSiblingIs)
{
    CElement* parent = Make(Attr::Kind::Group);
    CElement* a = Make(Attr::Kind::Node);
    CElement* b = Make(Attr::Kind::Node);
    CElement* c = Make(Attr::Kind::Node);
    CElement* stranger = Make(Attr::Kind::Node);
    // Reads the list by following the sibling links from the first child, so a broken link shows
    // as a missing or extra element.
    auto children = [&] {
        std::vector<CElement*> list;
        for (CElement::ChildIterator it(*parent); it.Current(); it.Next())
            list.push_back(it.Current());
        return list;
    };

    EXPECT_TRUE(CElement::InsertChildBefore(*parent, *a, stranger->GetElementID())) << "an empty list takes it anyway";
    EXPECT_EQ(children(), (std::vector<CElement*>{a}));
    // Once the list has a child, an unknown sibling makes the call fail and leaves the list as it
    // was.
    EXPECT_FALSE(CElement::InsertChildBefore(*parent, *b, stranger->GetElementID()));
    EXPECT_EQ(children(), (std::vector<CElement*>{a}));
    // Inserting b before a gives b a; inserting c before a then gives b c a, so both the head and
    // the middle of the list are covered.
    EXPECT_TRUE(CElement::InsertChildBefore(*parent, *b, a->GetElementID()));
    EXPECT_TRUE(CElement::InsertChildBefore(*parent, *c, a->GetElementID()));
    EXPECT_EQ(children(), (std::vector<CElement*>{b, c, a}));

    // The parent fields are filled in with their own call, so that the null parent expected of b
    // below shows that RemoveChild clears the field.
    for (CElement* e : {a, b, c})
        CElement::SetParentField(*e, parent->GetElementID());
    // b is the first child, so the parent's head link has to move on to c, and b must lose its own
    // sibling link.
    CElement::RemoveChild(*parent, *b);
    EXPECT_EQ(children(), (std::vector<CElement*>{c, a}));
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    CElement::RemoveChild(*parent, *stranger);   // not a child: untouched
    EXPECT_EQ(children(), (std::vector<CElement*>{c, a}));
}

TEST_F(UiElements, DeletingALinkedElementLeavesNoLinkToIt)
{
    CElementGraph graph(&hub);
    CElement* parent = Make(Attr::Kind::Group);
    CElement* a = Make(Attr::Kind::Group);
    CElement* b = Make(Attr::Kind::Node);
    CElement* grandchild = Make(Attr::Kind::Node);
    // Builds parent(a(grandchild) b), so that a has a parent, a following sibling and a child when
    // it is deleted.
    graph.SetParent(a->GetElementID(), parent->GetElementID());
    graph.SetParent(b->GetElementID(), parent->GetElementID());
    graph.SetParent(grandchild->GetElementID(), a->GetElementID());
    // Read while a still exists; afterwards the handle is the one safe way to ask about it.
    const ElementRef gone = a->GetElementID();

    hub.DeleteElement(a);
    EXPECT_EQ(hub.Resolve(gone), nullptr);
    EXPECT_EQ(parent->GetFirstChild(), b);
    // Children of a deleted element are not deleted with it. They become parentless, and inherited
    // reads end at them.
    EXPECT_EQ(grandchild->GetParent(), nullptr);
    EXPECT_EQ(grandchild->GetParentRef(), kNoElement);
    const float fallback = 7;
    EXPECT_EQ(*grandchild->GetFloatAttribute(Attr::Transparent::opacity, &fallback), 7.0f);
}

TEST(UiBoxes, ResetExtendAndTransform)
{
    CBBox box;
    EXPECT_TRUE(box.IsEmpty());
    // The first point makes the empty box collapse onto it, so minimum and maximum are both (2, 3,
    // 4).
    box.Extend({2, 3, 4, 0});
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.minimum.x, 2.0f);
    EXPECT_EQ(box.maximum.z, 4.0f);
    // Each axis grows on its own: (-1, 5, 0) lowers x and z of the minimum and raises y of the
    // maximum, giving (-1, 3, 0) to (2, 5, 4).
    box.Extend({-1, 5, 0, 0});
    EXPECT_EQ((std::vector<float>{box.minimum.x, box.minimum.y, box.minimum.z}), (std::vector<float>{-1, 3, 0}));
    EXPECT_EQ((std::vector<float>{box.maximum.x, box.maximum.y, box.maximum.z}), (std::vector<float>{2, 5, 4}));
    box.Reset();
    EXPECT_TRUE(box.IsEmpty());

    struct Case {
        SVector3Value minimum, maximum;
        SMatrixValue matrix;
        SVector3Value expectMin, expectMax;
    };
    // Points are row vectors, with the translation in the last row. This turn maps (x, y) to (-y,
    // x), so the unit box, with y from 0 to 1, ends up with x from -1 to 0.
    const SMatrixValue quarterTurn{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const SMatrixValue identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const SMatrixValue moved{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    const Case cases[] = {
        {{0, 0, 0, 0}, {1, 1, 1, 0}, quarterTurn, {-1, 0, 0, 0}, {0, 1, 1, 0}},
        {{1, 1, 1, 0}, {-1, -1, -1, 0}, identity, {-1, -1, -1, 0}, {1, 1, 1, 0}},   // a reset box turns inside out
        {{0, 0, 0, 0}, {1, 2, 3, 0}, moved, {10, 20, 30, 0}, {11, 22, 33, 0}},
    };
    for (const Case& c : cases) {
        CBBox b;
        b.minimum = c.minimum;
        b.maximum = c.maximum;
        // The box has to be rebuilt from the transformed corners. Transforming minimum and maximum
        // alone would leave the turned box with its x bounds swapped.
        b.Transform(c.matrix);
        EXPECT_EQ((std::vector<float>{b.minimum.x, b.minimum.y, b.minimum.z}),
                  (std::vector<float>{c.expectMin.x, c.expectMin.y, c.expectMin.z}));
        EXPECT_EQ((std::vector<float>{b.maximum.x, b.maximum.y, b.maximum.z}),
                  (std::vector<float>{c.expectMax.x, c.expectMax.y, c.expectMax.z}));
        EXPECT_FALSE(b.IsEmpty());
    }
}

} // namespace
