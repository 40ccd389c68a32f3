#include "engine/base/GameDamage.h"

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
    hit.set = 0;
}

void GameDamage::ResetHitInfo()
{
    hit.position = kDefaultPosition;
    hit.direction = kDefaultDirection;
    hit.normal = Negated(kDefaultDirection);
    hit.physicsEntity = nullptr;
    hit.entity = 0;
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
    hit.set = 1;
}

void GameDamage::SetHitInfo(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID entityHit,
                            const VintraMath::Vec4& normal)
{
    InitHitInfo(position, direction, entityHit, normal, nullptr);
}

void GameDamage::SetHitInfoFromDirection(const VintraMath::Vec4& position, const VintraMath::Vec4& direction,
                                         RenID entityHit)
{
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
        d.InitHitInfo(kDefaultPosition, kDefaultDirection, 0, kDefaultDirection, nullptr);
        return d;
    }();
    return record;
}

const GameDamage& GameDamage::GetHitInfoOrDefault() const
{
    if (hit.set)
        return *this;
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

} // namespace Morvek
