// Vazid points and level-up: points gathered in the progression record, the
// game scripts' four level formulas, and the level gained when the points
// reach the current level's threshold.
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerMessages.h"

#include "engine/base/GameMessageMgr.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <lua.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

namespace {

// The cap is tested after the level is raised, so LevelUp at level 99 computes 100, puts 99 back
// and pays no reward.
constexpr int kMaxLevel = 99;

// LevelUp tests levelUpMessage before it calls it, so the hook may stay empty.
ProgressionUIHooks gProgressionUI;

// game.<formula>(level) with one result, under the script lock; the stack
// is as before on every path. False when the call fails or answers no
// number (a string of digits counts as one).
bool CallLevelFormula(const char* caller, const char* formula, int level, double& out)
{
    out = 0.0;
    lua_State* L = MorvekLua::GetState();
    if (!L)
        return false;
    // The lock is held until return, so it also covers the restoring of the stack below.
    MorvekLua::StateLock lock(caller);
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "game");
    bool called = false;
    // Indexing a value that is not a table would raise a Lua error outside any protected call,
    // hence the test. A missing formula is no such problem: it pushes nil, and the call of nil
    // fails inside PCall.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, formula);
        lua_pushinteger(L, level);
        if (MorvekLua::PCall(L, 1, 1) && lua_isnumber(L, -1)) {
            out = lua_tonumber(L, -1);
            called = true;
        }
    }
    // Drops whatever was pushed, be it the table, the result or an error message.
    lua_settop(L, top);
    return called;
}

// Rewards are whole spheres: the fraction is cut off, so 2.9 pays 2. A failed call, a NaN or an
// infinity pays 0, since converting the last two to int is undefined.
int SphereReward(const char* caller, const char* formula, int level)
{
    double value = 0.0;
    if (!CallLevelFormula(caller, formula, level, value) || !std::isfinite(value))
        return 0;
    return int(value);
}

} // namespace

ProgressionUIHooks& GetProgressionUIHooks() { return gProgressionUI; }

std::span<const jov::ServiceSlot> ProgressionUIHooks::Slots()
{
    // Static, because the returned span only points at the array and must outlive this call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(ProgressionUIHooks, levelUpMessage),
        JOV_SERVICE_SLOT(ProgressionUIHooks, pendingFlags),
    };
    return kSlots;
}

MsgNotifyLevelUp::MsgNotifyLevelUp(int32_t newLevel) : GameMessage(Type(), MessageGroupCrc(MessageGroup::Level))
{
    InitPayload(Fields{newLevel});
}

void MsgNotifyLevelUp::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaInt(L, "NewLevel", Get().newLevel, tableIndex);
}

MsgVurorLockStarted::MsgVurorLockStarted(uint32_t type) : GameMessage(Type(), MessageGroupCrc(MessageGroup::Vurizize))
{
    InitPayload(Fields{type});
}

void MsgVurorLockStarted::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "type", Get().type, tableIndex);
}

void RegisterPlayerMessages()
{
    MsgNotifyLevelUp::Type();
    MsgNotifyGlaiveLock::Type();
    MsgVurorLockStarted::Type();
}

// Nothing is gathered while the profile's ranks are in use. Otherwise both counts grow, while
// mLastVurorAward keeps just the latest amount.
void PlayerDravnPersistance::AddVurorPoints(float amount)
{
    if (mData.mUseProfileRanks)
        return;
    mLastVurorAward = amount;
    mData.mVurorPoints += amount;
    mData.mVurorPointsTotal += amount;
}

// False for a failed call and for NaN. An infinite answer counts as a number, and no finite amount
// of points reaches it.
bool PlayerDravnPersistance::GetVurorPointsForLevel(int level, float& out)
{
    double value = 0.0;
    const bool called = CallLevelFormula("GetVurorPointsForLevel", "CalcPointsForLevel", level, value);
    out = called ? float(value) : 0.0f;
    return called && !std::isnan(out);
}

