// Code-script tests: entities with locations and attribute maps, the script
// and message managers, and a recorder in place of the systems the scripts
// call, with the answers the tests choose.
#pragma once

#include "game/codescripts/CodeScriptNames.h"
#include "game/codescripts/LevelObjectServices.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/ScriptManager.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameMessageMgr.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace CodeScriptTest {

using Morvek::RenID;
using VintraMath::Vec4;

// Prints x, y and z with %g and leaves out w, so Vec4(1, 2, 3, 1) becomes "(1 2 3)". The expected
// call texts in the tests depend on this form.
inline std::string Text(const Vec4& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g %g %g)", v.x, v.y, v.z);
    return text;
}

// Actions are written to calls as text, in the order they arrive, while questions are answered
// from sets, maps and flags that a test fills beforehand. Questions mostly leave no text, so a
// test that compares the whole list sees just what the script did.
class RecordingServices : public Morvek::LevelObjectServices {
public:
    void Note(std::string text) { calls.push_back(std::move(text)); }
    // Matches from the start of each text, so "lightning " counts started arcs but not "stop
    // lightning" or "prop lightning" calls. A short prefix also takes in longer texts: "trigger
    // 63" matches whatever position follows it.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& call : calls)
            n += call.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // Keeps the low 16 bits, which makes the texts short. Two handles that differ only above those
    // bits print the same, so compare handles directly where that matters.
    std::string Ren(RenID ren) const { return std::to_string(ren & 0xFFFF); }

    // Key 0 stands for "no effect" and every other key exists, so tests can use any small number
    // without loading an asset.
    bool EffectExists(uint32_t effect) override { return effect != 0; }
    void PrepareEffect(uint32_t effect) override { Note("prepare " + std::to_string(effect)); }
    // Duration and fade print through %g and arc as 0 or 1, giving texts like "lightning 3->0
    // effect 77 10 0 1 UNKNOWN". The tag goes to %s and must not be null.
    void StartLightningBetween(RenID from, RenID to, uint32_t effect, float duration, float fade, bool arc,
                               const char* tag) override
    {
        char text[160];
        std::snprintf(text, sizeof(text), "lightning %s->%s effect %u %g %g %d %s", Ren(from).c_str(),
                      Ren(to).c_str(), effect, duration, fade, int(arc), tag);
        Note(text);
    }
    void StopLightningBetween(RenID from, RenID to) override { Note("stop lightning " + Ren(from) + "->" + Ren(to)); }
    void StartLightningOnProp(RenID ren, int flag) override { Note("prop lightning " + Ren(ren) + " " + std::to_string(flag)); }
    void StartEffectOnRen(RenID ren, uint32_t effect) override { Note("effect on " + Ren(ren) + " " + std::to_string(effect)); }
    void TriggerAtPosition(uint32_t effect, const Vec4& at) override { Note("trigger " + std::to_string(effect) + " " + Text(at)); }
    void KillEffectsOnRen(RenID ren) override { Note("kill effects " + Ren(ren)); }
    // Gives back 0 unless the test has set spawnEffect. A test whose script goes on to use the
    // spawned entity has to supply a function that makes one.
    RenID SpawnEffectRen(uint32_t effect) override
    {
        Note("spawn effect " + std::to_string(effect));
        return spawnEffect ? spawnEffect(effect) : 0;
    }
    void StopEffectOnRen(RenID ren, uint32_t effect) override { Note("stop effect " + Ren(ren) + " " + std::to_string(effect)); }
    void TriggerDisintegrate(RenID ren, uint32_t) override { Note("disintegrate " + Ren(ren)); }
    // Spawned effects aren't entered here by SpawnEffectRen. The test adds them itself once it
    // knows their handles.
    bool HasEffectComp(RenID ren) override { return effectComps.count(ren) != 0; }
    bool IsHookRunning(RenID ren) override { return runningHooks.count(ren) != 0; }
    // Also marks the hook as running, so IsHookRunning answers in step with the starts and stops
    // the script has made.
    void StartHook(RenID ren) override
    {
        Note("start hook " + Ren(ren));
        runningHooks.insert(ren);
    }
    void StopHook(RenID ren) override
    {
        Note("stop hook " + Ren(ren));
        runningHooks.erase(ren);
    }
    void SetHookScale(RenID ren, const Vec4& scale) override { Note("scale " + Ren(ren) + " " + Text(scale)); }

