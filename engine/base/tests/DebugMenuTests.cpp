// The debug menus: editing integers, floats and switches with the pad's
// repeat, links between menus, handlers, and stepping through a menu.
#include "engine/base/DebugMenu.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Morvek::DebugMenu;
using Morvek::DebugMenuDef;
using Morvek::DebugMenuMgr;

// The pad and the engine as the manager sees them.
struct FakePad {
    float y = 0.0f, x = 0.0f;
    std::vector<uint32_t> pressed;   // actions that go down this frame
    int pushes = 0, pops = 0, unpauses = 0, refreshes = 0;
    bool closeRequest = false;
    std::string lastTitle;
};
FakePad gPad;

void BindFakePad(DebugMenuMgr& manager)
{
    gPad = FakePad{};
    Morvek::DebugMenuHooks& h = manager.Hooks();
    h.axis = [](uint32_t action) {
        return action == NameCrc("DEBUG_MENU_MOVE_Y") ? gPad.y : action == NameCrc("DEBUG_MENU_MOVE_X") ? gPad.x : 0.0f;
    };
    h.pressed = [](uint32_t action) {
        for (uint32_t a : gPad.pressed)
            if (a == action)
                return true;
        return false;
    };
    h.pushInputMap = [](const char*) { return ++gPad.pushes > 0; };
    h.popInputMap = [] { ++gPad.pops; };
    h.setPaused = [](bool paused) { gPad.unpauses += paused ? 0 : 1; };
    h.refresh = [](bool, const DebugMenu& menu, float) {
        ++gPad.refreshes;
        gPad.lastTitle = menu.Title();
        return gPad.closeRequest;
    };
}

// One frame with a button down.
void Press(DebugMenuMgr& manager, const char* action)
{
    gPad.pressed = {NameCrc(action)};
    manager.Update(1.0f / 60.0f);
    gPad.pressed.clear();
}

std::string ValueText(DebugMenu& menu, int index)
{
    const char* text = "(unchanged)";
    menu.GetValueString(index, &text);
    return text;
}

