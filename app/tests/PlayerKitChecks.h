#pragma once
// What the player's kit rows share: a row is an input script run through
// the program on demo/ without drawing, and checks of the player trace (the
// state by name, energy, place, the arms' directions) and of the red
// figure's and the raiders' reports.
#include "app/tests/DemoFrameFixture.h"

#include <array>

namespace DemoFrameTests {

struct KitRun {
    const char* name;     // the test's name
    const char* script;   // the input script
    int last;             // the run's last frame
    std::function<void(const std::vector<TraceLine>&, const std::map<int, std::string>&)> check;   // with the red figure's reports
    // Runs that follow a raider check its reports too.
    std::function<void(const std::vector<TraceLine>&, const EntityTrace&)> checkAll = nullptr;
    const char* demoOnly = nullptr;   // the variant of the room the run plays (QO_DEMO_ONLY), none for the room itself
    const char* entities = nullptr;   // the entities reported (QO_FRAME_SNAPSHOT_ENTITY); none: the red figure and the raiders
};

// The directions of the player's arms by world frame (the left arm's, then the right's).
using ArmDirections = std::vector<std::array<float, 6>>;

class PlayerKitFrame : public DemoFrame {
protected:
    // Runs the row's script, reads the traces, gives `arms` the arms'
    // directions and runs the row's checks.
    void RunKitRow(const KitRun& run, ArmDirections* arms);
    fs::path KitTrace() const { return root / "kit-trace.txt"; }   // the player trace of the row being run
};

int FirstFrameIn(const std::vector<TraceLine>& t, int from, const char* state);   // 0 when none
ArmDirections ReadArms(const fs::path& path);

// Every frame in which the player is in one of the states: neither arm
// spreads more than 37 degrees out to the side (|x| below 0.6), which reads
// as the arms held straight out (the blade's arm, the right, is left out
// where `bladeFree`: the second strike sweeps it across); and in the named
// air states the clip turns both arms off the hanging they have in the
// bind pose (more than 20 degrees: y above -0.94).
void ExpectArmsNeverSpreadOut(const std::vector<TraceLine>& t, const ArmDirections& arms, const std::vector<const char*>& states,
                              const std::vector<const char*>& raised, bool bladeFree = false);

// An entity's health in its report of the frame.
float Health(const std::map<int, std::string>& reports, int frame);

// A combo's state comes within two frames of its press.
void ExpectComboStarts(const std::vector<TraceLine>& t, int press, const char* state);
// The first state starts within two frames of `press`, and the second
// follows it straight, with nothing between.
void ExpectStraightOn(const std::vector<TraceLine>& t, int press, const char* first, const char* second);

} // namespace DemoFrameTests

// A dash and a step bring the player within reach of the red figure, ahead
// and to its left (the controls table's strikes start so).
#define QO_TO_THE_RED_FIGURE "40 key shift down; 42 key shift up; 60 key w down; 75 key w up; "
