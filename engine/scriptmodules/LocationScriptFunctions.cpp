// "location": where entities are and which way they face, their sectors,
// distances between entities and points, the entities near a point, and
// teleports that also end a character's behaviour control and reset its
// move set, its player controller and its camera.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/player/PlayerManager.h"

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace Morvek {
namespace LocationScript {
namespace {

using MorvekLua::ToRenID;
using PhysicsScript::CheckMat;
using PhysicsScript::CheckVec;
using PhysicsScript::PushMat;
using PhysicsScript::PushVec;
using VintraMath::Mat44;
using VintraMath::Vec4;

// The location of a live Ren; null when it is not live or has none.
LocationComp* LiveLocation(lua_State* L, int index) { return RenGetMatrix(ToRenID(L, index)); }

// Rows 0, 1 and 2 of the world matrix are the side, up and forward axes, and row 3 is the
// position; PushAxis and GetPosition rely on this layout. The row index is not checked, so callers
// must pass 0 to 3. The fourth column comes along as w.
Vec4 Row(const LocationComp& location, int row)
{
    const float* r = location.matrix.m[row];
    return Vec4(r[0], r[1], r[2], r[3]);
}

// Ignores w, so points and directions mix freely here. Leaving out the square root keeps
// comparisons cheap, but scripts must square their ranges: from (1, 2, 3) to (4, 6, 3) the result
// is 9 + 16 + 0 = 25 for a distance of 5.
float DistSq(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Returns the count of pushed results, so a binding can end with a single return of this call.
int PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, lua_Number(value));
    return 1;
}

// Sectors

int MoveToSameSectorAs(lua_State* L)
{
    // Both Rens must be live before A changes, so a stale id on either side leaves A in the
    // sectors it had.
    LocationComp* a = LiveLocation(L, 1);
    const RenID b = ToRenID(L, 2);
    if (a && RenGetMatrix(b))
        a->InheritSectors(b);
    return 0;
}

int SetCinematicDudeBackToMobileAgain(lua_State* L)
{
    if (LocationComp* location = LiveLocation(L, 1))
        location->SetSectorMobile(true);
    return 0;
}

// Answers nil rather than 0 for a Ren that is not live, which lets a script tell that case from a
// live Ren in no sector. GetSectorName follows the same rule, while GetSectorNames gives an empty
// table.
int GetNumSectors(lua_State* L)
{
    const LocationComp* location = LiveLocation(L, 1);
    if (!location)
        return PhysicsScript::PushNil(L);
    lua_pushinteger(L, location->sectors.Count());
    return 1;
}

int GetSectorName(lua_State* L)
{
    const LocationComp* location = LiveLocation(L, 1);
    if (!location)
        return PhysicsScript::PushNil(L);
    lua_pushstring(L, location->sectors.GetDebugName());
    return 1;
}

int GetSectorNames(lua_State* L)
{
    // The table goes on the stack before the lookup, so the early return hands back an empty table
    // and a script can loop over the result without a nil test.
    lua_newtable(L);
    const LocationComp* location = LiveLocation(L, 1);
    if (!location)
        return 1;
    SectorSystem& system = GetSectorSystem();
    const uint64_t live = location->sectors.sectors;   // indices at or above the count are skipped below
    // The Lua key counts the names found and not the sector index, which keeps the list free of
    // holes: with bits 2 and 5 set the names land at keys 1 and 2.
    int key = 0;
    // Two limits hold at once: the mask has 64 bits, and the system may have fewer sectors than
    // that, in which case a higher bit must not index past the vector.
    for (int i = 0; i < 64 && i < int(system.sectors.size()); ++i)
        if (live & SectorMask::Bit(i)) {
            lua_pushstring(L, system.sectors[size_t(i)].name.c_str());
            lua_rawseti(L, -2, ++key);
        }
    return 1;
}

int IsSectorVisible(lua_State* L)
{
    // A missing or non-string name raises a Lua error, while an unknown name simply answers false.
    // Visibility is a comparison of stamps: the sector counts as seen only while its stamp equals
    // the system's current visit stamp, so no flag has to be cleared between visits.
    const Sector* sector = Sector::Get(luaL_checklstring(L, 1, nullptr));
    lua_pushboolean(L, sector && sector->visibleStamp == GetSectorSystem().visitStamp);
    return 1;
}

// A sector already forced visible keeps the time it has left.
int VurorSectorVisible(lua_State* L)
{
    // Both arguments are checked before SectorLock is taken, so the Lua error for a bad argument
    // cannot leave the function in the middle of the locked block. Keep any further argument
    // checks up here too.
    const Sector* sector = Sector::Get(luaL_checklstring(L, 1, nullptr));
    const float seconds = float(luaL_checknumber(L, 2));
    if (sector) {
        SectorLock hold;
        // emplace inserts only when the name's CRC is not yet a key. If 3 seconds are stored and a
        // script asks for 10, the 3 stay; assigning through the key would overwrite them.
        GetSectorSystem().forcedVisible.emplace(sector->nameCrc, seconds);
    }
    return 0;
}

int SetSector(lua_State* L)
{
    if (LiveLocation(L, 1))
        luaL_checklstring(L, 2, nullptr);
    return 0;
}

// Position and transform

int GetPosition(lua_State* L)
{
    // A Ren that is not live gives the same x, y and z as one standing at the origin, so a script
    // that must tell them apart needs another test, such as GetNumSectors returning nil.
    const LocationComp* location = LiveLocation(L, 1);
    PushVec(L, location ? Row(*location, 3) : Vec4(0, 0, 0, 0));
    return 1;
}

int SetPosition(lua_State* L)
{
    // The move goes through the Ren's record and not straight into the LocationComp, the same
    // route Teleport takes. Unlike Teleport, it leaves behaviour, move set and sectors alone and
    // sends no teleport notice.
    const RenID ren = ToRenID(L, 1);
    if (RenGetMatrix(ren))
        RenRecordSetPosition(RenGetRecord(ren), CheckVec(L, 2));
    return 0;
}

int GetTransform(lua_State* L)
{
    // A Ren that is not live yields a default matrix, the identity, so the script gets a usable
    // matrix in either case.
    const LocationComp* location = LiveLocation(L, 1);
    PushMat(L, location ? location->matrix : Mat44());
    return 1;
}

int SetTransform(lua_State* L)
{
    if (LocationComp* location = LiveLocation(L, 1))
        location->SetMatrix(CheckMat(L, 2), true);
    return 0;
}

// Row `row` of the world matrix; the identity's row, with a log line, for a Ren that is not live.
int PushAxis(lua_State* L, int row, const char* function)
{
    // GetSide, GetUp and GetForward share this and differ only in the row and in the name written
    // to the log.
    const RenID ren = ToRenID(L, 1);
    if (const LocationComp* location = RenGetMatrix(ren)) {
        PushVec(L, Row(*location, row));
        return 1;
    }
    MorvekLua::Log(0, "location.%s: Can't get transform of nonexistent ren %d\n", function, int(ren));
    const Mat44 identity;
    PushVec(L, Vec4(identity.m[row][0], identity.m[row][1], identity.m[row][2], identity.m[row][3]));
    return 1;
}

int GetSide(lua_State* L) { return PushAxis(L, 0, "GetSide"); }
int GetUp(lua_State* L) { return PushAxis(L, 1, "GetUp"); }
int GetForward(lua_State* L) { return PushAxis(L, 2, "GetForward"); }

// B's position in A's frame; false when either is not live.
bool LocalPositionOf(lua_State* L, Vec4& out)
{
    // Shared by GetLocalYawTo and GetLocalPositionOf. On failure out is left untouched, so a
    // caller must either start it with a value or test the result before reading it.
    const LocationComp* a = LiveLocation(L, 1);
    const LocationComp* b = LiveLocation(L, 2);
    if (!a || !b)
        return false;
    Mat44 inverse;
    VintraMath::Mat44InvertOrtho(inverse, a->matrix);
    const Vec4 p = Row(*b, 3);
    float local[3];
    // Vectors are rows here, so the point is multiplied from the left and row 3 of the inverse
    // adds the translation once, as if w were 1. With A unrotated at (10, 0, 0) and B at (10, 0,
    // 5), the local position is (0, 0, 5).
    for (int i = 0; i < 3; ++i)
        local[i] = p.x * inverse.m[0][i] + p.y * inverse.m[1][i] + p.z * inverse.m[2][i] + inverse.m[3][i];
    out = Vec4(local[0], local[1], local[2], 0.0f);
    return true;
}

int GetLocalYawTo(lua_State* L)
{
    Vec4 local;
    // The angle is measured from A's Z axis towards its X axis: local (0, 0, 5) gives 0, local (1,
    // 0, 0) gives about 1.571, and a point straight behind gives pi in size. Height plays no part.
    // A result of 0 also stands for a Ren that is not live.
    return PushNumber(L, LocalPositionOf(L, local) ? std::atan2(local.x, local.z) : 0.0);
}

int GetLocalPositionOf(lua_State* L)
{
    Vec4 local(0, 0, 0, 0);
    LocalPositionOf(L, local);
    PushVec(L, local);
    return 1;
}

// v normalised; `otherwise` for a (near) zero vector.
Vec4 Normalised(const Vec4& v, const Vec4& otherwise)
{
    // The limit applies to the squared length, so vectors shorter than about 0.000345 count as
    // zero. Writing the test as a negated >= also sends a NaN length to the fallback, which a
    // plain < would let through to the division.
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(lengthSq >= 1.1920929e-7f))
        return otherwise;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return Vec4(v.x * inverse, v.y * inverse, v.z * inverse, 0.0f);
}

Vec4 Cross(const Vec4& a, const Vec4& b)
{
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

// Characters (AIs and players) stay upright: only the heading of the direction counts for them.
int SetForward(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    Vec4 direction = CheckVec(L, 2);
    direction.w = 0.0f;
    LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return 0;
    // Either manager may be null, so each is tested before it is asked for the Ren's component.
    const bool character = (gpAIManager && gpAIManager->GetAIComp(ren)) ||
                           (gpPlayerManager && gpPlayerManager->GetPlayerComp(ren));
    if (character)
        direction.y = 0.0f;
    // Builds a right-handed frame from the direction alone, so earlier roll is lost. Direction (0,
    // 0, 2) gives z (0, 0, 1), x (1, 0, 0) and y (0, 1, 0). A direction straight up makes the
    // cross product zero, and x then falls back to (0, 0, 1). For a character that same direction
    // has already been flattened to zero, so it ends up facing +X.
    const Vec4 z = Normalised(direction, Vec4(1, 0, 0, 0));
    const Vec4 x = Normalised(Cross(Vec4(0, 1, 0, 0), z), Vec4(0, 0, 1, 0));
    const Vec4 y = Cross(z, x);
    // Starting from the current matrix keeps the position in row 3, since the loop below
    // overwrites the first three rows only. The new rows have unit length, so scale held in the
    // old ones goes.
    Mat44 m = location->matrix;
    const Vec4 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
        m.m[r][3] = 0.0f;
    }
    location->SetMatrix(m, true);
    return 0;
}

// Rotation

int GetRotationYawRadians(lua_State* L)
{
    const LocationComp* location = LiveLocation(L, 1);
    return PushNumber(L, location ? location->GetHeading() : 0.0f);
}

int GetRotationYawDegrees(lua_State* L)
{
    const LocationComp* location = LiveLocation(L, 1);
    // The factor is 180 / pi, so a heading of pi / 2 comes out as 90.
    return PushNumber(L, location ? location->GetHeading() * 57.295776f : 0.0f);
}

// Yaw, then pitch, then roll, each read only while the ones before it were
// numbers; then the notify flag when it is a boolean.
int SetRotationYPR(lua_State* L, float scale)
{
    LocationComp* location = LiveLocation(L, 1);
    if (!location)
        return 0;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    // The loop stops at the first argument that is not a number and leaves the remaining angles at
    // 0: (ren, 90, nil, 10) sets yaw 90 and ignores the 10. Numeric strings pass lua_isnumber as
    // well.
    for (int i = 0; i < 3 && lua_isnumber(L, i + 2); ++i)
        angles[i] = MorvekLua::ToLuaFloat(L, i + 2) * scale;
    // The flag is looked for at argument 5 only. In (ren, 90, false) the false merely ends the
    // list of angles, and notify stays true.
    const bool notify = lua_isboolean(L, 5) ? lua_toboolean(L, 5) != 0 : true;
    location->SetRotationEuler(angles[0], angles[1], angles[2], notify);
    return 0;
}

int SetRotationYPRRadians(lua_State* L) { return SetRotationYPR(L, 1.0f); }
int SetRotationYPRDegrees(lua_State* L) { return SetRotationYPR(L, VintraMath::kDegToRad); }

int SetRotationAxisAngle(lua_State* L)
{
    // The axis is read before the Ren is looked up. No conversion of the angle happens here,
    // unlike in SetRotationYPRDegrees, so the component receives the number as the script gave it.
    const Vec4 axis = CheckVec(L, 2);
    if (LocationComp* location = LiveLocation(L, 1))
        location->SetRotationAxisAngle(axis, MorvekLua::ToLuaFloat(L, 3), true);
    return 0;
}

// "XYZ" (also for anything else), "YZX" or "ZXY"; only three characters count.
VintraMath::Euler_Order EulerOrderArg(lua_State* L, int index)
{
    // lua_type is used because lua_isstring also accepts numbers, and lua_tostring would then turn
    // the number on the stack into a string in place.
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    if (text && std::strncmp(text, "YZX", 3) == 0)
        return 0x1101;
    if (text && std::strncmp(text, "ZXY", 3) == 0)
        return 0x2101;
    return VintraMath::kEulerXYZ;
}

int SetRotationEuler(lua_State* L)
{
    const Vec4 angles = CheckVec(L, 2);
    const VintraMath::Euler_Order order = EulerOrderArg(L, 3);
    if (LocationComp* location = LiveLocation(L, 1)) {
        const float in[3] = {angles.x, angles.y, angles.z};
        VintraMath::Quat q;
        // The order matters only in this conversion; the component receives a quaternion and knows
        // nothing of the Euler angles behind it.
        VintraMath::EulerToQuat_UA(q, in, order);
        location->SetRotationFromQuat(q, true);
    }
    return 0;
}

// Distances and queries

int GetDistSq(lua_State* L)
{
    const Vec4 a = CheckVec(L, 1), b = CheckVec(L, 2);
    return PushNumber(L, DistSq(a, b));
}

int GetDistSqMatVec(lua_State* L)
{
    const Mat44 m = CheckMat(L, 1);
    const Vec4 b = CheckVec(L, 2);
    return PushNumber(L, DistSq(Vec4(m.m[3][0], m.m[3][1], m.m[3][2]), b));
}

int GetDistSqBetweenRens(lua_State* L)
{
    const LocationComp* a = LiveLocation(L, 1);
    const LocationComp* b = LiveLocation(L, 2);
    // The largest float makes a missing Ren fail a test such as distSq < range * range, so scripts
    // can compare without checking both Rens first.
    return PushNumber(L, a && b ? DistSq(Row(*a, 3), Row(*b, 3)) : FLT_MAX);
}

// The nearest live Ren of the list to the reference; the earlier one of a tie.
int GetClosestInList(lua_State* L)
{
    const Vec4 reference = CheckVec(L, 2);
    // Anything but a table counts as an empty list, and the result is then Ren 0, as it is when no
    // entry is live.
    const int count = lua_istable(L, 1) ? int(lua_objlen(L, 1)) : 0;
    RenID best = 0;
    // This start value is also a cut-off: a Ren must be nearer than about 31,623 units, whose
    // square is 1e9, to be chosen at all.
    float bestDistSq = 1e9f;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i);
        const RenID ren = ToRenID(L, -1);
        // The id is popped in the same round that pushed it, so the stack does not grow with the
        // length of the list.
        lua_pop(L, 1);
        const LocationComp* location = RenGetMatrix(ren);
        if (!location)
            continue;
        const float d = DistSq(Row(*location, 3), reference);
        if (d < bestDistSq) {
            bestDistSq = d;
            best = ren;
        }
    }
    MorvekLua::lua_pushrenid(L, best);
    return 1;
}

