/*
 * Builds the world the ability tests run in and takes it down again. SetUp writes a small pack of
 * ability files, opens it, creates the managers and publishes them through the engine's global
 * pointers; TearDown ends the running abilities first, then withdraws and deletes what SetUp made.
 * In between, a test shapes the loaded definitions in place through Def, places Rens with Make,
 * and moves time with Step, which advances the clock before it runs the ability manager's pass.
 * The signal helpers read and write layer 0 of a Ren's move set directly, so a test can play the
 * part of the animation.
 */
#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

namespace GameTestWorld {

using namespace Morvek;

// Each name becomes one ability file in SetUp, holding no more than its strName. A name carries no
// behaviour: a test gives it a function and attributes through Def. FillTimers counts on "plain"
// being here.
const char* const kAbilityNames[] = {"timed", "untimed", "drain", "chained", "followUp", "area", "falloff",
                                     "push", "lightning", "plain", "other", "shock"};
const int kAbilityNameCount = int(sizeof(kAbilityNames) / sizeof(kAbilityNames[0]));

namespace {

// Points at the seed of the running test. The random service installed in SetUp captures nothing,
// so it reaches the seed through this pointer, which is null outside SetUp and TearDown.
uint32_t* gSeed = nullptr;

std::string AbilityXml(const std::string& name)
{
    return "<Ability ver=\"1\"><strName>" + name + "</strName></Ability>";
}

} // namespace

std::string AbilityWorld::AbilityPath(const std::string& name) { return "Plenk/Abilities/" + name + ".ability.xml"; }

// The index -1 stands for an ability asset of its own; entries of a group count from 0.
AbilityAssetKey AbilityWorld::AbilityKey(const std::string& name) { return AbilityAssetKey{Key(AbilityPath(name)), -1}; }

AbilityAssetKey AbilityWorld::GroupKey(int index) { return AbilityAssetKey{Key(kGroupPath), index}; }

void AbilityWorld::SetUp()
{
    Fixture::SetUp();
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(MoveSetWrite::Path("main"), MoveSetWrite::Write({"Idle", {{"Idle"}}}));
    for (int i = 0; i < kAbilityNameCount; ++i)
        files.emplace_back(AbilityPath(kAbilityNames[i]), "<?xml version=\"1.0\"?>\n" + AbilityXml(kAbilityNames[i]) + "\n");
    files.emplace_back(kGroupPath, "<?xml version=\"1.0\"?>\n<AbilityGroup><mAbilities>" + AbilityXml("First") +
                                       AbilityXml("Second") + AbilityXml("Third") + "</mAbilities></AbilityGroup>\n");
    files.insert(files.end(), extraFiles.begin(), extraFiles.end());
    RegisterAbilityAttribSchema();
    OpenRoom(files);
    rig.Start();
    MorvekResetEngineTime();
    aiManager = new AIManager;
    gpAIManager = aiManager;
    social = new SocialManager;
    gpSocialManager = social;
    BindSocialServices();
    weapons = new MeleeWeaponManager;
    gpMeleeWeaponManager = weapons;
    vfx = new RecordingVfx;
    // The manager found here is kept and put back in TearDown, so the recording one lives no
    // longer than the test.
    previousVfx = gpVfxManager;
    gpVfxManager = vfx;
    engine.camera = &camera;
    InstallEngineAccess(&engine);
    ResetAbilityStarts();
    AbilityManager::Get()->Clear();
    gSeed = &seed;
    // A linear congruential step that wraps at 32 bits. The top 24 bits divided by 2^24 give a
    // float from 0 up to but not including 1; the largest is 16777215 / 16777216. A new test
    // starts at seed 12345, so its random sequence repeats from run to run.
    GetQuorvaneServices().random = [] {
        *gSeed = *gSeed * 1664525u + 1013904223u;
        return float(*gSeed >> 8) / 16777216.0f;
    };
}

void AbilityWorld::TearDown()
{
    // Running abilities go first, while the managers and definitions they may reach still exist.
    AbilityManager::Get()->Clear();
    ResetAbilityStarts();
    GetMoveSetBodyServices().executeAbility = nullptr;   // a test may have bound the abilities
    // The locks on the definitions are released before the base fixture takes the pack down.
    locks.clear();
    InstallEngineAccess(nullptr);
    gpVfxManager = previousVfx;
    delete vfx;
    gpMeleeWeaponManager = nullptr;
    delete weapons;
    gpSocialManager = nullptr;
    delete social;
    gpAIManager = nullptr;
    delete aiManager;
    gSeed = nullptr;
    rig.Stop();
    MorvekResetEngineTime();
    Fixture::TearDown();
}

// Loads the definition through a new lock and returns the shared, loaded object, so changes made
// through one call are seen by later calls with the same name and by the abilities that run from
// it. The lock fills def during its construction. The locks sit in a deque because adding to its
// end never moves the ones already there. An unknown name fails the test and returns null.
Ability* AbilityWorld::Def(const std::string& name)
{
    const Ability* def = nullptr;
    locks.emplace_back(Key(AbilityPath(name)), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
    EXPECT_NE(def, nullptr) << name;
    return const_cast<Ability*>(def);
}

Ability* AbilityWorld::GroupEntry(int index)
{
    const AbilityGroup* group = nullptr;
    locks.emplace_back(Key(kGroupPath), int(ASSET_TYPE_ABILITY_GROUP), &group, kAutoLockNone);
    EXPECT_TRUE(group && index >= 0 && uint32_t(index) < group->mAbilitiesCount);
    return group ? const_cast<Ability*>(&group->mAbilities[index]) : nullptr;
}

void AbilityWorld::SetFloat(Ability* def, uint32_t crc, float value) { Def::AttribMapSetFloat(def->mAbilityAttribs, crc, value); }
void AbilityWorld::SetInt(Ability* def, uint32_t crc, int value) { Def::AttribMapSetInt(def->mAbilityAttribs, crc, value); }
void AbilityWorld::SetBool(Ability* def, uint32_t crc, bool value) { Def::AttribMapSetBool(def->mAbilityAttribs, crc, value); }

// The parts are bits, so kCharacter | kSocial is 9. Even kPlain gets a move set and a game
// component. The cross-component initialisation comes last, when the requested components exist to
// be found.
RenID AbilityWorld::Make(const char* name, const VintraMath::Vec4& at, int parts)
{
    const RenID id = MakeAt(name, at);
    Character(id, "main");
    gpGameManager->GetOrCreateGameComp(id);
    if (parts & kCharacter) {
        gpCharacterManager->CreateCharacterComp(id);
        RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), true);
    }
    if (parts & kAI) {
        aiManager->GetOrCreateAIComp(id);
    }
    if (parts & kPlayer)
        gpPlayerManager->GetOrCreateComp(id, 0);
    if (parts & kSocial)
        if (SocialComp* comp = social->GetOrCreateSocialComp(id))
            comp->socialFlags = eSocialFlagsNeutral;   // a standing of its own: relations count for it
    gpGameManager->InitCrossComp(id);
    return id;
}

