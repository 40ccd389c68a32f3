// Registration of the game's parameter-setter records: the five keyword
// maps and the ten setter types, each deriving from one of the animation
// schema's setter bases. Those bases belong to the engine's animation
// units, which the engine runs after the game's hook: this routine brings
// them in first (registering a unit twice changes nothing).

#include "animation/gamelayer/GameAnimPlenkDefs.h"
#include "game/schemas/DerivedSchemaFields.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;

// Builds the type records that describe the game's parameter setters and hands them to the
// engine's schema registry in one batch. Registration looks up four engine base records, and each
// setter's field list starts with a copy of its base's fields. The symbol tables give enum values
// their texts; the enum fields point at them, and they are also registered under their own names.
// The field lists and records are static and are built only once, because the records point into
// the lists. If a base can't be found, nothing is built or registered.
const SymbolMap kAimPlayerTargetTypes[] = {{0, "No targeting", "kDefPlayerNone"},
                                           {1, "Ranged Targeting", "kDefPlayerRanged"},
                                           {2, "Melee targeting", "kDefPlayerMelee"},
                                           {3, "Projectile", "kDefPlayerProjectile"},
                                           {4, "quadrant", "kDefPlayerQuadrantBlocking"},
                                           {5, "Ranged and store", "kDefPlayerRangedAndStore"},
                                           {6, "Stored Aim Position", "kDefPlayerStoredAimPos"},
                                           {7, "LerpRanged", "kDefLerpRanged"},
                                           {0, nullptr, nullptr}};
// The numbers have meaning only within their own table: 3 is "Grip" here but "Projectile" in the
// player's table, though both setters call the field mTargetType. Each setter must therefore keep
// its own table.
const SymbolMap kAimTargetTargetTypes[] = {{0, "No targeting", "kDefTargetNone"},
                                           {1, "Ranged Targeting", "kDefTargetRanged"},
                                           {2, "Melee targeting", "kDefTargetMelee"},
                                           {3, "Grip", "kDefTargetGrip"},
                                           {0, nullptr, nullptr}};
// The closing entry has the value 0, just like the first real one, so only its null texts mark the
// end. A new entry goes before it.
const SymbolMap kHitReactSnapTypes[] = {{0, "No snapping", "kDefSnapNone"},
                                        {1, "Snap to face", "kDefSnapToFace"},
                                        {2, "Snap to face Or Back", "kDefSnapToFaceOrBack"},
                                        {0, nullptr, nullptr}};
const SymbolMap kAnglePlayerRuleTypes[] = {{0, "None", "kDefRuleNone"},
                                           {1, "Melee Target", "kDefRuleMeleeTargetThenStick"},
                                           {2, "Left Stick Dir", "kDefRuleLeftStickDir"},
                                           {3, "Facing To Ground Normal", "kDefRuleFacingToGroundNormal"},
                                           {4, "Left Stick Horizontal", "kDefRuleLeftStickHorizontal"},
                                           {5, "Right Stick Vertical", "kDefRuleRightStickVertical"},
                                           {0, nullptr, nullptr}};
const SymbolMap kReachPlayerTargetTypes[] = {
    {0, "None", "kDefReachNone"}, {1, "Reach Projectile", "kDefReachProjectile"}, {0, nullptr, nullptr}};

// The default is 0, which is the "none" entry in each table here. The field stores the table's
// address as an integer, so the table has to outlive the registered type; the namespace-scope
// arrays do.
DEF_MAP_FIELD EnumField(const char* name, size_t offset, const SymbolMap* map)
{
    return DefGenField(name, DT_INT, offset, 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(map));
}

// The default is kept as the float's bit pattern, not as a converted number: -1.0f is stored as
// 0xBF800000 and 360.0f as 0x43B40000. A plain conversion to an integer would store different
// bits.
DEF_MAP_FIELD FloatField(const char* name, size_t offset, float def)
{
    return DefGenField(name, DT_FLOAT, offset, std::bit_cast<uint32_t>(def));
}

// One setter type: its record, its base's fields followed by its own.
struct SetterType {
    // The record points into the vector beside it. Growing the vector after Make, or copying the
    // whole struct, would leave a record whose field pointer belongs to other storage.
    DEF_MAP map{};
    std::vector<DEF_MAP_FIELD> fields;

    // Joins the base's fields, the setter's own and the end marker, then makes the record over the
    // finished list. The base offset is 0 because the base's data sits at the start of the setter
    // struct. With an empty own list, the result is the base's fields and the end marker.
    void Make(const char* typeName, const char* name, size_t size, DEF_MAP* base, std::vector<DEF_MAP_FIELD> own)
    {
        fields.clear();
        AppendBaseFields(fields, base, 0);
        fields.insert(fields.end(), own.begin(), own.end());
        fields.push_back(DefGenEndField());
        // The list's address is taken only after the last push_back, since an earlier one could be
        // left dangling when the vector grows.
        map = DefGenType(typeName, name, size, fields.data());
        // Set after the assignment above, which replaces the whole record and would wipe an
        // earlier base.
        map.mBase = base;
    }
};

// Goes from name to handle to record. The caller takes a null result to mean that the type isn't
// registered.
DEF_MAP* Registered(const char* typeName) { return DefGetType(DefTypeFromName(typeName)); }

} // namespace

