// Reward pickups: entities a player collects by walking into them (the
// collectable cubes, gems and bonus items). A pickup may unlock a package
// of the player's progression, run an ability on the collector, play an
// effect, refill health and shield and show a message. The manager keeps
// each level's count of collected packages in step with the saved
// progression; in multiplayer games pickups may come back after a delay.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/base/GameMessage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek {

class RewardComp {
public:
    RewardComp(Ren* slot, RenID owner) : entity(slot), renID(owner) {}
    virtual ~RewardComp() = default;

    void Init();              // the attributes; a package already unlocked takes it out of the world
    void Think(float dt);     // a player in range collects it; multiplayer respawns
    void Pickup(RenID collector);

    Ren* entity = nullptr;
    RenID renID = kNoRen;
    uint32_t unlockPackage = 0;    // name CRC; 0 for none
    uint32_t rewardType = 0;       // name CRC, sent with the pickup message
    float pickupRadiusSq = 2.0f;
    uint32_t ability = 0;          // asset key; 0 for none
    uint32_t effect = 0;           // asset key; 0 for none
    float respawnTimer = 0.0f;     // seconds spent out of the world (multiplayer)
    bool collected = false;        // left the world collected; cleared once its effects are killed
};

class RewardManager {
public:
    RewardManager();
    virtual ~RewardManager();
    RewardManager(const RewardManager&) = delete;
    RewardManager& operator=(const RewardManager&) = delete;

    virtual void ThinkAll();            // every pickup, in entity order, with the frame time
    virtual void InitPostWorldLoad();   // the current level's collected count restored from the progression

    // The entity's reward component (actor load): created with every value
    // 0 and a radius squared of 2, then initialised once its siblings exist.
    RewardComp* CreateRewardComp(RenID ren);   // get-or-create; null for no entity
    RewardComp* InitRewardComp(RenID ren);     // null when it has none
    RewardComp* GetRewardComp(RenID ren) const;
    bool DestroyComp(RenID ren);               // false when it has none
    void DestroyAllComps();

private:
    std::map<RenID, std::unique_ptr<RewardComp>> mComps;
};

extern RewardManager* gpRewardManager; // the process-wide manager; null until the engine creates it

// Sent to a pickup and to its collector when it is collected.
class MsgNotifyOnPickupReward : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnPickupReward)
    struct Fields {
        uint32_t rewardType;   // name CRC
    };
    explicit MsgNotifyOnPickupReward(uint32_t rewardType);
    GameMessage* Clone() const override { return new MsgNotifyOnPickupReward(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;   // "rewardType"
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// The unlock packages whose pickups lie in a level (name CRCs), or null for
// a level without a list.
const std::vector<uint32_t>* RewardPackagesOfLevel(uint32_t levelNameCrc);

// Name CRCs of the reward attributes.
struct RewardAttribTags {
    uint32_t unlockPackage, rewardType, ability, effect, radius, collectAgain, refillHealth, refillShield, message,
        respawns, respawnDelay;
};
const RewardAttribTags& GetRewardAttribTags();

// Tracked per-level values the rewards keep.
constexpr int kLevelStatPackagesCollected = 7;   // of one level
constexpr int kLevelStatAllPackagesCollected = 6;   // of all levels

} // namespace Morvek
