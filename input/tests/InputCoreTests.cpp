/*
 * Exercises the input object from map text to answered query. A test opens its maps, starts the
 * object, pushes maps on a controller's stack, feeds device state and then asks for actions by
 * name. A frame runs in a fixed order: Update ages the transitions of the last poll, the new
 * device state is fed, and then the queries are made. Fed state stays until it is replaced or
 * reset, so several queries, and even several Updates, can follow one poll. Besides queries, the
 * tests cover dead zones, handlers, port assignment and what a reset leaves behind.
 */
#include "input/tests/InputTestSupport.h"

#include <cmath>
#include <functional>

namespace {

using namespace InputTesting;

// These are positions in the pad's button table, not bit masks. The trigger sits in the same
// table, and each entry holds a pressure from 0 to 255.
constexpr int kA = 10, kB = 11, kX = 12, kLB = 8, kRTrig = 15;   // pad buttons of the Xbox 360-style names

class InputCore : public InputTest {};

TEST_F(InputCore, ResultCodesOfTheFailurePaths)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}, {"Type", "<BUTTON id=\"key_space\"/>"}})}});
    // Both outputs start with values a failing call must overwrite, so the checks show that they
    // are cleared and not merely left alone.
    bool flag = true;
    float value = 1.0f;
    {
        // A separate object that is never initialised, so that its error codes do not disturb the
        // one started below.
        MorvekInput fresh;
        EXPECT_EQ(fresh.IsActionDown(&flag, NameCrc("Jump"), 0), kInputNotInitialised);   // before Initialize
        EXPECT_FALSE(flag);
        EXPECT_EQ(fresh.GetStickX(&value, 0, 0), kInputNotInitialised);
        EXPECT_EQ(value, 0.0f);
        EXPECT_EQ(fresh.Update(0.016f), kInputNotInitialised);
        EXPECT_EQ(fresh.Shutdown(), kInputNotInitialised);
    }

    MorvekInput& input = Start(false);
    // Once the object is initialised, an empty stack gives a code of its own, distinct from
    // kInputNotInitialised.
    EXPECT_EQ(input.IsActionDown(&flag, NameCrc("Jump"), 0), kInputNoMap);   // empty stack
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);
    // The same map goes on two controllers, so a keyboard action can be refused on controller 1
    // for its device and not for a missing map.
    ASSERT_EQ(input.PushInputMap("default", 1), kInputOk);

    struct Case {
        const char* what;
        uint32_t code;
        uint32_t expected;
    };
    // The calls run while the table is being built, from top to bottom, and the loop below only
    // compares the stored codes. Order therefore matters: the free is refused because both pushes
    // are still in place, and the comma expression reports the second of two registrations. Asking
    // for an unbound action and removing a map that is not there both count as success.
    const Case cases[] = {
        {"keyboard binding on controller 1", input.WasActionPressed(&flag, NameCrc("Type"), 1), kInputWrongController},
        {"keyboard binding on controller 0", input.WasActionPressed(&flag, NameCrc("Type"), 0), kInputOk},
        {"controller 4", input.IsActionDown(&flag, NameCrc("Jump"), 4), kInputFailed},
        {"stick 4", input.GetStickY(&value, 0, 4), kInputBadStick},
        {"unbound action", input.GetActionState(&flag, NameCrc("Nothing"), 0), kInputOk},
        {"push on controller 4", input.PushInputMap("default", 4), kInputFailed},
        {"push of an unknown map", input.PushInputMap("nosuchmap", 0), kInputFailed},
        {"freeing pushed maps", input.FreeInputMaps(), kInputMapsPushed},
        {"removing an unknown map", input.RemoveInputMap("nosuchmap", 0), kInputOk},
        {"removing from controller 9", input.RemoveInputMap("default", 9), kInputOk},
        {"dead zone above 1", input.SetDeadZoneX(1.5f, 0, 0), kInputFailed},
        {"dead zone NaN", input.SetDeadZoneX(std::nanf(""), 0, 0), kInputOk},
        {"handler twice", (input.AddInputHandler(&MorvekGetMovieInputHandler()),
                           input.AddInputHandler(&MorvekGetMovieInputHandler())), kInputFailed},
    };
    // Takes back the one registration that succeeded in the table.
    input.RemoveInputHandler(&MorvekGetMovieInputHandler());
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.expected) << c.what;
    // One map is loaded although two stacks hold it, because pushing does not load another copy.
    EXPECT_EQ(input.GetLoadedMaps().size(), 1u) << "the refused free kept the maps";
    EXPECT_FALSE(input.IsInputMapActive("default", 7));
    EXPECT_EQ(input.GetMapStack(0).size(), 1u) << "a failed push leaves the stack alone";
}