    void LookupCue(uint32_t cue) override { Note("lookup cue " + std::to_string(cue)); }
    // The volume comes last, as in "cue 22 (1 2 3) 1".
    void PlayCueAtPosition(uint32_t cue, const Vec4& at, float volume) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), " %g", volume);
        Note("cue " + std::to_string(cue) + " " + Text(at) + text);
    }

    // Membership decides whether the script sees a breakable; breaking or restoring it is recorded
    // but doesn't change the set.
    bool HasBreakable(RenID ren) override { return breakables.count(ren) != 0; }
    void RestoreBreakable(RenID ren) override { Note("restore " + Ren(ren)); }
    void BreakBreakable(RenID ren) override { Note("break " + Ren(ren)); }
    void SetNotifyInsteadOfBreak(RenID ren, bool on) override { Note("notify instead of break " + Ren(ren) + " " + std::to_string(on)); }

    bool CameraShakeExists(uint32_t shake) override { return shake != 0; }
    void TriggerShake(uint32_t shake, const Vec4& at) override { Note("shake " + std::to_string(shake) + " " + Text(at)); }
    bool HasPlayerComp(RenID ren) override { return players.count(ren) != 0; }

    void ExplodeRenVictim(const Vec4& centre, RenID source, float force, float radius, uint32_t tagger, int flag,
                          uint32_t kind) override
    {
        char text[160];
        std::snprintf(text, sizeof(text), "explode victims %s from %s force %g radius %g tagger %u flag %d kind %u",
                      Text(centre).c_str(), Ren(source).c_str(), force, radius, tagger, flag, kind);
        Note(text);
    }
    void DoRadialDamage(const Vec4& centre, float radius, RenID attacker, float amount, int type, int flag) override
    {
        char text[160];
        std::snprintf(text, sizeof(text), "radial damage %s radius %g by %s amount %g type %d flag %d",
                      Text(centre).c_str(), radius, Ren(attacker).c_str(), amount, type, flag);
        Note(text);
    }
    void ApplyVurorToRen(RenID ren, const Vec4& direction, float magnitude, int flag) override
    {
        char text[128];
        std::snprintf(text, sizeof(text), "push %s %s %g %d", Ren(ren).c_str(), Text(direction).c_str(), magnitude, flag);
        Note(text);
    }
    bool HasGameComp(RenID ren) override { return gameComps.count(ren) != 0; }
    // Copies the whole damage so a test can look at its direction, type and attacker afterwards. A
    // later call overwrites it, so check one hit before causing the next.
    void TakeDamage(RenID ren, Morvek::GameDamage& damage, bool notify) override
    {
        lastDamage = damage;
        Note("damage " + Ren(ren) + " " + std::to_string(notify));
    }
    // Both attacker answers ignore the entities asked about and return whatever the test has set,
    // 0 by default.
    RenID MostRecentAttackerOf(RenID, RenID) override { return mostRecentAttacker; }
    RenID RecentAttackerOf(RenID) override { return recentAttacker; }

    bool IsAI(RenID ren) override { return ais.count(ren) != 0; }
    void KillAI(RenID ai, RenID killer) override { Note("kill " + Ren(ai) + " by " + Ren(killer)); }
    void RecycleAI(RenID ai) override { Note("recycle " + Ren(ai)); }

    bool HasAttachments(RenID ren) override { return attachments.count(ren) != 0; }
    // Hashes each stored name for the comparison, since the script passes a hash and the tests
    // store plain text. The first match in list order wins, and 0 means no attachments or no such
    // name.
    RenID FindAttachedRenByName(RenID ren, uint32_t nameCrc) override
    {
        auto it = attachments.find(ren);
        if (it == attachments.end())
            return 0;
        for (const auto& [name, child] : it->second)
            if (::NameCrc(name.c_str()) == nameCrc)
                return child;
        return 0;
    }
    // This and the other attach and detach calls report success but leave the attachments map
    // alone. The counts and lookups keep showing what the test put in.
    bool AttachRenToNamedPoint(RenID ren, uint32_t, RenID child) override
    {
        Note("attach at point " + Ren(child) + " to " + Ren(ren));
        return true;
    }
    bool AttachRen(RenID ren, RenID child) override
    {
        Note("attach " + Ren(child) + " to " + Ren(ren));
        return true;
    }
    bool DetachRen(RenID ren, RenID child) override
    {
        Note("detach " + Ren(child) + " from " + Ren(ren));
        return true;
    }
    int AttachPointCount(RenID ren) override
    {
        auto it = attachments.find(ren);
        return it == attachments.end() ? 0 : int(it->second.size());
    }
    // An entity without an entry gives 0, but an index past the end of an existing list throws
    // from at(), so a script that overruns the count fails its test.
    RenID AttachedRenAt(RenID ren, int index) override
    {
        auto it = attachments.find(ren);
        return it == attachments.end() ? 0 : it->second.at(index).second;
    }

    bool HasDMMAffector(RenID ren) override { return affectors.count(ren) != 0; }
    // Kept per entity in velocities rather than in calls, where each new value replaces the last.
    void SetLinearVelocity(RenID ren, const Vec4& velocity) override { velocities[ren] = velocity; }

    // Clears answerReady, so an answer to an earlier ray can't pass for an answer to this one. A
    // test has to call AnswerHit after the frame that queued the ray and before the frame that
    // should handle it.
    QueryHandle QueueRayCast(const MorvekPhysics::CastInput& input, const char* name) override
    {
        Note(std::string("ray ") + Text(input.from) + "->" + Text(input.to) + " " + (name ? name : ""));
        lastCast = input;
        answerReady = false;
        // Slots count up from 1, so each queued ray gets a handle different from the ones before
        // it.
        return QueryHandle{int32_t(++queries), 1};
    }
    // Just the newest handle can be valid, and queryValid = false makes that one look expired too.
    bool IsQueryValid(const QueryHandle& handle) override { return handle.slot == int32_t(queries) && queryValid; }
    bool IsQueryDone(const QueryHandle&) override { return answerReady; }
    // Succeeds whether or not an answer is ready, relying on the script to ask IsQueryDone first.
    // The kind is kept so a test can check what the script asked for.
    bool FetchQueryResult(const QueryHandle&, int kind, CollisionSystem::DeferredResult& out) override
    {
        fetchedKind = kind;
        out = answer;
        return true;
    }
    void CancelQuery(const QueryHandle&) override { ++cancelled; }
    // The pending ray answers with a hit on an entity (0: none) at a point and distance.
    void AnswerHit(RenID ren, const Vec4& at, float distance)
    {
        // Starts from a fresh result so nothing of the previous answer, such as its entity,
        // carries over into this one.
        answer = CollisionSystem::DeferredResult();
        answer.hit = true;
        answer.done = true;
        answer.closest.position = at;
        answer.closest.distance = distance;
        answer.closest.ren = Morvek::RenGetRecord(ren);
        answerReady = true;
    }

    RenID FindRenByName(const char* name) override
    {
        // A null name is swapped for a literal first, because the map's std::string key can't be
        // built from a null pointer.
        auto it = names.find(name ? name : "");
        return it == names.end() ? 0 : it->second;
    }
    void SendScriptMessage(const char* name, RenID owner, RenID target, float time) override
    {
        char text[128];
        std::snprintf(text, sizeof(text), "script message %s %s %s %g", name, Ren(owner).c_str(), Ren(target).c_str(), time);
        Note(text);
    }

    // In call order. Tests either compare the whole list or clear it just before the step they
    // care about.
    std::vector<std::string> calls;
    // Being in a set is the "yes" to the matching question, and all the sets start empty.
    std::set<RenID> effectComps, runningHooks, breakables, players, gameComps, ais, affectors;
    std::map<RenID, std::vector<std::pair<std::string, RenID>>> attachments;   // per entity: (attached name, entity)
    std::map<std::string, RenID> names;
    std::map<RenID, Vec4> velocities;
    // A plain function pointer, so a lambda assigned here can't capture anything.
    RenID (*spawnEffect)(uint32_t effect) = nullptr;
    RenID mostRecentAttacker = 0, recentAttacker = 0;
    // Rays queued so far, which is also the slot of the newest handle.
    uint32_t queries = 0;
    int cancelled = 0, fetchedKind = -1;
    bool queryValid = true, answerReady = false;
    CollisionSystem::DeferredResult answer;
    MorvekPhysics::CastInput lastCast;
    Morvek::GameDamage lastDamage{};
};

