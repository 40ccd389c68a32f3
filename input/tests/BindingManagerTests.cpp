/*
 * Drives the keyboard-and-mouse binding manager and the DirectInput layout reader directly.
 * Settings are stored before a manager is constructed, and what it made of them is read back from
 * both the manager and the config. Per-frame behaviour goes through Frame, which hands a key table
 * and a mouse state to Update; the result is then found in the manager's buttons and sticks. A
 * requested set takes effect in a later Update, so a frame has to follow the request before a test
 * can rely on it. The layout tests write a text file first and then construct the reader on it.
 */
#include "input/tests/InputTestSupport.h"

#include <fstream>

namespace {

using namespace InputTesting;
using Manager = KeyboardAndMouseBindingManager;

// The binding managers on their own: settings, key tables, set switching and layouts.
class BindingManagers : public InputTest {
protected:
    // One frame of the manager with these DirectInput key codes held.
    static void Frame(Manager& manager, std::vector<int> keys, LONG dx = 0, LONG dy = 0)
    {
        // The table starts with no key down, so a key held over several frames must be listed in
        // each call. The codes index the table directly and must lie in 0 to 255.
        uint8_t buffer[256] = {};
        // 0x80 is the bit DirectInput sets for a key that is down.
        for (int key : keys)
            buffer[key] = 0x80;
        DIMOUSESTATE2 mouse = {};
        mouse.lX = dx;
        mouse.lY = dy;
        manager.Update(buffer, mouse);
    }
    static bool AnyButton(const Manager& manager)
    {
        for (uint8_t b : manager.buttons)
            if (b)
                return true;
        return false;
    }
};

constexpr int kReturn = 28, kEscape = 1, kSlash = 53, kW = 17;

TEST_F(BindingManagers, MalformedSettingsFallBackAndAreWrittenBack)
{
    // The lower-case name ends up as key 57, and the stored setting is rewritten in upper case.
    Tessary::Win::SetConfigString("Jump", "dik_space");
    Tessary::Win::SetConfigString("Block", "MOUSE_B7");
    // An unrecognised flag value does not mean the same for every flag: "yes" ends as TRUE here,
    // while "true" for the Y axis below ends as FALSE. Both are stored back in the form that was
    // used.
    Tessary::Win::SetConfigString("IsKBAndMouse", "yes");
    Tessary::Win::SetConfigString("IsMouseYAxisInverted", "true");
    Tessary::Win::SetConfigString("IsMouseXAxisInverted", "TRUE");
    Manager manager;
    const auto& gameplay = manager.GetGameplayBindings();
    // Stops the test on a wrong size, because the lines below index this table.
    ASSERT_EQ(gameplay.size(), 24u);
    EXPECT_EQ(gameplay[Manager::kJump].index, 57u);
    EXPECT_EQ(ReadConfig("Jump"), "DIK_SPACE");
    EXPECT_EQ(gameplay[Manager::kBlock].source, Manager::kSourceMouseButton);
    EXPECT_EQ(gameplay[Manager::kBlock].index, 7u);
    EXPECT_EQ(gameplay[Manager::kEmberbrandAttack].source, Manager::kSourceMouseButton) << "MOUSE_B0 by default";
    EXPECT_EQ(gameplay[Manager::kLookUp].source, Manager::kSourceMouseHalfAxis);
    EXPECT_EQ(manager.GetAltAttackBinding().index, 53u);
    EXPECT_TRUE(manager.IsKeyboardAndMouse());
    EXPECT_EQ(ReadConfig("IsKBAndMouse"), "TRUE");
    EXPECT_FALSE(manager.IsMouseYInverted()) << "the comparison is exact";
    EXPECT_EQ(ReadConfig("IsMouseYAxisInverted"), "FALSE");
    EXPECT_TRUE(manager.IsMouseXInverted());
    EXPECT_EQ(ReadConfig("ActivateActionCameraDown"), "<absent>") << "keys without a default are never read";
    EXPECT_EQ(ReadConfig("Pause"), "<absent>") << "a good default is not written";
    EXPECT_EQ(manager.LookUpKeyName("DIK_MEDIASELECT"), 237);
    EXPECT_EQ(manager.LookUpKeyName("DIK_NONE"), -1);
}

TEST_F(BindingManagers, SetSwitchWaitsForTheKeysThatLeadInAndOutOfPlay)
{
    // Entering play waits for Return and Escape, the menu set's accept and
    // cancel (buttons 10 and 11): a Return held from a menu's resume never
    // reaches play as a press of start (button 4), which would pause again.
    for (const int key : {kReturn, kEscape}) {
        SCOPED_TRACE(key);
        Manager held;
        // The key is already down before the switch is requested, as it is when a menu closes on
        // that press.
        Frame(held, {key});
        held.SetRequestedSet(2);
        Frame(held, {key, kW});
        EXPECT_FALSE(held.IsGameplaySetActive());
        EXPECT_FALSE(AnyButton(held)) << "the pad reads neutral while the switch waits";
        EXPECT_EQ(held.stick0Y, 0.0f);
        Frame(held, {key, kW});
        EXPECT_EQ(held.buttons[4], 0) << "no start in play while the key is held";
        // Letting go of the key is enough to complete the switch, even though W is still down.
        Frame(held, {kW});
        EXPECT_TRUE(held.IsGameplaySetActive());
        Frame(held, {kW});
        EXPECT_EQ(held.buttons[4], 0);
        EXPECT_GT(held.stick0Y, 0.0f) << "W walks once the set has switched";
    }

    Manager held;
    // With no key held, the next Update switches at once.
    held.SetRequestedSet(2);
    Frame(held, {});
    ASSERT_TRUE(held.IsGameplaySetActive());

    // Leaving play waits for Return and Escape, the gameplay set's buttons 4 and 5.
    held.SetRequestedSet(0);
    // One request stays pending over these frames. It is not repeated, yet the switch happens as
    // soon as both keys are up.
    Frame(held, {kReturn});
    EXPECT_TRUE(held.IsGameplaySetActive());
    Frame(held, {kEscape});
    EXPECT_TRUE(held.IsGameplaySetActive());
    Frame(held, {});
    EXPECT_FALSE(held.IsGameplaySetActive());
}

// In the menus the arrows and W, S, A, D press the d-pad (buttons 0 to 3:
// up, down, left, right), which the presentations hear as up and down; in
// play W walks and no key presses the d-pad.
TEST_F(BindingManagers, TheArrowsAndWasdPressTheDpadInTheMenusOnly)
{
    struct Row {
        int key;
        int button;
    } rows[] = {{200, 0}, {kW, 0}, {208, 1}, {31, 1}, {203, 2}, {30, 2}, {205, 3}, {32, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Manager manager;
        Frame(manager, {row.key});
        // Checks all four directions, so a key that pressed a second one would fail too. Key 208,
        // for example, must give button 1 and leave 0, 2 and 3 at zero.
        for (int button = 0; button < 4; ++button)
            EXPECT_EQ(manager.buttons[button] != 0, button == row.button) << button;
        manager.SetRequestedSet(2);
        // An empty frame completes the switch, so the key in the next frame is read with the
        // gameplay set.
        Frame(manager, {});
        ASSERT_TRUE(manager.IsGameplaySetActive());
        Frame(manager, {row.key});
        for (int button = 0; button < 4; ++button)
            EXPECT_EQ(manager.buttons[button], 0) << "in play: " << button;
    }
}

TEST_F(BindingManagers, SlashAttacksOnlyInPlayAndMouseInversionFlipsTheLook)
{
    Manager manager;
    // The same key is tried in both sets: button 12 stays at zero in the menu set and is pressed
    // in play.
    Frame(manager, {kSlash});
    EXPECT_EQ(manager.buttons[12], 0);
    manager.SetRequestedSet(2);
    Frame(manager, {});
    Frame(manager, {kSlash});
    EXPECT_NE(manager.buttons[12], 0);

    // Mouse counts reach the stick unscaled, with Y negated: a movement of 5, -8 reads as 5, 8.
    Frame(manager, {}, 5, -8);   // right and away from the user
    EXPECT_EQ(manager.stick1X, 5.0f);
    EXPECT_EQ(manager.stick1Y, 8.0f);
    // Inversion applies from the next frame on the same manager and negates each axis once more,
    // giving -5, -8.
    manager.SetMouseYInverted(true);
    manager.SetMouseXInverted(true);
    Frame(manager, {}, 5, -8);
    EXPECT_EQ(manager.stick1X, -5.0f);
    EXPECT_EQ(manager.stick1Y, -8.0f);
}

TEST_F(BindingManagers, ControllerConfigRecordsAndTheirQuirks)
{
    // Values are stored by their position after the name, not by their label, so names[1] is the
    // value of the first line that follows. Each "Pad One" has 19 value lines, which lets
    // "Shifted" begin a record of its own. The 300 z's exceed the label limit of 260, so the
    // remaining 40 start the value. The stream is a temporary, closed at the end of the statement,
    // so the file is complete before it is read.
    std::ofstream("layouts.txt")
        << "Name:Pad One\n"
           "B0:BUTTON_2\nB1: BUTTON_3\nB2:POV_2_LEFT\nB3:LRZ\nB4:SLIDER_1\nB5:nonsense\n"
           "B7:BUTTON_32\nB8:NULL\nB9:BUTTON_1\nB10:x\nB11:x\nB12:x\nB13:x\nB14:x\nB15:x\n"
           "S0:LX\nS1:LY\nS2:SLIDER_2\nS3:POV_1_UP\n"
           "Name:Pad One\n" + [] { std::string r; for (int i = 0; i < 19; ++i) r += "X:BUTTON_9\n"; return r; }() +
           "Name:Shifted\nno colon here\nB1:BUTTON_5\r\n" +
           std::string(300, 'z') + ":BUTTON_4\n";
    DirectInputBindingManager layouts("layouts.txt");
    const auto& all = layouts.GetLayouts();
    ASSERT_EQ(all.count("Pad One"), 1u);
    ASSERT_EQ(all.count("Default"), 1u);
    EXPECT_EQ(all.at("Pad One").names[1], "BUTTON_2") << "the first record of a name counts";
    EXPECT_EQ(all.at("Pad One").names[2], " BUTTON_3") << "a blank after the colon belongs to the value";
    ASSERT_EQ(all.count("Shifted"), 1u);
    EXPECT_EQ(all.at("Shifted").names[1], "BUTTON_5") << "a line without a colon runs into the next";
    EXPECT_EQ(all.at("Shifted").names[2], std::string(40, 'z') + ":BUTTON_4") << "the label scan stops after 260 characters";

    // A file that cannot be opened still leaves the built-in "Default" layout.
    DirectInputBindingManager missing("no-such-file.txt");
    EXPECT_EQ(missing.GetLayouts().size(), 1u);
    EXPECT_EQ(missing.GetLayouts().at("Default").names[5], "NULL");
    missing.TryActivate();
    EXPECT_FALSE(missing.IsActive()) << "no device, nothing to apply";
}

TEST_F(BindingManagers, DamagedControllerConfigsReadCleanly)
{
    // The text with embedded zero bytes needs its explicit length of 7, or the string would end at
    // the first zero.
    const std::vector<std::string> files = {
        std::string(5000, ':'), std::string(1000, '\n'), std::string("A:\0\0\0B\n", 7), "\r\r\r:",
        std::string(700, 'q'), ":" + std::string(5000, 'v'),
    };
    for (const std::string& text : files) {
        // Binary mode keeps the bytes exactly as listed, without newline translation.
        std::ofstream("damaged.txt", std::ios::binary) << text;
        DirectInputBindingManager layouts("damaged.txt");
        EXPECT_EQ(layouts.GetLayouts().count("Default"), 1u);
        // The 5000-character value must come out cut to at most 259 characters.
        for (const auto& [name, binding] : layouts.GetLayouts())
            for (const std::string& value : binding.names)
                EXPECT_LE(value.size(), 259u);
    }
}

// KeyNameOf is static and is given the whole binding, so the test needs neither a manager nor the
// fixture.
TEST(BindingKeyNames, ABindingNamesTheKeyOrButtonItReadsAndNothingForNoKeyOrTheMouseMotion)
{
    // The empty names mark the edges: key 0, key 300 beyond the 256-entry table, and mouse button
    // 8 just after the last one, 7.
    const struct {
        uint32_t source, index;
        const char* name;
    } rows[] = {
        {Manager::kSourceKey, 57, "DIK_SPACE"},         {Manager::kSourceKey, 53, "DIK_SLASH"},
        {Manager::kSourceMouseButton, 0, "MOUSE_B0"},    {Manager::kSourceMouseButton, 7, "MOUSE_B7"},
        {Manager::kSourceKey, 0, ""},                    {Manager::kSourceKey, 300, ""},
        {Manager::kSourceMouseButton, 8, ""},            {Manager::kSourceMouseHalfAxis, Manager::kHalfUp, ""},
    };
    // The action is kJump in every row, because only source and index decide the name.
    for (const auto& row : rows)
        EXPECT_EQ(Manager::KeyNameOf({row.source, Manager::kJump, row.index}), row.name) << row.source << " " << row.index;
}

} // namespace
