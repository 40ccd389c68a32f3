// Script module "game", mini games: level scripts start, query and end the
// player's quick-time tests and push the mini-game input map. Every
// function takes the player Ren first; for any other Ren it reads nothing
// more and gives its neutral result (false, or -1 for each query value).
// The tests advance in the player's frame, not here.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/player/MiniGames.h"
#include "game/player/PlayerDravn.h"

#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>
#include <algorithm>

namespace Morvek {
namespace GameMiniGames {
namespace {

using namespace GameScript;

MiniGameSet* GamesOf(lua_State* L)
{
    PlayerDravn* player = GetPlayerDravn(MorvekLua::ToRenID(L, 1));
    return player ? &player->mMiniGames : nullptr;
}

float Number(lua_State* L, int index) { return float(luaL_checknumber(L, index)); }
int32_t Integer(lua_State* L, int index) { return MorvekLua::CheckLuaInt32(L, index); }

int PushStates(lua_State* L, int state, std::initializer_list<float> values)
{
    lua_pushinteger(L, state);
    for (float value : values)
        lua_pushnumber(L, value);
    return 1 + int(values.size());
}

int PushMiniGameInput(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    lua_pushboolean(L, games && games->PushInput(ToBool(L, 2)));
    return 1;
}

int PopMiniGameInput(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->PopInput();
    lua_pushboolean(L, games != nullptr);
    return 1;
}

// The button match scripts use is the set's first.
int StartButtonMatchTest(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->mButtonMatch[0].Init(Integer(L, 2), Number(L, 3), ToBool(L, 4));
    lua_pushboolean(L, games != nullptr);
    return 1;
}

int GetButtonMatchTestState(lua_State* L)
{
    const MiniGameSet* games = GamesOf(L);
    return PushStates(L, games ? games->mButtonMatch[0].GetState() : -1, {});
}

int EndButtonMatchTest(lua_State* L)
{
    if (MiniGameSet* games = GamesOf(L))
        games->mButtonMatch[0].RequestEnd();
    return 1;
}

int StartButtonSwingMeterTest(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->mSwingMeter.Start(Integer(L, 2), Number(L, 3), Number(L, 4), Number(L, 5), Integer(L, 6), ToBool(L, 7), ToBool(L, 8),
                                 true, 0.5f, 0.1f, -0.1f);
    lua_pushboolean(L, games != nullptr);
    return 1;
}

int GetButtonSwingMeterTestState(lua_State* L)
{
    const MiniGameSet* games = GamesOf(L);
    if (!games)
        return PushStates(L, -1, {-1.0f, -1.0f});
    const MiniGameButtonSwingMeter& meter = games->mSwingMeter;
    return PushStates(L, meter.GetState(), {meter.GetMeterPct(), meter.mMarkerTime});
}

int EndButtonSwingMeterTest(lua_State* L)
{
    if (MiniGameSet* games = GamesOf(L))
        games->mSwingMeter.RequestEnd();
    return 1;
}

int StartButtonMashTest(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->mButtonMash.Init(Integer(L, 2), Number(L, 3), Number(L, 4), Number(L, 5), Number(L, 6), Number(L, 7), ToBool(L, 8),
                                ToBool(L, 9));
    lua_pushboolean(L, games != nullptr);
    return 1;
}

int GetButtonMashTestState(lua_State* L)
{
    const MiniGameSet* games = GamesOf(L);
    return games ? PushStates(L, games->mButtonMash.GetState(), {games->mButtonMash.mPct}) : PushStates(L, -1, {-1.0f});
}

// A full glaive lock's balance as a meter: half full as it starts, a step
// for each point either side wins, full when the player wins; -1 and -1
// without a full lock running.
int GetGlaiveLockState(lua_State* L)
{
    const PlayerDravn* player = GetPlayerDravn(MorvekLua::ToRenID(L, 1));
    const PlayerDravn::GlaiveLockData* lock = player ? &player->mGlaiveLock : nullptr;
    if (!lock || !lock->mRunning || lock->mIsMiniLock || lock->mPresses <= 0)
        return PushStates(L, -1, {-1.0f});
    const float balance = std::clamp(float(lock->mCount) / float(lock->mPresses), -1.0f, 1.0f);
    return PushStates(L, 0, {0.5f + 0.5f * balance});
}

int EndButtonMashTest(lua_State* L)
{
    if (MiniGameSet* games = GamesOf(L))
        games->mButtonMash.RequestEnd();
    return 1;
}

int StartStickSwipeTest(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->mStickSwipe.Init(Integer(L, 2), Number(L, 3), Number(L, 4), Number(L, 5), ToBool(L, 6));
    lua_pushboolean(L, games != nullptr);
    return 1;
}

int GetStickSwipeTestState(lua_State* L)
{
    const MiniGameSet* games = GamesOf(L);
    return PushStates(L, games ? games->mStickSwipe.GetState() : -1, {});
}

int EndStickSwipeTest(lua_State* L)
{
    if (MiniGameSet* games = GamesOf(L))
        games->mStickSwipe.RequestEnd();
    return 1;
}

int StartStickRockTest(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->mStickRock.Init(Integer(L, 2), Integer(L, 3), Number(L, 4), Number(L, 5), Number(L, 6), Number(L, 7), Number(L, 8),
                               Number(L, 9), Number(L, 10), ToBool(L, 11), ToBool(L, 12));
    lua_pushboolean(L, games != nullptr);
    return 1;
}

int GetStickRockTestState(lua_State* L)
{
    const MiniGameSet* games = GamesOf(L);
    return games ? PushStates(L, games->mStickRock.GetState(), {games->mStickRock.mPct}) : PushStates(L, -1, {-1.0f});
}

int EndStickRockTest(lua_State* L)
{
    if (MiniGameSet* games = GamesOf(L))
        games->mStickRock.RequestEnd();
    return 1;
}

int StartStickStruggleTest(lua_State* L)
{
    MiniGameSet* games = GamesOf(L);
    if (games)
        games->mStickStruggle.Init(Integer(L, 2), Number(L, 3), Number(L, 4), Number(L, 5), Number(L, 6), Number(L, 7), Number(L, 8),
                                   Number(L, 9), Number(L, 10), Number(L, 11), Number(L, 12));
    lua_pushboolean(L, games != nullptr);
    return 1;
}

// The state only, although the other fill tests give their percentage too.
int GetStickStruggleTest(lua_State* L)
{
    const MiniGameSet* games = GamesOf(L);
    return PushStates(L, games ? games->mStickStruggle.GetState() : -1, {});
}

int EndStickStruggleTest(lua_State* L)
{
    if (MiniGameSet* games = GamesOf(L))
        games->mStickStruggle.RequestEnd();
    return 1;
}

const Function kFunctions[] = {
    {"PushMiniGameInput", PushMiniGameInput, "( playerRen, bDisablePrior ) = ( bPushed ) 'Pushes the mini-game controls on the player's controller'"},
    {"PopMiniGameInput", PopMiniGameInput, "( playerRen ) = ( bPlayer ) 'Removes the mini-game controls'"},
    {"StartButtonMatchTest", StartButtonMatchTest, "( playerRen, button, timeOut, bFailOnMismatch ) = ( bStarted ) 'Press the button in time'"},
    {"GetButtonMatchTestState", GetButtonMatchTestState, "( playerRen ) = ( state ) 'miniGameTestState; -1 for a Ren that is no player'"},
    {"EndButtonMatchTest", EndButtonMatchTest, "( playerRen ) = nil 'Ends the test'"},
    {"StartButtonSwingMeterTest", StartButtonSwingMeterTest, "( playerRen, button, meterTime, openTime, closeTime, loopCount, bRebound, bFailOnMiss ) = ( bStarted ) 'Press the button while the marker is in the window'"},
    {"GetButtonSwingMeterTestState", GetButtonSwingMeterTestState, "( playerRen ) = ( state, fill, time ) 'The state, where the marker stands in the window (1 at its centre) and the time in the loop'"},
    {"EndButtonSwingMeterTest", EndButtonSwingMeterTest, "( playerRen ) = nil 'Ends the test'"},
    {"StartButtonMashTest", StartButtonMashTest, "( playerRen, button, timeOut, startPct, gainRate, lossRate, succeedPct, bFailAtZero, bSucceedAtFull ) = ( bStarted ) 'Press the button fast enough to fill the bar'"},
    {"GetButtonMashTestState", GetButtonMashTestState, "( playerRen ) = ( state, pct ) 'The state and the fill'"},
    {"GetGlaiveLockState", GetGlaiveLockState, "( playerRen ) = ( state, fill ) 'A full glaive lock running (0, else -1) and its balance as a fill, half at the start, full at the player's win'"},
    {"EndButtonMashTest", EndButtonMashTest, "( playerRen ) = nil 'Ends the test'"},
    {"StartStickSwipeTest", StartStickSwipeTest, "( playerRen, stick, timeOut, startAngle, endAngle, bFailOnMismatch ) = ( bStarted ) 'Sweep the stick from one angle (degrees, 0 up) to the other'"},
    {"GetStickSwipeTestState", GetStickSwipeTestState, "( playerRen ) = ( state ) 'The state'"},
    {"EndStickSwipeTest", EndStickSwipeTest, "( playerRen ) = nil 'Ends the test'"},
    {"StartStickRockTest", StartStickRockTest, "( playerRen, stick, style, timeOut, clearZone, innerDeadZone, startPct, gainRate, lossRate, succeedPct, bFailAtZero, bSucceedAtFull ) = ( bStarted ) 'Rock the stick fast enough to fill the bar'"},
    {"GetStickRockTestState", GetStickRockTestState, "( playerRen ) = ( state, pct ) 'The state and the fill'"},
    {"EndStickRockTest", EndStickRockTest, "( playerRen ) = nil 'Ends the test'"},
    {"StartStickStruggleTest", StartStickStruggleTest, "( playerRen, stick, timeOut, timeUntilCharged, gainRate, lossRate, innerDeadZone, speed, outerRadius, innerRadius, pipDriftSpeed, pipNoiseSpeed ) = ( bStarted ) 'Hold the drifting marker in the target'"},
    {"GetStickStruggleTest", GetStickStruggleTest, "( playerRen ) = ( state ) 'The state'"},
    {"EndStickStruggleTest", EndStickStruggleTest, "( playerRen ) = nil 'Ends the test'"},
};

} // namespace
} // namespace GameMiniGames

void AddGameMiniGameFunctions() { GameScript::AddFunctions("game", GameMiniGames::kFunctions); }

} // namespace Morvek
