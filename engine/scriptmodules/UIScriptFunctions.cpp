// "ui": the presentation runtime's elements and contracts, events, load
// screens and UI script text, the HUD and subtitles, messages, tutorials and
// HUD widgets, the mini games' widgets, the player's objective progress, the
// language and string tables, and interface sounds and music. Every
// function forwards to the UI manager, the game's UI notices, the region
// manager, the audio and music managers or the progression record of
// profile 0, and does nothing (or answers its empty value) while its owner
// or its contract element is missing.
#include "engine/scriptmodules/EngineScriptTables.h"

#include "game/components/AudioManager.h"
#include "game/player/MiniGames.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/UIMiniGameWidgets.h"
#include "game/ui/UINotifications.h"

#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIElementAccess.h"

#include <lauxlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace Morvek {
namespace UIScript {
namespace {

// A text argument: the characters of a string; any other value, numbers
// included, is the empty text. Never fails.
const char* Text(lua_State* L, int index)
{
    // The characters belong to Lua and last while the argument is on the stack, so they are used
    // within the call. The type test comes first because lua_tostring would turn a number on the
    // stack into a string.
    return lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : "";
}

// Lua truth: false, nil and a missing argument are false; every other value is true, the number 0
// and the empty string included.
bool Flag(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

// lua_isnumber also accepts numeric strings, so "2.5" gives 2.5. A missing argument or any other
// value gives the default, and no Lua error is raised.
float OptionalNumber(lua_State* L, int index, float otherwise)
{
    return lua_isnumber(L, index) ? float(lua_tonumber(L, index)) : otherwise;
}

// Returns the count of pushed results, so a script function can end with "return PushBool(...)".
int PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

KivraManager* UI()
{
    return gpKivraManager;
}

// The element of a contract class: the first registered, the first active
// else the first, or the first active only. None without a presentation.
Kivra::CElement* Element(const char* contract)
{
    // Finds the element even while it is inactive, which lets the swing meter and the mini game
    // contract be prepared before they are shown.
    return UI() ? UI()->FindContractElement(contract) : nullptr;
}
Kivra::CElement* ActiveElement(const char* contract)
{
    // Used by the general attribute functions, so they can still reach an element while none of
    // the contract is active.
    return UI() ? UI()->FindActiveContractElement(contract, true) : nullptr;
}
Kivra::CElement* FirstActiveElement(const char* contract)
{
    // No fallback here: with no active element the result is null, and the setters below then do
    // nothing.
    return UI() ? UI()->FindGlobalActiveContractElement(contract) : nullptr;
}

// The three setters take null as "nothing to do", so callers hand over a lookup's result untested.
// The attribute name is turned into its id only once there is an element to write to.
void SetBoolOn(Kivra::CElement* element, const char* attribute, bool value)
{
    if (element)
        UISetElementBool(element, GetKivraAttributeId(attribute), value);
}
void SetStringOn(Kivra::CElement* element, const char* attribute, const char* value)
{
    if (element)
        UISetElementString(element, GetKivraAttributeId(attribute), value);
}
void SetFloatOn(Kivra::CElement* element, const char* attribute, float value)
{
    if (element)
        UISetElementFloat(element, GetKivraAttributeId(attribute), value);
}

// ---- the UI runtime ---------------------------------------------------------

int Enable(lua_State* L)
{
    if (UI())
        UI()->Enable(Text(L, 1), Flag(L, 2));
    return 0;
}

int IsEnabled(lua_State* L)
{
    return PushBool(L, UI() && UI()->IsEnabled(Text(L, 1)));
}

int EnableContract(lua_State* L)
{
    if (UI())
        UI()->EnableContract(Text(L, 1), Flag(L, 2));
    return 0;
}

int IsContractEnabled(lua_State* L)
{
    return PushBool(L, UI() && UI()->IsContractEnabled(Text(L, 1)));
}

// ( event, contract ): the event on the active elements of the contract class.
int FireEvent(lua_State* L)
{
    // The argument order turns round: a script passes the event first, the manager takes the
    // contract first. FireEvent("open", "BossContract") arrives as FireEvent("BossContract",
    // "open").
    if (UI())
        UI()->FireEvent(Text(L, 2), Text(L, 1));
    return 0;
}

int SetPath(lua_State* L)
{
    if (UI())
        UI()->SetPresentationPath(Text(L, 1));
    return 0;
}

int LoadScreen(lua_State* L)
{
    KivraManager::PresentationLoadRequest request;
    request.flags = 0;
    request.SetScreenName(Text(L, 1));   // the first 123 characters
    if (UI())
        UI()->LoadScreen(request);
    return 0;
}

// Text in the UI's own script state, never the game's.
int DoScript(lua_State* L)
{
    if (UI())
        UI()->RunLuaScript(Text(L, 1), Text(L, 2));
    return 0;
}

// Show and Hide are a pair: UISetContractString brings the tagged elements up and UIHideElements
// takes them down. SetBossMeter uses the same two calls to swap the minimap and the boss meter.
int Show(lua_State* L)
{
    UISetContractString(Text(L, 1));
    return 0;
}

int Hide(lua_State* L)
{
    UIHideElements(Text(L, 1));
    return 0;
}

int HudFadeTo(lua_State* L)
{
    // The manager is tested before the arguments are read, so without one even a wrong opacity
    // raises no error. With one, an opacity that is not numeric raises a Lua error.
    if (!UI())
        return 0;
    const float opacity = float(luaL_checknumber(L, 1));
    // Without a numeric second argument the time is 0. The test before luaL_checknumber means this
    // argument never raises an error.
    const float seconds = lua_isnumber(L, 2) ? float(luaL_checknumber(L, 2)) : 0.0f;
    UI()->HudFadeTo(opacity, seconds);
    return 0;
}

int HudEnable(lua_State* L)
{
    if (UI())
        UI()->HudEnable(Flag(L, 1));
    return 0;
}

int ShowSubtitle(lua_State* L)
{
    const char* text = Text(L, 1);
    // ShowSubtitle("text") asks for 10 seconds, ShowSubtitle("text", 3) for 3.
    const float seconds = OptionalNumber(L, 2, 10.0f);
    if (UI())
        UI()->ShowSubtitle(text, seconds);
    return 0;
}

int HideSubtitle(lua_State*)
{
    if (UI())
        UI()->HideSubtitle();
    return 0;
}

// The debug message window is not part of this build.
int DisplayMsg(lua_State* L)
{
    (void)Text(L, 1);
    return 0;
}

// ---- contract attributes ------------------------------------------------------

int SetBool(lua_State* L)
{
    SetBoolOn(ActiveElement(Text(L, 1)), Text(L, 2), Flag(L, 3));
    return 0;
}

int GetBool(lua_State* L)
{
    Kivra::CElement* element = ActiveElement(Text(L, 1));
    // False stands for three cases a script cannot tell apart: no element, no value to read (the
    // default given here) and an attribute that is false.
    return PushBool(L, element && UIGetElementBool(element, GetKivraAttributeId(Text(L, 2)), false));
}

int SetFloat(lua_State* L)
{
    // luaL_checknumber raises a Lua error for a value that is not numeric, so a wrong type shows
    // up whether or not the contract is loaded.
    const float value = float(luaL_checknumber(L, 3));   // read even without the element
    SetFloatOn(ActiveElement(Text(L, 1)), Text(L, 2), value);
    return 0;
}

int GetFloat(lua_State* L)
{
    Kivra::CElement* element = ActiveElement(Text(L, 1));
    // 0 is both the default for the attribute and the answer without an element.
    lua_pushnumber(L, element ? UIGetElementFloat(element, GetKivraAttributeId(Text(L, 2)), 0.0f) : 0.0f);
    return 1;
}

int SetString(lua_State* L)
{
    SetStringOn(ActiveElement(Text(L, 1)), Text(L, 2), Text(L, 3));
    return 0;
}

int GetString(lua_State* L)
{
    Kivra::CElement* element = ActiveElement(Text(L, 1));
    // lua_pushstring makes Lua's own copy, so the script's value does not depend on the element
    // living on.
    lua_pushstring(L, element ? UIGetElementString(element, GetKivraAttributeId(Text(L, 2))) : "");
    return 1;
}

// ---- localisation -------------------------------------------------------------

int SetLanguage(lua_State* L)
{
    if (RegionManager* region = gpRegionManager) {
        // The language is set before the tables are loaded, so that the load runs under the new
        // language. The other way round, the tables would be loaded while the old language was
        // still set.
        region->SetLanguage(Text(L, 1), true);
        region->LoadStringTables(true);
    }
    return 0;
}

// Only the boolean false as argument 3 keeps the tables from loading again.
int AddStringTable(lua_State* L)
{
    if (RegionManager* region = gpRegionManager) {
        region->AddStringTable(Text(L, 1), Flag(L, 2) ? 1 : 0);
        // A missing third argument, nil or 0 all load the tables again. A script that adds several
        // tables can pass false for all but the last, and so load them once.
        if (!(lua_isboolean(L, 3) && !lua_toboolean(L, 3)))
            region->LoadStringTables(true);
    }
    return 0;
}

int IsRegionJP(lua_State* L)
{
    // IsRegionJP is static and needs no object; the pointer test makes the answer false for as
    // long as there is no region manager.
    return PushBool(L, gpRegionManager && RegionManager::IsRegionJP());
}

// ---- audio --------------------------------------------------------------------

uint32_t CueKey(lua_State* L, int index)
{
    // Unlike Text, this accepts a number, which lua_tostring turns into its text before the
    // lookup. The key is 0 when the argument is neither string nor number, or when there is no
    // audio manager.
    if (!lua_isstring(L, index) || !gpAudioManager)
        return 0;
    return gpAudioManager->GetAudioCueCrc(lua_tostring(L, index));
}

// Gives the same results as OptionalNumber: luaL_checknumber is reached only for values
// lua_isnumber has accepted, so its error cannot occur.
float OptionalStrictNumber(lua_State* L, int index, float otherwise)
{
    return lua_isnumber(L, index) ? float(luaL_checknumber(L, index)) : otherwise;
}

int AudioPlay(lua_State* L)
{
    // A cue argument that is not a string or number still leads to a call below, with key 0.
    const uint32_t cue = CueKey(L, 1);
    const float volume = OptionalStrictNumber(L, 2, 1.0f);
    if (gpAudioManager)
        gpAudioManager->PlayCueAtListener(cue, volume);
    return 0;
}

int AudioPlayMusic(lua_State* L)
{
    // The key comes from the audio manager although the music manager plays it. With the music
    // manager alone, PlayMusic is called with key 0.
    const uint32_t cue = CueKey(L, 1);
    // The default volume is 0 here, not 1 as in AudioPlay, and the default fade is 0.1.
    const float volume = OptionalStrictNumber(L, 2, 0.0f);
    const float fadeIn = OptionalStrictNumber(L, 3, 0.1f);
    if (gpMusicManager)
        gpMusicManager->PlayMusic(0, cue, 1, 3, volume, fadeIn);
    return 0;
}

int AudioStopMusic(lua_State* L)
{
    const float fadeOut = OptionalStrictNumber(L, 1, 0.1f);
    // The 0, 1 and 3 are the values AudioPlayMusic passes to PlayMusic around the cue, so a change
    // to one call belongs in the other too.
    if (gpMusicManager)
        gpMusicManager->StopMusic(0, 1, 3, fadeOut);
    return 0;
}

// ---- messages, tutorials and HUD widgets ----------------------------------------

int MessagePlayer(lua_State* L)
{
    // The console has no function of its own: a message is the "description" attribute of its
    // contract, and each new message replaces the one before.
    SetStringOn(ActiveElement("consoleContract"), "description", Text(L, 1));
    return 0;
}

// The notice is a template argument, so each use in the table below becomes a plain function with
// Lua's signature and needs no upvalue. A new notice that takes one text needs a table line and no
// further code.
template <void (*Notice)(const char*)>
int TextNotice(lua_State* L)
{
    Notice(Text(L, 1));
    return 0;
}

// A call without an argument passes false, so ShowLevelUpIcon() hides the icon.
template <void (*Notice)(bool)>
int FlagNotice(lua_State* L)
{
    Notice(Flag(L, 1));
    return 0;
}

// Arguments from the script are ignored.
template <void (*Notice)()>
int PlainNotice(lua_State*)
{
    Notice();
    return 0;
}

int TriggerLevelMessage(lua_State* L)
{
    // The three numbers go on in the script's order: power, talent, combo.
    UITriggerLevelMessage(MorvekLua::ToLuaInt32(L, 1), MorvekLua::ToLuaInt32(L, 2), MorvekLua::ToLuaInt32(L, 3));
    return 0;
}

// The flag as given. (Storing true whatever is passed would leave scripts
// no way to clear the first level-up once it was shown.)
int SetFirstLevelUp(lua_State* L)
{
    SetBoolOn(ActiveElement("UIContract"), "firstLevelUp", Flag(L, 1));
    return 0;
}

int ShowTutorialMenuButton(lua_State* L)
{
    UIShowTutorialMenuButton(Text(L, 1), Text(L, 2), Text(L, 3), Text(L, 4));
    return 0;
}

int ShowTrainingBox(lua_State* L)
{
    // Trailing texts may be left out; each missing one arrives as the empty text, never as null.
    UIShowTrainingBox(Text(L, 1), Text(L, 2), Text(L, 3), Text(L, 4), Text(L, 5), Text(L, 6));
    return 0;
}

int AreTutorialsOn(lua_State* L)
{
    // Without the profile manager no value is returned. The script sees nil, which an "if" treats
    // like false but a comparison with false does not.
    if (!gpProfilePersistanceMgr)
        return 0;
    return PushBool(L, gpProfilePersistanceMgr->GetOptions().mTutorialsShown != 0);
}

// Looked up anew on each call, and null when the manager or the record of profile 0 is missing.
// Every objective function below has to test for that.
PlayerDravnPersistance* Record()
{
    return gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByProfile(0) : nullptr;
}

int SetDoUpgradeTutorial(lua_State*)
{
    // Sets the flag and never clears it; an argument, even false, makes no difference.
    if (PlayerDravnPersistance* record = Record())
        record->Data().mDoUpgradeTutorial = 1;
    return 0;
}

// A time not above 0 shows nothing; NaN counts as above.
int ShowTimerMeter(lua_State* L)
{
    // A value that is not numeric raises a Lua error. 0 and -1 answer false and show nothing; 2.5
    // goes to the meter and answers true.
    const float seconds = float(luaL_checknumber(L, 1));
    if (seconds <= 0.0f)
        return PushBool(L, false);
    UIShowTimerMeter(seconds);
    return PushBool(L, true);
}

int SetBossMeter(lua_State* L)
{
    // Hiding reads no further argument and answers true in every case. The Ren last stored in
    // mBossMeterRen stays as it was.
    if (!Flag(L, 1)) {
        UISetContractString("minimap");
        UIHideElements("bossmeter");
        return PushBool(L, true);
    }
    // The meter replaces the minimap before the player is looked up, so the display changes even
    // when the answer is false.
    UISetContractString("bossmeter");
    UIHideElements("minimap");
    bool result = false;
    // Ren 0 means no player: it stands for a missing player manager too, and GetPlayerDravn is not
    // asked about it.
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    if (PlayerDravn* dravn = player != 0 ? GetPlayerDravn(player) : nullptr) {
        dravn->mBossMeterRen = MorvekLua::ToRenID(L, 2);
        // True tells that player 0 was there to take the Ren. It says nothing about the Ren itself
        // or about the name set below.
        result = true;
    }
    SetStringOn(ActiveElement("BossContract"), "bossName", Text(L, 3));
    return PushBool(L, result);
}

int SetBossMeterName(lua_State* L)
{
    // The element is looked up once and kept, so the answer tells whether there was one to take
    // the name.
    Kivra::CElement* element = ActiveElement("BossContract");
    SetStringOn(element, "bossName", Text(L, 1));
    return PushBool(L, element != nullptr);
}

// ---- mini games -----------------------------------------------------------------

int MiniGameSetButton(lua_State* L)
{
    // lua_type looks at the real type, so "2" goes to the named buttons and 2 to the numbered
    // ones. Argument 3 counts only with a number: MiniGameSetButton(2, true, true) passes all
    // three on.
    if (lua_type(L, 1) == LUA_TSTRING)
        UIMiniGameSetButton(lua_tostring(L, 1), Flag(L, 2));
    else
        UISetMiniGameButton(MorvekLua::ToLuaInt32(L, 1), Flag(L, 2), Flag(L, 3));
    return 0;
}

int MiniGameTriggerInitMsg(lua_State*)
{
    // The message is raised by setting the attribute to true; nothing here sets it back to false.
    SetBoolOn(Element("MiniGameContract1"), "bBeginMsg", true);
    return 0;
}

int SuppressGlaiveLockMiniGame(lua_State* L)
{
    // The sense turns round: suppressing passes false to the contract's show call. Lifting it
    // shows the contract first and then switches button 2 on.
    if (Flag(L, 1)) {
        UIShowMiniGameContract(false);
    } else {
        UIShowMiniGameContract(true);
        UISetMiniGameButton(2, true, false);
    }
    return 0;
}

// The mini games player 0 is running hide or show their widgets.
int SuppressVurorLockMiniGame(lua_State* L)
{
    const bool suppress = Flag(L, 1);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    PlayerDravn* dravn = player != 0 ? GetPlayerDravn(player) : nullptr;
    if (!dravn)
        return 0;
    MiniGameSet& games = dravn->mMiniGames;
    // The list is written out by hand, the three button matches and five single games. A game
    // added to MiniGameSet is not suppressed until it is added here as well. The pointers lead
    // into the player's own set and are used within this call.
    MiniGameBase* const all[] = {&games.mButtonMatch[0], &games.mButtonMatch[1], &games.mButtonMatch[2],
                                 &games.mSwingMeter,     &games.mButtonMash,     &games.mStickSwipe,
                                 &games.mStickRock,      &games.mStickStruggle};
    // The state is tested for false as well as for true. A game that ended while suppressed is
    // therefore not told to show its widget again when the script lifts the suppression.
    for (MiniGameBase* game : all)
        if (game->GetState() == MiniGameBase::kRunning)
            game->SuppressUI(suppress);
    return 0;
}

// No element: nothing, and no argument is read.
int SwingMeterSetup(lua_State* L)
{
    Kivra::CElement* element = Element("SwingmeterContract");
    if (!element)
        return 0;
    // All arguments are read before the first attribute is written. A time that is not numeric
    // raises a Lua error here and leaves the meter as it was, not half set up.
    const char* centre = Text(L, 1);
    const float total = float(luaL_checknumber(L, 2));
    const float successStart = float(luaL_checknumber(L, 3));
    const float successEnd = float(luaL_checknumber(L, 4));
    SetStringOn(element, "centerButton", centre);
    SetFloatOn(element, "swingLoopTotalTime", total);
    SetFloatOn(element, "swingSuccessStartTime", successStart);
    SetFloatOn(element, "swingSuccessEndTime", successEnd);
    return 0;
}

int SwingMeterSetTime(lua_State* L)
{
    // Setup goes to the first registered element, active or not, but the running time goes to an
    // active one alone. Without one the argument is not read, so a wrong value raises no error
    // then.
    if (Kivra::CElement* element = FirstActiveElement("SwingmeterContract"))
        SetFloatOn(element, "swingLoopTime", float(luaL_checknumber(L, 1)));
    return 0;
}

int SwingMeterButtonPressed(lua_State* L)
{
    // Like the time, a press counts only on an active meter; otherwise it is dropped.
    SetStringOn(FirstActiveElement("SwingmeterContract"), "pressedButton", Text(L, 1));
    return 0;
}

int SwingMeterSetResult(lua_State* L)
{
    // Result and opening message use the same lookup as the setup, so they reach the meter even
    // while it is inactive.
    SetBoolOn(Element("SwingmeterContract"), "result", Flag(L, 1));
    return 0;
}

int SwingMeterBeginMsg(lua_State*)
{
    SetBoolOn(Element("SwingmeterContract"), "bBeginMsg", true);
    return 0;
}

// The battle lives in two attributes of one contract: bDreadhullBattle tells whether it is on,
// sDreadhullBattleResult holds its state. Start and Hide change the first, the controller function
// the second, and End both.
int StartDreadhullBattleMinigame(lua_State*)
{
    SetBoolOn(Element("MiniGameContract1"), "bDreadhullBattle", true);
    return 0;
}

int EndDreadhullBattleMinigame(lua_State* L)
{
    Kivra::CElement* element = Element("MiniGameContract1");
    SetBoolOn(element, "bDreadhullBattle", false);
    // The battle is switched off first, then the result is written. A missing argument counts as
    // false and gives "lose".
    SetStringOn(element, "sDreadhullBattleResult", Flag(L, 1) ? "win" : "lose");
    return 0;
}

int HideDreadhullBattleMinigame(lua_State*)
{
    // Leaves the result text alone, so what End or the controller wrote is still there afterwards.
    SetBoolOn(Element("MiniGameContract1"), "bDreadhullBattle", false);
    return 0;
}

int MiniGameDreadhullBattleController(lua_State* L)
{
    // Passes any text through unchecked into the attribute that End fills with "win" or "lose";
    // the later call wins.
    SetStringOn(Element("MiniGameContract1"), "sDreadhullBattleResult", Text(L, 1));
    return 0;
}

// ---- objectives -----------------------------------------------------------------

bool SameText(const char* field, const char* text)
{
    // The length test also bounds strcmp: a text shorter than the field ends the comparison inside
    // it, even if the field had no terminator. A 70-character id never matches, not even the 63
    // characters Store kept of it.
    return std::strlen(text) < size_t(kObjectiveTextSize) && std::strcmp(field, text) == 0;
}

// Into a 64-byte field: at most 63 characters and the terminator.
void Store(char (&field)[kObjectiveTextSize], const char* text)
{
    // The "%s" keeps percent signs in a script's text from being read as formats. The array
    // reference lets sizeof see the whole field, where a plain pointer would give the pointer's
    // size.
    std::snprintf(field, sizeof(field), "%s", text);
}

int SetupPrimaryObj(lua_State* L)
{
    PlayerDravnPersistance* record = Record();
    if (!record)
        return PushBool(L, false);
    // Clearing comes before the new text is stored, since clearing afterwards could wipe it.
    record->ClearObjectives();
    Store(record->Data().mPrimaryObjective, Text(L, 1));
    record->Data().mPrimaryObjectiveStep = 0;
    return PushBool(L, true);
}

int SetPrimaryObjActual(lua_State* L)
{
    PlayerDravnPersistance* record = Record();
    if (!record)
        return PushBool(L, false);
    // Replaces the text alone; step and hints stay, unlike in SetupPrimaryObj. The table also
    // lists this function as SetBossName, so a boss name set that way takes the place of the
    // primary objective's text.
    Store(record->Data().mPrimaryObjective, Text(L, 1));
    return PushBool(L, true);
}

// ( anything, newId ): 1 when newId is already a hint up to the current
// step (which then becomes that hint's index), 2 when it is recorded as a
// new hint (a hint past the fifteenth is not stored) and the step advances,
// 3 without the progression manager; nothing without a record.
int SetPrimaryObj(lua_State* L)
{
    if (!gpPlayerDravnPersistanceManager) {
        lua_pushinteger(L, 3);
        return 1;
    }
    PlayerDravnPersistance* record = Record();
    if (!record)
        return 0;
    (void)Text(L, 1);
    const char* id = Text(L, 2);
    // A reference into the record, so each assignment to step below changes the stored progress.
    int32_t& step = record->Data().mPrimaryObjectiveStep;
    // From step 0, the new id "a" goes to slot 0 and step becomes 1, then "b" goes to slot 1 and
    // step becomes 2. Passing "a" again finds it at i = 0, sets step back to 0 and answers 1. The
    // second bound keeps a large step from reading past the array.
    for (int32_t i = 0; i <= step && i < kMaxObjectiveSteps; ++i)
        if (SameText(record->Data().mPrimaryObjectiveSteps[i], id)) {
            step = i;
            lua_pushinteger(L, 1);
            return 1;
        }
    // SetPrimaryObjStep stores any number, so step may be negative or too large here. Such a step
    // writes no hint, yet it still advances, -1 to 0 for instance, and the answer is still 2.
    if (step >= 0 && step < kMaxObjectiveSteps)
        Store(record->Data().mPrimaryObjectiveSteps[step], id);
    // Incrementing INT32_MAX would be signed overflow, so the step stays there.
    if (step < INT32_MAX)
        ++step;
    lua_pushinteger(L, 2);
    return 1;
}

// The field is a template argument, so one body serves the primary step and both step counts.
// Without a record the answer is 0, the same as a stored 0.
template <int32_t PlayerDravnPersistentData::*Field>
int GetCount(lua_State* L)
{
    const PlayerDravnPersistance* record = Record();
    lua_pushinteger(L, record ? record->Data().*Field : 0);
    return 1;
}

int SetPrimaryObjStep(lua_State* L)
{
    if (!lua_isnumber(L, 1))
        return PushBool(L, false);
    // The number is stored without a range check; SetPrimaryObj checks the step itself before it
    // uses it as an index.
    const int32_t step = MorvekLua::CheckLuaInt32(L, 1);
    if (PlayerDravnPersistance* record = Record())
        record->Data().mPrimaryObjectiveStep = step;
    // Echoes the argument even when there was no record to store it in, so the answer is no proof
    // that the step was kept.
    lua_pushinteger(L, step);
    return 1;
}

// Shared by the two step counts, and without a range check. An argument that is not numeric
// answers false and leaves the count alone.
template <int32_t PlayerDravnPersistentData::*Field>
int SetStepCount(lua_State* L)
{
    if (!lua_isnumber(L, 1))
        return PushBool(L, false);
    const int32_t count = MorvekLua::CheckLuaInt32(L, 1);
    if (PlayerDravnPersistance* record = Record())
        record->Data().*Field = count;
    return PushBool(L, gpPlayerDravnPersistanceManager != nullptr);
}

int SetupSecondaryObj(lua_State* L)
{
    // Argument 1 must be numeric or the call answers false, but its value is not used.
    if (!lua_isnumber(L, 1))
        return PushBool(L, false);
    const char* id = Text(L, 2);
    PlayerDravnPersistance* record = Record();
    // Starting the objective that is already current answers false and keeps its step, so a script
    // that runs twice does not throw progress away.
    if (!record || SameText(record->Data().mSecondaryObjective, id))
        return PushBool(L, false);
    Store(record->Data().mSecondaryObjective, id);
    // The step text begins as the objective's own id and step 0; SetSecondaryObj then replaces the
    // text and raises the step.
    Store(record->Data().mSecondaryObjectiveStepText, id);
    record->Data().mSecondaryObjectiveStep = 0;
    return PushBool(L, true);
}

int SetSecondaryObj(lua_State* L)
{
    const char* source = Text(L, 1);
    const char* next = Text(L, 2);
    PlayerDravnPersistance* record = Record();
    // The source has to be the id given to SetupSecondaryObj, not the last step text. That id is
    // not changed here, so after setup with "q" the calls ("q", "a") and ("q", "b") both match and
    // the step goes to 1, then 2.
    if (!record || !SameText(record->Data().mSecondaryObjective, source))
        return PushBool(L, false);
    Store(record->Data().mSecondaryObjectiveStepText, next);
    if (record->Data().mSecondaryObjectiveStep < INT32_MAX)
        ++record->Data().mSecondaryObjectiveStep;
    return PushBool(L, true);
}

int GetSecondaryObjStep(lua_State* L)
{
    const PlayerDravnPersistance* record = Record();
    // 0 is the answer for another objective and for a missing record, and equally for the current
    // objective before its first step.
    const bool current = record && SameText(record->Data().mSecondaryObjective, Text(L, 1));
    lua_pushinteger(L, current ? record->Data().mSecondaryObjectiveStep : 0);
    return 1;
}

int SetSecondaryObjStep(lua_State* L)
{
    if (!lua_isnumber(L, 1))
        return PushBool(L, false);
    const int32_t step = MorvekLua::CheckLuaInt32(L, 1);
    PlayerDravnPersistance* record = Record();
    if (record)
        record->Data().mSecondaryObjectiveStep = step;
    // The answer is a number, and 0 counts as true in Lua, so a script has to compare it with 1.
    // An argument that is not numeric answers the boolean false instead.
    lua_pushinteger(L, record ? 1 : 0);
    return 1;
}

// clang-format off
const MorvekLua::FunctionRecord kUIFunctions[] = {
    {"Enable", Enable, "( name, bEnable ) = nil 'switches a top-level UI element'"},
    {"IsEnabled", IsEnabled, "( name ) = ( bool ) 'whether the top-level UI element is on'"},
    {"EnableContract", EnableContract, "( contract, bEnable ) = nil 'switches a contract'"},
    {"IsContractEnabled", IsContractEnabled, "( contract ) = ( bool ) 'whether the contract is on'"},
    {"FireEvent", FireEvent, "( event, contract ) = nil 'fires the event on the contract's active elements'"},
    {"SetBool", SetBool, "( contract, attribute, bool ) = nil 'sets an attribute of the contract'"},
    {"GetBool", GetBool, "( contract, attribute ) = ( bool ) 'an attribute of the contract'"},
    {"SetFloat", SetFloat, "( contract, attribute, number ) = nil 'sets an attribute of the contract'"},
    {"GetFloat", GetFloat, "( contract, attribute ) = ( number ) 'an attribute of the contract'"},
    {"SetString", SetString, "( contract, attribute, string ) = nil 'sets an attribute of the contract'"},
    {"GetString", GetString, "( contract, attribute ) = ( string ) 'an attribute of the contract'"},
    {"SetPath", SetPath, "( path ) = nil 'the path presentations load from'"},
    {"SetLanguage", SetLanguage, "( code ) = nil 'the language, such as \"en\" or \"jp\"; the string tables load again'"},
    {"AddStringTable", AddStringTable, "( assetPath, bGlobal, [bReload] ) = nil 'adds a string table'"},
    {"doscript", DoScript, "( script, chunkName ) = nil 'runs the text in the UI's script state'"},
    {"AudioPlay", AudioPlay, "( cueName, [volume] ) = nil 'plays an interface sound'"},
    {"AudioPlayMusic", AudioPlayMusic, "( cueName, [volume], [fadeInTime] ) = nil 'plays music'"},
    {"AudioStopMusic", AudioStopMusic, "( [fadeOutTime] ) = nil 'stops the music'"},
    {"LoadScreen", LoadScreen, "( screen ) = nil 'loads a screen'"},
    {"Show", Show, "( tags ) = nil 'shows the HUD elements of the tags'"},
    {"Hide", Hide, "( tags ) = nil 'hides the HUD elements of the tags'"},
    {"ShowSubtitle", ShowSubtitle, "( text, [duration] ) = nil 'shows a subtitle (a string id or text)'"},
    {"HideSubtitle", HideSubtitle, "( ) = nil 'hides the subtitle'"},
    {"hudFadeTo", HudFadeTo, "( opacity, time ) = nil 'Fade HUD to given opacity (0-100) in the given amount of time (seconds)'"},
    {"hudEnable", HudEnable, "( bEnable ) = nil 'switches the HUD'"},
    {"MiniGameSetButton", MiniGameSetButton,
     "( button, bOn ) = nil 'a mini-game button such as \"matchA\", \"matchY\", \"mashA\" or \"mashB\"'"},
    {"ShowButtonMiniGame", FlagNotice<UIShowMiniGameContract>, "( bShow ) = nil 'shows the button mini game'"},
    {"MiniGameTriggerResult", FlagNotice<UIMiniGameTriggerResult>, "( bSuccess ) = nil 'the mini game's result'"},
    {"MiniGameTriggerInitMsg", MiniGameTriggerInitMsg, "( ) = nil 'the mini game's opening message'"},
    {"ShowTutorialBox", TextNotice<UIShowTutorialBox>, "( stringId ) = nil 'shows the tutorial box'"},
    {"HideTutorialBox", PlainNotice<UIHideTutorialBox>, "( ) = nil 'hides the tutorial box'"},
    {"ShowTutorialMenuButton", ShowTutorialMenuButton,
     "( label1, caption1, label2, caption2 ) = nil 'shows the tutorial menu buttons'"},
    {"HideTutorialMenuButton", PlainNotice<UIHideTutorialMenuButton>, "( ) = nil 'hides the tutorial menu buttons'"},
    {"ShowTrainingBox", ShowTrainingBox,
     "( message, button1, text1, button2, text2, text6 ) = nil 'shows the training box'"},
    {"HideTrainingBox", PlainNotice<UIHideTrainingBox>, "( ) = nil 'hides the training box'"},
    {"SuppressVurorLockMiniGame", SuppressVurorLockMiniGame, "( bSuppress ) = nil 'hides the running mini game's widget'"},
    {"SuppressGlaiveLockMiniGame", SuppressGlaiveLockMiniGame, "( bSuppress ) = nil 'hides the glaive lock's widget'"},
    {"ShowTimerMeter", ShowTimerMeter, "( totalTime ) = ( bool ) 'shows and starts the timer meter'"},
    {"HideTimerMeter", PlainNotice<UIHideTimerMeter>, "( ) = nil 'hides the timer meter'"},
    {"SetBossMeter", SetBossMeter, "( bShow, ren, name ) = ( bool ) 'shows the boss meter for the Ren, or the minimap'"},
    {"SetBossMeterName", SetBossMeterName, "( name ) = ( bool ) 'the boss meter's name'"},
    {"SwingMeterSetup", SwingMeterSetup,
     "( centerButton, totalSwingTime, successStartTime, successEndTime ) = nil 'sets up the swing meter'"},
    {"SwingMeterSetTime", SwingMeterSetTime, "( time ) = nil 'the swing meter's time'"},
    {"SwingMeterButtonPressed", SwingMeterButtonPressed, "( button ) = nil 'the button pressed on the swing meter'"},
    {"SwingMeterSetResult", SwingMeterSetResult, "( bSuccess ) = nil 'the swing meter's result'"},
    {"SwingMeterBeginMsg", SwingMeterBeginMsg, "( ) = nil 'the swing meter's opening message'"},
    {"AreTutorialsOn", AreTutorialsOn, "( ) = ( bool ) 'whether the profile wants tutorials'"},
    {"MessagePlayer", MessagePlayer, "( text ) = nil 'a message on the console'"},
    {"SetSecondaryObj", SetSecondaryObj, "( sourceId, newId ) = ( bool ) 'the next secondary objective'"},
    {"SetupSecondaryObj", SetupSecondaryObj, "( number, id ) = ( bool ) 'starts a secondary objective'"},
    {"SetPrimaryObj", SetPrimaryObj,
     "( ignored, newId ) = Error Code '1 = Objective Found, not Setting, 2 = Objective not Found, Setting, 3 = Error Occured not setting'"},
    {"SetupPrimaryObj", SetupPrimaryObj, "( id ) = ( bool ) 'starts a primary objective'"},
    {"SetPrimaryObjActual", SetPrimaryObjActual, "( id ) = ( bool ) 'the primary objective'"},
    {"GetPrimaryObjStep", GetCount<&PlayerDravnPersistentData::mPrimaryObjectiveStep>, "( ) = ( step ) 'the primary objective's step'"},
    {"SetPrimaryObjStep", SetPrimaryObjStep, "( step ) = ( step ) 'the primary objective's step'"},
    {"GetSecondaryObjStep", GetSecondaryObjStep, "( id ) = ( step ) 'the secondary objective's step'"},
    {"SetSecondaryObjStep", SetSecondaryObjStep, "( step ) = ( 1 or 0 ) 'the secondary objective's step'"},
    {"GetNumPrimaryObjStep", GetCount<&PlayerDravnPersistentData::mNumPrimaryObjectiveSteps>,
     "( ) = ( count ) 'the primary objective's steps'"},
    {"GetNumSecondaryObjStep", GetCount<&PlayerDravnPersistentData::mNumSecondaryObjectiveSteps>,
     "( ) = ( count ) 'the secondary objective's steps'"},
    {"SetNumPrimaryObjStep", SetStepCount<&PlayerDravnPersistentData::mNumPrimaryObjectiveSteps>,
     "( count ) = ( bool ) 'the primary objective's steps'"},
    {"SetNumSecondaryObjStep", SetStepCount<&PlayerDravnPersistentData::mNumSecondaryObjectiveSteps>,
     "( count ) = ( bool ) 'the secondary objective's steps'"},
    {"SetBossName", SetPrimaryObjActual, "( name ) = ( bool ) 'the boss's name as the primary objective'"},
    {"MiniGameStickRockUIActivate", FlagNotice<UIMiniGameStickRockActivate>, "( bShow ) = nil 'the stick rock's widget'"},
    {"ShowLevelUpIcon", FlagNotice<UIShowLevelUpIcon>, "( bShow ) = nil 'the level-up icon'"},
    {"TriggerLevelMessage", TriggerLevelMessage, "( power, talent, combo ) = nil 'the level-up message'"},
    {"RewardMessage", TextNotice<UIRewardMessage>, "( text ) = nil 'the reward message'"},
    {"PrimaryObjectiveMessage", TextNotice<UIPrimaryObjectiveMessage>, "( text ) = nil 'the primary objective message'"},
    {"SecondaryObjectiveMessage", TextNotice<ShowSecondaryObjectiveMessage>, "( text ) = nil 'the secondary objective message'"},
    {"SetFirstLevelUp", SetFirstLevelUp, "( bFirst ) = nil 'whether the next level-up is the first'"},
    {"IsRegionJP", IsRegionJP, "( ) = ( bool ) 'whether the region is Japan'"},
    {"TriggerAutoSave", PlainNotice<UITriggerAutoSave>, "( ) = nil 'saves when auto-save is on'"},
    {"StartDreadhullBattleMinigame", StartDreadhullBattleMinigame, "( ) = nil 'starts the dreadhull battle'"},
    {"EndDreadhullBattleMinigame", EndDreadhullBattleMinigame, "( bWon ) = nil 'ends the dreadhull battle'"},
    {"HideDreadhullBattleMinigame", HideDreadhullBattleMinigame, "( ) = nil 'hides the dreadhull battle'"},
    {"MiniGameDreadhullBattleController", MiniGameDreadhullBattleController, "( text ) = nil 'the dreadhull battle's state'"},
    {"SetDoUpgradeTutorial", SetDoUpgradeTutorial, "( ) = nil 'shows the upgrade tutorials next time'"},
    {"DisplayMsg", DisplayMsg, "( text ) = nil 'a debug message'"},
};
// clang-format on
static_assert(std::size(kUIFunctions) == 77);

} // namespace
} // namespace UIScript

// Hands out a view of the static table, which outlives every caller; nothing is copied.
std::span<const MorvekLua::FunctionRecord> UIScriptFunctions()
{
    return UIScript::kUIFunctions;
}

} // namespace Morvek
