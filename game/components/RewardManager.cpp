/*
 * Lets players collect reward pickups by walking into range and pays out what the pickup's
 * attributes name: an ability, an effect, refills, a message or an unlocked package. ThinkAll
 * steps the components each frame; a component in the world looks for a collector, and one out of
 * it may count towards a respawn in multiplayer. Packages unlocked in single player raise the
 * level's collected count, which is then compared with the campaign's total to announce
 * completion. A component must be created before InitRewardComp can read its attributes, and
 * InitPostWorldLoad needs the level's name to be known. The services are optional function
 * pointers, so a null one skips its step or counts as 0.
 */
#include "game/components/RewardManager.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/MpGameMgr.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/CampaignSchema.h"

#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"
#include "game/components/CampaignState.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace Morvek {

RewardManager* gpRewardManager = nullptr;

// The CRCs are computed once, on the first call. The list fills the struct by position, so its
// order must follow the declaration of the fields; swapping two names would silently read the
// wrong attribute.
const RewardAttribTags& GetRewardAttribTags()
{
    static const RewardAttribTags tags{
        NameCrc("reward_unlock_package"), NameCrc("reward_type"),          NameCrc("reward_ability"),
        NameCrc("reward_effect"),         NameCrc("reward_pickup_radius"), NameCrc("reward_collect_again"),
        NameCrc("reward_refill_health"),  NameCrc("reward_refill_shield"), NameCrc("reward_message"),
        NameCrc("reward_respawns"),       NameCrc("reward_respawn_delay")};
    return tags;
}

namespace {

// The packages of each level, in the order of the table: runs like
// "VUROR_POINTS_VELKFACTORY_ACT1_A" to "..._J" are given by their prefix and last letter.
struct PackageRun {
    // The whole name when last is 0, otherwise the prefix with its closing underscore, to which
    // one letter is added.
    const char* name;
    char last = 0;   // 0: the name alone
};
struct LevelPackages {
    const char* level;
    std::vector<PackageRun> runs;
};

// Maps a level name's CRC to the CRCs of its packages, built once on first use and constant
// afterwards. VelkFactory_Act1 gets 15 entries: ten from the run up to 'J' and five single names.
const std::unordered_map<uint32_t, std::vector<uint32_t>>& PackageTable()
{
    static const std::unordered_map<uint32_t, std::vector<uint32_t>> table = [] {
        const LevelPackages levels[] = {
            {"VelkFactory_Act1",
             {{"VUROR_POINTS_VELKFACTORY_ACT1_", 'J'}, {"TALENT_SPHERE_VELKFACTORY_ACT1"}, {"COMBO_SPHERE_VELKFACTORY_ACT1"},
              {"VUROR_SPHERE_VELKFACTORY_ACT1"}, {"COLOR_GEM_YELLOW"}, {"POWER_GEM_DAMAGE"}}},
            {"DrevannePrime_Act1",
             {{"VUROR_POINTS_DREVANNEPRIME_ACT1_", 'G'}, {"TALENT_SPHERE_DREVANNEPRIME_ACT1"},
              {"COMBO_SPHERE_DREVANNEPRIME_ACT1"}, {"VUROR_SPHERE_DREVANNEPRIME_ACT1"}, {"COLOR_GEM_PULSING_YELLOW"},
              {"COSTUME_BOUNS_ACT2"}, {"COLOR_GEM_PULSING_RED"}, {"COLOR_GEM_ORANGE"}, {"POWER_GEM_LIGHTNING"}}},
            {"Virenth_Act1",
             {{"VUROR_POINTS_VIRENTH_ACT1_", 'J'}, {"TALENT_SPHERE_VIRENTH_ACT1"}, {"COMBO_SPHERE_VIRENTH_ACT1"},
              {"VUROR_SPHERE_VIRENTH_ACT1"}, {"COLOR_GEM_FLAMING_RED"}, {"COLOR_GEM_PULSING_ORANGE"}}},
            {"DelmarchLab_Act2",
             {{"COLOR_GEM_BLUE"}, {"POWER_GEM_DEFLECTION"}, {"TALENT_SPHERE_DELMARCHLAB_ACT2"},
              {"COMBO_SPHERE_DELMARCHLAB_ACT2"}, {"VUROR_SPHERE_DELMARCHLAB_ACT2"}}},
            {"Nimbara_Act2",
             {{"VUROR_POINTS_NIMBARA_ACT2_A"}, {"COMBO_SPHERE_NIMBARA_ACT2"}, {"COLOR_GEM_FLAMING_ORANGE"},
              {"POWER_GEM_ENERGY"}, {"COLOR_GEM_FLAMING_YELLOW"}}},
            {"Tarnwald_Act2",
             {{"VUROR_POINTS_TARNWALD_ACT2_", 'I'}, {"TALENT_SPHERE_TARNWALD_ACT2"}, {"COMBO_SPHERE_TARNWALD_ACT2"},
              {"VUROR_SPHERE_TARNWALD_ACT2"}, {"COLOR_GEM_PULSING_BLUE"}, {"COSTUME_BOUNS_ACT1"}, {"COLOR_GEM_PURPLE"}}},
            {"Virenth_Act2",
             {{"VUROR_POINTS_VIRENTH_ACT2_", 'H'}, {"TALENT_SPHERE_VIRENTH_ACT2"}, {"COMBO_SPHERE_VIRENTH_ACT2"},
              {"VUROR_SPHERE_VIRENTH_ACT2"}, {"COLOR_GEM_GREEN"}, {"COLOR_GEM_PULSING_PURPLE"}, {"POWER_GEM_CORRUPTION"},
              {"COLOR_GEM_FLAMING_BLUE"}}},
            {"DrevannePrime_Act2",
             {{"VUROR_POINTS_DREVANNEPRIME_ACT2_", 'I'}, {"TALENT_SPHERE_DREVANNEPRIME_ACT2"},
              {"COMBO_SPHERE_DREVANNEPRIME_ACT2"}, {"VUROR_SPHERE_DREVANNEPRIME_ACT2"}, {"POWER_GEM_BURST"},
              {"COLOR_GEM_PULSING_GREEN"}, {"COLOR_GEM_FLAMING_PURPLE"}}},
            {"Ulmorra",
             {{"TALENT_SPHERE_ULMORRA"}, {"COMBO_SPHERE_ULMORRA"}, {"VUROR_SPHERE_ULMORRA"}, {"VUROR_POINTS_ULMORRA_", 'I'},
              {"POWER_GEM_VAMPIRE"}, {"COLOR_GEM_FLAMING_GREEN"}, {"COLOR_GEM_BLACK"}}},
        };
        std::unordered_map<uint32_t, std::vector<uint32_t>> out;
        for (const LevelPackages& level : levels) {
            std::vector<uint32_t>& crcs = out[NameCrc(level.level)];
            for (const PackageRun& run : level.runs) {
                if (!run.last) {
                    crcs.push_back(NameCrc(run.name));
                    continue;
                }
                // The last letter is included, so 'G' gives the seven names ending in A to G.
                for (char c = 'A'; c <= run.last; ++c)
                    crcs.push_back(NameCrc((std::string(run.name) + c).c_str()));
            }
        }
        return out;
    }();
    return table;
}

// Without the service this gives 0, the same as a package that was never unlocked, so its pickup
// stays in the world.
int UnlockActivationCount(uint32_t package)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    return services.unlockActivationCount ? services.unlockActivationCount(package) : 0;
}

