// The game's own game component, the kind every character and damageable
// actor gets: the game's whole damage path (resistance shields, stats by
// damage type, player, difficulty and faction factors, blocking, the
// character shield, invulnerability and cannot-die rules, rewards and AI
// threat), healing factors, hit and death reactions with their drops, the
// floating health bar, the script kills, and the receivers of the
// animation cues, set and clear events and windows.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/base/GameComp.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ResistanceShield;

namespace Morvek {

class CharacterComp;
class CharacterDamageCollisionListener;
class EventComp;
class GameBlockEvent;

constexpr int kGameQuorvaneCompKind = 1;
constexpr uint32_t kMeterInvulnerable = 0x20;       // the health meter ignores damage (cues and windows)
constexpr uint32_t kMeterIgnoresLightHits = 0x10;   // a player ignores damage types 1 to 5 (the same bit refills the meter)
// Bits of GameQuorvaneComp::statusWord.
constexpr uint32_t kGameStatusUntouchable = 0x02;   // ghosting or hidden in a shadow teleport: no push reaches it
constexpr uint32_t kGameStatusInvincible = 0x10;
constexpr uint32_t kGameStatusPushBlocked = 0x20;   // a further state that also turns pushes away

// Damage types of the damage path beyond the hit-signal ones.
constexpr uint16_t kDamageFallingDeath = 20;
constexpr uint16_t kDamageCollisionStatic = 21;
constexpr uint16_t kDamageCollisionDynamic = 22;
constexpr uint16_t kDamageCollisionCharacter = 23;
constexpr uint16_t kDamageCollisionDestructible = 24;
constexpr uint16_t kDamageCollisionUnknown = 25;
constexpr uint32_t kDamageMelee = 0x40000;
constexpr uint32_t kDamageBlockable = 0x80000;
constexpr uint32_t kDamageNoEffectAirborne = 0x100000;

// The fields of a damage record the game names (extra floats and values).
inline float& DamageEnergyCost(GameDamage& d) { return d.extraFloat[0]; }
inline float& DamageTiming(GameDamage& d) { return d.extraFloat[1]; }
inline uint16_t& DamageBlockType(GameDamage& d) { return d.extraValue[0]; }
inline uint16_t& DamageCounterType(GameDamage& d) { return d.extraValue[1]; }
inline uint16_t& DamageSourceKind(GameDamage& d) { return d.extraValue[2]; }

// Block counter types of a damage record.
enum CounterType : uint16_t { kCounterNone = 0, kCounterGlaive = 1, kCounterGlaiveThrow = 2, kCounterPush = 3, kCounterLightning = 4 };

// The stat (of the character's 44) that scales a damage type; -1 for none.
int DamageTypeStatIndex(uint16_t type);

// Where the game's extras come from: the resistance-shield definition of
// an ability at a level (the ability system resolves it; null when none).
using ResistanceShieldLookup = const ResistanceShield* (*)(const AbilityAssetKey& ability, int level);
void SetResistanceShieldLookup(ResistanceShieldLookup lookup);

class GameQuorvaneComp : public GameComp {
public:
    struct Shield {
        AbilityAssetKey ability;
        int32_t level = 0;
        float lingerEnd = 0.0f;
        float lingerStart = 0.0f;
        float lingerThird = -1.0f;
        uint8_t active = 1;
        uint8_t turtle = 0;   // breaking it raises In_TurtlingDropShield instead of hit signals
    };

    explicit GameQuorvaneComp(RenID owner);
    ~GameQuorvaneComp() override;

    void Release() override
    {
        RemoveAllShields();
        eventListeners.clear();
    }
    void BindSiblingComps() override;
    void Think(float step) override;
    void DebugDraw() override;   // the health bar
    bool CanDeathCull() const override;
    float AddHealth(const GameDamage& heal) override;
    float TakeDamage(const GameDamage& damage, bool credit) override;
    void NotifyHit(const GameDamage& damage) override;
    void NotifyDeath(RenID killer) override;
    void Revive() override;

    // Resistance shields.
    bool AddShield(const AbilityAssetKey& ability, int level, bool turtle);   // false when one with the key exists
    bool RemoveShield(const AbilityAssetKey& ability);
    void DeactivateShield(const AbilityAssetKey& ability);
    void RemoveAllShields();
    bool HasNoShield(const AbilityAssetKey& ability) const;
    uint8_t IsResistanceShieldActive(const AbilityAssetKey& ability) const;   // 1 when there is no such entry

