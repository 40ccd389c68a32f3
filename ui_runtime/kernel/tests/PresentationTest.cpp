/*
 * Checks what a presentation owns and what happens to it at the end: its id and name, its hashed
 * table of context data, its cursor over elements and its destruction. The data tests hand over
 * objects that count their own destructor calls, so the count after DestroyPresentation tells
 * which ones the presentation deleted and which stayed with the caller. The element hub is shared
 * by the kernel's presentations, which is why the later tests use two of them and compare hub
 * counts.
 */
#include "ui_runtime/kernel/tests/KernelFixture.h"

#include <set>

namespace {

using namespace Kivra;

// Context data that counts its destructions.
class CountedData : public CPresentation::IData {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes
    // through the pointer.
    CountedData(uint32_t type, int* destroyed) : mType(type), mDestroyed(destroyed) {}
    ~CountedData() override { ++*mDestroyed; }
    uint32_t GetType() const override { return mType; }

private:
    uint32_t mType;
    int* mDestroyed;
};

class UiPresentations : public KivraTest::KernelTest {};

TEST_F(UiPresentations, IdsFollowEachOtherAndNamesAreCutToFit)
{
    CPresentation* first = kernel.CreatePresentation("first");
    // The 300 characters do not fit, so the name keeps kNameSize - 1 of them and its terminator. A
    // null name is stored as an empty string.
    CPresentation* second = kernel.CreatePresentation(std::string(300, 'x').c_str());
    EXPECT_EQ(second->GetID(), first->GetID() + 1);
    EXPECT_EQ(std::strlen(second->GetName()), CPresentation::kNameSize - 1);
    EXPECT_STREQ(CPresentation::GetTypeName(), "Presentation");
    EXPECT_STREQ(kernel.CreatePresentation(nullptr)->GetName(), "");
}

TEST_F(UiPresentations, TheContextsDataTakeTheirHomeSlots)
{
    CPresentation* p = kernel.CreatePresentation("p");
    int destroyed = 0;
    // These hashes have different homes, so none of the entries has to move on to another slot.
    const std::pair<const char*, uint32_t> contexts[] = {{"ContractContext", 3}, {"LogicContext", 8},
                                                         {"SceneGraphContext", 7}, {"LuaContext", 9},
                                                         {"AnimationTrackContext", 18}};
    for (const auto& [name, home] : contexts) {
        // 99 lies outside the table, so a slot that AddData failed to write would show up.
        uint32_t slot = 99;
        CountedData* data = NewPresentationData<CountedData>(HashAttributeName(name), &destroyed);
        EXPECT_TRUE(p->AddData(data, &slot));
        EXPECT_EQ(slot, home) << name;
        EXPECT_EQ(p->FindData(HashAttributeName(name)), data);
    }
    EXPECT_EQ(p->FindData(HashAttributeName("NoContext")), nullptr);
    // Added data belong to the presentation, which deletes all five with itself.
    kernel.DestroyPresentation(p);
    EXPECT_EQ(destroyed, 5);
}

// Removing an entry keeps the ones its probe chain placed further on found
// (a changed behaviour: they used to become unreachable), and a full table
// refuses, leaving the data with the caller.
TEST_F(UiPresentations, RemovingDataKeepsLaterEntriesFoundAndAFullTableRefuses)
{
    CPresentation* p = kernel.CreatePresentation("p");
    int destroyed = 0;
    auto make = [&](uint32_t type) { return NewPresentationData<CountedData>(type, &destroyed); };
    uint32_t slot = 0;
    // Types 5, 36 and 67 all leave 5 when divided by the table's 31 slots, so linear probing puts
    // them in slots 5, 6 and 7.
    CountedData* home = make(5);
    CountedData* second = make(5 + 31);
    CountedData* third = make(5 + 62);
    ASSERT_TRUE(p->AddData(home));
    ASSERT_TRUE(p->AddData(second, &slot));
    EXPECT_EQ(slot, 6u);
    ASSERT_TRUE(p->AddData(third, &slot));
    EXPECT_EQ(slot, 7u);
    // Removal hands the object back without deleting it, so the test frees it below. The searches
    // for 36 and 67 begin at the slot just emptied and must not end there.
    p->RemoveData(5);
    EXPECT_EQ(p->FindData(5), nullptr);
    EXPECT_EQ(p->FindData(5 + 31), second);
    EXPECT_EQ(p->FindData(5 + 62), third);
    DeletePresentationData(home);

    // Two entries are left, and 29 more fill the 31 slots.
    for (uint32_t type = 100; type < 129; ++type)
        ASSERT_TRUE(p->AddData(make(type)));
    CountedData* refused = make(7);
    EXPECT_FALSE(p->AddData(refused, &slot));
    EXPECT_EQ(slot, 7u);
    EXPECT_EQ(p->FindData(7), nullptr);
    kernel.DestroyPresentation(p);
    EXPECT_EQ(destroyed, 1 + 31);   // the removed one by the test, the 31 stored by the presentation
    // The refused object is still the test's own. It is freed after the count was checked, so it
    // is not part of the 32.
    DeletePresentationData(refused);
}

TEST_F(UiPresentations, TheCursorVisitsEveryElementOfTheHubThenAnswersNull)
{
    CPresentation* a = kernel.CreatePresentation("a");
    CPresentation* b = kernel.CreatePresentation("b");
    for (int i = 0; i < 3; ++i) {
        a->CreateElement("node", nullptr);
        b->CreateElement("text", nullptr);
    }
    std::set<CElement*> visited;
    // The cursor of one presentation walks the whole hub, including elements of the other. The
    // loop ends when CurrentElement answers null.
    for (a->FirstElement(); CElement* element = a->CurrentElement(); a->NextElement())
        visited.insert(element);
    EXPECT_EQ(visited.size(), kernel.GetElementHub().GetElementCount());
    EXPECT_EQ(a->CurrentElement(), nullptr);
    a->NextElement();   // at the end it stays there
    EXPECT_EQ(a->CurrentElement(), nullptr);
}

// Destroying a presentation deletes exactly its elements; handlers keyed by
// them and the triggers it registered leave nothing behind that is reached later.
TEST_F(UiPresentations, DestroyingAPresentationDestroysExactlyItsElements)
{
    CPresentation* doomed = kernel.CreatePresentation("doomed");
    CPresentation* kept = kernel.CreatePresentation("kept");
    CElement* root = doomed->CreateElement("scene", nullptr);
    doomed->SetRootElement(root->GetElementID());
    CElement* child = doomed->CreateElement("node", nullptr);
    doomed->SetParent(child->GetElementID(), root->GetElementID());
    EXPECT_EQ(doomed->GetParentID(child->GetElementID()), HandleValue(root->GetElementID()));
    Listen(doomed, child->GetElementID(), "click", "doomed");
    CElement* survivor = kept->CreateElement("node", nullptr);
    // The survivor hangs below an element that is about to go. It must outlive that parent and end
    // up with none, not with a dangling one.
    kept->SetParent(survivor->GetElementID(), root->GetElementID());   // across presentations
    Listen(kept, survivor->GetElementID(), "click", "kept");
    // Taken after everything is created, so the later difference is just the scene and its child.
    const uint32_t before = kernel.GetElementHub().GetElementCount();
    EXPECT_EQ(doomed->GetElements().size(), 2u);

    kernel.DestroyPresentation(doomed);
    EXPECT_EQ(kernel.GetElementHub().GetElementCount(), before - 2);
    EXPECT_TRUE(kernel.GetElementHub().ContainsElement(survivor));
    EXPECT_EQ(survivor->GetParent(), nullptr);
    EXPECT_EQ(kept->GetElements().size(), 1u);

    // The hub's later creations and deletions reach no trigger of the destroyed presentation.
    kernel.GetElementHub().DeleteElement(kernel.GetElementHub().CreateElement(Attr::Kind::Node, nullptr, 1));
    const ElementRef click = Event(survivor->GetElementID(), "click");
    kernel.DispatchEvent(&click);
    // The exact list shows that the survivor's handler still works and that the destroyed
    // presentation's handler did not run.
    EXPECT_EQ(seen, (std::vector<std::string>{"kept:click"}));
}

} // namespace
