// The game's hooks once the UI manager installs them: the engine's
// processors, the game's updaters and the pad's input events.
#include "game/ui/tests/GameUITestFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "game/ui/UIHooksQV.h"
#include "game/ui/UIMiniGameWidgets.h"
#include "ui_runtime/kernel/Event.h"

#include <gtest/gtest.h>

namespace {

using namespace GameUITest;

using GameHooksInstalled = GameUIFixture;

TEST_F(GameHooksInstalled, InitRegistersTheUpdatersAndTheEighteenInputEventsInPadOrder)
{
    ui->AddInputEvent(NameCrc("OLD_ACTION"), "onOld", "UIContract");
    Morvek::UIHooksQV hooks;
    ui->SetHooks(&hooks);
    EXPECT_EQ(hooks.GetProcessors().size(), 6u + 23u);   // the engine's and the game's (with the menus' way back, "onRestartLevel")
    EXPECT_EQ(hooks.GetUpdaters().size(), 37u);
    const auto& events = ui->GetInputEvents();
    ASSERT_EQ(events.size(), 18u) << "the list is cleared first";
    const struct Row {
        size_t index;
        const char* action;
        const char* event;
    } rows[] = {{0, "USERINTERFACE_MAPPEDCHOOSE", "onMappedChoose"},   // unswapped outside Japan
                {1, "USERINTERFACE_MAPPEDCANCEL", "onMappedCancel"},
                {16, "USERINTERFACE_START", "onStart"},
                {17, "USERINTERFACE_BACK", "onBack"}};
    for (const Row& row : rows) {
        EXPECT_EQ(events[row.index].action, NameCrc(row.action)) << row.action;
        ASSERT_NE(events[row.index].event, nullptr);
        EXPECT_STREQ(Kivra::GetEventName(*events[row.index].event), row.event);
    }

    // The swing meter's updater binds the meter of a loaded presentation.
    Load();
    EXPECT_EQ(Morvek::UIGetSwingMeterElement(), Contract("SwingmeterContract"));
    ui->UnloadAll();
    EXPECT_EQ(Morvek::UIGetSwingMeterElement(), nullptr);
    ui->SetHooks(nullptr);
    EXPECT_TRUE(hooks.GetUpdaters().empty());
}

} // namespace