    // Kills of the scripts.
    void Kill(RenID volume) { KillWith(volume, 27); }
    void FallToDeath(RenID volume);
    void KillWith(RenID volume, uint16_t type);
    void AwardVurorPoints(int points, const char* reason);
    void UpdateNoHitReactionEffect();
    static void PreloadStatusBarTextures();
    // The Ren a thrown object (origin) should fly at along the direction,
    // within the range: in a cone of the half-angle (radians) when coneAngle
    // is 0 or more, else in the pyramid of the two half-angles; 0 for none.
    static RenID FindThrowTarget(RenID thrower, RenID origin, const float direction[3], float range, float coneAngle,
                                 float horizontalAngle, float verticalAngle);

    // The health bar's look from the eye's distance; false when not drawn.
    static bool HealthBarLook(float distance, float* alpha, float* size);

    // Named events of the character (the grip's focus and lift name their
    // target so): one of its 44 known names, those of its stats, reaches
    // each listener in the order they were added; false for any other.
    struct EventListener {
        void (*notify)(void* context, RenID owner, uint32_t eventCrc) = nullptr;
        void* context = nullptr;
        bool operator==(const EventListener&) const = default;
    };
    bool NotifyEvent(uint32_t eventCrc);
    void AddEventListener(const EventListener& listener);      // a listener already added is not added twice
    void RemoveEventListener(const EventListener& listener);
    std::vector<EventListener> eventListeners;

    // Animation events (the block-event callers' handlers).
    bool OnAnimCue(uint32_t nameCrc, uint32_t nodeId);
    bool OnAnimEventSet(uint32_t nameCrc);
    bool OnAnimEventClear(uint32_t nameCrc);
    bool OnAnimWindowBegin(uint32_t nameCrc, float value, uint32_t nodeId);
    bool OnAnimWindowEnd(uint32_t nameCrc);
    // What a window's begin or end does once its node is known.
    void ApplyWindow(uint32_t nameCrc, bool begin, float value, uint32_t nodeId);

    std::vector<Shield> shields;
    std::vector<int32_t> baseStats;
    CharacterComp* characterComp = nullptr;   // the owner's character, kept by both until either goes
    // Damage from bodies that strike the character; made at binding for an
    // animated character with a physics character, off while it is dead.
    std::unique_ptr<CharacterDamageCollisionListener> bodyDamageListener;
    uint32_t statusWord = 0;      // kGameStatus… bits
    uint8_t drawStatusBar = 1;
    uint8_t deathPrevented = 0;   // a would-be death keeps the character alive
    uint8_t statusBits = 0;       // 0x02 untouchable: pushes pass it by (a ghost, a hidden teleport)
    float baseMaxHealth = 0.0f;   // the maximum health the attributes gave at binding; talents scale it

private:
    EventComp* Events() const;
    void LinkCharacter(CharacterComp* character);   // this and the character point at each other
    void BindBodyDamageListener();
    void DeactivateEntry(Shield& shield);
    void RecomputeStats();
    void ExpireShields();
    void ShieldHitEffects(const GameDamage& damage);
    bool ShieldBreakTests(GameDamage& damage);   // false when a handler it ran ended this component
    bool StillOwned(RenID owner) const;          // this is still the live entity's component
    void DeathDrops(RenID killer);
    void HitEffect(const GameDamage& damage);
    void ExecuteCueAbility(uint32_t nameCrc, uint32_t nodeId);
};

// The Ren's game component when it is the game's own kind, else null.
GameQuorvaneComp* GetGameQuorvaneComp(RenID ren);

// Installs the game's component class in the game manager's pool and binds
// the engine's player test to the local players.
void InstallGameQuorvaneComp();

// The handlers of the "Cue", "Set", "Clear", "WindowBegin" and "WindowEnd" callers.
bool GameQuorvaneCueHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId);
bool GameQuorvaneSetHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId);
bool GameQuorvaneClearHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId);
bool GameQuorvaneWindowBeginHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId);
bool GameQuorvaneWindowEndHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId);
// The owner's game component when it is the game's own kind (the callers' look-up).
void* FindGameQuorvaneCompForEvents(RenID owner);

} // namespace Morvek
