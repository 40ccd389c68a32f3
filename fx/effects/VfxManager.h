// Visual-effect components: their per-frame update and the commands effects send.
#pragma once

#include "engine/entity/Ren.h"
#include "fx/effects/VfxComp.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek {

namespace fx {
class Effect;
}

class VfxManager {
public:
    VfxManager();
    virtual ~VfxManager();

    virtual void UpdateAll();
    virtual void ExecuteCommand(const char* text);

    VfxComp* GetOrCreateComp(RenID ren);   // null for an entity that is gone
    VfxComp* FindComp(RenID ren);
    // A new unnamed Ren with a location and a component whose main effect is
    // the effect (0 allowed), not yet started; 0 when no Ren could be made.
    RenID SpawnEffectRen(uint32_t effect);
    bool StartEffectOnRen(uint32_t effect, RenID ren);   // false for 0 or a Ren that is gone
    bool StopEffectOnRen(uint32_t effect, RenID ren);    // false when the Ren has no component
    // Plays an effect once where it stands, owned by no Ren. One-shot
    // effects are not built yet: nothing plays.
    virtual void TriggerAtPosition(uint32_t effect, const VintraMath::Vec4& position) { (void)effect, (void)position; }
    // A character effect set on the Ren's bones (attach) or off them again.
    // Effect sets on bones are not built yet: nothing attaches.
    virtual void AttachEffectsToBones(RenID ren, uint32_t effectSet, bool attach) { (void)ren, (void)effectSet, (void)attach; }
    // Every hooked effect of the Ren goes at once; KillEffectsOnRen leaves
    // the hook list empty with the main effect off, ResetHooksOnRen leaves
    // the main effect as the one wanted hook. False when the Ren has no component.
    bool KillEffectsOnRen(RenID ren);
    bool ResetHooksOnRen(RenID ren);
    void DestroyComp(RenID ren);
    void DestroyAllComps();
    virtual void WorldUnLoad() {}
    // Drops every reference the components keep to an effect that is about
    // to be destroyed. They keep none yet.
    virtual void ForgetEffect(fx::Effect* effect) { (void)effect; }   // what the manager keeps of the world, once its entities are gone
    // The game clock the effect delays count from; null reads 0.
    const double* gameTime = nullptr;

private:
    std::map<RenID, std::unique_ptr<VfxComp>> mComps;
};

extern VfxManager* gpVfxManager; // the process-wide manager; null until the engine creates it

// The Ren's component through the process-wide manager; null without one.
inline VfxComp* FindVfxComp(RenID ren) { return gpVfxManager && ren != 0 ? gpVfxManager->FindComp(ren) : nullptr; }

} // namespace Morvek