int LevelStat(int kind, uint32_t level)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    return services.levelStat ? services.levelStat(kind, level) : 0;
}

void AddLevelStat(int kind, int amount, uint32_t level)
{
    if (GetQuorvaneServices().addLevelStat)
        GetQuorvaneServices().addLevelStat(kind, amount, level);
}

// Every level's collected packages go to the awards table.
void CheckAwards()
{
    if (GetQuorvaneServices().checkAwards)
        GetQuorvaneServices().checkAwards(0xc5de48e8u, LevelStat(kLevelStatAllPackagesCollected, 0), -1);
}

// The level's collectibles as the campaign counts them; 0 for a level it does not list.
int TotalOfLevel(uint32_t levelCrc)
{
    // No campaign state and a campaign key of 0 both end in a total of 0.
    const CampaignState* state = GameManager::GetCampaignState();
    const uint32_t key = state ? state->GetCampaign() : 0;
    if (key == 0)
        return 0;
    const PlenkCampaignDef* campaign = nullptr;
    // The lock fills in the campaign pointer, which stays null when there is no definition; the
    // loop tests for that. The definition is read only while the lock is in scope, and the total
    // leaves as a plain int.
    AutoLockDefAsset lock(key, ASSET_TYPE_PLENK_CAMPAIGN, &campaign, kAutoLockNone);
    for (uint32_t i = 0; campaign && campaign->mSingleplayerLevels && i < campaign->mSingleplayerLevelsCount; ++i) {
        const SingleplayerLevelDef& level = campaign->mSingleplayerLevels[i];
        if (NameCrc(level.mName) == levelCrc)
            return level.mTotalLumicubes;
    }
    return 0;
}

// Reads the collected count back from the stats, so callers must add to it first. With a total of
// 15, a count of 14 returns silently, while 15 sends the three texts in this order and adds one to
// the progress counter.
void CheckLevelCompleted(uint32_t levelCrc)
{
    if (LevelStat(kLevelStatPackagesCollected, levelCrc) < TotalOfLevel(levelCrc))
        return;
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.secondaryObjectiveMessage)
        for (const char* text : {"HUD_LUMICUBE_VURORPOWER_V2", "MENU_INGAME_WRAP_LUMICUBES2", "HUD_BONUSOBJ_COMPLETED"})
            services.secondaryObjectiveMessage(text);
    if (services.addProgressCounter)
        services.addProgressCounter(0, 1);
}

