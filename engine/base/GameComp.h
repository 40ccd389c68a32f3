// The per-entity gameplay state: the health meter, the last damage taken,
// trigger-volume membership, a pending one-shot sound and a simple move to a
// point. It takes damage, tells the AI and sends hit and death messages.
// The game manager owns the components and updates them every frame.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"
#include "engine/entity/Ren.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameMeter.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeTask.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class GameManager;
class LocationComp;

constexpr int32_t kVolumeMaskPlayer = 4096;
constexpr int32_t kVolumeMaskAI = 8192;
constexpr int32_t kVolumeMaskUnanimated = 0x4000;

// What the game component asks of subsystems that come later (the AI, the
// player, progression). A hook left null is skipped.
struct GameCompHooks {
    bool (*hasAI)(RenID ren) = nullptr;
    bool (*isPlayer)(RenID ren) = nullptr;
    bool (*hasAnimationComp)(RenID ren) = nullptr;   // the entity has an animation component bound
    void (*aiNotifyHit)(RenID ren, const GameDamage& damage) = nullptr;
    void (*aiNotifyDeath)(RenID ren, RenID attacker) = nullptr;
    void (*aiNotifyRevive)(RenID ren) = nullptr;
    void (*mobilityRevive)(RenID ren) = nullptr;   // the entity's movement starts over after a revive
    void (*creditKill)(RenID attacker, int kind) = nullptr;   // the player killed something
    // A trigger volume's "inside" or "outside" event reaches the cinematics.
    void (*volumeTrigger)(uint32_t eventCrc, RenID volume, RenID entity) = nullptr;
    RenID (*recentAttackerOf)(RenID ren) = nullptr;   // who attacked the entity in the last moments; 0 none
    void (*breakRen)(RenID ren) = nullptr;            // asks the entity's breakable to break
    int (*characterClass)(RenID ren) = nullptr;       // the character's class, 0 to 3; 0 without one (and when empty)
    void (*worldLoaded)() = nullptr;                  // the game's component class readies what it draws for the new world
    // The named cue's CRC when a loaded bank holds it enabled, else 0 (left
    // null, the name's CRC unchecked).
    uint32_t (*audioCue)(const char* name) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
GameCompHooks& GetGameCompHooks();
// The game component's audio, rumble and attach handlers for the block-event callers.
GameBlockEventHandlers GetGameCompBlockEventHandlers();
void* FindGameCompForEvents(RenID owner);   // the entity's game component, null when it has none
void ResetGameCompHooks();

class GameAudioEvent;
class GameRumbleEvent;
class GameAttachEvent;

class GameComp {
public:
    GameComp(RenID owner, int kind);
    GameComp(const GameComp&) = delete;
    GameComp& operator=(const GameComp&) = delete;
    virtual ~GameComp();                          // leaves every volume it is inside

    virtual void Release() {}                     // before the manager returns it to the pool
    virtual void BindSiblingComps();              // bindings, health from attributes, volume participation
    virtual void Think(float step);               // refills an auto-refill meter; the arrival test
    virtual void ReservedOperation() {}
    virtual void Move() {}
    virtual void Submit(bool) {}
    virtual void DebugDraw() {}
    virtual bool SetSuspendCount(bool suspend);   // +1 or -1; true
    virtual bool CanDeathCull() const { return true; }
    virtual float AddHealth(const GameDamage& record);
    virtual float TakeDamage(const GameDamage& damage, bool deferred);  // the amount as given; 0 when ignored
    virtual void NotifyHit(const GameDamage& damage);
    virtual void NotifyDeath(RenID attacker);
    virtual void Revive();

    void SetMaxHealth(float v);                   // a lower maximum lowers the value too
    float RefillHealth();
    void SetHealth(float v) { health.SetValue(v); }
    float GetHealth() const { return health.GetValue(); }
    void Kill(RenID attacker);
    void StartMoveTo(const VintraMath::Vec4& target);
    void OnMoved(const LocationComp* location);
    // The volume and the entity tell each other; then the visual scripts
    // and the cinematics hear "inside" or "outside".
    void EnterVolume(RenID volume);
    void ExitVolume(RenID volume);
    void ExitAllVolumes();                        // an exit for each volume it is inside; the record goes back to the pool
    void ProcessVolumes();                        // the plane volumes crossed since the last frame
    void QueueDamage(const GameDamage& damage);   // applied at the next game-manager update
    void UpdateVolumeParticipation();
    void SetVolumeParticipation(bool enable);

    // Block events of the entity's playback, as the command queue runs them.
    bool OnAudioEvent(const GameAudioEvent& event);    // the cue becomes the pending one-shot sound here; false
    bool OnRumbleEvent(const GameRumbleEvent& event);  // a player's controller vibrates unless the event has data; true
    bool OnAttachEvent(const GameAttachEvent& event);  // nothing that lasts; true

    // Whether a Think would do anything: a pending sound, a move under way,
    // a meter that refills itself, or work of the derived class (a derived
    // class whose Think does more raises SetClassThinkWork). The manager
    // keeps this beside each component in its list and its walk reads only
    // that record, so every write of what it derives from goes through the
    // setters below, which keep the record in step.
    bool HasThinkWork() const
    {
        return (pendingSound | moving | classThinkWork) != 0 || (health.flags & kMeterAutoRefill) != 0;
    }
    bool HasPendingSound() const { return pendingSound != 0; }
    void SetPendingSound(bool pending);
    void SetClassThinkWork(bool work);
    // The health meter's flags, written whole: the way to change its kMeterAutoRefill bit.
    void SetHealthFlags(uint32_t flags);
    // The manager whose list holds the component (its record there); null outside one.
    void SetManager(GameManager* owner) { manager = owner; }
    RenID Owner() const { return renID; }
    int Kind() const { return kind; }
    bool IsMoving() const { return moving != 0; }
    const GameDamage& LastDamage() const { return lastDamage; }
    GameCompVolumeHeader* VolumeHeader() const { return volumeHeader; }

    // What a Think with work reads first shares the first cache line with
    // the pointer to the class's functions.
    RenID renID;                  // the owner; the sorted lists read it
    int kind;
    GameMeter health;             // its kMeterAutoRefill bit is written through SetHealthFlags
    // Pending one-shot sound.
    uint32_t pendingSoundCue = 0;
    float pendingSoundVolume = 0.0f;
    uint8_t boundFlag = 0;
    uint8_t spareFlag = 1;
    uint8_t thinking = 1;         // cleared by scripts: the manager skips its Think

private:
    // What HasThinkWork derives from: written only through the setters.
    uint8_t pendingSound = 0;
    uint8_t moving = 0;
    uint8_t classThinkWork = 0;   // set by a derived class while its own Think has work each frame

public:
    VintraMath::Vec4 pendingSoundPosition;

    GameDamage lastDamage;
    float moveStart[3] = {};
    float moveTarget[3] = {};
    Ren* ren = nullptr;
    int suspendCount = 0;
    RenID throwTarget = 0;
    const VintraMath::Mat44* worldMatrix = nullptr;
    GameCompVolumeHeader* volumeHeader = nullptr;
    uint32_t moveCues[3] = {};    // start, loop and end audio cues

private:
    void SetMoving(bool on);
    void ThinkWorkChanged();      // the manager's record follows HasThinkWork
    GameManager* manager = nullptr;
};

} // namespace Morvek
