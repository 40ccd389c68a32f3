/*
 * Carries one hit: who dealt it, how much, its extra values and flags, and where it struck. The
 * mark hit.set says whether the hit part holds data. The getters go through GetHitInfoOrDefault,
 * which answers for an unmarked record with a shared default and notes that this happened. Copying
 * tests the same mark, so stale hit data does not travel from one record to another.
 * InitFromAbility fills the remaining fields from an ability and leaves the hit part unmarked for
 * a later step, such as GameComp::QueueDamage, to supply.
 */
#include "engine/base/GameDamage.h"

#include "engine/base/GameComp.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <atomic>

namespace Morvek {

namespace {

const VintraMath::Vec4 kDefaultPosition(0.0f, 0.0f, 0.0f, 0.0f);
const VintraMath::Vec4 kDefaultDirection(0.0f, 1.0f, 0.0f, 1.0f);

std::atomic<bool> gUnsetHitInfoRead{false};

VintraMath::Vec4 Negated(const VintraMath::Vec4& v)
{
    return VintraMath::Vec4(-v.x, -v.y, -v.z, -v.w);
}

} // namespace

GameDamage::GameDamage()
{
    hit.position = kDefaultPosition;
    hit.direction = kDefaultDirection;
    hit.normal = kDefaultDirection;
    hit.physicsEntity = nullptr;
    hit.entity = 0;
    hit.part = 0;
    hit.set = 0;
}

GameDamage::GameDamage(const GameDamage& other) : GameDamage()
{
    *this = other;
}

GameDamage& GameDamage::operator=(const GameDamage& other)
{
    if (this == &other)
        return *this;
    SetHitInfoFromContact(other);
    attacker = other.attacker;
    source = other.source;
    amount = other.amount;
    for (int i = 0; i < 7; ++i)
        extraFloat[i] = other.extraFloat[i];
    for (int i = 0; i < 4; ++i)
        extraValue[i] = other.extraValue[i];
    typeWord = other.typeWord;
    return *this;
}

void GameDamage::ClearHitInfo()
{
    // Drops just the mark: the old position, direction and entity stay in the fields, but the
    // getters and copies no longer use them.
    hit.set = 0;
}

void GameDamage::ResetHitInfo()
{
    hit.position = kDefaultPosition;
    hit.direction = kDefaultDirection;
    hit.normal = Negated(kDefaultDirection);
    hit.physicsEntity = nullptr;
    hit.entity = 0;
    hit.part = 0;
    hit.set = 0;
}

void GameDamage::InitHitInfo(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID entityHit,
                             const VintraMath::Vec4& normal, void* physicsEntity)
{
    hit.position = position;
    hit.direction = direction;
    hit.normal = normal;
    hit.physicsEntity = physicsEntity;
    hit.entity = entityHit;
    hit.part = 0;
    hit.set = 1;
}

void GameDamage::SetHitInfo(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID entityHit,
                            const VintraMath::Vec4& normal, uint32_t part)
{
    InitHitInfo(position, direction, entityHit, normal, nullptr);
    // Has to follow InitHitInfo, which sets the part to 0.
    hit.part = part;
}

void GameDamage::SetHitInfoFromDirection(const VintraMath::Vec4& position, const VintraMath::Vec4& direction,
                                         RenID entityHit)
{
    // With no surface to ask, the normal is taken to face back along the hit: a direction of (0.6,
    // 0, 0.8) gives a normal of (-0.6, 0, -0.8).
    InitHitInfo(position, direction, entityHit, Negated(direction), nullptr);
}

void GameDamage::SetHitInfoFromContact(const GameDamage& other)
{
    if (other.hit.set)
        hit = other.hit;
    else
        ResetHitInfo();
}

const GameDamage& GameDamage::DefaultHitRecord()
{
    static const GameDamage record = [] {
        GameDamage d;
        // Marks the record as set, so using a getter on the default itself does not count as
        // reading unset data, and a copy of it keeps these values.
        d.InitHitInfo(kDefaultPosition, kDefaultDirection, 0, kDefaultDirection, nullptr);
        return d;
    }();
    return record;
}

const GameDamage& GameDamage::GetHitInfoOrDefault() const
{
    if (hit.set)
        return *this;
    // Relaxed order is enough because no other data is published through the flag. Once raised it
    // stays raised for the rest of the run.
    gUnsetHitInfoRead.store(true, std::memory_order_relaxed);
    return DefaultHitRecord();
}

bool GameDamage::UnsetHitInfoWasRead()
{
    return gUnsetHitInfoRead.load(std::memory_order_relaxed);
}

void* GameDamage::GetHitEntity() const { return GetHitInfoOrDefault().hit.physicsEntity; }
RenID GameDamage::GetHitRen() const { return GetHitInfoOrDefault().hit.entity; }
VintraMath::Vec4 GameDamage::GetHitPosition() const { return GetHitInfoOrDefault().hit.position; }
VintraMath::Vec4 GameDamage::GetHitDirection() const { return GetHitInfoOrDefault().hit.direction; }
VintraMath::Vec4 GameDamage::GetHitNormal() const { return GetHitInfoOrDefault().hit.normal; }

void GameDamage::InitFromAbility(RenID attackerRen, const Ability* definition)
{
    // Happens before the null check, so a call without a definition still drops the hit part while
    // the other fields keep their values.
    ClearHitInfo();
    if (!definition)
        return;
    const Def::AttribMap& m = definition->mAbilityAttribs;
    // Keeps the low 16 bits of an attribute: 0x12345 becomes 0x2345.
    auto raw16 = [&](uint32_t tag) { return uint16_t(uint32_t(Def::AttribMapGetValue(m, tag)) & 0xFFFF); };
    extraFloat[0] = Def::AttribMapGetFloat(m, 0x5B17F734);
    const uint32_t valueTags[4] = {0xAF825A39, 0x5FC19578, 0x85695ACA, 0x31CED7A7};
    for (int i = 0; i < 4; ++i)
        extraValue[i] = raw16(valueTags[i]);
    const GameCompHooks& hooks = GetGameCompHooks();
    const int characterClass = hooks.characterClass ? hooks.characterClass(attackerRen) : 0;
    // Classes 2 and 3 read their amount and type from attributes of their own. Every other class,
    // and a game without the hook, uses this first pair.
    uint32_t amountTag = 0x0DEBCA98, typeTag = 0xE9171736;
    if (characterClass == 2)
        amountTag = 0x3466F65D, typeTag = 0x6F836598;
    else if (characterClass == 3)
        amountTag = 0x231DE21E, typeTag = 0xA4DFB63D;
    SetDamageType(raw16(typeTag));
    amount = Def::AttribMapGetFloat(m, amountTag);
    attacker = attackerRen;
    source = 0;
    typeWord |= 1u << 16;
    extraFloat[1] = Def::AttribMapGetFloat(m, 0x1BF61AA3);
    extraFloat[2] = 1.0f;
    typeWord |= 1u << 17;
    const bool blade = Def::AttribMapGetBool(m, 0x80525346);
    // The attribute behind bit 19 depends on blade, so blade has to be read first.
    const bool bit19 = Def::AttribMapGetBool(m, blade ? 0x7B0D7BB0 : 0xA24D4FEB);
    const bool stand = Def::AttribMapGetBool(m, 0x6A0DBC11);
    // The three bits are cleared before they are set, so a reused record keeps nothing of an
    // earlier ability. With blade and stand true and bit19 false, they come to 0x140000.
    typeWord = (typeWord & ~((1u << 18) | (1u << 19) | (1u << 20))) | (blade ? 1u << 18 : 0u) | (bit19 ? 1u << 19 : 0u) |
               (stand ? 1u << 20 : 0u);
    const uint32_t floatTags[4] = {0xC4995205, 0xCC8AC48C, 0xF419277E, 0xF14D3E1C};
    // Fills slots 3 to 6, the last of the seven floats; slots 0 to 2 were written above.
    for (int i = 0; i < 4; ++i)
        extraFloat[3 + i] = Def::AttribMapGetFloat(m, floatTags[i]);
    typeWord &= ~((1u << 21) | (1u << 22));
}

} // namespace Morvek