// The current level's name CRC; 0 before a level with a name.
uint32_t CurrentLevelCrc()
{
    const char* name = MorvekGetCurrentLevelName();
    return name && name[0] ? NameCrc(name) : 0;
}

} // namespace

// Null for a level that isn't in the table. Otherwise the pointer leads into the static table, so
// it stays valid and the caller must not free it.
const std::vector<uint32_t>* RewardPackagesOfLevel(uint32_t levelNameCrc)
{
    const auto& table = PackageTable();
    const auto it = table.find(levelNameCrc);
    return it == table.end() ? nullptr : &it->second;
}

MsgNotifyOnPickupReward::MsgNotifyOnPickupReward(uint32_t rewardType)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Level))
{
    InitPayload(Fields{rewardType});
}

// Scripts receive the type as a CRC, so they compare it with the CRC of a name, not with the text.
void MsgNotifyOnPickupReward::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "rewardType", Get().rewardType, tableIndex);
}

// Caches the attributes that Think and Pickup need often or by CRC. The refills, the message and
// the respawn settings are instead read from the entity when used, so later changes to those still
// count. A missing or empty package or type name is stored as 0, meaning none.
void RewardComp::Init()
{
    const RewardAttribTags& tags = GetRewardAttribTags();
    const char* package = RenAttribGetString(renID, tags.unlockPackage);
    unlockPackage = package && package[0] ? NameCrc(package) : 0;
    ability = RenAttribGetAssetKey(renID, tags.ability);
    effect = RenAttribGetAssetKey(renID, tags.effect);
    const char* type = RenAttribGetString(renID, tags.rewardType);
    rewardType = type && type[0] ? NameCrc(type) : 0;
    const float radius = RenAttribGetFloat(renID, tags.radius);
    // Kept squared so that Think can compare squared distances without a root: a radius of 3 is
    // stored as 9, and a player 2.5 away gives 6.25 and is in range.
    pickupRadiusSq = radius * radius;
    // These pickups are always offered, whatever was unlocked before: repeatable ones, ones
    // without a package, and all of them in multiplayer.
    if (RenAttribGetBoolean(renID, tags.collectAgain) || unlockPackage == 0 || IsMultiplayerPlay())
        return;
    if (UnlockActivationCount(unlockPackage) != 0) {
        // Makes the next Think stop the effects of a pickup that was already unlocked, just as
        // after a normal collection.
        collected = true;
        RenRemoveFromWorld(entity);
    }
}

// In the world, the pickup looks for a collector and does nothing else. Out of it, it stops its
// effects once and then, in multiplayer only, waits to respawn.
void RewardComp::Think(float dt)
{
    if (RenIsInWorld(renID)) {
        // Players in entity order; the first in range takes it, so one
        // pickup never pays out twice in a frame.
        std::vector<RenID> players;
        // Covers four player slots and skips those that are empty or have no player component.
        for (int i = 0; gpPlayerManager && i < 4; ++i)
            if (const RenID p = gpPlayerManager->GetPlayerRen(i); p != kNoRen && gpPlayerManager->GetPlayerComp(p))
                players.push_back(p);
        std::sort(players.begin(), players.end());
        const VintraMath::Vec4 at = RenGetPositionOrOrigin(renID);
        for (const RenID player : players) {
            const VintraMath::Vec4 where = RenGetPositionOrOrigin(player);
            if (pickupRadiusSq >= VintraMath::Vec3DistSqr(&at.x, &where.x)) {
                // All state is set before Pickup, because the messages sent there may destroy this
                // component. After the call only the break and the return follow, and neither
                // touches a member.
                collected = true;
                RenRemoveFromWorld(entity);
                respawnTimer = 0.0f;
                Pickup(player);
                break;
            }
        }
        return;
    }
    // The flag works once: the first Think out of the world stops the effects and clears it, so
    // later frames don't repeat the call.
    if (collected) {
        if (GetQuorvaneServices().stopAllEffects)
            GetQuorvaneServices().stopAllEffects(renID);
        collected = false;
    }
    const RewardAttribTags& tags = GetRewardAttribTags();
    if (IsMultiplayerPlay() && RenAttribGetBoolean(renID, tags.respawns)) {
        // Pickup reset the timer to 0, so the delay counts from the collection. With a delay of 5
        // seconds and frames of 0.5, the tenth Think out of the world brings the pickup back where
        // it stands.
        respawnTimer += dt;
        if (respawnTimer >= RenAttribGetFloat(renID, tags.respawnDelay)) {
            respawnTimer = 0.0f;
            RenAddToWorld(entity, RenGetPositionOrOrigin(renID));
        }
    }
}

