// The record that describes one ray or linear cast of the physics world and
// the record of one hit it finds.
#pragma once

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekPhysicsEntity_Base;
class MorvekPhysicsCollisionVolume_Base;
struct hkpBroadPhaseAabbCache;

namespace MorvekPhysics {

namespace CastFlags {
constexpr uint32_t kCastWordOnly = 0x1;   // only the cast's collision word decides, not the target's
constexpr uint32_t kStartHits = 0x2;      // linear casts also report what touches the start position
constexpr uint32_t kWorldHitOnly = 0x4;   // the collision system's swept casts ignore destructible objects
} // namespace CastFlags

// A segment, what the cast counts as and may hit, and what it passes through.
// Linear casts sweep the swept entity's shape from `from` to `to`; a character
// stands for the caster only when no entity is given. A cast that names a
// volume tests only what overlaps it; a query buffer lets casts in one region
// skip the search of the whole world.
struct CastInput {
    static constexpr int kMaxIgnored = MorvekPhysicsCollisionFilter_Base::kMaxIgnored;

    VintraMath::Vec4 from;
    VintraMath::Vec4 to;
    float range = 0.0f;  // the world's queries do not read it
    // The body the caster stands in when the cast starts and ends inside it
    // (a wielder's own character around its blade); kept for the caller,
    // the world's queries do not read it.
    MorvekPhysicsPhantomObject* referenceBody = nullptr;
    MorvekPhysicsEntity_Base* sweptEntity = nullptr;
    MorvekPhysicsPhantomObject* character = nullptr;
    MorvekPhysicsCollisionVolume_Base* volume = nullptr;
    hkpBroadPhaseAabbCache* queryBuffer = nullptr;
    uint32_t typeWord = MorvekCollisionFlags::kAllPhysical;
    uint32_t collisionWord = MorvekCollisionFlags::kAllPhysical;
    uint32_t flags = 0;
    MorvekPhysicsEntity_Base* ignoredEntities[kMaxIgnored] = {};
    int32_t ignoredEntityCount = 0;
    MorvekPhysicsPhantomObject* ignoredCharacters[kMaxIgnored] = {};
    int32_t ignoredCharacterCount = 0;
    uint32_t ignoredRens[kMaxIgnored] = {};
    int32_t ignoredRenCount = 0;
    const char* tag = nullptr;  // the caller's name for the cast (a literal), for diagnostics

    // The name given to the set-up becomes the tag; the one given to
    // SetFromTo is not kept. Flag bits other than the cast-word bit keep
    // their value.
    void SetupInput(const float fromPoint[4], const float toPoint[4], MorvekPhysicsEntity_Base* swept, uint32_t type,
                    uint32_t collision, bool castWordOnly, const char* name = nullptr);
    void SetFromTo(const float fromPoint[4], const float toPoint[4], const char* name = nullptr);

    // Adds a live Ren to the ignored Rens (a full list drops it) and, when
    // asked, every Ren attached below it that has physics. A Ren already
    // ignored is not visited again, so attachment cycles end.
    static void IgnoreRen(uint32_t ren, CastInput& input, bool withAttachments);
    static void IgnoreAttachedRens(uint32_t ren, CastInput& input);
};

// One hit. For a ray the position and contact point are the hit point; for a
// linear cast the position is where the swept body stood at the hit (the
// start for a start hit) and the contact point lies on the surfaces.
struct CastHit {
    VintraMath::Vec4 position;
    VintraMath::Vec4 contactPoint;
    VintraMath::Vec4 normal;
    MorvekPhysicsEntity_Base* entity = nullptr;
    MorvekPhysicsPhantomObject* character = nullptr;
    uint32_t userWord1 = 0;  // the world never writes these
    uint32_t userWord2 = 0;
};

} // namespace MorvekPhysics