AIComp* AbilityWorld::AI(RenID ren) { return aiManager->GetAIComp(ren); }

CharacterComp* AbilityWorld::CharacterOf(RenID ren) { return FindCharacterComp(ren); }

// Writes the meter's fields directly. The wide range and cleared flags let a cost take the value
// below zero without being clamped at a usual minimum.
void AbilityWorld::SetEnergy(RenID ren, float value)
{
    CharacterComp* character = FindCharacterComp(ren);
    ASSERT_NE(character, nullptr);
    character->energy.minimum = -1000.0f;
    character->energy.maximum = 1000.0f;
    character->energy.flags = 0;
    character->energy.value = value;
}

float AbilityWorld::Energy(RenID ren)
{
    const CharacterComp* character = FindCharacterComp(ren);
    return character ? character->energy.GetValue() : 0.0f;
}

// Forward is flattened to the ground plane and scaled to length 1, so it needs an x or z other
// than zero. The rows are right, up and forward: facing (1, 0, 0) gives right (0, 0, -1) and
// forward (1, 0, 0). The fourth row, the position, stays as it was.
void AbilityWorld::Face(RenID ren, const VintraMath::Vec4& forward)
{
    LocationComp* location = RenGetMatrix(ren);
    ASSERT_NE(location, nullptr);
    VintraMath::Mat44 m = location->matrix;
    const float len = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    const float fx = forward.x / len, fz = forward.z / len;
    const float rows[3][4] = {{fz, 0.0f, -fx, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {fx, 0.0f, fz, 0.0f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = rows[r][c];
    location->SetMatrix(m, false);
}

bool AbilityWorld::OutSignalOf(RenID ren, int signal)
{
    const MoveSetComp* moveSet = manager.GetMoveSetStateMachine(ren);
    return moveSet && TestSignal(moveSet->Layer(0).outSignals, signal);
}

bool AbilityWorld::InSignalOf(RenID ren, int signal)
{
    const MoveSetComp* moveSet = manager.GetMoveSetStateMachine(ren);
    return moveSet && TestSignal(moveSet->Layer(0).inSignals, signal);
}

void AbilityWorld::SetIn(RenID ren, int signal, bool on)
{
    if (MoveSetComp* moveSet = manager.GetMoveSetStateMachine(ren))
        WriteSignal(moveSet->Layer(0).inSignals, signal, on);
}

void AbilityWorld::SetOut(RenID ren, int signal, bool on)
{
    if (MoveSetComp* moveSet = manager.GetMoveSetStateMachine(ren))
        WriteSignal(moveSet->Layer(0).outSignals, signal, on);
}

void AbilityWorld::Advance(float dt)
{
    gEngineFrameTime = dt;
    gEngineGameTime += dt;
}

void AbilityWorld::Step(float dt, int frames)
{
    for (int i = 0; i < frames; ++i) {
        // The clock moves first, so the pass already sees the new frame's time.
        Advance(dt);
        AbilityManager::Get()->Update();
    }
}

void AbilityWorld::FillTimers(RenID holder, int free)
{
    AbilityManager* abilities = AbilityManager::Get();
    // A refused start returns 0 and the assertion leaves the function, so a full table cannot keep
    // this loop running.
    while (abilities->Count() < AbilityManager::kMaxSlots - free)
        ASSERT_NE(abilities->StartTimer(holder, AbilityKey("plain"), kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f,
                                        nullptr, nullptr),
                  0u);
}

} // namespace GameTestWorld
