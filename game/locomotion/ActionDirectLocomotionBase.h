#pragma once
// The base of the player's and the AI's locomotion actions: the four
// operations every locomotion answers, and what both do to their character
// each frame: hold the character's locomotion definition, play and test
// chore blocks on its chore manager, turn its world matrix about the
// vertical axis and push its planar velocity into its motion delta.

#include "game/locomotion/ActionBase.h"
#include "game/locomotion/LocomotionDef.h"

#include "animation/core/PlaybackManager.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class ChoreManager;
namespace Animation {
class Params;
}

// A chore and block of the character's chore set by their name CRCs;
// configured when both are non-zero.
struct LocomotionAnimRef {
    uint32_t choreCrc = 0;
    uint32_t blockCrc = 0;
    bool IsConfigured() const { return choreCrc != 0 && blockCrc != 0; }
};

class ActionDirectLocomotionBase : public ActionBase {
public:
    explicit ActionDirectLocomotionBase(RenID ownerRen);

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    virtual void ChangeLocomotionContext(uint32_t contextCrc) = 0;
    virtual uint32_t GetCurrentAnimContext() const = 0;   // the current context's name CRC
    virtual void ValidateAnimations() = 0;                // looks every configured chore up; the outcome is not used
    virtual void SetOverrideMaxSpeed(float speed) = 0;    // -1 removes the override

    const DefLocomotion* GetDefinition() const { return definition.Get(); }
    // A vector turned about the vertical as RotateRen turns the forward.
    static VintraMath::Vec4 RotateAboutUp(const VintraMath::Vec4& v, float angle);
    // A character's forward (the third row of its world matrix; zero without
    // one), and its world matrix turned about (0, 1, 0) and re-orthonormalised.
    static VintraMath::Vec4 ForwardOf(RenID ren);
    static void RotateRenAboutUp(RenID ren, float angle);

protected:
    // The character's chore manager, cached once found (not while the
    // owner's handle is stale); null without one.
    ChoreManager* GetChoreManager();
    // Starts the pair's block through the installed chore player, with the
    // parameters only when the block takes their kind; the handle is invalid
    // when nothing started.
    Animation::PlaybackHandle PlayAnim(const LocomotionAnimRef& anim, const Animation::Params* params, bool instant = false);
    bool IsBlockPlaying(const Animation::PlaybackHandle& handle);   // false for an invalid handle or without a chore manager
    bool IsChoreConfigured(uint32_t choreCrc);                      // the chore is in the character's chore set

    VintraMath::Vec4 GetForward() const;               // the third row of the world matrix; zero without one
    float AngleFromForward(const VintraMath::Vec4& direction) const;   // signed, about Y; 0 for a zero vector
    void RotateRen(float angle) const;                 // about (0, 1, 0), re-orthonormalised
    void AddMotion(float speed, const VintraMath::Vec4& direction) const;   // normalised direction × speed; nothing for a short one

    LocomotionDefHolder definition;   // the character's definition, locked while held

private:
    ChoreManager* choreManager = nullptr;
};

} // namespace Morvek