// Pays out each reward that is set, independently of the others, so one pickup may give several.
// The caller has already taken the pickup out of the world.
void RewardComp::Pickup(RenID collector)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    const RewardAttribTags& tags = GetRewardAttribTags();
    if (ability && services.executeAbility) {
        AbilityData target;
        services.executeAbility(collector, AbilityAssetKey{ability, -1}, target, false, false);
    }
    if (effect && services.triggerEffect)
        services.triggerEffect(effect, RenGetPositionOrOrigin(renID));
    if (RenAttribGetBoolean(renID, tags.refillHealth) && gpGameManager)
        if (GameComp* game = gpGameManager->FindGameComp(collector))
            game->RefillHealth();
    if (RenAttribGetBoolean(renID, tags.refillShield) && gpCharacterManager)
        if (CharacterComp* character = gpCharacterManager->GetCharacterComp(collector))
            character->energy.Refill();
    if (const char* text = RenAttribGetString(renID, tags.message); text && text[0] && services.rewardMessage)
        services.rewardMessage(text);
    // The unlocking call stands last because it has an effect: it must not run without a package
    // or in multiplayer. Only when it returns true is the level's count raised, so a refused
    // unlock adds nothing.
    if (unlockPackage && !IsMultiplayerPlay() && services.unlockPackage && services.unlockPackage(unlockPackage)) {
        if (const uint32_t level = CurrentLevelCrc()) {
            // The count goes up before the two checks, since the completion check reads it back.
            AddLevelStat(kLevelStatPackagesCollected, 1, level);
            CheckAwards();
            CheckLevelCompleted(level);
        }
    }
    if (gpGameMessageMgr) {
        // A handler may destroy the pickup: nothing of this component is read after the first send.
        const RenID pickup = renID;
        // Takes its copy of the type before any handler runs, so the second send can reuse it. The
        // pickup hears of it first, then the collector.
        const MsgNotifyOnPickupReward message(rewardType);
        gpGameMessageMgr->SendMessage(message, pickup, pickup);
        gpGameMessageMgr->SendMessage(message, collector, pickup);
    }
}

RewardManager::RewardManager() = default;
RewardManager::~RewardManager() = default;

void RewardManager::ThinkAll()
{
    const float dt = gEngineFrameTime;
    // A pickup may destroy or add pickups through its messages: walk by owner.
    for (auto it = mComps.begin(); it != mComps.end();) {
        const RenID owner = it->first;
        it->second->Think(dt);
        // The iterator may be dead after Think, so the next entry is found by key. With owners 3,
        // 5 and 9, if 5 destroys itself the search still lands on 9. A pickup added during the
        // walk thinks this frame if its ID is higher than the current one, otherwise in the next.
        it = mComps.upper_bound(owner);
    }
}

// Seeds the level's count from packages unlocked earlier. If two of the five in Nimbara_Act2 are
// already unlocked, it adds 2. A count other than 0 is left alone, because adding again would
// count the same packages twice.
void RewardManager::InitPostWorldLoad()
{
    const uint32_t level = CurrentLevelCrc();
    const std::vector<uint32_t>* packages = RewardPackagesOfLevel(level);
    if (level == 0 || !packages || LevelStat(kLevelStatPackagesCollected, level) != 0)
        return;
    const int count = int(std::count_if(packages->begin(), packages->end(),
                                        [](uint32_t package) { return UnlockActivationCount(package) != 0; }));
    AddLevelStat(kLevelStatPackagesCollected, count, level);
    CheckAwards();
    CheckLevelCompleted(level);
}

// Gives back the existing component or makes one, without reading its attributes; InitRewardComp
// does that.
RewardComp* RewardManager::CreateRewardComp(RenID ren)
{
    Ren* slot = RenGetRecord(ren);
    // Must come before the map lookup: operator[] inserts an empty pointer for a new ID, and
    // ThinkAll calls through every entry without a null test.
    if (!slot)
        return nullptr;
    std::unique_ptr<RewardComp>& comp = mComps[ren];
    if (!comp)
        comp = std::make_unique<RewardComp>(slot, ren);
    return comp.get();
}

// Does not create anything: null means the entity has no component yet.
RewardComp* RewardManager::InitRewardComp(RenID ren)
{
    RewardComp* comp = GetRewardComp(ren);
    if (comp)
        comp->Init();
    return comp;
}

// The manager keeps ownership; the pointer is good until the component is destroyed.
RewardComp* RewardManager::GetRewardComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

// True only if there was a component, so a second call for the same ID returns false. Calling it
// from a message handler during ThinkAll doesn't upset the walk.
bool RewardManager::DestroyComp(RenID ren)
{
    return mComps.erase(ren) != 0;
}

void RewardManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
