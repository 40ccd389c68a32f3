// The program itself on demo/, without a display: every combo of the rank
// profile's lock table, each from the keys that reach it, is played while
// its lock byte is open and refused while it is closed, the rest of the
// profile as the demo player's. A row's state is read in the player trace;
// a refused combo's state never follows the one it would have come from,
// which the run still reaches.
#include "app/tests/PlayerKitChecks.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

namespace {

using namespace DemoFrameTests;

struct LockRow {
    int byte;             // the combo's lock byte
    const char* combo;    // its name, for the test's name
    const char* script;   // the keys that reach it
    int press;            // the frame of its press
    const char* from;     // the state it comes straight from; none: any
    const char* state;    // the state it plays
};

// The walk to the raiders at the annex's back, W held from frame 50.
#define QO_LOCKS_RUN_TO_THE_RAIDERS QO_TURN_TO_THE_LEFT_WALL "40 mouse -630 0; 50 key W down; "
// At the red figure, a jump at 90 and a strike in the air at 98.
#define QO_LOCKS_AIR_STRIKE QO_TO_THE_RED_FIGURE "90 key space down; 92 key space up; 98 button down; 99 button up; "
// Three clicks in time at the red figure, locked on, and E in the third strike's window.
#define QO_LOCKS_TRIPLE_PUSH                                                                                        \
    QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "       \
                         "102 button down; 103 button up; 109 key e down; "
#define QO_LOCKS_RED_FIGURE_CLICK QO_TO_THE_RED_FIGURE "90 button down; 91 button up; "

const std::vector<LockRow>& LockRows()
{
    static const std::vector<LockRow> rows = {
        {4, "Running_Glaive", QO_LOCKS_RUN_TO_THE_RAIDERS "258 button down; 259 button up", 258, "Move", "RunStrike"},
        {5, "Glaive", QO_LOCKS_RED_FIGURE_CLICK, 90, "Move", "Strike1"},
        {6, "Glaive_Glaive", QO_LOCKS_RED_FIGURE_CLICK "96 button down; 97 button up", 96, "Strike1", "Strike2"},
        {7, "Glaive_Glaive_Glaive", QO_LOCKS_RED_FIGURE_CLICK "96 button down; 97 button up; 102 button down; 103 button up", 102,
         "Strike2", "Strike3"},
        {8, "Glaive_Glaive_Glaive_Glaive",
         QO_LOCKS_RED_FIGURE_CLICK "96 button down; 97 button up; 102 button down; 103 button up; 108 button down; 109 button up",
         108, "Strike3", "Strike1"},
        {9, "Glaive_Push", QO_LOCKS_RED_FIGURE_CLICK "94 key e down; 95 key e up", 94, "Strike1", "PushAtkAB"},
        {10, "Glaive_Glaive_Push",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
                              "100 key e down; 101 key e up",
         100, "Strike2", "PushAtkAAB"},
        {11, "Glaive_Glaive_Glaive_Push", QO_LOCKS_TRIPLE_PUSH "110 key e up", 109, "Strike3", "PushTriple"},
        {12, "Glaive_Glaive_Glaive_Push_Hold", QO_LOCKS_TRIPLE_PUSH "165 key e up", 109, "PushTriple", "PushHold"},
        {13, "Glaive_Glaive_Glaive_Push_Glaive", QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up", 116,
         "PushTriple", "PushStrike1"},
        {14, "Glaive_Glaive_Glaive_Push_Lightning", QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 key q down; 117 key q up", 116,
         "PushTriple", "LightningCast"},
        {15, "Glaive_Glaive_Glaive_Push_Glaive_Glaive",
         QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up", 122, "PushStrike1",
         "PushStrike2"},
        {16, "Glaive_Glaive_Glaive_Push_Glaive_Push",
         QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up; 122 key e down; 123 key e up", 122, "PushStrike1",
         "PushAtkAB"},
        {17, "Glaive_Glaive_Glaive_Push_Glaive_Lightning",
         QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up; 122 key q down; 123 key q up", 122, "PushStrike1",
         "LightningCast"},
        {18, "Glaive_Glaive_Glaive_Push_Glaive_Glaive_Glaive",
         QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up; 128 button down; "
                              "129 button up",
         128, "PushStrike2", "PushStrike3"},
        {19, "Glaive_Glaive_Glaive_Push_Glaive_Glaive_Push",
         QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up; 129 key e down; "
                              "130 key e up",
         129, "PushStrike2", "PushAtkBB"},
        {20, "Glaive_Glaive_Glaive_Push_Glaive_Glaive_Lightning",
         QO_LOCKS_TRIPLE_PUSH "110 key e up; 116 button down; 117 button up; 122 button down; 123 button up; 129 key q down; "
                              "130 key q up",
         129, "PushStrike2", "LightningCast"},
        {21, "Glaive_Lightning",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 94 key q down; 95 key q up", 94, "Strike1",
         "GlaiveCast"},
        {22, "Glaive_Lightning_Lightning",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 94 key q down; 95 key q up; 103 key q down; "
                              "104 key q up",
         103, "GlaiveCast", "LightningCastAgain"},
        {23, "Glaive_Glaive_Lightning",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
                              "100 key q down; 101 key q up",
         100, "Strike2", "GlaiveGlaiveCast"},
        {24, "Glaive_Glaive_Lightning_Lightning",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
                              "100 key q down; 101 key q up; 110 key q down; 111 key q up",
         110, "GlaiveGlaiveCast", "LightningCastAgain"},
        {25, "Glaive_Glaive_Glaive_Lightning",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 button down; 91 button up; 96 button down; 97 button up; "
                              "102 button down; 103 button up; 109 key q down; 110 key q up",
         109, "Strike3", "LightningCast"},
        {26, "Push", "40 key e down; 41 key e up", 40, "Move", "Push"},
        {27, "Push_Glaive", QO_TO_THE_RED_FIGURE "90 key e down; 91 key e up; 95 button down; 96 button up", 95, "Push", "Strike1"},
        {28, "Push_Lightning", "40 key e down; 41 key e up; 45 key q down; 46 key q up", 45, "Push", "LightningCast"},
        {29, "Lightning", "40 key q down; 41 key q up", 40, "Move", "LightningCast"},
        {30, "Lightning_Glaive",
         QO_TO_THE_RED_FIGURE "80 key control down; 90 key q down; 91 key q up; 95 button down; 96 button up", 95, "LightningCast",
         "Strike1"},
        {31, "Lightning_Push", "40 key q down; 41 key q up; 45 key e down; 46 key e up", 45, "LightningCast", "Push"},
        {32, "Lightning_Grip", "40 key q down; 41 key q up; 45 button right down; 90 button right up", 45, "LightningCast",
         "GripLift"},
        {33, "Grip", "60 button right down; 100 button right up", 60, "Move", "GripLift"},
        {34, "Grip_Grip", "60 button right down; 100 button right up; 103 button right down; 150 button right up", 103, "GripThrow",
         "GripLift"},
        {35, "Grip_Glaive", "60 button right down; 100 button down; 101 button up", 100, "GripHeld", "GripImpale"},
        {36, "Grip_Push", "60 button right down; 100 key e down; 101 key e up", 100, "GripHeld", "GripHurl"},
        {37, "Grip_Lightning", "60 button right down; 100 key q down; 101 key q up", 100, "GripHeld", "GripCharge"},
        {38, "Grip_Jump", "60 button right down; 100 key space down; 101 key space up", 100, "GripHeld", "GripSmash"},
        {39, "Block", "40 key r down; 60 key r up", 40, "Move", "Block"},
        {40, "Block_Glaive", "45 key r down; 50 button down; 60 button up; 90 key r up", 50, "Block", "GlaiveThrow"},
        {41, "Block_Lightning", "45 key r down; 50 key q down; 51 key q up; 80 key r up", 50, "Block", "Shield"},
        {42, "Block_Push", "45 key r down; 50 key e down; 51 key e up; 80 key r up", 50, "Block", "Repulse"},
        {43, "Block_Jump", "45 key r down; 50 key d down; 55 key space down; 57 key space up; 60 key d up; 90 key r up", 55, "Block",
         "BlockJump"},
        {44, "Jump", "40 key space down; 42 key space up", 40, "Move", "JumpTakeOff"},
        {45, "Jump_Jump", "40 key space down; 42 key space up; 52 key space down; 54 key space up", 52, nullptr, "VurorJump"},
        {46, "Jump_Glaive", QO_LOCKS_AIR_STRIKE, 98, nullptr, "JumpStrike"},
        {47, "Jump_Glaive_Launcher", QO_LOCKS_AIR_STRIKE "103 key space down; 104 key space up", 103, "JumpStrike", "JumpLauncher"},
        {48, "Jump_Glaive_Glaive", QO_LOCKS_AIR_STRIKE "103 button down; 104 button up", 103, "JumpStrike", "JumpStrike2"},
        {49, "Jump_Push", "40 key space down; 42 key space up; 50 key e down; 51 key e up", 50, nullptr, "JumpPush"},
        {50, "Jump_Lightning", "40 key space down; 42 key space up; 50 key q down; 51 key q up", 50, nullptr, "JumpCast"},
        {51, "Jump_Dash", "40 key space down; 42 key space up; 50 key shift down; 52 key shift up", 50, nullptr, "AirDash"},
        {52, "Dash", "40 key shift down; 42 key shift up", 40, "Move", "Dash"},
        {53, "Dash_Glaive", "40 key shift down; 42 key shift up; 47 button down; 48 button up", 47, "Dash", "Strike1"},
        {54, "Dash_Lightning", "40 key shift down; 42 key shift up; 45 key q down; 46 key q up", 45, "Dash", "LightningCast"},
        {55, "Dash_Push", "40 key shift down; 42 key shift up; 45 key e down; 46 key e up", 45, "Dash", "Push"},
        {56, "GrappleAX",
         QO_LOCKS_RUN_TO_THE_RAIDERS "255 key W up; 258 button down; 259 button up; 262 key space down; 263 key space up", 262,
         "Strike1", "GrappleAX"},
        {57, "GrappleBY",
         QO_LOCKS_RUN_TO_THE_RAIDERS "255 key W up; 258 button down; 259 button up; 262 key q down; 263 key q up", 262, "Strike1",
         "GrappleBY"},
        {58, "Launcher_GrappleAX", QO_LOCKS_AIR_STRIKE "103 key space down; 104 key space up; 112 key space down; 113 key space up",
         112, "JumpLauncher", "LauncherGrappleAX"},
        {59, "Launcher_GrappleBY", QO_LOCKS_AIR_STRIKE "103 key space down; 104 key space up; 112 key q down; 113 key q up", 112,
         "JumpLauncher", "LauncherGrappleBY"},
        {60, "AltChoke", "60 button right down; 100 key q down; 101 key q up", 100, "GripHeld", "GripChoke"},
        {61, "Glaive_Variant",
         QO_TO_THE_RED_FIGURE "90 button down; 91 button up; 96 button down; 97 button up; 102 button down; 103 button up; "
                              "112 button down; 113 button up",
         112, "Strike3", "StrikeVariant"},
        {62, "Jump_Dash_Aimed", "40 key control down; 46 key space down; 48 key space up; 56 key shift down; 58 key shift up", 56,
         nullptr, "AirDashAimed"},
    };
    return rows;
}

constexpr int kLockBytes = 64;
constexpr int kAltChoke = 60;   // the one byte the demo player's profile keeps closed
constexpr int kAfterPress = 60; // how long after its press a combo's state may come

// The profile's lock block with every byte open but those given.
std::string LockBlock(const std::vector<int>& closed)
{
    std::string text = "<mLock>";
    for (int i = 0; i < kLockBytes; ++i)
        text += std::find(closed.begin(), closed.end(), i) != closed.end() ? "<E>1</E>" : "<E>0</E>";
    return text + "</mLock>";
}

// The first frame from `press` on in which `state` comes straight from
// `from` (from any state when none is given); 0 when it never does.
int ComboFrame(const std::vector<TraceLine>& t, int press, const char* from, const char* state)
{
    const uint32_t want = NameCrc(state);
    for (size_t f = size_t(press); f < t.size(); ++f)
        if (t[f].state == want && t[f - 1].state != want && (from == nullptr || t[f - 1].state == NameCrc(from)))
            return int(f);
    return 0;
}

class PlayerKitLocks : public PlayerKitFrame, public testing::WithParamInterface<size_t> {
protected:
    // The program on a copy of demo/ whose player profile closes the given bytes.
    void UseProfileClosing(const std::string& name, const std::vector<int>& closed)
    {
        const fs::path profile = fs::path("Plenk") / "Ranks" / "player.rankprofile.xml";
        const std::string text = DemoFileReplacing(profile, LockBlock({kAltChoke}), LockBlock(closed));
        ASSERT_FALSE(text.empty()) << "the demo player's lock block as the test expects it";
        appProgram = ProgramWithDataFiles(root / name, {{profile, text}}, {"trainingroom_kestrines"});
        ASSERT_FALSE(appProgram.empty()) << "the copy of the data could not be made";
    }
    // Runs the row's keys and gives the frame its combo's state came (0: never).
    int Run(const LockRow& row, const char* profile)
    {
        int at = -1;
        const int last = row.press + kAfterPress;
        // Each run starts from a new player: no picture and no saves of the one before.
        fs::remove(root / "kit.bmp");
        fs::remove_all(root / "user");
        RunKitRow({row.combo, row.script, last,
                   [&](const std::vector<TraceLine>& t, const std::map<int, std::string>&) {
                       at = ComboFrame(t, row.press, row.from, row.state);
                       // The run reached the state the combo starts from, so a
                       // refusal is the lock's.
                       if (row.from) {
                           EXPECT_GT(FirstFrameIn(t, std::max(1, row.press - 40), row.from), 0)
                               << profile << ": the run reaches " << row.from;
                       }
                   }},
                  &arms);
        return at;
    }
    ArmDirections arms;
};

TEST_P(PlayerKitLocks, AComboIsPlayedOnlyWhileItsLockIsOpen)
{
    const LockRow& row = LockRows()[GetParam()];
    // Open: as the demo player's profile, the alternate choke's row opening
    // that byte too (open, it turns Q into the held grip's choke lightning,
    // so the profile keeps it closed).
    if (row.byte == kAltChoke)
        UseProfileClosing("open", {});
    if (HasFatalFailure())
        return;
    const int played = Run(row, "open");
    EXPECT_GT(played, row.press) << row.combo << " (byte " << row.byte << ") open: " << row.state << " straight from "
                                 << (row.from ? row.from : "its state") << " after the press at " << row.press;

    // Closed: that byte closed too (the alternate choke's stays closed).
    UseProfileClosing("closed", row.byte == kAltChoke ? std::vector<int>{kAltChoke} : std::vector<int>{row.byte, kAltChoke});
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Run(row, "closed"), 0) << row.combo << " (byte " << row.byte << ") closed: " << row.state << " is refused";
}

INSTANTIATE_TEST_SUITE_P(EachLockByte, PlayerKitLocks, testing::Range<size_t>(0, LockRows().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(LockRows()[info.param].combo); });

} // namespace