TEST(DebugMenu, IntegerItemStepsAtOnceThenEachTimeTheAccumulatorPassesNineTenths)
{
    DebugMenuMgr manager;
    int value = 0;
    DebugMenuDef items[] = {DebugMenuDef::Integer("count", &value, 0, 10, 1)};
    DebugMenu* menu = manager.RegisterMenu(items, 1, "Ints", 0);
    ASSERT_EQ(menu->UserSelected(false), DebugMenu::kToggleEdit);

    // dt 1: the first full push changes direction and adds 1 at once (d 1);
    // then d 0.7 (total 0.7, no step) with the rate rising by 2.65 a second
    // to the maximum of 6 (half the range, at least 6): 3.35 passes 0.9,
    // and every 6 after it does too.
    const int expected[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    for (int frame = 0; frame < int(std::size(expected)); ++frame) {
        const bool changed = menu->Modify(1.0f, 1.0f);
        EXPECT_EQ(value, expected[frame]) << "frame " << frame;
        EXPECT_EQ(changed, frame == 0 || expected[frame] != expected[frame - 1]) << "frame " << frame;
    }
    // A push the other way steps back at once; the dead zone and NaN change nothing.
    EXPECT_TRUE(menu->Modify(-1.0f, 1.0f));
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(menu->Modify(0.1f, 1.0f));
    EXPECT_FALSE(menu->Modify(NAN, 1.0f));
    EXPECT_EQ(value, 9);

    // At 1/60 s a held push also steps once at once, then waits for the accumulator.
    value = 0;
    menu->Modify(0.0f, 1.0f / 60.0f);
    menu->Modify(1.0f, 1.0f / 60.0f);
    EXPECT_EQ(value, 1);
    int frames = 0;
    while (value == 1 && frames < 600) {
        menu->Modify(1.0f, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(value, 2);
    EXPECT_GT(frames, 10) << "the second step waits for 0.9 of accumulated push";
}

TEST(DebugMenu, FloatItemWithoutStepChangesContinuouslyAndWithStepInWholeSteps)
{
    DebugMenuMgr manager;
    float smooth = 0.0f, stepped = 0.0f;
    DebugMenuDef items[] = {DebugMenuDef::Float("smooth", &smooth, 0.0f, 30.0f, 0.0f),
                            DebugMenuDef::Float("stepped", &stepped, 0.0f, 30.0f, 0.5f)};
    DebugMenu* menu = manager.RegisterMenu(items, 2, "Floats", 0);

    // Step 0: the change times the rate cap of 10: 0.1 at once (direction
    // change), then 0.7 x 0.1, then the risen rate 1.165 x 0.1.
    menu->mSelected = 0;
    menu->UserSelected(false);
    const float smoothExpected[] = {1.0f, 1.7f, 2.865f};
    for (float want : smoothExpected) {
        EXPECT_TRUE(menu->Modify(1.0f, 0.1f));
        EXPECT_NEAR(smooth, want, 1e-4f);
    }

    // Step 0.5: the first push is at least one step; after it only whole steps.
    menu->mSelected = 1;
    menu->UserSelected(false);
    menu->Modify(0.0f, 0.1f);   // the shared accumulator starts empty
    menu->Modify(1.0f, 0.1f);
    EXPECT_FLOAT_EQ(stepped, 0.5f);
    float last = stepped;
    for (int frame = 0; frame < 40; ++frame) {
        menu->Modify(1.0f, 0.1f);
        EXPECT_FLOAT_EQ(std::fmod(stepped, 0.5f), 0.0f) << "frame " << frame;
        EXPECT_GE(stepped, last);
        last = stepped;
    }
    EXPECT_GT(stepped, 1.0f);
    EXPECT_LE(stepped, 30.0f);
    stepped = 2.5f;
    EXPECT_EQ(ValueText(*menu, 1), "2.5000");
    EXPECT_EQ(ValueText(*menu, 0), "2.8650");
}

TEST(DebugMenu, BooleanOfAGroupClearsTheOthersOfItsGroupOnly)
{
    DebugMenuMgr manager;
    bool a = true, b = false, loose = true, other = true;
    DebugMenuDef items[] = {DebugMenuDef::Boolean("a", &a, "g"), DebugMenuDef::Boolean("b", &b, "g"),
                            DebugMenuDef::Boolean("loose", &loose), DebugMenuDef::Boolean("other", &other, "h")};
    DebugMenu* menu = manager.RegisterMenu(items, 4, "Switches", 0);
    menu->mSelected = 1;
    EXPECT_EQ(menu->UserSelected(false), DebugMenu::kToggledBoolean);
    EXPECT_TRUE(b);
    EXPECT_FALSE(a);
    EXPECT_TRUE(loose);
    EXPECT_TRUE(other);
    EXPECT_EQ(ValueText(*menu, 0), "false");
    EXPECT_EQ(ValueText(*menu, 1), "true");
    menu->UserSelected(false);   // toggles the selected one back
    EXPECT_FALSE(b);
    EXPECT_FALSE(a);
}

TEST(DebugMenu, LinksResolveByTitleAndAnUnknownOneCannotBeOpened)
{
    DebugMenuMgr manager;
    BindFakePad(manager);
    DebugMenuDef items[] = {DebugMenuDef::Link("later", "Later"), DebugMenuDef::Link("nowhere", "Nowhere"),
                            DebugMenuDef::Link("untitled", nullptr)};
    DebugMenu* top = manager.RegisterMenu(items, 3, "Top", 0);
    EXPECT_EQ(ValueText(*top, 1), "Cannot Locate Menu (Nowhere)");
    top->mSelected = 1;
    EXPECT_EQ(top->UserSelected(false), DebugMenu::kNothing);
    EXPECT_EQ(ValueText(*top, 0), "Cannot Locate Menu (Later)");

    // A menu registered after the link is found when the link is used.
    int n = 0;
    DebugMenuDef laterItems[] = {DebugMenuDef::Integer("n", &n, 0, 5, 1), DebugMenuDef::Integer("m", &n, 0, 5, 1)};
    DebugMenu* later = manager.RegisterMenu(laterItems, 2, "Later", 0);
    EXPECT_EQ(ValueText(*top, 0), "->");
    ASSERT_TRUE(manager.Open("Top"));
    later->mSelected = 1;
    top->mSelected = 0;
    Press(manager, "DEBUG_MENU_SELECT");
    EXPECT_EQ(manager.Current(), later);
    EXPECT_EQ(later->mSelected, 0) << "an opened menu starts at its top row";
    EXPECT_EQ(gPad.lastTitle, "Later");

    // A link without a title opens nothing.
    Press(manager, "DEBUG_MENU_BACKUP");
    ASSERT_EQ(manager.Current(), top);
    top->mSelected = 2;
    EXPECT_EQ(top->UserSelected(false), DebugMenu::kNothing);
    EXPECT_EQ(manager.Current(), top);

    // The linked menu going takes it off the stack and the link resolves again on use.
    top->mSelected = 0;
    Press(manager, "DEBUG_MENU_SELECT");
    ASSERT_EQ(manager.Current(), later);
    delete later;
    EXPECT_EQ(manager.Current(), top);
    EXPECT_EQ(ValueText(*top, 0), "Cannot Locate Menu (Later)");
}

TEST(DebugMenu, NavigationStopsAtBothEndsAndTheFifteenthItemScrollsByOne)
{
    // The item table outlives the manager, as a game's static tables do: the
    // manager frees its menus, which read their items, when it goes.
    int values[20] = {};
    std::vector<DebugMenuDef> items;
    for (int& v : values)
        items.push_back(DebugMenuDef::Integer("v", &v, 0, 9, 1));
    DebugMenuMgr manager;
    BindFakePad(manager);
    DebugMenu* menu = manager.RegisterMenu(items.data(), 20, "Long", 0);
    ASSERT_TRUE(manager.Open("Long"));
    EXPECT_EQ(gPad.pushes, 1);

    // Each push out of the dead zone steps at once.
    auto push = [&](float y) {
        gPad.y = y;
        manager.Update(1.0f / 60.0f);
        gPad.y = 0.0f;
        manager.Update(1.0f / 60.0f);
    };
    push(-1.0f);
    EXPECT_EQ(menu->mSelected, 0) << "nothing above the first item";
    for (int i = 1; i <= 13; ++i)
        push(1.0f);
    EXPECT_EQ(menu->mSelected, 13);
    EXPECT_EQ(menu->mFirstVisible, 0);
    push(1.0f);
    EXPECT_EQ(menu->mSelected, 14);
    EXPECT_EQ(menu->mFirstVisible, 1) << "the 15th item scrolls the view by one";
    for (int i = 0; i < 10; ++i)
        push(1.0f);
    EXPECT_EQ(menu->mSelected, 19) << "nothing below the last item";
    EXPECT_EQ(menu->mFirstVisible, 6);

    // Held, the push repeats: once at once, then as the accumulator climbs.
    menu->mSelected = 0, menu->mFirstVisible = 0;
    gPad.y = 1.0f;
    manager.Update(1.0f / 60.0f);
    EXPECT_EQ(menu->mSelected, 1);
    for (int frame = 0; frame < 60; ++frame)
        manager.Update(1.0f / 60.0f);
    EXPECT_GT(menu->mSelected, 3);
    EXPECT_LT(menu->mSelected, 19);
    gPad.y = 0.0f;

    // Backing out of the only menu closes the manager: unpaused, map popped.
    Press(manager, "DEBUG_MENU_BACKUP");
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(gPad.pops, 1);
    EXPECT_EQ(gPad.unpauses, 1);
    const int refreshes = gPad.refreshes;
    manager.Update(1.0f / 60.0f);
    EXPECT_EQ(gPad.refreshes, refreshes) << "an inactive manager does nothing";
}

TEST(DebugMenu, SelectTogglesEditModeInWhichTheStickEditsAndTheDisplayMayClose)
{
    DebugMenuMgr manager;
    BindFakePad(manager);
    int value = 3;
    DebugMenuDef items[] = {DebugMenuDef::Integer("v", &value, 0, 9, 1)};
    manager.RegisterMenu(items, 1, "Edit", 0);
    ASSERT_TRUE(manager.Open("Edit"));
    Press(manager, "DEBUG_MENU_SELECT");
    EXPECT_TRUE(manager.InEditMode());
    gPad.x = 1.0f;
    manager.Update(1.0f / 60.0f);
    EXPECT_EQ(value, 4);
    gPad.x = 0.0f;
    Press(manager, "DEBUG_MENU_BACKUP");
    EXPECT_FALSE(manager.InEditMode()) << "backup leaves edit mode first";
    EXPECT_TRUE(manager.IsActive());
    gPad.closeRequest = true;
    manager.Update(1.0f / 60.0f);
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(manager.Current(), nullptr);
}

// A handler that counts its calls and answers a given selection result.
class CountingHandler : public Morvek::DebugMenuHandler {
public:
    CountingHandler(int result, bool* gone) : mResult(result), mGone(gone) {}
    ~CountingHandler() override { *mGone = true; }
    bool Modify(float, float, float, float, float) override { return ++modifies > 0; }
    bool GetValueString(const char** out) override
    {
        *out = "handled";
        return true;
    }
    bool CanSelect(int) override { return selectable; }
    int Selected(int) override { return mResult; }
    void AlternativeSelected() override { ++alternatives; }
    void Backup() override { ++backups; }
    int modifies = 0, alternatives = 0, backups = 0;
    bool selectable = true;

private:
    int mResult;
    bool* mGone;
};

TEST(DebugMenu, HandlersAnswerForTheirItemAndOwnedPartsGoWithTheMenu)
{
    DebugMenuMgr manager;
    BindFakePad(manager);
    bool gone = false;
    auto* handler = new CountingHandler(DebugMenu::kLeave, &gone);
    char* label = new char[8];
    std::strcpy(label, "handled");
    auto* items = new DebugMenuDef[2]{DebugMenuDef::Boolean("first", new bool(false), nullptr, false, true),
                                      DebugMenuDef::Handler(label, handler, true, true)};
    DebugMenu* menu = manager.RegisterMenu(items, 2, "Handlers", 1);
    EXPECT_EQ(ValueText(*menu, 1), "handled");
    ASSERT_TRUE(manager.Open("Handlers"));

    handler->selectable = false;
    gPad.y = 1.0f;
    manager.Update(1.0f / 60.0f);
    gPad.y = 0.0f;
    manager.Update(1.0f / 60.0f);
    EXPECT_EQ(menu->mSelected, 0) << "a handler that cannot be selected is stepped over";
    handler->selectable = true;
    gPad.y = 1.0f;
    manager.Update(1.0f / 60.0f);
    gPad.y = 0.0f;
    EXPECT_EQ(menu->mSelected, 1);

    // Result 3 drops the input map and turns the manager off, the stack kept.
    Press(manager, "DEBUG_MENU_ALTERNATIVE_SELECT");
    EXPECT_EQ(handler->alternatives, 1);
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(gPad.pops, 1);
    EXPECT_EQ(gPad.unpauses, 0);

    delete menu;   // the label, the switch and the handler are the menu's
    EXPECT_TRUE(gone);
    EXPECT_EQ(manager.FindMenu("Handlers"), nullptr);
}

} // namespace