TEST_F(InputCore, PadButtonGivesPressedOnceThenHeldThenReleasedOnce)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"), MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}})}});
    MorvekInput& input = Start();
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);

    std::vector<std::pair<bool, bool>> seen;   // (pressed, down) per frame
    std::vector<bool> released;
    const bool held[] = {true, true, true, false, false};
    for (bool h : held) {
        // Update has to come before the poll. It turns the last frame's press into a hold; run
        // after the poll, it would age the new press before Pressed could see it.
        input.Update(0.016f);
        Buttons(h ? std::vector<std::pair<int, uint8_t>>{{kA, 255}} : std::vector<std::pair<int, uint8_t>>{});
        seen.emplace_back(Pressed("Jump"), Down("Jump"));
        released.push_back(Released("Jump"));
    }
    // The press shows in frame 0, frames 1 and 2 are held, and the release shows in frame 3 alone,
    // with frame 4 plainly up.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, true}, {false, false}, {false, false}}));
    EXPECT_EQ(released, (std::vector<bool>{false, false, false, true, false}));

    // Kept transitions survive one update's decay, and only one.
    Buttons({{kA, 255}});
    input.KeepTransitions();
    input.Update(0.016f);
    EXPECT_TRUE(Pressed("Jump"));
    // No button state is fed between these updates. The press ends by ageing, while the button
    // itself stays down.
    input.Update(0.016f);
    EXPECT_FALSE(Pressed("Jump"));
    EXPECT_TRUE(Down("Jump"));
}

