// Melee weapons carried by characters. Each weapon is a Ren of its own with
// a MeleeWeaponComp. While the wielder's attack window opens a contact flag,
// the component sweeps a box along that part of the blade from last frame's
// pose to this frame's and hands each Ren it meets, once per window, to the
// swing's damage ability. The component also decides whether the blade is
// lit (requests of scripts, abilities, cinematics and the wielder's state),
// and switches the look's effects, the blade's cues and its trails.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekPhysicsPhantomObject;
class TrailEffect;

namespace Morvek {

struct EmberbrandDef;
struct GameDamage;
class VfxComp;

class MeleeWeaponComp {
public:
    struct BladeTrace {
        VintraMath::Mat44 pose;             // rows 0 to 2 the box's axes, row 3 its centre, world space
        VintraMath::Mat44 previousPose;
        VintraMath::Vec4 extents{0, 0, 0, 0};           // half-extents along the box's axes
        VintraMath::Vec4 previousExtents{0, 0, 0, 0};
        uint32_t baseBone = 0;              // name CRC of the bone the box starts at
        uint32_t extentBone = 0;            // name CRC of the bone whose local translation spans the box
        bool wasActive = false;
    };

    // Which effects of the look a change of the blade starts, stops or kills.
    enum class LookMode { kLit, kExtinguished, kCleared };

    // The blade's cues, each on a cue hook of its own.
    enum CueSlot { kHumCue, kIgniteCue, kExtinguishCue, kLoopCue, kCueSlots };

    static constexpr int kTraceCount = 3;
    static constexpr uint32_t kMaxHits = 124;
    static constexpr int kMaxHitLocations = 256;

    MeleeWeaponComp() = default;
    ~MeleeWeaponComp();                 // DestroyLight
    MeleeWeaponComp(const MeleeWeaponComp&) = delete;
    MeleeWeaponComp& operator=(const MeleeWeaponComp&) = delete;

    void Init(RenID weaponRen, bool fullEffectsFlag);
    // Blade flags, point test, damage ability, hit list and traces back to
    // their start; the bones, Rens, volumes and looks stay.
    void Reset();
    void SetOwnerRen(RenID ren) { wielder = ren; }

    // The hit list of the current window, shared with the thrown-weapon abilities.
    void ClearHitList() { hitCount = 0; }
    bool AddToHitList(RenID ren);              // false when 124 are listed
    bool IsInHitList(RenID ren) const;
    int CountHitCharacters() const;            // listed Rens that have a character component
    static void GetThrownBladeExtents(VintraMath::Vec4& out);
    bool IsHeld() const;                       // the weapon hangs on a parent

    // The per-frame steps.
    bool IsTraceActive(int i) const;           // the wielder's contact window i is open
    void UpdateTracePose(BladeTrace& trace);
    static void RestartTraceSweep(BladeTrace& trace);
    bool DetectHits(BladeTrace& trace);        // true when something was met
    // The wielder's character body when the trace's previous and current
    // centres both lie strictly inside its box; null otherwise.
    MorvekPhysicsPhantomObject* ReferenceBodyOf(const BladeTrace& trace) const;
    bool OnBladeHit(const GameDamage& hitLocation, RenID wielderRen);   // true when the hit counted
    void React();

    // Blade state.
    void UpdateBladeState(bool instant);       // instant only from Hide and Unhide
    void Ignite(bool sounds, bool instant);
    void Extinguish(bool sounds, bool instant);
    void SetForcedOn(bool on);
    void SetLoopCueBlocked(bool on);
    void SetNotAllowed(bool on);
    void SetNotAllowedLocked(bool on);         // also refuses later SetRequired (true) while on
    void SetRequired(bool on);
    void ExtendBlade();
    void RetractBlade();
    void SetSuppressed(bool on);               // takes effect at the next react pass
    void Hide();
    void Unhide();
    void SetLoopCue(uint32_t cue) { loopCue = cue; }
    void RemoveLook();                         // kills the look's effects; the blade is out
    void StartHumLoops();                      // a weapon without full effects hums from when it is equipped

    // Trails: the weapon's trail of a trail list, or the component's own.
    bool StartTrail(uint32_t trailList, float length);   // false when the weapon has no trail
    void StopTrail(uint32_t trailList);
    void StartColorTrail(float length);
    void StopColorTrail();
    static int TrailPointCount(float length, int sampleRate);   // 2 to 247, at most 62 × the rate

    // Cinematics decide the blade alone while they use it.
    void StartCinematicUse(uint32_t lookAsset, bool startExtended);
    // The look of the campaign's colour gem of that index (it comes from
    // saves and scripts); false, and nothing changed, for an index outside
    // the campaign's list or a weapon without full effects. The blade goes
    // out until the next blade-state update lights it.
    bool EquipColorGem(int index);
    void EndCinematicUse();

    const EmberbrandDef* GetLookDef() const;   // cinematic, then override, then the weapon's own look
    static void SetLookEffects(RenID weaponRen, const EmberbrandDef* look, LookMode mode);
    // The blade's light follows the look's lit or unlit colour and radii;
    // the first update that finds the weapon's attachments makes it.
    void UpdateLight(bool on);
    void RefreshLight();                       // a weapon with full effects whose wielder is not suspended
    void DestroyLight();                       // the light Ren and the override look go
    void FreeOverrideLook();

