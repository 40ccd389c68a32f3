// The player's press buffer: a press the move set could not take on its own
// frame is raised again on the frames after it, for a quarter of a second,
// until a state change reads it. A dash pressed on the frame the player
// lands, or a blade press late in the push, then still does what it asks
// once the move set can take it.
#include "game/player/PlayerDravn.h"

#include "engine/base/EngineTime.h"
#include "game/locomotion/MoveSetStateMachine.h"

namespace Morvek {

namespace {

// The buffered presses: their signal, the control whose latches say whether
// it is still down, and whether it is kept only while that control is: a
// grip or a repulse whose key is up again has already been let go of, and
// its state would wait for a release that has passed.
struct PressEntry {
    int signal;
    int control;
    bool whileHeld;
};

constexpr PressEntry kPresses[PlayerDravn::kBufferedPressCount] = {
    {kIn_JumpPressed, PlayerDravn::kControlJump, false},
    {kIn_EmberbrandAtkPressed, PlayerDravn::kControlEmberbrand, false},
    {kIn_DashAtkPressed, PlayerDravn::kControlDash, false},
    {kIn_VurorAirDashPressed, PlayerDravn::kControlAirDash, false},
    {kIn_PushAtkPressed, PlayerDravn::kControlPush, false},
    {kIn_LightningAtkPressed, PlayerDravn::kControlLightning, false},
    {kIn_GlaiveThrowAtkPressed, PlayerDravn::kControlGlaiveThrow, false},
    {kIn_LightningShieldAtkPressed, PlayerDravn::kControlLightningShield, false},
    {kIn_MaelstromAtkPressed, PlayerDravn::kControlMaelstrom, false},
    {kIn_GripAtkPressed, PlayerDravn::kControlGrip, true},
    {kIn_RepulseAtkPressed, PlayerDravn::kControlRepulse, true},
};

} // namespace

void PlayerDravn::BufferPresses()
{
    const float now = gEngineGameTime;
    for (int i = 0; i < kBufferedPressCount; ++i) {
        const PressEntry& entry = kPresses[i];
        BufferedPress& press = mBufferedPresses[i];
        // The frame's pulses were spent at the end of the last think, so a
        // press up now came from the controls since.
        if (SignalIn(entry.signal)) {
            press = {now, true};
            continue;
        }
        if (!press.pending)
            continue;
        const bool down = mControlLatches[2 * entry.control] || mControlLatches[2 * entry.control + 1] ||
                          (entry.control == kControlGrip &&
                           (mControlLatches[2 * kControlGripAlt] || mControlLatches[2 * kControlGripAlt + 1]));
        if (now - press.pressedAt > kPressBufferTime || (entry.whileHeld && !down)) {
            press.pending = false;
            continue;
        }
        SetIn(entry.signal, true);
    }
}

void PlayerDravn::SpendPress(int signal)
{
    for (int i = 0; i < kBufferedPressCount; ++i) {
        if (kPresses[i].signal != signal || !mBufferedPresses[i].pending)
            continue;
        const float at = mBufferedPresses[i].pressedAt;
        for (BufferedPress& press : mBufferedPresses)
            if (press.pending && press.pressedAt == at)
                press.pending = false;
    }
}

void PlayerDravn::SpendAnsweredPresses(const MoveSetStateMachine& main)
{
    for (const PressEntry& entry : kPresses)
        if (main.LastThinkExitRead(entry.signal))
            SpendPress(entry.signal);
    // The jump window turns the second jump's and the air dash's presses
    // into queue signals, which the air states' changes read.
    if (main.LastThinkExitRead(kIn_QueueVurorJump))
        SpendPress(kIn_JumpPressed);
    if (main.LastThinkExitRead(kIn_QueueVurorAirDash))
        SpendPress(kIn_VurorAirDashPressed);
}

} // namespace Morvek