// The dead zone is judged on the length of the stick vector. A length beyond the zone is rescaled
// to (length - zone) / (1 - zone), limited to 1, and then applied along the old direction.
TEST_F(InputCore, RadialDeadZoneRemapsLengthAndKeepsDirection)
{
    MorvekInput& input = Start();
    input.SetDeadZoneX(0.2f, 0, 0);
    input.SetDeadZoneY(0.25f, 0, 0);   // the larger of the two counts
    struct Case {
        float x, y, expectX, expectY;
    };
    const Case cases[] = {
        {0.15f, 0.15f, 0.0f, 0.0f},              // length 0.21, inside 0.25
        {1.2f, 1.6f, 0.6f, 0.8f},                // beyond full deflection: length 1
        {0.0f, -0.625f, 0.0f, -0.5f},            // (0.625 - 0.25) / 0.75
        {0.3f, 0.4f, 0.2f, 0.8f / 3.0f},         // length 0.5 -> 1/3
    };
    // Each axis depends on the other. For 0.3, 0.4 the length 0.5 becomes 1/3 along the direction
    // 0.6, 0.8, which gives 0.2 and 0.267. Treating X by itself would give (0.3 - 0.25) / 0.75,
    // about 0.067.
    for (const Case& c : cases) {
        Pad(c.x, c.y);
        float x = 0, y = 0;
        EXPECT_EQ(input.GetStickX(&x, 0, 0), kInputOk);
        EXPECT_EQ(input.GetStickY(&y, 0, 0), kInputOk);
        EXPECT_NEAR(x, c.expectX, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.expectY, 1e-5f) << c.x << "," << c.y;
    }
    // Sticks 2 and 3 are passed through.
    input.SetControllerState(0, 0, 0, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 0, nullptr, 0);
    float x = 0;
    input.GetStickX(&x, 0, 2);
    EXPECT_FLOAT_EQ(x, 0.05f);

    // The single-axis form uses that axis' own zone, here 0.2 and not the larger 0.25, and keeps
    // the sign: -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5.
    EXPECT_FLOAT_EQ(input.ApplyAxisDeadZone(0.1f, kAxisX, 0, 0), 0.0f);
    EXPECT_NEAR(input.ApplyAxisDeadZone(-0.6f, kAxisX, 0, 0), -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(input.ApplyAxisDeadZone(0.1f, kAxisZ, 0, 0), 0.1f) << "no dead zone on Z";
}

TEST_F(InputCore, InvertAndMirrorFlagsNegateStickOneX)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({{"Look", "<AXIS id=\"x360_RThumb_x\"/>"}, {"LookFlip", "<AXIS id=\"x360_RThumb_x\" flip=\"true\"/>"}})}});
    Tessary::Win::SetConfigString("IsKBAndMouse", "FALSE");   // the invert flags are the pad's
    MorvekInput& input = Start();
    input.PushInputMap("default", 0);
    // The stick is fed once for the whole test. Flip, mirror and invert are applied when the axis
    // is read, so each change below shows without another poll.
    Pad(0, 0, 0.5f, 0);
    EXPECT_FLOAT_EQ(Axis("Look"), 0.5f);
    EXPECT_FLOAT_EQ(Axis("LookFlip"), -0.5f);
    const uint8_t mirror = 1;
    MorvekInputBase::SetMirrorFlagSource(&mirror);
    EXPECT_FLOAT_EQ(Axis("Look"), -0.5f);
    // Each flag negates once: mirroring has made 0.5 into -0.5, and inversion brings it back to
    // 0.5. The raw stick query below goes through the same two flags.
    input.SetXAxisInverted(true, 0, 1);
    EXPECT_FLOAT_EQ(Axis("Look"), 0.5f) << "invert and mirror cancel";
    float x = 0;
    input.GetStickX(&x, 0, 1);
    EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(InputCore, ExclusiveEntriesAndUpperDefinitionsHideLowerMaps)
{
    // "Attack" in the menu map is defined with no bindings. That is not the same as leaving it
    // out: it claims the action and answers false.
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}, {"Attack", "<BUTTON id=\"x360_btn_X\"/>"}})},
              {MapPath(kPlenkFolder, "menu"), MapText({{"Attack", ""}, {"Back", "<BUTTON id=\"x360_btn_B\"/>"}})}});
    MorvekInput& input = Start();
    input.PushInputMap("default", 0);
    // The three buttons stay held for the rest of the test, so changes in the answers come from
    // the stack alone.
    Buttons({{kA, 255}, {kX, 255}, {kB, 255}});
    EXPECT_TRUE(Down("Jump"));
    EXPECT_TRUE(Down("Attack"));

    input.PushInputMap("menu", 0);
    // Map names are compared without regard to case.
    EXPECT_TRUE(input.IsTopInputMap("MENU", 0));
    EXPECT_TRUE(Down("Jump")) << "a plain entry lets lower maps answer";
    EXPECT_FALSE(Down("Attack")) << "an upper mapping without bindings hides the lower one";
    EXPECT_TRUE(Down("Back"));

    // The plain menu entry is replaced by an exclusive one, since exclusiveness belongs to the
    // push and not to the map.
    input.PopInputMap(0);
    input.PushInputMap("menu", 0, true);
    EXPECT_FALSE(Down("Jump")) << "an exclusive entry hides everything below it";
    EXPECT_TRUE(Down("Back"));

    // A map may be stacked more than once. The stack is now default, menu, default, default, and
    // one pop uncovers another default.
    input.PushInputMap("default", 0);
    input.PushInputMap("default", 0);
    EXPECT_EQ(input.GetMapStack(0).size(), 4u);
    input.PopInputMap(0);
    EXPECT_TRUE(input.IsTopInputMap("default", 0));
    // Removal reaches an entry below the top, which popping could not do without taking the maps
    // above it first.
    input.RemoveInputMap("menu", 0);
    EXPECT_FALSE(input.IsInputMapActive("menu", 0));
    // The stack has to be emptied first, because freeing is refused while a map is still pushed.
    EXPECT_EQ(input.ClearInputMaps(0), kInputOk);
    EXPECT_EQ(input.FreeInputMaps(), kInputOk);
    EXPECT_TRUE(input.GetLoadedMaps().empty());
}