    // A thrown weapon: the thrown flag, the loop cue it plays on itself while
    // thrown and lit, and the box its spinning blade swept last frame and this.
    struct ThrowSweep {
        VintraMath::Mat44 matrix, previousMatrix;
        VintraMath::Vec4 size{0, 0, 0, 0}, previousSize{0, 0, 0, 0};   // full sizes
    };
    void SetThrown(bool on);
    void SetThrownCue(uint32_t cue) { thrownCue = cue; }
    // The blade's state again (instant as UpdateBladeState), and the thrown
    // loop cue started or stopped to match.
    void Refresh(bool instant);
    bool thrown = false;
    uint32_t thrownCue = 0;
    bool thrownCuePlaying = false;
    ThrowSweep throwSweep;

    BladeTrace traces[kTraceCount];
    RenID weapon = 0;
    RenID wielder = 0;
    RenID light = 0;
    AbilityAssetKey damageAbility;             // run on each hit by an AI wielder
    TrailEffect* trail = nullptr;              // the weapon's own trail, found at Init
    RenID hitList[kMaxHits] = {};
    uint32_t hitCount = 0;
    float humVolume = 0.0f, igniteVolume = 0.0f, extinguishVolume = 0.0f;
    uint32_t cinematicLookAsset = 0;
    const EmberbrandDef* cinematicLook = nullptr;   // locked in the catalog while held
    EmberbrandDef* overrideLook = nullptr;          // owned: a deep copy of a colour gem's look
    uint32_t loopCue = 0;
    uint32_t cueHooks[kCueSlots] = {};              // cue-hook handles, 0 none
    bool fullEffects = false;
    bool pointTest = false;

    // Blade flags.
    bool lit = false;
    bool forcedOn = false;
    bool loopBlocked = false;
    bool loopPlaying = false;
    bool required = false;
    bool notAllowed = false;
    bool requiredLocked = false;
    bool hidden = false;
    bool suppressed = false;
    bool suppressedPending = false;
    bool outOfControl = false;
    bool cinematic = false;
    bool cinematicExtended = false;

private:
    bool PlayCue(CueSlot slot, uint32_t cue, float volume);
    void StopCue(CueSlot slot);
    void FadeOutCue(CueSlot slot);
    bool AudioQuiet() const;
    TrailEffect* FindTrail(uint32_t trailList) const;
    void RebuildTrails(const EmberbrandDef* look) const;
    void ReleaseCinematicLook();
    bool HasBladeFlagsClear() const;
    RenID CreateLight(const EmberbrandDef& look);   // 0 without attachments, wielder or engine
};

template <>
struct SortedCompOwner<MeleeWeaponComp> {
    static RenID Get(const MeleeWeaponComp* comp) { return comp->weapon; }
};

class MeleeWeaponManager {
public:
    static constexpr int kEffectRens = 10;
    static constexpr int kMaxWeaponsPerRen = 6;

    MeleeWeaponManager();
    virtual ~MeleeWeaponManager();

    virtual void ReactAll();                   // nothing while the frame step is 0
    virtual void SubmitAll(int pass);          // 0 the pre-pass (the blade lights), 1 the main pass
    void UpdateLights();                       // every blade's light, once a frame

    MeleeWeaponComp* CreateMeleeWeaponComp(RenID weapon, bool fullEffects);   // the existing one, or a new one
    MeleeWeaponComp* GetMeleeWeaponComp(RenID weapon) const;
    // The weapon Ren named "MeleeWeapon_<actor>_<owner>" (or
    // "MeleeWeapon_NoAsset_<owner>" as a bare Ren) with its component,
    // effects and attachments; 0 when no Ren could be made.
    RenID SpawnMeleeWeapon(uint32_t actorAsset, uint32_t ownerNameCrc, bool fullEffects);
    void DestroyMeleeWeaponComp(RenID weapon);
    void DestroyAll();

    // A player's held weapon, else an AI's weapon in its current slot.
    MeleeWeaponComp* GetActiveMeleeWeapon(RenID ren) const;
    int GetMeleeWeapons(RenID ren, MeleeWeaponComp** out, int n) const;
    MeleeWeaponComp* GetOtherMeleeWeapon(RenID ren) const;
    void SetWeaponsSuppressed(RenID ren, bool on);
    // Hides or shows the Ren's blade when it is a melee weapon; false otherwise.
    bool SetWeaponHidden(RenID weapon, bool hidden);

    // The pool of ten effect Rens the game components play short effects
    // on: filled at every world load, emptied by DestroyAll.
    void SpawnEffectRens();
    // The first pooled Ren's component that runs no effect; a Ren that lost
    // its component is replaced on the way. Null when all are busy.
    VfxComp* GetIdleEffectComp();
    RenID EffectRen(int i) const { return i >= 0 && i < kEffectRens ? mEffectRens[i] : 0; }

    size_t Count() const { return mComps.size(); }

private:
    SortedCompPtrList<MeleeWeaponComp> mComps;
    RenID mEffectRens[kEffectRens] = {};
};

// A weapon Ren named "<prefix>_<actor>_<owner>" spawned from the actor at the
// origin, or, without the actor in the catalog, a bare Ren
// "<prefix>_NoAsset_<owner>" with a location; 0 when none could be made.
RenID SpawnWeaponRen(const char* prefix, uint32_t actorAsset, uint32_t ownerNameCrc);

// The body part a cast met on the target, by its bone's name: the part of
// the behaviour body when the behaviour kit drives the target, else the
// bone a hit body of its physics follows; 0 for anything else (a hit
// without a body, a body that follows no bone).
uint32_t HitBodyPart(RenID target, const GameDamage& hit);

// The game components' weapon operations (blade windows, trails, hit lists)
// reach the characters' melee weapons through the process-wide manager.
void BindMeleeWeaponServices();

extern MeleeWeaponManager* gpMeleeWeaponManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
