// "audio": cues played, faded and stopped on entities and at points, the
// cues an entity's attributes give its sound events, voice cues and events
// under the voice priorities, the music slots and transitions, mixer
// presets, and the audio system's logging and error policy.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "game/components/AudioManager.h"
#include "game/components/VoiceManager.h"

#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"

#include <lauxlib.h>

#include <cstring>

namespace Morvek {
namespace AudioScript {
namespace {

using MorvekLua::CheckLuaInt32;
using MorvekLua::ToRenID;
using PhysicsScript::CheckVec;
using VintraMath::Vec4;

// Binds Lua calls to the audio, voice, music and cue hook managers and publishes them as one
// function table. A call turns its stack arguments into a Ren, a cue CRC or checked numbers, then
// forwards them to a global manager or to the Ren's audio component. Functions here keep no state
// of their own between calls; what persists lives in those managers. Managers are tested for null
// before use, so calls made without one do nothing or push a fallback value. Malformed strings and
// numbers raise Lua errors through the luaL_check functions, while missing cues and components
// mostly end the call quietly.
constexpr int kDefaultVoicePriority = 4;   // "Combat2"
// CheckSlot's range test and the loop in StopAllMusic both depend on this count, and CheckSlot's
// error text spells out "0 to 2", so the text has to change along with it.
constexpr int kMusicSlots = 3;
// Stands in for a sound file's length when the manager reports 0.01 seconds or less, so a script
// that waits for the length still waits a while.
constexpr float kUnknownWavSeconds = 5.0f;

struct NamedValue {
    const char* name;
    int value;
};

// "Default" is an alias, not a value of its own: it gives 2, the same as "Exponential". These
// numbers go to the managers as they are, so they must stay equal to the values the managers
// expect.
constexpr NamedValue kCurves[] = {{"Default", 2}, {"None", 0}, {"Linear", 1}, {"Exponential", 2}};
// "Default" and "None" share 3, which sits between the convex knees at 0 to 2 and the concave ones
// at 4 to 6.
constexpr NamedValue kKnees[] = {{"Default", 3},    {"ConvexThree", 0}, {"ConvexTwo", 1},   {"ConvexOne", 2},
                                 {"None", 3},       {"ConcaveOne", 4},  {"ConcaveTwo", 5},  {"ConcaveThree", 6}};
// Returned for names outside the tables; they must match the "Default" entries above so that an
// unknown name and "Default" act alike.
constexpr int kDefaultCurve = 2, kDefaultKnee = 3;

// The array is taken by reference so that its length is deduced and tables of different sizes
// share this one search.
template <size_t N>
int ValueOfName(const NamedValue (&map)[N], const char* name, int otherwise)
{
    // The comparison is exact and case-sensitive: "Linear" gives 1 from kCurves, but "linear"
    // matches nothing and gives the fallback, 2.
    for (const NamedValue& entry : map)
        if (std::strcmp(entry.name, name) == 0)
            return entry.value;
    return otherwise;
}

// Fade curves and knees are strict names; an unknown one takes its default.
int CheckCurve(lua_State* L, int index) { return ValueOfName(kCurves, luaL_checklstring(L, index, nullptr), kDefaultCurve); }
// Only the name is lenient. An argument that is neither a string nor a number raises a Lua error,
// so a curve or knee can't simply be left out of a call.
int CheckKnee(lua_State* L, int index) { return ValueOfName(kKnees, luaL_checklstring(L, index, nullptr), kDefaultKnee); }
// Raises a Lua error for anything that is not a number or a numeric string; the double is then
// narrowed to float.
float CheckFloat(lua_State* L, int index) { return float(luaL_checknumber(L, index)); }

// A cue argument: the CRC of the cue asset it names, 0 for anything but a
// string or number and for a cue the catalog lacks or disables.
uint32_t CueArg(lua_State* L, int index)
{
    // lua_isstring also accepts numbers, and lua_tostring below turns such a number into a string
    // in its stack slot. A null manager gives 0 too, so a nonzero result proves that
    // gpAudioManager exists.
    if (!lua_isstring(L, index) || !gpAudioManager)
        return 0;
    return gpAudioManager->GetAudioCueCrc(lua_tostring(L, index));
}

AudioComp* AudioOf(lua_State* L, int index)
{
    // Null covers three cases at once: no audio manager, an invalid Ren, and a Ren without an
    // audio component. Callers need only the one test.
    const RenID ren = ToRenID(L, index);
    return gpAudioManager && RenIsValid(ren) ? gpAudioManager->FindAudioComp(ren) : nullptr;
}

// The cue the Ren's attribute of the event's tag links; 0 without one.
uint32_t EventCue(RenID ren, const char* event)
{
    // The event name is looked up as an attribute tag, and uint32_t(-1) marks a name that has no
    // tag. Both the Ren and the tag are tested before the attribute is read, so callers may pass
    // an invalid Ren.
    const uint32_t tag = Def::GetAttribTagId(event);
    return RenIsValid(ren) && tag != uint32_t(-1) ? RenAttribGetAssetKey(ren, tag) : 0;
}

// Cues on entities and points

int Play(lua_State* L)
{
    if (!gpAudioManager)
        return 0;
    // The first argument selects the form of the call. A vector is handled completely in this
    // branch, even when the cue is 0, so it never reaches the Ren conversion below.
    if (MorvekLua::IsLuaVector(L, 1)) {
        const Vec4 point = CheckVec(L, 1);
        if (const uint32_t cue = CueArg(L, 2))
            gpAudioManager->PlayCueAtPosition(cue, point, 1.0f);
        return 0;
    }
    const RenID ren = ToRenID(L, 1);
    // The cue is declared in the condition so that it and the Ren are tested together; either one
    // missing means nothing is played and no error is raised.
    if (const uint32_t cue = CueArg(L, 2); cue && RenIsValid(ren))
        gpAudioManager->PlayCueOnRen(cue, ren, 1.0f, 0);   // at full volume: 0 would silence it
    return 0;
}

int FadeIn(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t cue = CueArg(L, 2);
    // The numbers and names are read before the manager and the Ren are tested, so a bad argument
    // raises its error even when there is nothing to play on. FadeInEvent does this the other way
    // round.
    const float volume = CheckFloat(L, 3), time = CheckFloat(L, 4);
    const int curve = CheckCurve(L, 5), knee = CheckKnee(L, 6);
    // FindAudioComp serves only as a test here: the fade itself goes through the manager by Ren.
    // The cue is not tested, so an unresolved one is passed on as 0.
    if (gpAudioManager && RenIsValid(ren) && gpAudioManager->FindAudioComp(ren))
        gpAudioManager->PlayWithFadeInOnRen(ren, cue, volume, time, curve, knee);
    return 0;
}

int FadeOut(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t cue = CueArg(L, 2);
    const float time = CheckFloat(L, 3);
    const int curve = CheckCurve(L, 4), knee = CheckKnee(L, 5);
    // The same gate as in FadeIn: a manager, a valid Ren and an audio component are all needed,
    // and the cue is passed on even when it is 0.
    if (gpAudioManager && RenIsValid(ren) && gpAudioManager->FindAudioComp(ren))
        gpAudioManager->FadeOutCueOnRen(ren, cue, time, curve, knee);
    return 0;
}

int Stop(lua_State* L)
{
    // The cue is resolved only once a component is found. Without a cue argument CueArg gives 0,
    // and StopCue is called with that 0.
    if (AudioComp* audio = AudioOf(L, 1))
        audio->StopCue(CueArg(L, 2));
    return 0;
}

int GetDuration(lua_State* L)
{
    AudioComp* audio = AudioOf(L, 1);
    // Always pushes one number, so a script can do arithmetic on the result without a nil test; a
    // Ren without an audio component gives 0.
    lua_pushnumber(L, audio ? audio->GetCueDuration(CueArg(L, 2)) : 0.0f);
    return 1;
}

int GetDurationFromWavName(lua_State* L)
{
    const uint32_t wav = NameCrc(luaL_checklstring(L, 1, nullptr));
    // Without a manager the length starts as 0, which the test below turns into the fallback, just
    // as for a file of unknown length.
    const float seconds = gpAudioManager ? gpAudioManager->GetDurationFromWavName(wav) : 0.0f;
    // A length of 2.5 is returned as it is, while 0 or 0.005 becomes 5. Written as "greater than",
    // the test also sends a NaN to the fallback.
    lua_pushnumber(L, seconds > 0.01f ? seconds : kUnknownWavSeconds);
    return 1;
}

int PlayEvent(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    // EventCue gives 0 for an invalid Ren, an unknown event name or an attribute without a link,
    // and the next line then skips the component lookup.
    const uint32_t cue = EventCue(ren, luaL_checklstring(L, 2, nullptr));
    if (AudioComp* audio = cue ? AudioOf(L, 1) : nullptr)
        audio->StartCue(cue, false, 0);
    return 0;
}

int StopEvent(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t cue = EventCue(ren, luaL_checklstring(L, 2, nullptr));
    // The cue is resolved again from the attribute at the time of the stop. If the Ren's attribute
    // has changed since PlayEvent, this names the new cue and not the one that was started.
    if (AudioComp* audio = cue ? AudioOf(L, 1) : nullptr)
        audio->StopCue(cue);
    return 0;
}

// The fade's numbers and names are read only when there is a cue to fade.
int FadeInEvent(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t cue = EventCue(ren, luaL_checklstring(L, 2, nullptr));
    // Folds both failures into one null pointer, so the early return below covers an event without
    // a cue as well as a Ren without an audio component.
    AudioComp* audio = cue ? AudioOf(L, 1) : nullptr;
    if (!audio)
        return 0;
    const float volume = CheckFloat(L, 3), time = CheckFloat(L, 4);
    const int curve = CheckCurve(L, 5), knee = CheckKnee(L, 6);
    audio->PlayWithFadeIn(cue, volume, time, curve, knee);
    return 0;
}

int FadeOutEvent(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t cue = EventCue(ren, luaL_checklstring(L, 2, nullptr));
    // A null here ends the call before the time, curve and knee are read, so wrong values for them
    // raise no error on a Ren that has no cue for the event.
    AudioComp* audio = cue ? AudioOf(L, 1) : nullptr;
    if (!audio)
        return 0;
    const float time = CheckFloat(L, 3);
    const int curve = CheckCurve(L, 4), knee = CheckKnee(L, 5);
    audio->FadeOutCue(cue, time, curve, knee);
    return 0;
}

int CacheAudioCue(lua_State* L)
{
    // No separate manager test is needed: CueArg returns 0 when gpAudioManager is null. The
    // lookup's result is dropped because the call is made only for its loading effect.
    if (const uint32_t cue = CueArg(L, 1))
        gpAudioManager->LookupAudioCue(cue);
    return 0;
}

int CacheAudioWav(lua_State* L)
{
    // Takes the file's name and not a CRC, and goes to the asset catalog, so it works without an
    // audio manager.
    AssetCatalog::AddWavToCacheList(luaL_checklstring(L, 1, nullptr));
    return 0;
}

// Voice

int PlayVoiceCue(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    // A missing cue and an unresolved one are reported separately, because only the second has a
    // name to print. Both end the call without a Lua error.
    if (!lua_isstring(L, 2)) {
        MorvekLua::Log(0, "audio.PlayVoiceCue: No cue specified, cannot play anything\n");
        return 0;
    }
    // Read before the cue is resolved so that the messages below can print what the script passed;
    // the string stays valid while its argument is on the stack.
    const char* name = lua_tostring(L, 2);
    const uint32_t cue = CueArg(L, 2);
    if (cue == 0) {
        MorvekLua::Log(0, "audio.PlayVoiceCue: Couldn't find asset for cue %s\n", name);
        return 0;
    }
    int priority = kDefaultVoicePriority;
    // Absent or non-numeric values keep the default of 4. A numeric string counts as a number, and
    // a value below 0 or from kNumVoicePriorities up raises a Lua error instead of being clamped.
    if (lua_isnumber(L, 3)) {
        priority = CheckLuaInt32(L, 3);
        luaL_argcheck(L, priority >= 0 && priority < kNumVoicePriorities, 3, "voice priority out of range");
    }
    VoiceComp* voice = gpVoiceManager && RenIsValid(ren) ? gpVoiceManager->GetVoiceComp(ren) : nullptr;
    if (!voice) {
        MorvekLua::Log(0, "audio.PlayVoiceCue: Trying to play cue %s on %s who doesn't have a voice component\n", name,
                       "");
        return 0;
    }
    voice->PlayVoiceCue(cue, priority);
    return 0;
}

int PlayVoiceEvent(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* name = luaL_checklstring(L, 2, nullptr);
    const int event = VoiceManager::GetVoiceEventIndex(name);
    // kNumVoiceEvents, one past the last valid index, is the lookup's answer for an unknown name,
    // so it must be caught before the index is used.
    if (event == kNumVoiceEvents) {
        MorvekLua::Log(0, "ai.PlayVoiceEvent: Unknown voice event %s\n", name);
        return 0;
    }
    if (gpVoiceManager && RenIsValid(ren))
        gpVoiceManager->PlayVoiceEvent(ren, event);
    return 0;
}

// Music, EDLs and mixing

int32_t CheckSlot(lua_State* L, int index)
{
    const int32_t slot = CheckLuaInt32(L, index);
    // Raises a Lua error naming the argument, so code after CheckSlot can rely on a slot of 0, 1
    // or 2; 3 and -1 are both refused.
    luaL_argcheck(L, slot >= 0 && slot < kMusicSlots, index, "music slot 0 to 2 expected");
    return slot;
}

int PlayMusic(lua_State* L)
{
    const int32_t slot = CheckSlot(L, 1);
    const uint32_t cue = CueArg(L, 2);
    // Curve and knee come before volume and duration here, unlike in FadeIn, where the numbers
    // come first. The order must match the usage text in the table.
    const int curve = CheckCurve(L, 3), knee = CheckKnee(L, 4);
    const float volume = CheckFloat(L, 5), duration = CheckFloat(L, 6);
    if (gpMusicManager)
        gpMusicManager->PlayMusic(slot, cue, curve, knee, volume, duration);
    return 0;
}

int StopMusic(lua_State* L)
{
    const int32_t slot = CheckSlot(L, 1);
    const int curve = CheckCurve(L, 2), knee = CheckKnee(L, 3);
    const float duration = CheckFloat(L, 4);
    if (gpMusicManager)
        gpMusicManager->StopMusic(slot, curve, knee, duration);
    return 0;
}

int StopAllMusic(lua_State*)
{
    // The manager test sits in the loop condition, so without a manager the body never runs. Each
    // slot is stopped with a duration of 0, which is why no curve or knee is asked of the script.
    for (int slot = 0; slot < kMusicSlots && gpMusicManager; ++slot)
        gpMusicManager->StopMusic(slot, MusicManager::kLinearEnvelope, MusicManager::kNoKnee, 0.0f);
    return 0;
}

int MusicTransition(lua_State* L)
{
    const char* name = luaL_checklstring(L, 1, nullptr);
    if (gpMusicManager)
        gpMusicManager->MusicTransition(name);
    return 0;
}

// An audio EDL is a cue the audio manager keeps on its two ambience hooks:
// a play starts it (once within the recent requests' frames), a pre-roll
// loads it silent so that the play starts it at once.
int PlayEDL(lua_State* L)
{
    const char* name = luaL_checklstring(L, 1, nullptr);
    // The flag is the only difference between this call and PrerollEDL: false plays, true loads
    // ahead.
    if (gpAudioManager)
        gpAudioManager->PlayAmbience(name, false);
    return 0;
}

int PrerollEDL(lua_State* L)
{
    const char* name = luaL_checklstring(L, 1, nullptr);
    if (gpAudioManager)
        gpAudioManager->PlayAmbience(name, true);
    return 0;
}

// Stopping one EDL does nothing in this game; all of them stop together.
int StopEDL(lua_State* L)
{
    luaL_checklstring(L, 1, nullptr);
    return 0;
}

int StopAllEDLs(lua_State*)
{
    if (gpAudioManager)
        gpAudioManager->StopAmbience();
    return 0;
}

int MixerActivatePreset(lua_State* L)
{
    // Presets are addressed by the CRC of their name, so a misspelt name is still passed on and
    // raises no error here.
    const uint32_t preset = NameCrc(luaL_checklstring(L, 1, nullptr));
    const float seconds = CheckFloat(L, 2);
    if (gpAudioManager)
        gpAudioManager->ActivateMixerPreset(preset, seconds);
    return 0;
}

// One of the three dynamic culling values of a category of the cue hooks.
int Setdcp(lua_State* L)
{
    const int32_t category = CheckLuaInt32(L, 1);
    const int32_t parameter = CheckLuaInt32(L, 2);
    const float value = CheckFloat(L, 3);
    if (gpCueHookManager)
        gpCueHookManager->SetGroupParameter(category, parameter, value);
    return 0;
}

// Debugging and policy

int CuePlay(lua_State* L)
{
    // The debug library may be absent from a Lua state, so its table and functions are checked
    // before use. Every exit pops what was pushed: one value here, three if a function is missing.
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_getfield(L, -1, "traceback");
    lua_getglobal(L, "print");
    if (!lua_isfunction(L, -1) || !lua_isfunction(L, -2)) {
        lua_pop(L, 3);
        return 0;
    }
    // The stack goes from debug, traceback, print to debug, print, traceback. The first call
    // replaces traceback with its text, the second hands that text to print and removes both, and
    // the last pop takes the debug table. The calls are unprotected, so an error in print reaches
    // the calling script.
    lua_insert(L, -2);   // print, traceback
    lua_call(L, 0, 1);
    lua_call(L, 1, 0);
    lua_pop(L, 1);
    return 0;
}

// Shared by the four dump names in the table, so scripts that call them keep running instead of
// failing on a nil function.
int DoNothing(lua_State*) { return 0; }

int CueTrap(lua_State* L)
{
    TonvelCueTrap(luaL_checklstring(L, 1, nullptr));
    return 0;
}

int SetVerbosity(lua_State* L)
{
    TonvelSetVerbosity(CheckLuaInt32(L, 1));
    return 0;
}

int AssertOnError(lua_State*)
{
    // AssertOnError and ContinueOnError pass 1 and 0 to the same setter, so they are two ends of
    // one switch and not independent options.
    TonvelSetAssertOnError(1);
    return 0;
}

int ContinueOnError(lua_State*)
{
    TonvelSetAssertOnError(0);
    return 0;
}

// Each record pairs the script's name with its function and a usage text. The text is not checked
// against the code, so a change in argument order has to be made in both.
const MorvekLua::FunctionRecord kAudioFunctions[] = {
    {"Play", Play, "( ren or vPosition, cue ) = nil 'Plays a cue on a Ren or once at a point'"},
    {"FadeIn", FadeIn, "( ren, cue, volume, time, curve, knee ) = nil 'Fades a cue in on a Ren'"},
    {"FadeOut", FadeOut, "( ren, cue, time, curve, knee ) = nil 'Fades a cue out on a Ren'"},
    {"Stop", Stop, "( ren, [cue] ) = nil 'Stops a cue on a Ren'"},
    {"GetDuration", GetDuration, "( ren, [cue] ) = ( seconds ) 'The length of a cue on a Ren'"},
    {"GetDurationFromWavName", GetDurationFromWavName, "( wavName ) = ( seconds ) 'The length of a sound file; 5 when unknown'"},
    {"PlayEvent", PlayEvent, "( ren, event ) = nil 'Plays the cue the Ren gives the event'"},
    {"StopEvent", StopEvent, "( ren, event ) = nil 'Stops the cue the Ren gives the event'"},
    {"FadeInEvent", FadeInEvent, "( ren, event, volume, time, curve, knee ) = nil 'Fades the event's cue in'"},
    {"FadeOutEvent", FadeOutEvent, "( ren, event, time, curve, knee ) = nil 'Fades the event's cue out'"},
    {"CacheAudioCue", CacheAudioCue, "( cue ) = nil 'Loads a cue ahead of its play'"},
    {"CacheAudioWav", CacheAudioWav, "( wavName ) = nil 'Loads a sound file ahead of its play'"},
    {"PlayVoiceCue", PlayVoiceCue, "( ren, cue, [priority] ) = nil 'Speaks a line under a voice priority'"},
    {"PlayVoiceEvent", PlayVoiceEvent, "( ren, voiceEvent ) = nil 'Speaks a line of the voice event'"},
    {"PlayMusic", PlayMusic, "( slot, cue, curve, knee, volume, duration ) = nil 'Fades a cue into a music slot'"},
    {"StopMusic", StopMusic, "( slot, curve, knee, duration ) = nil 'Fades a music slot out'"},
    {"StopAllMusic", StopAllMusic, "( ) = nil 'Stops every music slot at once'"},
    {"MusicTransition", MusicTransition, "( transition ) = nil 'Queues a music transition'"},
    {"PlayEDL", PlayEDL, "( edl ) = nil 'Starts an audio EDL'"},
    {"PrerollEDL", PrerollEDL, "( edl ) = nil 'Loads an audio EDL to start at once'"},
    {"StopEDL", StopEDL, "( edl ) = nil 'Stops an audio EDL'"},
    {"StopAllEDLs", StopAllEDLs, "( ) = nil 'Stops every audio EDL'"},
    {"MixerActivatePreset", MixerActivatePreset, "( preset, seconds ) = nil 'Activates a mixer preset'"},
    {"Setdcp", Setdcp, "( category, parameter, value ) = nil 'A dynamic culling value'"},
    {"CuePlay", CuePlay, "( ... ) = nil 'Prints the script's traceback'"},
    {"VoiceDump", DoNothing, MorvekLua::kNotDocumented},
    {"CueDump", DoNothing, MorvekLua::kNotDocumented},
    {"MixerDump", DoNothing, MorvekLua::kNotDocumented},
    {"BanksDump", DoNothing, MorvekLua::kNotDocumented},
    {"CueTrap", CueTrap, "( cueName ) = nil 'Stops in the debugger when the cue is made'"},
    {"SetVerbosity", SetVerbosity, "( level ) = nil 'How much the audio system logs, 0 to 11'"},
    {"AssertOnError", AssertOnError, "( ) = nil 'Audio errors stop the program'"},
    {"ContinueOnError", ContinueOnError, "( ) = nil 'Audio errors are logged and play goes on'"},
};

} // namespace
} // namespace AudioScript

// The span refers to an array with static storage, so it stays valid for the whole run and the
// caller doesn't own or free anything.
std::span<const MorvekLua::FunctionRecord> AudioScriptFunctions() { return AudioScript::kAudioFunctions; }

} // namespace Morvek
