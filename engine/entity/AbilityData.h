// What names an ability and what one execution of it carries: the ability
// reference (an ability asset, or entry i of an ability group) and the
// execution's data (target, timers, hit list and more). Plain data, copied
// whole by whoever keeps it: timer slots, block controllers, cues.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AbilityAssetKey {
    uint32_t assetKey = 0;    // an ability asset or an ability-group asset; 0 none
    int32_t groupIndex = -1;  // the group entry, -1 when the key names an ability asset

    bool IsEmpty() const { return assetKey == 0; }
    bool operator==(AbilityAssetKey const&) const = default;
};

namespace Morvek {

// Game-clock seconds; a fresh timer has both times at the clock's start and is not paused.
struct AbilityGameTimer {
    float endTime = 0.0f;
    float startTime = 0.0f;
    float pausedAt = -1.0f;
};

// Where a hit landed, as a damage record keeps it: `entity` is the hit Ren,
// `part` the hit body part or body id (0 none).
struct AbilityHitLocation {
    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
    VintraMath::Vec4 normal{0.0f, -1.0f, 0.0f, 0.0f};
    RenID part = 0;
    RenID entity = 0;
    bool set = false;
};

// The fields of one execution, copied as plain values; AbilityData adds the
// copy rule and the operations.
//
// Other names these fields go by: auxRen = secondaryTarget, chainTime =
// chargeTime, timerId = timerSerial, phaseTimer1/2 = timerA/B, selector =
// linkedRen, userFloats = values, userHandle = effectRen, state = phase,
// hitInfo = hitLocation, extraId = rank, damageFlag = applyDamageFlag,
// rankFlag = pushFlag, hitList/hitCount = hitRens/hitRenCount, flagBytes =
// flags, userFloat + spareWords = lightningHandle, areaTarget = impulse,
// areaDamage = damageScale.
struct AbilityDataFields {
    static constexpr int kMaxHitRens = 20;
    static constexpr int kLightningWords = 11;

    RenID target = 0;
    RenID secondaryTarget = 0;
    float chargeTime = 0.0f;
    int32_t timerSerial = -1;
    VintraMath::Vec4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};
    AbilityGameTimer timerA;
    AbilityGameTimer timerB;
    RenID linkedRen = 0;
    float values[3] = {};
    RenID effectRen = 0;
    int32_t phase = 0;
    AbilityHitLocation hitLocation;
    int32_t rank = -1;
    bool applyDamageFlag = true;
    bool pushFlag = false;
    RenID hitRens[kMaxHitRens] = {};
    uint32_t hitRenCount = 0;
    bool flags[4] = {};
    uint32_t lightningHandle[kLightningWords] = {};
    float impulse[3] = {};
    float damageScale = 0.0f;
};

struct AbilityData : AbilityDataFields {
    AbilityData() = default;
    // A copy whose hit location is not set starts from the default location,
    // so a half-written location never travels on with the record.
    AbilityData(const AbilityData& other) : AbilityDataFields(other) { DefaultUnsetHitLocation(); }
    AbilityData& operator=(const AbilityData& other)
    {
        AbilityDataFields::operator=(other);
        DefaultUnsetHitLocation();
        return *this;
    }

    // Every default again, except words 2 to 11 of the lightning handle.
    void Initialize()
    {
        uint32_t kept[kLightningWords];
        for (int i = 0; i < kLightningWords; ++i)
            kept[i] = lightningHandle[i];
        *this = AbilityData();
        for (int i = 1; i < kLightningWords; ++i)
            lightningHandle[i] = kept[i];
    }

    // The hit list holds 20; the 21st entry starts it again at index 0 with
    // the count 1, and the older entries stay where they are.
    void AddHitRen(RenID ren)
    {
        if (hitRenCount >= uint32_t(kMaxHitRens)) {
            hitRens[0] = ren;
            hitRenCount = 1;
            return;
        }
        hitRens[hitRenCount++] = ren;
    }
    bool HasHitRen(RenID ren) const   // every entry, whatever the count
    {
        for (const RenID hit : hitRens)
            if (hit == ren)
                return true;
        return false;
    }
    void ClearHitRens()
    {
        for (RenID& hit : hitRens)
            hit = 0;
        hitRenCount = 0;
    }

private:
    void DefaultUnsetHitLocation()
    {
        if (!hitLocation.set)
            hitLocation = AbilityHitLocation();
    }
};

} // namespace Morvek
