// Look-ups the AI code and its behaviours share: a Ren's AI, animation and
// move-set components, its in- and out-signals on the move set's base layer,
// raising an in-signal through its event component, a voice line and an
// ability's definition with its attributes. Each answers null or false while
// its manager is missing or the Ren has no such component. Random draws come
// from RandomDraw (QuorvaneServices.h).
#pragma once

#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityKeyLock.h"

#include "animation/gamelayer/AnimationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdlib>

namespace Morvek {

inline AIComp* FindAIComp(RenID ren) { return gpAIManager && ren != 0 ? gpAIManager->GetAIComp(ren) : nullptr; }

inline AnimationComp* FindAnimationComp(RenID ren)
{
    return gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
}

inline MoveSetComp* FindMoveSetComp(RenID ren)
{
    return gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
}

// Signal ids that come from data may lie outside the tables: they count as lowered.
inline bool IsOutSignalRaised(RenID ren, int signal)
{
    const MoveSetComp* moveSet = FindMoveSetComp(ren);
    return moveSet && signal >= 0 && signal < kMoveSetOutSignalCount && TestSignal(moveSet->Layer(0).outSignals, signal);
}

inline bool IsInSignalRaised(RenID ren, int signal)
{
    const MoveSetComp* moveSet = FindMoveSetComp(ren);
    return moveSet && signal >= 0 && signal < kMoveSetInSignalCount && TestSignal(moveSet->Layer(0).inSignals, signal);
}

// Held on the main layer through the Ren's event component; an id outside the table (or 0) is ignored.
inline void SetHeldInSignal(RenID ren, int signal, bool on)
{
    if (signal <= 0 || signal >= kMoveSetInSignalCount)
        return;
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, on, EventComp::kHeld);
}

inline void PlayAIVoice(RenID ren, int event)
{
    if (gpVoiceManager && ren != 0)
        gpVoiceManager->PlayVoiceEvent(ren, event);
}

// An ability's definition, pinned while the view lives, and its attributes
// by CRC: the fallback (0, false, no name) without a definition.
struct AIAbilityView {
    explicit AIAbilityView(const AbilityAssetKey& key) : lock(key, &def) {}
    float Float(uint32_t crc, float fallback = 0.0f) const
    {
        return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, crc) : fallback;
    }
    bool Bool(uint32_t crc) const { return def && Def::AttribMapGetBool(def->mAbilityAttribs, crc); }
    int Int(uint32_t crc) const { return def ? Def::AttribMapGetInt(def->mAbilityAttribs, crc) : 0; }
    uint32_t NameOf(uint32_t crc) const   // the name CRC of a string attribute, 0 for none
    {
        const char* text = def ? Def::AttribMapGetString(def->mAbilityAttribs, crc) : nullptr;
        return text && *text ? NameCrc(text) : 0;
    }
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

} // namespace Morvek