void RegisterRAnimPlenkSchema()
{
    // One base name stands in for both engine units: if it is known, neither is run again. The
    // four lookups that follow still check each base separately.
    if (!DefTypeFromName("DT_RANIM_PARAM_SETTER_AIMBASE")) {
        RegisterChoreSetSchema();
        RegisterSchemaGameAnim();
    }
    DEF_MAP* aim = Registered("DT_RANIM_PARAM_SETTER_AIMBASE");
    DEF_MAP* reach = Registered("DT_RANIM_PARAM_SETTER_REACHBASE");
    DEF_MAP* angle = Registered("DT_RANIM_PARAM_SETTER_ANGLEBASE");
    DEF_MAP* speed = Registered("DT_RANIM_PARAM_SETTER_SPEEDDIRECTIONBASE");
    // All four bases are needed, as each one starts the field list of at least one setter. Leaving
    // here happens before the static records are touched, so a later call can still build them.
    if (!aim || !reach || !angle || !speed) {
        std::fprintf(stderr, "The parameter-setter bases are not registered: the game's setter types are left out.\n");
        return;
    }
    // The records live as long as the process: registered types are never unregistered.
    static SetterType aimGrip, aimPlayer, aimTarget, vurorLock, hitReact, teleport, anglePlayer, reachPlayer,
        speedPlayer, speedScripted;
    // After the first Make the list holds at least its end marker, so a second call skips the
    // building. Rebuilding would free field lists that registered records still point to.
    if (aimGrip.fields.empty()) {
        // The size given is that of the whole setter struct, base included, and has to match the
        // struct whose offsets the fields use.
        aimGrip.Make("DT_RANIM_PLENK_AIM_GRIP", "RAnimPlenkAimGrip", sizeof(DefRAnimPlenkAimGrip), aim, {});
        aimPlayer.Make("DT_RANIM_PLENK_AIM_PLAYER", "RAnimPlenkAimPlayer", sizeof(DefRAnimPlenkAimPlayer), aim,
                       {EnumField("mTargetType", offsetof(DefRAnimPlenkAimPlayer, mTargetType), kAimPlayerTargetTypes)});
        aimTarget.Make("DT_RANIM_PLENK_AIM_TARGET", "RAnimPlenkAimTarget", sizeof(DefRAnimPlenkAimTarget), aim,
                       {EnumField("mTargetType", offsetof(DefRAnimPlenkAimTarget, mTargetType), kAimTargetTargetTypes),
                        FloatField("mPredictiveTargetingFrame", offsetof(DefRAnimPlenkAimTarget, mPredictiveTargetingFrame), -1.0f),
                        FloatField("mBlendOrientAnglePerFrame", offsetof(DefRAnimPlenkAimTarget, mBlendOrientAnglePerFrame), 360.0f)});
        vurorLock.Make("DT_RANIM_PLENK_VUROR_LOCK", "RAnimPlenkVurorLock", sizeof(DefRAnimPlenkVurorLock), angle, {});
        hitReact.Make("DT_RANIM_PLENK_HIT_REACT", "RAnimPlenkHitReact", sizeof(DefRAnimPlenkHitReact), angle,
                      {EnumField("mSnapType", offsetof(DefRAnimPlenkHitReact, mSnapType), kHitReactSnapTypes)});
        teleport.Make("DT_RANIM_PLENK_TELEPORT", "RAnimPlenkTeleport", sizeof(DefRAnimPlenkTeleport), angle, {});
        anglePlayer.Make("DT_RANIM_PLENK_ANGLE_PLAYER", "RAnimPlenkAnglePlayer", sizeof(DefRAnimPlenkAnglePlayer), angle,
                         {EnumField("mRuleType", offsetof(DefRAnimPlenkAnglePlayer, mRuleType), kAnglePlayerRuleTypes)});
        reachPlayer.Make("DT_RANIM_PLENK_REACH_PLAYER", "RAnimPlenkReachPlayer", sizeof(DefRAnimPlenkReachPlayer), reach,
                         {EnumField("mTargetType", offsetof(DefRAnimPlenkReachPlayer, mTargetType), kReachPlayerTargetTypes)});
        speedPlayer.Make("DT_RANIM_PLENK_SPEEDDIRECTION_PLAYER", "RAnimPlenkSpeedDirectionPlayer",
                         sizeof(DefRAnimPlenkSpeedDirectionPlayer), speed, {});
        speedScripted.Make("DT_RANIM_PLENK_SPEEDDIRECTION_SCRIPTED", "RAnimPlenkSpeedDirectionScripted",
                           sizeof(DefRAnimPlenkSpeedDirectionScripted), speed, {});
    }
    // Holds addresses of the static records, so their contents may be filled in before or after
    // this table is set up. The null entry ends it, and a new setter has to be added here as well
    // as built above.
    static DEF_MAP* const types[] = {&vurorLock.map,  &reachPlayer.map, &speedPlayer.map, &anglePlayer.map,
                                     &teleport.map,   &aimTarget.map,   &hitReact.map,    &aimPlayer.map,
                                     &speedScripted.map, &aimGrip.map,  nullptr};
    // Binds each enum's name to the same table its field points to, so lookups by name and by
    // field agree.
    static const DefSchemaSymbols symbols[] = {{"DefRAnimPlenkAimPlayerTargetType", kAimPlayerTargetTypes},
                                               {"DefRAnimPlenkAimTargetTargetType", kAimTargetTargetTypes},
                                               {"DefRAnimPlenkHitReactSnapType", kHitReactSnapTypes},
                                               {"DefRAnimPlenkAnglePlayerRuleType", kAnglePlayerRuleTypes},
                                               {"DefRAnimPlenkReachPlayerTargetType", kReachPlayerTargetTypes},
                                               {nullptr, nullptr}};
    // Only this small descriptor lives on the stack; the tables it points to are static and remain
    // after the call.
    DefGeneratedSchema schema;
    schema.mSymbols = symbols;
    schema.mTypes = types;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