TEST_F(InputCore, ConditionalsGateBindingsAndCyclesReadFalse)
{
    // "down" and "up" accept a button or an action, while "satisfied" and "notsatisfied" name
    // another action whose state is asked in turn. "Guard" depends on LB, and "Combo" and
    // "NotCombo" depend on "Guard", so one button can change several answers.
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({
                   // Only while LB is held; otherwise the second binding answers.
                   {"Fire", "<BUTTON id=\"x360_btn_A\" down=\"x360_btn_LB\"/><BUTTON id=\"x360_btn_B\"/>"},
                   {"Guard", "<BUTTON id=\"x360_btn_X\" state=\"Down\" up=\"x360_btn_LB\"/>"},
                   {"Combo", "<BUTTON id=\"x360_btn_A\" state=\"Down\" satisfied=\"Guard\"/>"},
                   {"NotCombo", "<BUTTON id=\"x360_btn_A\" state=\"Down\" notsatisfied=\"Guard\"/>"},
                   {"Loop", "<BUTTON id=\"x360_btn_A\" state=\"Down\" satisfied=\"Loop2\"/>"},
                   {"Loop2", "<BUTTON id=\"x360_btn_A\" state=\"Down\" satisfied=\"Loop\"/>"},
                   {"Self", "<BUTTON id=\"x360_btn_A\" down=\"Self\"/>"},
                   {"AxisFirst", "<BUTTON id=\"x360_btn_A\"/><AXIS id=\"x360_LThumb_x\"/>"},
               })}});
    MorvekInput& input = Start();
    input.PushInputMap("default", 0);

    input.Update(0.016f);
    Buttons({{kA, 255}});
    EXPECT_FALSE(Pressed("Fire")) << "LB is up";
    // Fire's first binding still fails for want of LB, but B has just gone down and answers
    // through the second.
    Buttons({{kA, 255}, {kB, 255}});
    EXPECT_TRUE(Pressed("Fire")) << "a failing conditional lets the next binding answer";
    EXPECT_TRUE(State("NotCombo"));
    EXPECT_FALSE(State("Combo"));

    input.Update(0.016f);
    // With X held and LB up, Guard becomes true, which turns Combo on and NotCombo off while A has
    // not changed.
    Buttons({{kA, 255}, {kX, 255}});
    EXPECT_TRUE(State("Guard"));
    EXPECT_TRUE(State("Combo"));
    EXPECT_FALSE(State("NotCombo"));
    // LB breaks Guard's "up" condition, and Combo falls with it although A and X are still held.
    Buttons({{kA, 255}, {kX, 255}, {kLB, 255}});
    EXPECT_FALSE(State("Guard"));
    EXPECT_FALSE(State("Combo"));

    // A is held, so the button part of each looping binding is met and the false answer comes from
    // the conditional.
    EXPECT_FALSE(State("Loop")) << "conditionals that lead back to their action read false";
    EXPECT_FALSE(Down("Self"));

    // The stick is well deflected, yet the button binding listed first claims the query and gives
    // 0.
    Pad(0.9f, 0);
    EXPECT_EQ(Axis("AxisFirst"), 0.0f) << "the first binding without conditionals answers, button or not";
}

// Every level of the recursion tries every binding whose conditional fails:
// without sharing the answers, one query over these maps would take 16^9
// evaluations (minutes). Answers must stay those of the plain recursion: a
// loop of "satisfied" reads false, a loop of "notsatisfied" alternates with
// the depth and reads true at the top after nine levels.
TEST_F(InputCore, ConditionalsNamingTheirOwnActionsAreAnsweredInBoundedWork)
{
    // Sixteen equal bindings give each level sixteen candidates, and a failing conditional does
    // not end the search, so they would all be tried.
    const auto repeated = [](const std::string& binding) {
        std::string body;
        for (int i = 0; i < 16; ++i)
            body += binding;
        return body;
    };
    // No key is fed in this test, so state="Up" holds for each binding and the conditional alone
    // decides. "Ping" and "Pong" form a loop through two actions, while "UsesLoop" asks a looping
    // action from outside the loop.
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({
                   {"LOOP", repeated("<BUTTON id=\"key_a\" state=\"Up\" satisfied=\"LOOP\"/>")},
                   {"Ping", repeated("<BUTTON id=\"key_a\" state=\"Up\" satisfied=\"Pong\"/>")},
                   {"Pong", repeated("<BUTTON id=\"key_a\" state=\"Up\" satisfied=\"Ping\"/>")},
                   {"Flip", repeated("<BUTTON id=\"key_a\" state=\"Up\" notsatisfied=\"Flip\"/>")},
                   {"DownLoop", repeated("<BUTTON id=\"key_a\" state=\"Up\" up=\"DownLoop\"/>")},
                   {"UsesLoop", "<BUTTON id=\"key_b\" state=\"Up\" notsatisfied=\"LOOP\"/>"},
               })}});
    MorvekInput& input = Start(false);
    input.PushInputMap("default", 0);
    // Asking again must give the same answers, so a result remembered from an earlier query may
    // not alter a later one.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(State("LOOP"));
        EXPECT_FALSE(State("Ping"));
        EXPECT_FALSE(State("Pong"));
        // The recursion is cut off with false, and each level above negates what it gets: nine
        // negations of false give true, where eight would give false.
        EXPECT_TRUE(State("Flip"));
        EXPECT_FALSE(Down("LOOP")) << "a state binding is not down";
        EXPECT_TRUE(State("UsesLoop")) << "an action whose answer is false satisfies notsatisfied";
        EXPECT_TRUE(State("DownLoop")) << "'up' of an action that is never down holds";
    }
}

