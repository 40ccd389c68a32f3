// Damage a character takes when its body is struck hard: a thrown crate, a
// wall it is smashed into, another character flung at it. The amount comes
// from the impact speed through the speed table of the object that struck,
// the collision group of the bone that was hit, a damage cap that drains
// over time and the character's own body-collision factor; the result is
// queued on the character's game component. One listener per character,
// owned by its game component.
#pragma once

#include "engine/entity/Ren.h"
#include "physics/CollisionListeners.h"
#include "physics/PhysicsComp.h"
#include "physics/RenCollisionListener.h"

#include "game/behaviours/BehaviorSklMgr.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

class MorvekPhysicsEntity_Base;

namespace Morvek {

// Bones and the multipliers of the low, medium and high impact speeds.
struct CollisionGroup {
    std::vector<uint32_t> bones;   // name CRCs
    float low = 1.0f, medium = 1.0f, high = 1.0f;
};

class CharacterDamageCollisionListener {
public:
    // Hears the owner's bodies' contacts for the listener.
    // The physics component deletes the listeners it holds when it goes
    // first; the listener then tells its owner so that it is not deleted twice.
    class CharacterDamageAnimatedListener : public RenCollisionListener {
    public:
        explicit CharacterDamageAnimatedListener(CharacterDamageCollisionListener* owner) : mOwner(owner) {}
        ~CharacterDamageAnimatedListener() override
        {
            if (mOwner)
                mOwner->mContactListener = nullptr;
        }
        void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                             unsigned bodyKey) override
        {
            if (mOwner)
                mOwner->OnContact(data, result, bodyKey);
        }
        void Detach() { mOwner = nullptr; }

    private:
        CharacterDamageCollisionListener* mOwner;
    };
    // Hears the collision reports of the owner's physical behaviours: the
    // struck bone's CRC is the report's first parameter of bank B.
    class CharacterDamageBehaviorFeedback : public BehaviorFeedback {
    public:
        explicit CharacterDamageBehaviorFeedback(CharacterDamageCollisionListener* owner) : mOwner(owner) {}
        void OnBehaviorEvent(int index, BehaviorParams const& params,
                             BehaviorContact const* contact) override;

    private:
        CharacterDamageCollisionListener* mOwner;
    };

    // Binds its contact listener to the owner's physics component and its
    // feedback to the owner's animation component (each when there is one).
    explicit CharacterDamageCollisionListener(RenID owner);
    virtual ~CharacterDamageCollisionListener();
    CharacterDamageCollisionListener(const CharacterDamageCollisionListener&) = delete;
    CharacterDamageCollisionListener& operator=(const CharacterDamageCollisionListener&) = delete;

    // The groups, cap and drain rate of a body-collision damage definition
    // (0: "default.bodyCollisionDamage.xml"; a missing one falls back to the
    // type's failure asset). The number of groups read; 0 keeps the current
    // table (the built-in one until a definition loads).
    int LoadDamageTable(uint32_t assetKey);
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }
    void SetDamageWhenAnimated(bool on) { mDamageWhenAnimated = on; }
    bool DamagesWhenAnimated() const { return mDamageWhenAnimated; }

    // A contact with the owner's body of the key (a bone's name CRC).
    virtual void OnContact(const MorvekPhysics::CollisionData& contact, MorvekPhysics::CollisionResult& result,
                           uint32_t bodyKey);
    // The damage the striking body deals to the owner's body of the key,
    // queued on the owner's game component; 0 when none.
    float ComputeAndApplyDamage(MorvekPhysicsEntity_Base* striker, MorvekPhysicsEntity_Base* struck, float speed,
                                const MorvekPhysics::CollisionData& contact, const VintraMath::Vec4& normal,
                                const VintraMath::Vec4& direction, uint32_t bodyKey);
    // The same as one direct call of a collision the owner's animation
    // drives (the AI's collision feedback): damage when animated holds for
    // the call only.
    float ComputeAndApplyAnimatedDamage(MorvekPhysicsEntity_Base* striker, MorvekPhysicsEntity_Base* struck, float speed,
                                        const MorvekPhysics::CollisionData& contact, const VintraMath::Vec4& normal,
                                        const VintraMath::Vec4& direction, uint32_t bodyKey);

    // The speed rule: the table's maximum damage times the multiplier of the
    // highest speed band the speed is above (strictly); false below the low band.
    static bool CollisionDamageForSpeed(float& amount, const CollisionDamageParams& table, float speed);
    static bool DefaultCollisionDamageForSpeed(float& amount, bool dynamic, float speed);
    static const CollisionDamageParams& DefaultCollisionDamageTable(bool dynamic);
    // The table used while none is loaded: arms, legs and tail at 0.5, the
    // trunk at 0.75, the neck at 1.0.
    static const std::vector<CollisionGroup>& BuiltInGroups();

    const std::vector<CollisionGroup>& Groups() const { return mHasTable ? mGroups : BuiltInGroups(); }
    RenID Owner() const { return mOwner; }
    const RenCollisionListener* ContactListener() const { return mContactListener; }
    float DamageCap() const { return mDamageCap; }
    float AccumulatedDamage() const { return mAccumulated; }
    float DrainRate() const { return mDrainRate; }

private:
    CharacterDamageAnimatedListener* mContactListener = nullptr;   // owned while no physics component deleted it
    CharacterDamageBehaviorFeedback mFeedback{this};
    bool mEnabled = true;
    bool mDamageWhenAnimated = false;
    bool mHasTable = false;
    std::vector<CollisionGroup> mGroups;
    RenID mOwner;
    float mDamageCap = -1.0f;
    float mAccumulated = 0.0f;
    float mDrainRate = 0.0f;
    float mLastDrainTime = 0.0f;
    bool mFeedbackBound = false;
};

} // namespace Morvek