// A queue of draws the scripts take in order (then 0).
inline std::vector<float>& Draws()
{
    // One list shared by every test in the program, which is why the fixture empties it both
    // before and after each test.
    static std::vector<float> draws;
    return draws;
}

// Builds the entity table, the managers and the replaced services afresh for each test. Tests then
// make entities, set their attributes, attach a script and drive it with Frame and Send.
class CodeScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::RegisterCodeScriptAttribSchema();
        Morvek::RenInitTable(false);
        ::MorvekResetEngineTime();
        Morvek::ResetQuorvaneServices();
        Draws().clear();
        // Replaces the game's random source by the front of Draws, so a test decides each choice
        // the script makes. Draws left over from one step would feed the next, so tests assign the
        // list right before the frame that uses it.
        Morvek::GetQuorvaneServices().random = [] {
            if (Draws().empty())
                return 0.0f;
            const float u = Draws().front();
            Draws().erase(Draws().begin());
            return u;
        };
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
        Morvek::gpScriptManager = new Morvek::ScriptManager;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        // Hands out a pointer to a member of this fixture, so TearDown has to withdraw it before
        // the fixture is destroyed.
        Morvek::SetLevelObjectServices(&services);
    }
    void TearDown() override
    {
        // The scripts go first, while the entities, the other managers and the recorder they may
        // call still exist. The entities follow, and the location manager is deleted after them
        // because it holds their locations.
        delete Morvek::gpScriptManager;
        Morvek::gpScriptManager = nullptr;
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
        Morvek::RenDestroyAll(false);
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        // Withdrawn after the scripts are gone, so none of them can reach the recorder once it is
        // no longer registered.
        Morvek::SetLevelObjectServices(nullptr);
        Morvek::ResetQuorvaneServices();
        ::MorvekResetEngineTime();
        Draws().clear();
    }

    // An entity at a position, with a location and no sectors.
    static RenID MakeRen(const char* name, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        // The entity gets a location at once, which the scripts need for the positions they pass
        // to effects, cues and blasts.
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::LocationComp* location = Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        location->SetPosition(at);
        return ren->renID;
    }
    static Def::AttribMap& Attribs(RenID ren) { return Morvek::RenGetRecord(ren)->attribs; }
    // Index 0 of a class's name table is its group key. Setting it marks the entity for that class
    // but attaches nothing until an attach function runs.
    static void SetGroup(RenID ren, Morvek::CodeScriptClass c)
    {
        Def::AttribMapSetBool(Attribs(ren), Morvek::CodeScriptName(c, 0), 1);
    }
    // The setters hash the name as the scripts' tables do, so tests can use the readable attribute
    // names.
    static void SetFloat(RenID ren, const char* name, float value) { Def::AttribMapSetFloat(Attribs(ren), ::NameCrc(name), value); }
    static void SetAsset(RenID ren, const char* name, uint32_t key) { Def::AttribMapSetAsset(Attribs(ren), ::NameCrc(name), key); }
    static void SetBool(RenID ren, const char* name, bool on) { Def::AttribMapSetBool(Attribs(ren), ::NameCrc(name), on); }
    static void SetString(RenID ren, const char* name, const char* text) { Def::AttribMapSetString(Attribs(ren), ::NameCrc(name), text); }
    static void SetInt(RenID ren, const char* name, int32_t value) { Def::AttribMapSetInt(Attribs(ren), ::NameCrc(name), value); }

    // One frame of the given step: game time, then the scripts' think.
    static void Frame(float step)
    {
        ::gEngineFrameTime = step;
        ::gEngineGameTime += step;
        // The clocks have already moved when the scripts think: in the first Frame(0.1f) of a test
        // they see a game time of 0.1, not 0.
        Morvek::gpScriptManager->ThinkAll();
    }
    static void Send(const Morvek::GameMessage& message, RenID to, RenID from = 0)
    {
        // Tests read the script's state right after this call, with no frame in between, so they
        // depend on the message being handled before it returns.
        Morvek::gpGameMessageMgr->SendMessage(message, to, from);
    }

    RecordingServices services;
};

} // namespace CodeScriptTest
