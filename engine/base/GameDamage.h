// The damage record attackers hand to a game component and hit messages
// carry: where the hit landed, who is credited with it, how much and of
// which type, and the ability values its consumers read.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct Ability;

namespace Morvek {

// Bits of GameDamage::typeWord above the 16-bit damage type.
constexpr uint32_t kDamageTypeMask = 0xFFFF;
constexpr uint32_t kDamageNotifyHit = 1u << 16;     // a hit message even when the damage does not kill
constexpr uint32_t kDamageFromAbility = 1u << 17;
constexpr uint32_t kDamageAIIgnoreMask = (1u << 21) | (1u << 22);
constexpr uint16_t kDefaultDamageType = 2;

struct GameDamage {
    struct HitLocation {
        VintraMath::Vec4 position;
        VintraMath::Vec4 direction;
        VintraMath::Vec4 normal;
        void* physicsEntity;
        RenID entity;
        uint32_t part;               // name CRC of the body part (bone) struck; 0 none
        uint8_t set;                 // the location is valid
    };

    HitLocation hit;
    RenID attacker = 0;              // credited with the damage
    RenID source = 0;                // what physically caused it; 0 when the attacker
    float amount = 0.0f;
    float extraFloat[7] = {0.0f, 0.0f, 1.0f, 0.0f, 0.1f, 0.0f, 0.0f};  // extra float 1 to 7
    uint16_t extraValue[4] = {2, 0, 0, 0};                               // extra value 1 to 4
    uint32_t typeWord = kDefaultDamageType | kDamageNotifyHit | kDamageFromAbility;

    GameDamage();
    GameDamage(const GameDamage& other);   // the hit location through SetHitInfoFromContact
    GameDamage& operator=(const GameDamage& other);

    uint16_t DamageType() const { return uint16_t(typeWord & kDamageTypeMask); }
    void SetDamageType(uint16_t type) { typeWord = (typeWord & ~kDamageTypeMask) | type; }
    bool HasHitInfo() const { return hit.set != 0; }

    void ClearHitInfo();                   // marks the location not set
    void ResetHitInfo();                   // default position and direction, normal its negation; not set
    void InitHitInfo(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID entityHit,
                     const VintraMath::Vec4& normal, void* physicsEntity);
    void SetHitInfo(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID entityHit,
                    const VintraMath::Vec4& normal, uint32_t part = 0);
    void SetHitInfoFromDirection(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID entityHit);
    void SetHitInfoFromContact(const GameDamage& other);  // the other's location when set, else ResetHitInfo
    // Every field an ability's attributes give: the amount and type by the
    // attacker's character class, the extra values and floats, the flag
    // bits; the hit location not set. Without a definition only that.
    void InitFromAbility(RenID attackerRen, const Ability* definition);

    // Readers: an unset location reads as the defaults (and raises a warn-once flag).
    void* GetHitEntity() const;
    RenID GetHitRen() const;
    VintraMath::Vec4 GetHitPosition() const;
    VintraMath::Vec4 GetHitDirection() const;
    VintraMath::Vec4 GetHitNormal() const;
    uint32_t GetHitPartCrc() const { return hit.set ? hit.part : 0; }  // 0 without a location
    const GameDamage& GetHitInfoOrDefault() const;

    static const GameDamage& DefaultHitRecord();  // the default location, set
    static bool UnsetHitInfoWasRead();            // the warn-once flag
};

} // namespace Morvek