TEST_F(InputCore, ModifiersValuesAndMouseBindingsBeyondTheTwoMice)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({
                   {"Save", "<BUTTON id=\"key_s\" ctrl=\"true\"/>"},
                   {"Shoot", "<BUTTON id=\"x360_btn_RTrig\" state=\"Down\" minvalue=\"0.5\"/>"},
                   {"Click", "<BUTTON id=\"mouse_btn_left\" state=\"Down\"/>"},
                   {"Ghost", "<BUTTON id=\"mouse_btn_8\" state=\"Down\"/>"},
                   {"Wheel", "<AXIS id=\"MouseZ\"/>"},
               })}});
    MorvekInput& input = Start(false);
    input.SetMouseMode(2);   // movement reaches the game wherever the cursor is
    // The map goes on all four controllers, so a false answer from controllers 2 and 3 further
    // down is due to the missing mouse and not to an empty stack.
    for (int c = 0; c < 4; ++c)
        input.PushInputMap("default", c);

    Keys({31});
    EXPECT_FALSE(Down("Save"));
    // Either control key satisfies ctrl="true". No Update has run since S went down, so S still
    // counts as newly pressed when control joins it.
    Keys({31, 157});   // right control
    EXPECT_TRUE(Down("Save"));
    EXPECT_TRUE(Pressed("Save"));
    EXPECT_FLOAT_EQ(Value("Save"), 1.0f);

    // Pressure is compared as a fraction of 255: 100 is about 0.39 and misses the minimum of 0.5,
    // while 204 is exactly 0.8.
    Buttons({{kRTrig, 100}});
    EXPECT_FALSE(State("Shoot")) << "pressure below the minimum";
    Buttons({{kRTrig, 204}});
    EXPECT_TRUE(State("Shoot"));
    EXPECT_FLOAT_EQ(Value("Shoot"), 0.8f);

    // Sixteen pressed bytes are more than the eight buttons of a mouse. Button 8, counted from
    // zero, must stay unread even though its byte is set.
    const uint8_t all[16] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    input.SetMouseButtonStates(all, 16);
    input.SetMouseState(0, 0, 3, all, 16);
    EXPECT_TRUE(State("Click", 0));
    EXPECT_TRUE(State("Click", 1));
    EXPECT_FLOAT_EQ(Axis("Wheel", 0), 3.0f);
    // These controllers must give false and zero for each kind of query, not the data of another
    // controller's mouse.
    for (int c = 2; c < 4; ++c) {
        EXPECT_FALSE(State("Click", c)) << "controller " << c << " has no mouse";
        EXPECT_FALSE(Down("Click", c));
        EXPECT_FALSE(Pressed("Click", c));
        EXPECT_EQ(Axis("Wheel", c), 0.0f);
    }
    EXPECT_FALSE(State("Ghost", 0)) << "no mouse has a ninth button";
    EXPECT_FALSE(Pressed("Ghost", 0));
}

