// What the grip, push and blade-throw routines read of the Rens they move:
// positions, aim points and matrix rows, and the move-set signals of a Ren's
// main layer.
#pragma once

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenPresence.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::VurorPower {

// An ability definition's attribute by its name CRC; 0 or false without a definition.
inline float Float(const Ability* def, uint32_t crc) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, crc) : 0.0f; }
inline int Int(const Ability* def, uint32_t crc) { return def ? Def::AttribMapGetInt(def->mAbilityAttribs, crc) : 0; }
inline bool Bool(const Ability* def, uint32_t crc) { return def && Def::AttribMapGetBool(def->mAbilityAttribs, crc); }

inline VintraMath::Vec4 Position(RenID ren)
{
    const VintraMath::Vec4* at = RenGetPosition(ren);
    return at ? *at : VintraMath::Vec4(0, 0, 0, 1);
}

// The Ren's aim point as the viewer sees it; its position without one.
inline VintraMath::Vec4 Aim(RenID target, RenID viewer)
{
    VintraMath::Vec4 aim = Position(target);
    if (const Ren* r = RenIsValid(target) ? RenGetRecord(target) : nullptr)
        RenGetAimPosition(r, aim, RenIsValid(viewer) ? RenGetRecord(viewer) : nullptr, nullptr);
    return aim;
}

// Row 0 the side axis, 1 up, 2 forward; the fallback for a Ren without a location.
inline VintraMath::Vec4 MatrixRow(RenID ren, int row, const VintraMath::Vec4& fallback)
{
    const LocationComp* location = RenIsValid(ren) ? RenGetMatrix(ren) : nullptr;
    if (!location)
        return fallback;
    const VintraMath::Mat44& m = location->matrix;
    return VintraMath::Vec4(m.m[row][0], m.m[row][1], m.m[row][2], 0.0f);
}

inline bool Live(RenID ren) { return ren != 0 && RenIsValid(ren); }

// The grip tells the Ren it reaches for: its game component's named event
// 0x73B5FE4B, which its listeners hear.
constexpr uint32_t kGripTargetEvent = 0x73B5FE4B;
inline void NotifyGripTarget(RenID target)
{
    if (GameQuorvaneComp* game = Live(target) ? GetGameQuorvaneComp(target) : nullptr)
        game->NotifyEvent(kGripTargetEvent);
}

// An event-component state flag of the Ren (kEventGripFocusing, ...); nothing without one.
inline void SetEventFlag(RenID ren, uint32_t flag, bool on)
{
    if (EventComp* events = Live(ren) ? EventsOf(ren) : nullptr)
        events->mobilityFlags = on ? events->mobilityFlags | flag : events->mobilityFlags & ~flag;
}
inline bool LiveInWorld(RenID ren) { return Live(ren) && RenIsInWorld(ren); }

inline VintraMath::Vec4 Minus(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    return VintraMath::Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
// Normalised; false (and the vector left as it was) when it is too short to normalise.
inline bool NormalizeSafe(VintraMath::Vec4& v)
{
    float out[3];
    if (!VintraMath::Vec3NormalizeSafe(out, &v.x))
        return false;
    v = VintraMath::Vec4(out[0], out[1], out[2], 0.0f);
    return true;
}
// The Ren's forward axis, normalised; world z without a location.
inline VintraMath::Vec4 Forward(RenID ren)
{
    VintraMath::Vec4 f = MatrixRow(ren, 2, VintraMath::Vec4(0, 0, 1, 0));
    if (!NormalizeSafe(f))
        f = VintraMath::Vec4(0, 0, 1, 0);
    return f;
}

inline MoveSetStateMachine* MainLayer(RenID ren)
{
    EventComp* events = EventsOf(ren);
    return events ? events->Layer(0) : nullptr;
}
inline bool OutSet(RenID ren, int signal)
{
    const MoveSetStateMachine* main = MainLayer(ren);
    return main && TestSignal(main->outSignals, signal);
}
inline bool InSet(RenID ren, int signal)
{
    const MoveSetStateMachine* main = MainLayer(ren);
    return main && TestSignal(main->inSignals, signal);
}
// The value bit only, as the powers raise and lower signals.
inline void WriteIn(RenID ren, int signal, bool on)
{
    if (MoveSetStateMachine* main = MainLayer(ren))
        WriteSignal(main->inSignals, signal, on);
}

} // namespace Morvek::VurorPower