// Hides a failure: a failed call reads as 0 points here. A caller that must tell the two apart, as
// CheckLevelUp does, needs the overload with the bool.
float PlayerDravnPersistance::GetVurorPointsForLevel(int level)
{
    float points = 0.0f;
    GetVurorPointsForLevel(level, points);
    return points;
}

int PlayerDravnPersistance::GetVurorSphereRewardForLevel(int level)
{
    return SphereReward("GetVurorSphereRewardForLevel", "CalcVurorSphereRewardForLevel", level);
}

int PlayerDravnPersistance::GetTalentSphereRewardForLevel(int level)
{
    return SphereReward("GetTalentSphereRewardForLevel", "CalcTalentSphereRewardForLevel", level);
}

int PlayerDravnPersistance::GetComboSphereRewardForLevel(int level)
{
    return SphereReward("GetComboSphereRewardForLevel", "CalcComboSphereRewardForLevel", level);
}

void PlayerDravnPersistance::LevelUp()
{
    if (mData.mUseProfileRanks)
        return;
    const uint8_t old = mData.mLevel;
    mData.mLevel = uint8_t(old + 1);
    // 255 + 1 wraps to 0 in a uint8_t. The level becomes 1 instead, without rewards or messages.
    if (old == 255) {
        mData.mLevel = 1;
        return;
    }
    if (mData.mLevel > kMaxLevel) {
        mData.mLevel = kMaxLevel;
        return;
    }
    const int level = mData.mLevel;
    // The order of these three is the index order of mSpheres and mSpheresTotal, and of the
    // arguments of levelUpMessage.
    const int rewards[kNumSphereKinds] = {GetVurorSphereRewardForLevel(level), GetTalentSphereRewardForLevel(level),
                                          GetComboSphereRewardForLevel(level)};
    for (int kind = 0; kind < kNumSphereKinds; ++kind) {
        // The held spheres stop at kMaxSpheres, the total does not. With 3 spheres of room and a
        // reward of 5, the held count rises by 3 and the total by 5.
        mData.mSpheres[kind] = std::min(mData.mSpheres[kind] + rewards[kind], kMaxSpheres);
        mData.mSpheresTotal[kind] += rewards[kind];
    }
    if (gProgressionUI.levelUpMessage)
        gProgressionUI.levelUpMessage(rewards[0], rewards[1], rewards[2]);
    const RenID hero = mBoundRen;
    // A key of 0 means that the Ren names no level-up effect.
    if (const uint32_t effect = RenAttribGetAssetKey(hero, NameCrc("Orsek_Levelup_VFX")); effect && RenIsValid(hero))
        if (GetQuorvaneServices().startEffect)
            GetQuorvaneServices().startEffect(hero, effect);
    if (gpGameMessageMgr && RenIsValid(hero))
        gpGameMessageMgr->SendMessage(MsgNotifyLevelUp(level), hero, hero);
    PlayerDravn::LogLevelUp(level);
}

void PlayerDravn::CheckLevelUp()
{
    if (!mProgression)
        return;
    // A points formula that fails gives no threshold at all: no level is
    // gained (a threshold of 0 would pass every frame and pay every level).
    float threshold = 0.0f;
    if (!PlayerDravnPersistance::GetVurorPointsForLevel(mProgression->GetLevel(), threshold)) {
        if (!mLevelFormulaReported)
            std::fprintf(stderr, "player: the script formula game.CalcPointsForLevel(%d) gives no number; no level is gained\n",
                         int(mProgression->GetLevel()));
        // Stays set, so a broken formula is reported once and not at each check.
        mLevelFormulaReported = true;
        return;
    }
    // Written as a negated >= so that NaN points gain no level. One call gains one level at most.
    // LevelUp takes no points off, so after a large award the later calls go on as long as the
    // points also reach the next level's threshold.
    if (!(mProgression->Data().mVurorPoints >= threshold))
        return;
    if (mGameComp)
        mGameComp->RefillHealth();
    if (mCharacter)
        mCharacter->energy.Refill();
    mProgression->LevelUp();
}

} // namespace Morvek