// Records what the input object reports.
struct Recorder : MorvekInputHandler {
    void OnButton(int controller, int button, uint32_t state) override { buttons.push_back({controller, button, int(state)}); }
    // The key and its state are kept with the character and shift. The controller and the last two
    // flags are dropped.
    void OnKey(int, int key, uint32_t state, char character, bool shift, bool, bool) override
    {
        keys.push_back({key, int(state), character, shift});
    }
    void OnStick(int controller, int stick, float x, float, float y, float, float, float) override
    {
        sticks.push_back({controller, stick, x, y});
    }
    // The two floats kept are the movement, and the two integers are the cursor position that
    // results from it.
    void OnMouseAxes(int mouse, float x, float, float y, float, float, float, int cx, int cy) override
    {
        mice.push_back({mouse, x, y, cx, cy});
    }
    struct Button {
        int controller, button, state;
        // Memberwise equality lets whole vectors of reports be compared. Stick and MouseAxes go
        // without it, since their floats are checked one by one.
        bool operator==(const Button&) const = default;
    };
    struct Key {
        int key, state;
        char character;
        bool shift;
        bool operator==(const Key&) const = default;
    };
    struct Stick {
        int controller, stick;
        float x, y;
    };
    struct MouseAxes {
        int mouse;
        float x, y;
        int cx, cy;
    };
    std::vector<Button> buttons;
    std::vector<Key> keys;
    std::vector<Stick> sticks;
    std::vector<MouseAxes> mice;
};

TEST_F(InputCore, HandlersHearTransitionsHeldKeysAndMovement)
{
    MorvekInput& input = Start(false);
    Recorder recorder;
    // The recorder is registered by address and is a local, so it has to be removed before the
    // test ends.
    input.AddInputHandler(&recorder);
    input.SetMouseMode(2);
    input.SetMouseBounds(100, 50, 0);
    input.SetCursorScale(0, 2.0f);

    input.Update(0.016f);
    Buttons({{3, 255}});
    input.Update(0.016f);
    Buttons({{3, 255}});
    input.Update(0.016f);
    Buttons({});
    // State 1 is a press, 2 a hold and 3 a release. Three polls give two reports, because a held
    // button is not repeated, unlike a held key.
    EXPECT_EQ(recorder.buttons, (std::vector<Recorder::Button>{{0, 3, 1}, {0, 3, 3}}));

    Keys({42, 30});   // shift + A
    input.Update(0.016f);
    Keys({30});
    // Keys are reported in the order of their codes, so A (30) comes before shift (42). A still
    // carries the shifted character, so the modifier is taken from the whole table and not from
    // the reports so far. In the second poll shift is gone, and A turns to lower case while held.
    ASSERT_EQ(recorder.keys.size(), 4u);
    EXPECT_EQ(recorder.keys[0], (Recorder::Key{30, 1, 'A', true}));
    EXPECT_EQ(recorder.keys[1].key, 42);
    EXPECT_EQ(recorder.keys[2], (Recorder::Key{30, 2, 'a', false})) << "held keys are reported again";
    EXPECT_EQ(recorder.keys[3], (Recorder::Key{42, 3, 0, false}));

    // Drops stick reports from the polls above, so the count below belongs to one poll.
    recorder.sticks.clear();
    Pad(0, 0, 0.5f, 0);
    ASSERT_EQ(recorder.sticks.size(), 1u) << "still sticks are not reported";
    EXPECT_EQ(recorder.sticks[0].stick, 1);
    EXPECT_FLOAT_EQ(recorder.sticks[0].x, 0.5f);

    const uint8_t none[8] = {};
    // Scale and bounds act on the cursor, not on the movement. 30 and 40 double to 60 and 80, and
    // 80 is cut to 50. Then -70 moves the cursor by -140 from 60, which is cut to 0, while the
    // reported x stays -70.
    input.SetMouseState(30, 40, 0, none, 8);
    input.SetMouseState(-70, 0, 0, none, 8);
    ASSERT_EQ(recorder.mice.size(), 2u);
    EXPECT_EQ(recorder.mice[0].cx, 60);
    EXPECT_EQ(recorder.mice[0].cy, 50) << "clamped to the bounds";
    EXPECT_EQ(recorder.mice[1].cx, 0);
    EXPECT_FLOAT_EQ(recorder.mice[1].x, -70.0f);

    EXPECT_EQ(input.RemoveInputHandler(&recorder), kInputOk);
    input.Update(0.016f);
    Buttons({{3, 255}});
    // The count is still the two reports from before the removal.
    EXPECT_EQ(recorder.buttons.size(), 2u);
}