int GetAllInRadius(lua_State* L)
{
    const Vec4 centre = CheckVec(L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    const int32_t maximum = MorvekLua::CheckLuaInt32(L, 3);
    // The arguments are read first and the table is pushed next, so a missing manager still
    // returns an empty table. The entries follow the order in which GetInRadius stored them; no
    // sorting by distance is done here.
    lua_newtable(L);
    if (!gpLocationManager)
        return 1;
    CompsInRadius<LocationComp> found;
    const int count = gpLocationManager->GetInRadius(centre, radius, nullptr, found, maximum);
    for (int i = 0; i < count; ++i) {
        MorvekLua::lua_pushrenid(L, found.comps[i]->renID);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Teleports

int NotifyTeleport(lua_State* L)
{
    // The argument 1 is the sole difference from NotifyTeleportWithoutResettingPlayerState, which
    // passes 0. Teleport and TeleportTransform pass 1 as well. This binding moves nothing, so a
    // script calls it after placing the Ren itself.
    if (LocationComp* location = LiveLocation(L, 1))
        location->NotifyTeleported(1);
    return 0;
}

int NotifyTeleportWithoutResettingPlayerState(lua_State* L)
{
    if (LocationComp* location = LiveLocation(L, 1))
        location->NotifyTeleported(0);
    return 0;
}

// Before a character jumps elsewhere: a driving physical behaviour lets go
// and the move set starts again from its first state.
void EndCharacterStateForTeleport(RenID ren, bool resetMoveSet)
{
    // A Ren without an animation component has nothing to end here, and the teleport then carries
    // on as a plain move.
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    if (!anim)
        return;
    if (anim->IsBehaviorActiveAndDriving())
        anim->StopPhysicalCharacter(true, false);
    if (resetMoveSet && anim->moveSetComp)
        anim->moveSetComp->Layer(MoveSetComp::kMainLayer).Reset(false);
}

int Teleport(lua_State* L)
{
    Vec4 destination(0, 0, 0, 0);
    RenID destinationRen = 0;
    // The vector test comes first, and in that case destinationRen stays 0, which later skips the
    // sector step: a bare point names no Ren whose sectors could be taken over.
    if (MorvekLua::IsLuaVector(L, 2)) {
        destination = CheckVec(L, 2);
    } else {
        destinationRen = ToRenID(L, 2);
        if (const LocationComp* at = RenGetMatrix(destinationRen))
            destination = Row(*at, 3);
    }
    const RenID ren = ToRenID(L, 1);
    LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return 0;
    // The order matters: the old behaviour ends before the position is written, so it is no longer
    // driving the character when the jump happens. The notice follows once the Ren is at its new
    // place, and the sectors are taken over last.
    EndCharacterStateForTeleport(ren, true);
    RenRecordSetPosition(RenGetRecord(ren), destination);
    location->NotifyTeleported(1);
    if (destinationRen != 0)
        location->InheritSectors(destinationRen);
    return 0;
}

int TeleportTransform(lua_State* L)
{
    const RenID destinationRen = ToRenID(L, 2);
    const LocationComp* at = RenGetMatrix(destinationRen);
    // The matrix is copied before anything changes, so the steps below cannot alter the
    // destination, even when both arguments name the same Ren.
    const Mat44 destination = at ? at->matrix : Mat44();
    const RenID ren = ToRenID(L, 1);
    LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return 0;
    EndCharacterStateForTeleport(ren, true);
    RenRecordSetMatrix(RenGetRecord(ren), destination);
    location->NotifyTeleported(1);
    if (destinationRen != 0)
        location->InheritSectors(destinationRen);
    return 0;
}

using MorvekLua::kNotDocumented;

// Each record joins the script name, the C function and a help text. Scripts call by the name in
// the first field, so changing it breaks them, while the C++ function can be renamed freely.
// GetFwd and GetForward are two names for one function.
const MorvekLua::FunctionRecord kLocationFunctions[] = {
    {"MoveToSameSectorAs", MoveToSameSectorAs, "( renA, renB ) = nil 'A takes the sectors of B'"},
    {"SetCinematicDudeBackToMobileAgain", SetCinematicDudeBackToMobileAgain, kNotDocumented},
    {"GetNumSectors", GetNumSectors, "( ren ) = ( int ) 'How many sectors the Ren is in, nil when it is not live'"},
    {"GetSectorName", GetSectorName, "( ren ) = ( string ) 'The name of the Ren's sector'"},
    {"GetSectorNames", GetSectorNames, "( ren ) = ( table ) 'The names of the Ren's sectors'"},
    {"IsSectorVisible", IsSectorVisible, "( sectorName ) = ( bool ) 'The sector was seen this frame'"},
    {"VurorSectorVisible", VurorSectorVisible, "( sectorName, seconds ) = nil 'Counts the sector as visible for a while'"},
    {"SetSector", SetSector, kNotDocumented},
    {"GetPosition", GetPosition, "( ren ) = ( vPosition ) 'The position row of the world matrix; (0, 0, 0, 0) when the Ren is not live'"},
    {"SetPosition", SetPosition, "( ren, vPosition ) = nil 'Moves the Ren'"},
    {"GetTransform", GetTransform, "( ren ) = ( matrix ) 'The Ren's world matrix'"},
    {"SetTransform", SetTransform, "( ren, matrix ) = nil 'Sets the Ren's world matrix'"},
    {"GetSide", GetSide, "( ren ) = ( vSide ) 'The X axis of the Ren'"},
    {"GetUp", GetUp, "( ren ) = ( vUp ) 'The Y axis of the Ren'"},
    {"GetForward", GetForward, "( ren ) = ( vForward ) 'The Z axis of the Ren'"},
    {"GetFwd", GetForward, "( ren ) = ( vForward ) 'The Z axis of the Ren'"},
    {"GetLocalYawTo", GetLocalYawTo, "( renA, renB ) = ( radians ) 'The heading of B seen from A, positive to A's +X'"},
    {"GetLocalPositionOf", GetLocalPositionOf, "( renA, renB ) = ( vLocal ) 'B's position in A's frame'"},
    {"SetForward", SetForward, "( ren, vDirection ) = nil 'Turns the Ren to face the direction; characters stay upright'"},
    {"GetRotationYawRadians", GetRotationYawRadians, kNotDocumented},
    {"GetRotationYawDegrees", GetRotationYawDegrees, kNotDocumented},
    {"SetRotationYPRRadians", SetRotationYPRRadians, "( ren, yaw, [pitch], [roll], [bNotify] ) = nil 'Sets the rotation in radians'"},
    {"SetRotationYPRDegrees", SetRotationYPRDegrees, "( ren, yaw, [pitch], [roll], [bNotify] ) = nil 'Sets the rotation in degrees'"},
    {"SetRotationAxisAngle", SetRotationAxisAngle, "( ren, vAxis, degrees ) = nil 'Sets the rotation about an axis'"},
    {"SetRotationEuler", SetRotationEuler, "( ren, vRadians, [order] ) = nil 'Sets the rotation from Euler angles (\"XYZ\", \"YZX\", \"ZXY\")'"},
    {"GetDistSq", GetDistSq, "( vA, vB ) = ( distSq ) 'The squared distance of two points'"},
    {"GetDistSqMatVec", GetDistSqMatVec, "( matrix, vPoint ) = ( distSq ) 'The squared distance of a matrix's position to a point'"},
    {"GetDistSqBetweenRens", GetDistSqBetweenRens, "( renA, renB ) = ( distSq ) 'The squared distance of two Rens; the largest float when one is not live'"},
    {"GetClosestInList", GetClosestInList, "( tRens, vPoint ) = ( ren ) 'The Ren of the list nearest the point'"},
    {"GetAllInRadius", GetAllInRadius, "( vCentre, radius, max ) = ( table ) 'The Rens within the radius'"},
    {"NotifyTeleport", NotifyTeleport, "( ren ) = nil 'Tells the Ren's systems it jumped'"},
    {"NotifyTeleportWithoutResettingPlayerState", NotifyTeleportWithoutResettingPlayerState, kNotDocumented},
    {"Teleport", Teleport, "( ren, vPosition or renDestination ) = nil 'Moves the Ren there and resets its state'"},
    {"TeleportTransform", TeleportTransform, "( ren, renDestination ) = nil 'Gives the Ren the destination's transform and resets its state'"},
};

} // namespace
} // namespace LocationScript

// The span points at the table itself and copies nothing. That works because the table has static
// storage and lives as long as the program.
std::span<const MorvekLua::FunctionRecord> LocationScriptFunctions() { return LocationScript::kLocationFunctions; }

} // namespace Morvek
