// "light": point lights made by scripts, and every property of a Ren's light:
// its switch, type, colours, ranges, cone, shadow settings, flags, projected
// texture and the animated effects record. Each function finds the light
// component of argument 1 and reads or writes one property; where the
// renderer derives data from it, the light recomputes and is marked changed.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "engine/base/EngineAccess.h"
#include "engine/entity/LightManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstring>
#include <vector>

namespace Morvek {
namespace LightScript {
namespace {

using VintraMath::Vec4;

// The counter starts at 1 and moves on with every attempt to add a light, so a failed creation
// leaves a gap: if the second attempt fails, the lights made by the first and third carry 1 and 3.
int gNextScriptLightSerial = 1;   // lights made by scripts, never reset

// Null covers three cases: no light manager yet, an argument 1 that gives kNoRen, and a Ren
// without a light component. Callers answer null by returning 0, which in Lua means no results, so
// a getter reads as nil and a setter does nothing.
LightComp* LightOf(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    return gpLightManager && ren != kNoRen ? gpLightManager->FindComp(ren) : nullptr;
}

float Number(lua_State* L, int index) { return MorvekLua::ToLuaFloat(L, index); }
// Lua's own truth rule applies: nil, false and a missing argument give false, while everything
// else gives true, including the number 0.
bool Boolean(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// A reference to the function, so ReadVec(L, n) calls PhysicsScript::CheckVec directly under a
// shorter name.
constexpr auto& ReadVec = PhysicsScript::CheckVec;

using PhysicsScript::PushVec;

// The reciprocal as the vector unit gives it: an estimate refined once.
float Reciprocal(float x)
{
    // One Newton step corrects the estimate: for x = 4, r is 0.25, the error term 1 - 4 * 0.25 is
    // 0 and the result stays 0.25. x must not be 0, because infinity times 0 turns the result into
    // NaN; SetColor tests for that before calling.
    const float r = 1.0f / x;
    return r + r * (1.0f - x * r);
}

// Fills a light description from the script's arguments, lets the engine create the light and
// returns its RenID. When creation fails the script gets no result.
int AddPointLight(lua_State* L)
{
    LightDesc desc;
    desc.Init();
    float at[4];
    MorvekLua::LuaVectorConvert(at, L, 2);
    // The position goes into the fourth row of the matrix, where the translation sits, and the 1
    // in the last column keeps that row a point.
    desc.matrix.m[3][0] = at[0];
    desc.matrix.m[3][1] = at[1];
    desc.matrix.m[3][2] = at[2];
    desc.matrix.m[3][3] = 1.0f;
    // Lua owns this text. It stays valid through CreateLight because argument 1 remains on the
    // stack until this function returns.
    desc.name = lua_tostring(L, 1);
    desc.owner = "[LUA]";
    const int serial = gNextScriptLightSerial++;
    desc.colour = ReadVec(L, 3);
    // The outer radius comes before the inner one in the argument list, so these two indices must
    // not be swapped.
    desc.outerRadius = Number(L, 4);
    desc.innerRadius = Number(L, 5);
    desc.secondColour = ReadVec(L, 6);   // the ambient falloff: kept, not used by the light
    // Argument 7 is the one the table's help text calls Dynamic. Argument 8 is not in that text,
    // and a script that leaves it out gets false.
    desc.options[1] = Boolean(L, 7);
    desc.options[5] = Boolean(L, 8);
    desc.mode = kLightPoint;
    LightComp* comp = Engine().CreateLight(desc, true);
    if (comp == nullptr)
        return 0;
    comp->serial = serial;
    MorvekLua::lua_pushrenid(L, comp->renID);
    return 1;
}

// --- the light's own properties ---------------------------------------------

int GetEnabled(lua_State* L)
{
    // The switch is read from the component's flags, not from the light's own flags that GetFlag
    // and SetFlag work on.
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    lua_pushboolean(L, (comp->data.flags & kLightCompEnabled) != 0);
    return 1;
}

int SetEnabled(lua_State* L)
{
    // The change goes through the manager instead of writing the flag that GetEnabled reads.
    if (LightComp* comp = LightOf(L))
        gpLightManager->SetEnabled(comp->ren, Boolean(L, 2));
    return 0;
}

int GetType(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    lua_pushinteger(L, lua_Integer(comp->light->type));
    return 1;
}

int SetType(lua_State* L)
{
    if (LightComp* comp = LightOf(L)) {
        // The number is stored as given. ApplyType then runs on the new type, and the light is
        // marked changed last, once its state is complete.
        comp->light->type = uint32_t(MorvekLua::ToLuaInt32(L, 2));
        comp->light->ApplyType();
        comp->light->MarkChanged();
    }
    return 0;
}

int GetDiffuse(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    // This is the stored base colour. GetColor reads colourOut instead, so the two can differ when
    // the intensity is not 1.
    PushVec(L, comp->light->data.colour);
    return 1;
}

int SetDiffuse(lua_State* L)
{
    if (LightComp* comp = LightOf(L)) {
        comp->light->data.colour = ReadVec(L, 2);
        comp->light->UpdateColor();
    }
    return 0;
}

int GetColor(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    PushVec(L, comp->light->data.colourOut);
    return 1;
}

// The effective colour asked for: the diffuse becomes colour / intensity; a
// light of intensity 0 keeps its diffuse (and shows black).
int SetColor(lua_State* L)
{
    if (LightComp* comp = LightOf(L)) {
        const Vec4 colour = ReadVec(L, 2);
        LightData& d = comp->light->data;
        if (d.intensity != 0.0f) {
            // Dividing here cancels the intensity that the effective colour includes. With
            // intensity 4 and a requested (2, 1, 0.5, 1), r is 0.25 and the diffuse becomes (0.5,
            // 0.25, 0.125, 0.25); the fourth component is scaled too.
            const float r = Reciprocal(d.intensity);
            d.colour = Vec4(colour.x * r, colour.y * r, colour.z * r, colour.w * r);
        }
        comp->light->UpdateColor();
    }
    return 0;
}

// Float members of the light with what a change makes the light recompute.
enum class Then { Nothing, Colour, Cone };

// The three accessors give members that live in different places (the light, its data, its
// parameter array) the same signature. That lets GetFloat and SetFloat take any of them as a
// template argument.
template <float Light::*Field>
float& LightField(Light& light) { return light.*Field; }
template <float LightData::*Field>
float& DataField(Light& light) { return light.data.*Field; }
template <int I>
float& ParamField(Light& light) { return light.data.params[I]; }

template <float& (*Field)(Light&)>
int GetFloat(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    lua_pushnumber(L, Field(*comp->light));
    return 1;
}

// The field is written first, then the data derived from it is recomputed, and only then is the
// light marked changed. Set for "OuterRadius", for example, writes Light::range, calls
// UpdateSpotCone and then MarkChanged. A field with the wrong Then value would leave its derived
// data stale.
template <float& (*Field)(Light&), Then After>
int SetFloat(lua_State* L)
{
    if (LightComp* comp = LightOf(L)) {
        Field(*comp->light) = Number(L, 2);
        if (After == Then::Colour)
            comp->light->UpdateColor();
        else if (After == Then::Cone)
            comp->light->UpdateSpotCone();
        comp->light->MarkChanged();
    }
    return 0;
}

template <uint32_t Bit>
int GetFlag(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    lua_pushboolean(L, (comp->light->flags & Bit) != 0);
    return 1;
}

// Bit must be a single bit, since the XOR flips whatever the mask covers.
template <uint32_t Bit>
int SetFlag(lua_State* L)
{
    if (LightComp* comp = LightOf(L)) {
        // Comparing first means the XOR runs only when the state really differs, so it sets or
        // clears as asked. Setting a flag that is already on changes nothing and does not mark the
        // light changed.
        if (((comp->light->flags & Bit) != 0) != Boolean(L, 2)) {
            comp->light->flags ^= Bit;
            comp->light->MarkChanged();
        }
    }
    return 0;
}

int GetAmbientFalloff(lua_State* L)
{
    if (LightOf(L) == nullptr)
        return 0;
    // The light keeps no ambient falloff, so a Ren with a light answers with zeros, while one
    // without a light gives no result.
    PushVec(L, Vec4(0, 0, 0, 0));
    return 1;
}

int SetAmbientFalloff(lua_State* L)
{
    if (LightOf(L) != nullptr)
        (void)ReadVec(L, 2);   // checked, not kept: the light has no use for it
    return 0;
}

int GetProjTexName(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    // The projection record, its texture and the texture's name may each be null; every case ends
    // in the fallback literal, so the script still receives a string.
    const Light::ProjTex* tex = comp->light->projTex;
    const AssetCatalogItem* item = tex ? tex->currentTexture : nullptr;
    lua_pushstring(L, item && item->mName ? item->mName : "");
    return 1;
}

int SetProjTexName(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    // A value that is neither a string nor a number raises a Lua error here and ends the call.
    // Without a light the function has already returned, so the argument goes unchecked.
    const char* name = luaL_checkstring(L, 2);
    // The catalog is searched by the checksum of the name, limited to textures. The search runs
    // before projTex is tested, so a light without one does the lookup and drops the result.
    AssetCatalogItem* found = AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(name, false), ASSET_TYPE_TEXTURE, true);
    if (Light::ProjTex* tex = comp->light->projTex)
        tex->currentTexture = found;
    return 0;
}

// --- the effects record -------------------------------------------------------

// Word offsets into the record's working state (LightEffectsData::Internal):
// the layout the light fills from a definition's effect block.
enum EffectWord : int {
    // Offsets count four-byte words: the colour fills words 0 to 3, which is why the flags follow
    // at 4. They have to match the layout of LightEffectsData::Internal, and nothing here checks
    // that, so a change to that structure must be repeated in this list.
    kWordColour = 0, kWordFlags = 4, kWordIntensity = 5, kWordStartTime = 6, kWordFadeTime = 7,
    kWordOnDelay = 8, kWordOnVariance = 9, kWordOnFlicker = 10, kWordOffDelay = 11, kWordOffVariance = 12,
    kWordOffFlicker = 13, kWordFlickerSpeed = 14, kWordFlickerProbability = 15,
    // Z comes before Y for the distances but not for the speeds below. "MoveDistanceY" therefore
    // reaches word 18 and "MoveSpeedY" word 20.
    kWordMoveDistanceX = 16, kWordMoveDistanceZ = 17, kWordMoveDistanceY = 18,   // as the definition block is copied
    kWordMoveSpeedX = 19, kWordMoveSpeedY = 20, kWordMoveSpeedZ = 21,
    kWordRotateSpeedX = 22, kWordRotateSpeedY = 23, kWordRotateSpeedZ = 24, kWordSweepAngle = 25,
    kWordProjSpeedX = 26, kWordProjSpeedY = 27, kWordProjTileX = 28, kWordProjTileY = 29,
};

// Pointer steps are whole floats, so word 5 lies 20 bytes into the record. Use it only for words
// that hold floats; the packed flags go through EffectFlags.
float* EffectWordPtr(LightEffectsData& fx, int word)
{
    return reinterpret_cast<float*>(&fx.internal_) + word;
}

// As used by the table below, bits 0 to 2 hold the colour effect type, 3 to 5 the global light, 8
// to 10 the move type and 11 to 13 the rotate type. Bits 14, 15 and 16 are start random, move in
// local space and rotate in local space. A new field must stay clear of these.
uint32_t& EffectFlags(LightEffectsData& fx) { return fx.internal_.flags; }

// The colour effect's timing starts again at the light's next update.
void RestartColourEffect(LightComp* comp)
{
    // The old state has to be read before the bit is cleared, because the light is marked changed
    // only if its effect had already started.
    const bool started = (comp->data.flags & kLightCompEffectStarted) != 0;
    comp->data.flags &= ~kLightCompEffectStarted;
    if (started)
        comp->light->MarkChanged();
}

// Without is the answer for a light that has no effects record: 1 for the intensity and the
// texture tiling, 0 for the other values in the table.
template <int Word, int Without>
int GetEffectFloat(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    LightEffectsData* fx = comp->light->effects;
    lua_pushnumber(L, fx ? *EffectWordPtr(*fx, Word) : float(Without));
    return 1;
}

template <int Word, bool Restarts>
int SetEffectFloat(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    if (LightEffectsData* fx = comp->light->effects)
        *EffectWordPtr(*fx, Word) = Number(L, 2);
    // The restart state is a flag on the component, so this runs even when there is no effects
    // record to write to. The table asks for it for StartTime and FlickerProbability.
    if (Restarts)
        RestartColourEffect(comp);
    return 0;
}

// Three-bit fields of the packed word.
template <int Shift>
int GetEffectField(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    LightEffectsData* fx = comp->light->effects;
    // Shifting brings the field down to the lowest bits and the mask drops its neighbours. With
    // flags 0x2A, Shift 0 gives 2 and Shift 3 gives 5.
    lua_pushinteger(L, fx ? lua_Integer((EffectFlags(*fx) >> Shift) & 7u) : 0);
    return 1;
}

template <int Shift, bool Restarts>
int SetEffectField(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    if (LightEffectsData* fx = comp->light->effects) {
        // Only the low three bits of the argument count, so 9 is stored as 1. Without the mask a
        // larger value would spill into the next field.
        const uint32_t value = uint32_t(MorvekLua::ToLuaInt32(L, 2)) & 7u;
        // The field is cleared before the new value is put in, leaving the other bits alone. With
        // flags 0x2A, Shift 3 and value 1, clearing leaves 0x02 and the result is 0x0A.
        EffectFlags(*fx) = (EffectFlags(*fx) & ~(7u << Shift)) | (value << Shift);
    }
    // Among the fields, the table asks for this only for the colour effect type, where the light's
    // colour is recomputed as well.
    if (Restarts) {
        RestartColourEffect(comp);
        comp->light->UpdateColor();
    }
    return 0;
}

template <int Bit>
int GetEffectBit(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    LightEffectsData* fx = comp->light->effects;
    // The null test comes first, so a light without an effects record answers false and the flags
    // are not touched.
    lua_pushboolean(L, fx && (EffectFlags(*fx) & (1u << Bit)) != 0);
    return 1;
}

template <int Bit, bool Restarts>
int SetEffectBit(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    if (LightEffectsData* fx = comp->light->effects) {
        if (Boolean(L, 2))
            EffectFlags(*fx) |= 1u << Bit;
        else
            EffectFlags(*fx) &= ~(1u << Bit);
    }
    // Start random is the one bit bound with a restart, as it belongs to the timing of the colour
    // effect; the two local space bits leave a running effect alone.
    if (Restarts)
        RestartColourEffect(comp);
    return 0;
}

int GetEffectColor(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    LightEffectsData* fx = comp->light->effects;
    // Without an effects record the light's own output colour, the one GetColor returns, stands
    // in.
    PushVec(L, fx ? fx->internal_.effectColour : comp->light->data.colourOut);
    return 1;
}

int SetEffectColor(lua_State* L)
{
    LightComp* comp = LightOf(L);
    if (comp == nullptr)
        return 0;
    // Read before the effects record is looked for, so the argument is checked even when there is
    // nowhere to store it.
    const Vec4 colour = ReadVec(L, 2);
    if (LightEffectsData* fx = comp->light->effects)
        fx->internal_.effectColour = colour;
    return 0;
}

using F = MorvekLua::FunctionRecord;

// Makes two records, getter first, and joins the name by literal concatenation: "Intensity" gives
// "GetIntensity" and "SetIntensity". Only the setter takes the recompute choice.
#define LIGHT_FLOAT(name, field, after)                                                                      \
    F{"Get" name, GetFloat<field>, ""}, F{"Set" name, SetFloat<field, after>, ""}
#define LIGHT_FLAG(name, bit) F{"Get" name, GetFlag<bit>, ""}, F{"Set" name, SetFlag<bit>, ""}
// The value for a missing record goes to the getter and the restart choice to the setter, so each
// affects just one half of the pair.
#define EFFECT_FLOAT(name, word, without, restarts)                                                          \
    F{"GetEffect" name, GetEffectFloat<word, without>, ""}, F{"SetEffect" name, SetEffectFloat<word, restarts>, ""}

// Lists the functions under their own names, then appends the second names at the end. Records
// keep this order.
std::vector<F> BuildLightTable()
{
    std::vector<F> t = {
        {"AddPointLight", AddPointLight, "( Name, Pos, Color, ORadius, IRadius, AmbFalloff, Dynamic ) = RenID 'Add a light'"},
        {"GetEnabled", GetEnabled, ""},
        {"SetEnabled", SetEnabled, ""},
        {"GetType", GetType, ""},
        {"SetType", SetType, ""},
        {"GetDiffuse", GetDiffuse, ""},
        {"SetDiffuse", SetDiffuse, ""},
        {"GetColor", GetColor, ""},
        {"SetColor", SetColor, ""},
        LIGHT_FLOAT("Intensity", (DataField<&LightData::intensity>), Then::Colour),
        LIGHT_FLOAT("InnerRadius", (DataField<&LightData::innerRadius>), Then::Cone),
        LIGHT_FLOAT("OuterRadius", (LightField<&Light::range>), Then::Cone),
        LIGHT_FLOAT("InnerConeAngle", (DataField<&LightData::innerCone>), Then::Cone),
        LIGHT_FLOAT("OuterConeAngle", (DataField<&LightData::outerCone>), Then::Cone),
        LIGHT_FLOAT("ShadowScale", ParamField<0>, Then::Nothing),
        LIGHT_FLOAT("ShadowAlpha", ParamField<1>, Then::Nothing),
        LIGHT_FLOAT("ShadowSplit", ParamField<2>, Then::Nothing),
        LIGHT_FLAG("CastShadows", kLightCastsShadows),
        LIGHT_FLAG("CastLightmapShadows", kLightCastsLightmapShadows),
        LIGHT_FLAG("ShadowOnly", kLightShadowOnly),
        LIGHT_FLAG("Approximated", kLightApproximated),
        LIGHT_FLAG("AffectsObjectsWithIBL", kLightAffectsIBLItems),
        LIGHT_FLAG("CastsIBL", kLightCastsIBL),
        {"GetAmbientFalloff", GetAmbientFalloff, ""},
        {"SetAmbientFalloff", SetAmbientFalloff, ""},
        {"GetProjTexName", GetProjTexName, ""},
        {"SetProjTexName", SetProjTexName, ""},
        // The effects record.
        {"GetEffectColorEffectGlobalLight", GetEffectField<3>, ""},
        {"SetEffectColorEffectGlobalLight", SetEffectField<3, false>, ""},
        {"GetEffectColorEffectType", GetEffectField<0>, ""},
        {"SetEffectColorEffectType", SetEffectField<0, true>, ""},
        {"GetEffectColor", GetEffectColor, ""},
        {"SetEffectColor", SetEffectColor, ""},
        EFFECT_FLOAT("Intensity", kWordIntensity, 1, false),
        EFFECT_FLOAT("StartTime", kWordStartTime, 0, true),
        {"GetEffectStartRandom", GetEffectBit<14>, ""},
        {"SetEffectStartRandom", SetEffectBit<14, true>, ""},
        EFFECT_FLOAT("FadeTime", kWordFadeTime, 0, false),
        EFFECT_FLOAT("OnDelay", kWordOnDelay, 0, false),
        EFFECT_FLOAT("OnVariance", kWordOnVariance, 0, false),
        EFFECT_FLOAT("OnFlicker", kWordOnFlicker, 0, false),
        EFFECT_FLOAT("OffDelay", kWordOffDelay, 0, false),
        EFFECT_FLOAT("OffVariance", kWordOffVariance, 0, false),
        EFFECT_FLOAT("OffFlicker", kWordOffFlicker, 0, false),
        EFFECT_FLOAT("FlickerSpeed", kWordFlickerSpeed, 0, false),
        EFFECT_FLOAT("FlickerProbability", kWordFlickerProbability, 0, true),
        {"GetEffectMoveEffectType", GetEffectField<8>, ""},
        {"SetEffectMoveEffectType", SetEffectField<8, false>, ""},
        {"GetEffectMoveInLocalSpace", GetEffectBit<15>, ""},
        {"SetEffectMoveInLocalSpace", SetEffectBit<15, false>, ""},
        EFFECT_FLOAT("MoveDistanceX", kWordMoveDistanceX, 0, false),
        EFFECT_FLOAT("MoveDistanceY", kWordMoveDistanceY, 0, false),
        EFFECT_FLOAT("MoveDistanceZ", kWordMoveDistanceZ, 0, false),
        EFFECT_FLOAT("MoveSpeedX", kWordMoveSpeedX, 0, false),
        EFFECT_FLOAT("MoveSpeedY", kWordMoveSpeedY, 0, false),
        EFFECT_FLOAT("MoveSpeedZ", kWordMoveSpeedZ, 0, false),
        {"GetEffectRotateEffectType", GetEffectField<11>, ""},
        {"SetEffectRotateEffectType", SetEffectField<11, false>, ""},
        {"GetEffectRotateInLocalSpace", GetEffectBit<16>, ""},
        {"SetEffectRotateInLocalSpace", SetEffectBit<16, false>, ""},
        EFFECT_FLOAT("RotateSpeedX", kWordRotateSpeedX, 0, false),
        EFFECT_FLOAT("RotateSpeedY", kWordRotateSpeedY, 0, false),
        EFFECT_FLOAT("RotateSpeedZ", kWordRotateSpeedZ, 0, false),
        EFFECT_FLOAT("RotateSweepAngle", kWordSweepAngle, 0, false),
        EFFECT_FLOAT("ProjTextureSpeedX", kWordProjSpeedX, 0, false),
        EFFECT_FLOAT("ProjTextureSpeedY", kWordProjSpeedY, 0, false),
        EFFECT_FLOAT("ProjTextureTileX", kWordProjTileX, 1, false),
        EFFECT_FLOAT("ProjTextureTileY", kWordProjTileY, 1, false),
    };
    // Second names, bound to the functions they stand for.
    constexpr const char* kAliases[][2] = {
        {"IsEnabled", "GetEnabled"},
        {"GetConeScale", "GetShadowScale"},
        {"GetShadowSplitFar", "GetShadowSplit"},
        {"GetProjTexture", "GetProjTexName"},
        {"GetProjTexTileX", "GetEffectProjTextureTileX"},
        {"GetProjTexTileY", "GetEffectProjTextureTileY"},
        {"Enable", "SetEnabled"},
        {"SetConeScale", "SetShadowScale"},
        {"SetShadowSplitFar", "SetShadowSplit"},
        {"SetProjTexture", "SetProjTexName"},
        {"SetProjTexTileX", "SetEffectProjTextureTileX"},
        {"SetProjTexTileY", "SetEffectProjTextureTileY"},
    };
    // The size is fixed before anything is appended, so an alias can refer only to an original
    // name and not to another alias.
    const size_t own = t.size();
    for (const auto& alias : kAliases)
        for (size_t i = 0; i < own; ++i)
            if (std::strcmp(t[i].name, alias[1]) == 0) {
                // "Enable", for instance, finds the record of "SetEnabled" and adds one with the
                // same function. Records are reached by index because push_back may move the
                // storage. An alias whose target is not in the table adds nothing.
                t.push_back({alias[0], t[i].function, ""});
                break;
            }
    return t;
}

#undef LIGHT_FLOAT
#undef LIGHT_FLAG
#undef EFFECT_FLOAT

} // namespace
} // namespace LightScript

std::span<const MorvekLua::FunctionRecord> LightScriptFunctions()
{
    // Built on the first call and unchanged afterwards, so the span handed out stays valid for the
    // rest of the program.
    static const std::vector<MorvekLua::FunctionRecord> table = LightScript::BuildLightTable();
    return table;
}

} // namespace Morvek