// A button still held when the states are reset (a menu page coming up, a
// pause, a new world) reads as held at the next poll but never as a second
// press: the press that opened the page is spent there, and only a new press
// after it is let go counts. The same for keys and mouse buttons when the
// pending state is dropped.
TEST_F(InputCore, AButtonHeldThroughAResetIsHeldButNotPressedAgain)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({{"Accept", "<BUTTON id=\"x360_btn_A\"/>"}, {"Type", "<BUTTON id=\"key_return\"/>"},
                        {"Click", "<BUTTON id=\"mouse_btn_left\"/>"}})}});
    MorvekInput& input = Start(false);
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);
    const uint8_t none[8] = {}, left[8] = {0x80};
    struct Row {
        const char* what;
        const char* action;
        std::function<void(bool)> hold;   // feeds the source for one poll
        bool dropOnly;                    // reset by DropPendingState alone
    };
    // The lambdas capture the input object and the two mouse arrays by reference, so the table
    // must not outlive this test.
    const Row rows[] = {
        {"a pad button", "Accept", [&](bool down) { Buttons(down ? std::vector<std::pair<int, uint8_t>>{{kA, 255}} : std::vector<std::pair<int, uint8_t>>{}); }, false},
        {"a key", "Type", [&](bool down) { Keys(down ? std::vector<int>{28} : std::vector<int>{}); }, true},
        {"a mouse button", "Click", [&](bool down) { input.SetMouseButtonStates(down ? left : none, 8); }, true},
    };
    for (const Row& row : rows) {
        // The pad button goes through both kinds of reset. The key and the mouse button take the
        // dropped state alone, which makes four runs in total.
        for (const bool drop : {false, true}) {
            if (row.dropOnly && !drop)
                continue;
            SCOPED_TRACE(std::string(row.what) + (drop ? ", pending state dropped" : ", controllers reset"));
            // Down, reset, still held two frames, let go, pressed again.
            const bool held[] = {true, true, true, false, true};
            std::vector<std::pair<bool, bool>> seen;   // (pressed, down) per frame
            for (size_t frame = 0; frame < std::size(held); ++frame) {
                input.Update(0.016f);
                row.hold(held[frame]);
                seen.emplace_back(Pressed(row.action), Down(row.action));
                // The reset comes after frame 0 has been recorded, so the first pair still shows
                // the press that gets spent.
                if (frame == 0) {
                    if (drop)
                        input.DropPendingState();
                    else
                        input.ResetControllerStates();
                    // Until the next poll, the button reads as up although the source is still
                    // held.
                    EXPECT_FALSE(Down(row.action)) << "the reset itself";
                }
            }
            // Frame 1 is the critical one: the button goes from up after the reset to down again,
            // yet gives no press. Frame 3 lets go, and that is what allows the press in frame 4.
            EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, true}, {false, false}, {true, true}}));
            // The last frame left the source held. It is released in a frame of its own, or the
            // next run would not begin with a fresh press.
            input.Update(0.016f);
            row.hold(false);
        }
    }
}

TEST_F(InputCore, ResetsPortsAndDroppedState)
{
    MorvekInput& input = Start();
    EXPECT_EQ(input.GetControllerMask(), 1u);
    // A port belongs to one controller at a time, so giving port 0 to controller 2 takes it from
    // controller 0. The mask reads 0 right afterwards: the assignment alone does not mark
    // controller 2.
    input.AssignControllerPort(2, 0);
    EXPECT_EQ(input.GetControllerPort(0), MorvekInputBase::kNoPort);
    EXPECT_EQ(input.GetControllerPort(2), 0u);
    EXPECT_EQ(input.GetControllerMask(), 0u);
    // Restores the starting assignment, with controller 0 on port 0 again, before pad state is fed
    // below.
    input.ResetControllerPorts();
    EXPECT_EQ(input.GetControllerPort(0), 0u);

    Buttons({{kA, 255}});
    Pad(0.5f, 0.5f);
    // The reset clears sticks and buttons at once, without waiting for an Update or another poll.
    EXPECT_EQ(input.ResetControllerStates(), kInputOk);
    float x = 1;
    input.GetStickX(&x, 0, 0);
    EXPECT_EQ(x, 0.0f);
    // The button and key states are read directly here, so no map has to be pushed.
    EXPECT_EQ(input.GetPadButtonState(0, kA), kInputUp);
    Keys({57});
    // Dropping the pending state puts a held key back to up immediately, in the same frame.
    input.DropPendingState();
    EXPECT_EQ(input.GetKeyState(57), kInputUp);
}

} // namespace
