/*
 * Checks the element tree operations by drawing the tree as text, and checks that handles of
 * deleted elements stay dead. The fixture makes six named elements, and each tree case detaches
 * them all, builds a starting tree, performs one act and compares the drawing. Names are turned
 * into handles for the graph calls and read back from the elements for the drawing. The handle
 * test works on the hub directly, creating and deleting elements many times over.
 */
#include "ui_runtime/kernel/ElementGraph.h"
#include "ui_runtime/kernel/tests/HubFixture.h"

#include <functional>
#include <map>
#include <string>

namespace {

using namespace Kivra;

class UiElementGraph : public KivraTest::HubTest {
public:
    // Elements p, q (parents) and a, b, c, d; the tree drawn as "p(a b) q()" and so on.
    void SetUp() override
    {
        for (const char* name : {"p", "q", "a", "b", "c", "d"}) {
            CElement* e = Make(Attr::Kind::Group);
            e->SetStringAttribute(Attr::Asset::name, name);
            named[name] = e;
        }
    }
    // The empty name gives kNoElement. A name missing from the map makes at() throw, so a misspelt
    // name cannot pass as "no parent".
    ElementRef Ref(const std::string& name) { return name.empty() ? kNoElement : named.at(name)->GetElementID(); }
    std::string Name(const CElement* e)
    {
        // Read from the element itself, without inheritance, so a child can never be drawn under
        // its parent's name.
        AK_STRING name;
        e->ReadStringAttribute(Slot::Asset::name, name, true);
        return std::string(name.c_str());
    }
    // Starts from each parentless element in the fixed order p, q, a, b, c, d and lists its direct
    // children in sibling order. With b and c under p, and a detached, it gives "p(b c) q a d".
    // Deeper levels are not drawn, so a case that nests further needs more than this.
    std::string Draw()
    {
        std::string out;
        for (const char* root : {"p", "q", "a", "b", "c", "d"}) {
            CElement* e = named[root];
            if (e->GetParent())
                continue;
            if (!out.empty())
                out += ' ';
            out += Name(e);
            if (!e->GetFirstChild())
                continue;
            out += '(';
            for (CElement::ChildIterator it(*e); it.Current(); it.Next()) {
                if (it.Current() != e->GetFirstChild())
                    out += ' ';
                out += Name(it.Current());
                // Checks the upward link too: the drawing follows the child list, and a wrong
                // parent field would not show in the text.
                EXPECT_EQ(it.Current()->GetParent(), e);
            }
            out += ')';
        }
        return out;
    }
    // Filled by SetUp, which runs before each test, so no test sees another's elements.
    std::map<std::string, CElement*> named;
};

TEST_F(UiElementGraph, ReparentingInsertingAndDetachingKeepOneConsistentTree)
{
    // One row of the table: setup prepares the tree, act makes the change under test, and tree is
    // what Draw must give afterwards.
    struct Case {
        const char* what;
        std::function<void(CElementGraph&, UiElementGraph&)> setup;
        std::function<void(CElementGraph&, UiElementGraph&)> act;
        const char* tree;
    };
    // The common starting tree p(a b c), with q and d left without parent or children.
    auto build = [](CElementGraph& g, UiElementGraph& t) {
        for (const char* child : {"a", "b", "c"})
            g.SetParent(t.Ref(child), t.Ref("p"));
    };
    auto none = [](CElementGraph&, UiElementGraph&) {};
    const Case cases[] = {
        {"none on a parentless element", none, [](CElementGraph& g, UiElementGraph& t) { g.SetParent(t.Ref("d"), kNoElement); },
         "p q a b c d"},
        {"appending in order", build, none, "p(a b c) q d"},
        {"the current parent moves it to the end", build,
         [](CElementGraph& g, UiElementGraph& t) { g.SetParent(t.Ref("a"), t.Ref("p")); }, "p(b c a) q d"},
        {"to another parent", build, [](CElementGraph& g, UiElementGraph& t) { g.SetParent(t.Ref("b"), t.Ref("q")); },
         "p(a c) q(b) d"},
        {"before itself changes nothing", build,
         [](CElementGraph& g, UiElementGraph& t) { g.InsertBefore(t.Ref("b"), t.Ref("b"), t.Ref("q")); }, "p(a b c) q d"},
        {"before the first child", build,
         [](CElementGraph& g, UiElementGraph& t) { g.InsertBefore(t.Ref("d"), t.Ref("a"), t.Ref("p")); }, "p(d a b c) q"},
        {"before a later child", build,
         [](CElementGraph& g, UiElementGraph& t) { g.InsertBefore(t.Ref("c"), t.Ref("b"), t.Ref("p")); }, "p(a c b) q d"},
        {"into an empty parent whatever the sibling", build,
         [](CElementGraph& g, UiElementGraph& t) { g.InsertBefore(t.Ref("b"), t.Ref("c"), t.Ref("q")); }, "p(a c) q(b) d"},
        {"before a stranger links nothing", build,
         [](CElementGraph& g, UiElementGraph& t) { g.InsertBefore(t.Ref("d"), t.Ref("q"), t.Ref("p")); }, "p(a b c) q d"},
        {"into no parent", build,
         [](CElementGraph& g, UiElementGraph& t) { g.InsertBefore(t.Ref("a"), t.Ref("b"), kNoElement); }, "p(b c) q a d"},
        {"the only child leaves", none,
         [](CElementGraph& g, UiElementGraph& t) {
             // With no sibling on either side, the removal has to leave q's list empty; otherwise
             // q would still be drawn with brackets.
             g.SetParent(t.Ref("a"), t.Ref("q"));
             g.RemoveFromParent(t.Ref("a"));
         },
         "p q a b c d"},
        {"never under its own descendant", build,
         [](CElementGraph& g, UiElementGraph& t) { g.SetParent(t.Ref("p"), t.Ref("a")); }, "p(a b c) q d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the six elements, so whatever the previous case linked is undone first.
        // The loop also covers p and q, since a case may try to give them a parent.
        for (const char* name : {"a", "b", "c", "d", "p", "q"})
            CElementGraph(&hub).RemoveFromParent(Ref(name));
        CElementGraph graph(&hub);
        c.setup(graph, *this);
        c.act(graph, *this);
        EXPECT_EQ(Draw(), c.tree);
    }
}

TEST_F(UiElementGraph, HandlesStaySmallAndAStaleHandleNeverResolves)
{
    // This element lives through the whole test, and its handle must still find it after all the
    // creating and deleting around it.
    const ElementRef kept = named["a"]->GetElementID();
    CElement* doomed = Make(Attr::Kind::Node);
    // Taken before the deletion, since the element cannot be asked for it afterwards.
    const ElementRef stale = doomed->GetElementID();
    hub.DeleteElement(doomed);
    EXPECT_FALSE(hub.ContainsElement(doomed));
    int32_t largest = 0;
    // Each cycle frees its element at once, which gives the hub every chance to reuse storage. No
    // new handle may equal the stale one, and the stale one must not resolve to a newcomer.
    for (int cycle = 0; cycle < 100000; ++cycle) {
        CElement* e = Make(Attr::Kind::Event);
        const int32_t value = HandleValue(e->GetElementID());
        largest = std::max(largest, value);
        ASSERT_NE(e->GetElementID(), stale) << cycle;
        hub.DeleteElement(e);
        ASSERT_EQ(hub.Resolve(stale), nullptr) << cycle;
    }
    // A float has 24 significant bits, so whole numbers up to 16777216 convert without rounding.
    // The largest handle value seen has to stay below that, even after 100000 creations.
    EXPECT_LT(largest, 1 << 24) << "a float holds every handle exactly";
    EXPECT_GT(largest, 0);
    EXPECT_EQ(float(largest), largest);
    EXPECT_EQ(hub.Resolve(kept), named["a"]);
    // Values that name no living element must give null, the raw values 0 and 0x7FFFFF included.
    EXPECT_EQ(hub.Resolve(kNoElement), nullptr);
    EXPECT_EQ(hub.Resolve(ElementRef(0)), nullptr);
    EXPECT_EQ(hub.Resolve(ElementRef(0x7FFFFF)), nullptr);
}

} // namespace
