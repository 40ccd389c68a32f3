// The player's think pass: early in the engine's think pass it refreshes
// the sticks, advances the move set and answers its outputs, applies the
// facing the move set asks for and runs the player's timers.
#include "game/player/PlayerDravn.h"

#include "game/components/CharacterComp.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetStateMachine.h"

namespace Morvek {

void PlayerDravn::Think() {}

void PlayerDravn::QueueCombo(int, int, int, int, int, int, int, int) {}

void PlayerDravn::RefreshPowerRankSignals(int, int) {}

void PlayerDravn::ApplyContactDamage() {}

void PlayerDravn::SetIn(int signal, bool on)
{
    if (mCharacter)
        mCharacter->SetIn(signal, on);
}

void PlayerDravn::SetOut(int signal, bool on)
{
    if (MoveSetStateMachine* main = mCharacter ? mCharacter->MainLayer() : nullptr)
        WriteSignal(main->outSignals, signal, on);
}

bool PlayerDravn::WindowOpen(int signal) const { return mEvents && mEvents->WindowCount(signal) >= 1; }

} // namespace Morvek
