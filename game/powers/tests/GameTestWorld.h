// The abilities' test world: a level pack with a "main" move set, ability
// definitions the tests shape in place, and an ability group of three
// entries; the game, character, player, animation, physics, message, AI,
// social and melee-weapon managers; a game clock the test steps; a seeded
// generator; and recording stand-ins of the engine's full-screen effects and
// rumble, the effects manager and the game camera.
#pragma once

#include "game/locomotion/tests/MoveSetTestSupport.h"
#include "game/components/tests/GameManagersRig.h"

#include "engine/base/EngineAccess.h"
#include "engine/entity/AbilityData.h"
#include "fx/effects/VfxManager.h"
#include "game/camera/QVGameCamera.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct Ability;
class AutoLockDefAsset;

namespace Morvek {
class AIComp;
class AIManager;
class CharacterComp;
class MeleeWeaponManager;
class SocialManager;
} // namespace Morvek

namespace GameTestWorld {

using Morvek::RenID;

// The engine's answers the abilities reach: hit pauses, slow motions and
// rumbles are recorded; the active game camera records its shakes.
struct RecordingCamera : Morvek::QVGameCamera {
    void TriggerShake(const VintraMath::Vec4& point, uint32_t shake) override { shakes.push_back({point, shake}); }
    struct Shake {
        VintraMath::Vec4 point;
        uint32_t shake;
    };
    std::vector<Shake> shakes;
};

struct RecordingEngine : Morvek::EngineAccess {
    bool Exists() const override { return true; }
    bool CargoBuildMode() const override { return cargoBuild; }
    bool cargoBuild = false;
    Morvek::GameCamera* OwnGameCamera() const override { return camera; }
    ::MorvekInput* Input() const override { return input; }
    void RumbleForPlayerOf(RenID ren, int motor, float strength, float duration) override
    {
        rumbles.push_back({ren, motor, strength, duration});
    }
    void StartHitPause(int kind, float duration) override { hitPauses.push_back({float(kind), duration}); }
    void StartSlowMotion(float factor, float duration) override { slowMotions.push_back({factor, duration}); }
    // Actors a system spawns come from the test's maker, when it set one.
    Morvek::Ren* SpawnActor(const char* name, const char*, uint32_t actorKey, const VintraMath::Vec4& position,
                            const VintraMath::Quat&, const VintraMath::Vec4&) override
    {
        return spawnActor ? spawnActor(name, actorKey, position) : nullptr;
    }
    std::function<Morvek::Ren*(const char* name, uint32_t key, const VintraMath::Vec4& position)> spawnActor;
    struct Rumble {
        RenID ren;
        int motor;
        float strength, duration;
    };
    struct Pair {
        float a, b;
    };
    std::vector<Rumble> rumbles;
    std::vector<Pair> hitPauses, slowMotions;
    Morvek::GameCamera* camera = nullptr;
    ::MorvekInput* input = nullptr;   // none unless a test gives one
};

struct RecordingVfx : Morvek::VfxManager {
    bool TriggerAtPosition(uint32_t effect, const VintraMath::Vec4& position) override
    {
        triggered.push_back({effect, position});
        return true;
    }
    void AttachEffectsToBones(RenID ren, uint32_t effectSet, bool attach) override
    {
        boneEffects.push_back({ren, effectSet, attach});
    }
    void TriggerDisintegrate(RenID ren, uint32_t effect) override { disintegrated.push_back({ren, effect}); }
    void StartLightningFromBones(RenID source, RenID firstNode, RenID target, const VFXListDef* definitions, bool aim,
                                 const char* tag) override
    {
        boneLightning.push_back({source, firstNode, target, definitions, aim, tag});
        Morvek::VfxManager::StartLightningFromBones(source, firstNode, target, definitions, aim, tag);
    }
    void StopLightningBetween(RenID source, RenID target) override
    {
        lightningStops.push_back({source, target});
        Morvek::VfxManager::StopLightningBetween(source, target);
    }
    struct Trigger {
        uint32_t effect;
        VintraMath::Vec4 position;
    };
    struct BoneEffect {
        RenID ren;
        uint32_t effectSet;
        bool attach;
    };
    struct BoneLightning {
        RenID source, firstNode, target;
        const VFXListDef* definitions;
        bool aim;
        std::string tag;
    };
    std::vector<Trigger> triggered;
    std::vector<std::pair<RenID, uint32_t>> disintegrated;   // the Ren and the effect played over its body
    std::vector<BoneEffect> boneEffects;
    std::vector<BoneLightning> boneLightning;
    std::vector<std::pair<RenID, RenID>> lightningStops;
};

// Ability files of the pack, each "Plenk/Abilities/<name>.ability.xml".
extern const char* const kAbilityNames[];
extern const int kAbilityNameCount;
constexpr const char kGroupPath[] = "Plenk/Abilities/trio.abilityGroup.xml";   // "First", "Second", "Third"

class AbilityWorld : public MoveSetTest::Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string AbilityPath(const std::string& name);
    static AbilityAssetKey AbilityKey(const std::string& name);   // the plain ability asset
    static AbilityAssetKey GroupKey(int index);                   // entry of the group (unchecked)
    // The loaded definition, pinned for the test; changed in place.
    Ability* Def(const std::string& name);
    Ability* GroupEntry(int index);
    static void SetFloat(Ability* def, uint32_t crc, float value);
    static void SetInt(Ability* def, uint32_t crc, int value);
    static void SetBool(Ability* def, uint32_t crc, bool value);

    // Characters: a located Ren in the world with the "main" move set and
    // a game component; optionally a character component, an AI or a player.
    enum Parts : int { kPlain = 0, kCharacter = 1, kAI = 2, kPlayer = 4, kSocial = 8 };
    RenID Make(const char* name, const VintraMath::Vec4& at, int parts = kCharacter);
    Morvek::AIComp* AI(RenID ren);
    Morvek::CharacterComp* CharacterOf(RenID ren);
    void SetEnergy(RenID ren, float value);
    float Energy(RenID ren);
    void Face(RenID ren, const VintraMath::Vec4& forward);   // turns the Ren's matrix (y up)
    bool OutSignalOf(RenID ren, int signal);
    bool InSignalOf(RenID ren, int signal);
    void SetIn(RenID ren, int signal, bool on);
    void SetOut(RenID ren, int signal, bool on);

    // The game clock: each step advances game time by dt and runs the abilities' pass.
    void Step(float dt = 0.1f, int frames = 1);
    void Advance(float dt);   // the clock only
    // Fills the ability manager's timer table with untimed timers of the
    // given Ren until only `free` slots are left.
    void FillTimers(RenID holder, int free = 0);

    // Further files of the pack (path, text), set by a fixture before SetUp.
    std::vector<std::pair<std::string, std::string>> extraFiles;
    GameTest::GameManagersRig rig;
    RecordingEngine engine;
    RecordingCamera camera;
    RecordingVfx* vfx = nullptr;
    Morvek::VfxManager* previousVfx = nullptr;
    Morvek::AIManager* aiManager = nullptr;
    Morvek::SocialManager* social = nullptr;
    Morvek::MeleeWeaponManager* weapons = nullptr;
    std::deque<AutoLockDefAsset> locks;
    uint32_t seed = 12345;
};

} // namespace GameTestWorld
