/*
 * Loads the multiplayer options and game modes from the asset catalog, keeps them locked, and
 * drives a match whose rules are written in Lua. LoadMpOptions and LoadGameModes fill the state;
 * PostLoadWorld then spawns the actors and hands over to StartMatch, which runs the mode's script
 * and sends it the options and the player count before cards are dealt. Frame updates, deaths and
 * text queries go through CallGameType, which looks the Lua function up afresh on each call, so a
 * mode may leave functions out. A definition pointer is usable only while its catalog item is
 * locked, so held definitions are stored beside their items.
 */
#include "game/components/MpGameMgr.h"

#include "game/components/MpEncounterMgr.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/RankProfileSchema.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAccess.h"
#include "game/schemas/MultiplayerSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <algorithm>
#include <strings.h>

namespace Morvek {

MpGameMgr* gpMpGameMgr = nullptr;

namespace {

constexpr const char* kOptionsAsset = "options.mpoptions.xml";
constexpr const char* kMoveSetCameraMap = "Plenk\\runtime\\camera\\movesetmap.qvcamera.xml";

// The catalog key of an asset name of the given type; 0 when the name is
// empty, does not parse or names another type.
uint32_t KeyOfName(const char* name, uint32_t type)
{
    uint32_t key = 0, parsed = 0;
    if (!name || name[0] == '\0' || AssetCatalog::ParseAssetName(name, &key, &parsed, false) != 0 || parsed != type)
        return 0;
    return key;
}

// The catalog's game modes, each once (an asset may be listed more than once).
std::vector<uint32_t> GameModeKeys()
{
    std::vector<uint32_t> keys;
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_MPMODEDESC))
        if (std::find(keys.begin(), keys.end(), item->mNameCrc) == keys.end())
            keys.push_back(item->mNameCrc);
    return keys;
}

// The game mode's script and every asset it requires come with it.
void PreloadModeScript(const MpGameModeDef* mode)
{
    if (mode && mode->strScriptName && mode->strScriptName[0] != '\0')
        AssetCatalog::PreloadAsset(AssetCatalog::AssetNameCrc(mode->strScriptName, false), ASSET_TYPE_SCRIPT);
}

// One cached actor of each asset the mode requires, so that its packs stay.
void CacheRequiredActors(const MpGameModeDef* mode)
{
    // The mode and its list are tested in the loop condition, so a null mode or one without
    // required assets spawns nothing.
    for (uint32_t i = 0; mode && mode->requiredAssets && i < mode->requiredAssetsCount; ++i)
        Engine().SpawnCachedActor(mode->requiredAssets[i].mAssetId, "MpGameMode", VintraMath::Vec4(0, 0, 0),
                         VintraMath::Quat::Identity());
}

// Pushes Mp.GameType[name] when it is a function; false (stack unchanged) otherwise.
bool PushGameTypeFunction(lua_State* L, const char* name)
{
    MorvekLua::PushModuleField(L, "Mp", "GameType");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, name);
    // Drops the table from under the function, so that success leaves exactly one new value and
    // the arguments can be pushed straight on top of it.
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Calls Mp.GameType[name] with what push leaves on the stack; with a string
// result it goes to out. Under the script-state lock, the stack restored.
template <class Push>
bool CallGameType(const char* name, int argumentCount, Push push, std::string* out = nullptr)
{
    lua_State* L = MorvekLua::GetState();
    if (!L)
        return false;
    // Held until the function returns, so restoring the stack at the end still happens under the
    // lock.
    MorvekLua::StateLock lock(name);
    const int top = lua_gettop(L);
    bool answered = false;
    if (PushGameTypeFunction(L, name)) {
        // push must leave exactly argumentCount values, since PCall finds the function by counting
        // down that many slots from the top.
        push(L);
        // Only a real Lua string counts, because lua_tostring would also turn a number into text.
        // The text is copied before lua_settop, as Lua may collect the string once it is off the
        // stack. A call without out returns false even when it ran.
        if (MorvekLua::PCall(L, argumentCount, out ? 1 : 0) && out && lua_type(L, -1) == LUA_TSTRING) {
            *out = lua_tostring(L, -1);
            answered = true;
        }
    }
    lua_settop(L, top);
    return answered;
}

} // namespace

MpGameMgr::MpGameMgr()
{
    for (std::string& name : mActorNames)
        name = kDefaultActorName;
}

MpGameMgr::~MpGameMgr()
{
    ReleaseModes();
    if (mOptionsItem)
        AssetCatalog::UnlockAsset(mOptionsItem);
}

void MpGameMgr::ReleaseModes()
{
    for (HeldMode& mode : mModes)
        if (mode.item)
            AssetCatalog::UnlockAsset(mode.item);
    // The stored definitions go together with their locks, so no entry is left pointing into an
    // unlocked asset.
    mModes.clear();
}

void MpGameMgr::LoadMpOptions()
{
    // A repeated call gives back the earlier lock first, so at most one lock on the options is
    // held at a time.
    if (mOptionsItem)
        AssetCatalog::UnlockAsset(mOptionsItem);
    mOptionsItem = nullptr;
    mOptions = AutoLockDefAsset::LockHeld<MpOptionsDef>(AssetCatalog::AssetNameCrc(kOptionsAsset, false),
                                                        ASSET_TYPE_MPOPTIONS, &mOptionsItem);
    // The item can be set although no definition came back, so it is unlocked here too. The actor
    // names then stay as they were: the constructor's defaults, or those of an earlier successful
    // load.
    if (!mOptions) {
        if (mOptionsItem)
            AssetCatalog::UnlockAsset(mOptionsItem);
        mOptionsItem = nullptr;
        return;
    }
    const char* const names[kPlayers] = {mOptions->mMpCharacterPlayerOne, mOptions->mMpCharacterPlayerTwo,
                                         mOptions->mMpCharacterPlayerThree, mOptions->mMpCharacterPlayerFour};
    // A name missing from the options becomes an empty string, for which GetPlayerActorName
    // returns null and PreloadPlayerCharacters does nothing.
    for (int i = 0; i < kPlayers; ++i)
        mActorNames[i] = names[i] ? names[i] : "";
    if (gpMpEncounterMgr)
        gpMpEncounterMgr->InitFromOptions(mOptions);
}

void MpGameMgr::LoadGameModes()
{
    for (const uint32_t key : GameModeKeys()) {
        // Modes held from an earlier call keep their entry and their single lock. Locking them
        // again would leave a lock that ReleaseModes, which unlocks once per entry, never returns.
        if (std::any_of(mModes.begin(), mModes.end(), [key](const HeldMode& m) { return m.key == key; }))
            continue;
        HeldMode mode;
        mode.key = key;
        mode.def = AutoLockDefAsset::LockHeld<MpGameModeDef>(key, ASSET_TYPE_MPMODEDESC, &mode.item);
        // Only modes with a definition are stored, which is why StartMatch reads mode.def without
        // a null test.
        if (mode.def)
            mModes.push_back(mode);
        else if (mode.item)
            AssetCatalog::UnlockAsset(mode.item);
    }
    // Loading also forgets the chosen options and mode, so a caller has to set both after this
    // call, not before it.
    std::fill(std::begin(optionValues), std::end(optionValues), -1);
    currentMode = 0;
}

void MpGameMgr::PreloadGameModes()
{
    for (const uint32_t key : GameModeKeys()) {
        AssetCatalog::PreloadAsset(key, ASSET_TYPE_MPMODEDESC);
        const MpGameModeDef* mode = nullptr;
        // This lock lasts for one pass of the loop, just long enough to read the script name;
        // unlike LoadGameModes, nothing stays held.
        AutoLockDefAsset lock(key, ASSET_TYPE_MPMODEDESC, &mode, kAutoLockNone);
        PreloadModeScript(mode);
    }
}

void MpGameMgr::PreloadPlayerCharacters()
{
    for (const std::string& name : mActorNames)
        if (const uint32_t key = KeyOfName(name.c_str(), ASSET_TYPE_ACTOR))
            AssetCatalog::PreloadAsset(key, ASSET_TYPE_ACTOR);
}

void MpGameMgr::PreCacheGameMode(const char* name)
{
    const uint32_t key = KeyOfName(name, ASSET_TYPE_MPMODEDESC);
    if (key == 0)
        return;
    AssetCatalog::PreloadAsset(key, ASSET_TYPE_MPMODEDESC);
    const MpGameModeDef* mode = nullptr;
    AutoLockDefAsset lock(key, ASSET_TYPE_MPMODEDESC, &mode, kAutoLockNone);
    PreloadModeScript(mode);
    CacheRequiredActors(mode);
}

void MpGameMgr::SpawnMatchActors()
{
    int nextPlayer = 0;
    for (const std::string& name : matchActorNames) {
        const uint32_t key = KeyOfName(name.c_str(), ASSET_TYPE_ACTOR);
        if (key == 0)
            continue;
        const RenID ren = Engine().SpawnCachedActor(key, "MpMatch", VintraMath::Vec4(0, 0, 0), VintraMath::Quat::Identity());
        // The controller number advances only for actors with a player component, so numbers have
        // no gaps. If the first and third names are players and the second is not, they get
        // controllers 0 and 1.
        if (RenIsValid(ren) && gpPlayerManager && gpPlayerManager->GetPlayerComp(ren))
            gpPlayerManager->SetPlayerController(ren, nextPlayer++);
    }
    AssetCatalog::PreloadAssetByName(kMoveSetCameraMap);
    for (const uint32_t key : GameModeKeys()) {
        const MpGameModeDef* mode = nullptr;
        AutoLockDefAsset lock(key, ASSET_TYPE_MPMODEDESC, &mode, kAutoLockNone);
        CacheRequiredActors(mode);
    }
}

// The actors must exist before the match starts, because StartMatch ends by looking up each
// player's entity for its rank profile.
void MpGameMgr::PostLoadWorld()
{
    SpawnMatchActors();
    if (gpMpEncounterMgr)
        gpMpEncounterMgr->PreCacheDeck();
    StartMatch();
}

void MpGameMgr::StartMatch()
{
    // Modes are loaded here only when none is chosen, which also resets the options to unset. With
    // a mode already chosen, the list must have been filled by an earlier LoadGameModes, or no
    // script is run.
    if (currentMode == 0) {
        LoadGameModes();
        for (const HeldMode& mode : mModes)
            if (mode.def->strName && strcasecmp(mode.def->strName, "melee") == 0) {
                currentMode = mode.key;
                break;
            }
    }
    const auto mode = std::find_if(mModes.begin(), mModes.end(), [this](const HeldMode& m) { return m.key == currentMode; });
    // The script has to run before the options and BeginMatch are sent: it fills Mp.GameType, and
    // a call to a function that is not there yet is silently dropped.
    if (mode != mModes.end() && mode->def->strScriptName && mode->def->strScriptName[0] != '\0')
        MorvekLua::RunFile(mode->def->strScriptName);
    for (int i = 0; i < kOptionCount; ++i)
        if (optionValues[i] >= 0)
            SetOption(i, optionValues[i]);
    BeginMatch(gpPlayerManager ? gpPlayerManager->mPlayerCount : 0);
    if (gpMpEncounterMgr)
        gpMpEncounterMgr->DealCards();
    ApplyRankProfiles();
}

void MpGameMgr::ApplyRankProfiles()
{
    mRankings.clear();
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_RANKPROFILE))
        if (std::find(mRankings.begin(), mRankings.end(), item) == mRankings.end())
            mRankings.push_back(item);
    // The fallback is the first profile whose definition can be locked, not simply the first one
    // listed; it stays 0 when none can.
    uint32_t fallback = 0;
    for (const AssetCatalogItem* item : mRankings) {
        const RankingDef* def = nullptr;
        AutoLockDefAsset hold(item->mNameCrc, ASSET_TYPE_RANKPROFILE, &def, kAutoLockNone);
        if (def) {
            fallback = item->mNameCrc;
            break;
        }
    }
    for (int i = 0; gpPlayerManager && i < kPlayers; ++i) {
        const RenID player = gpPlayerManager->GetPlayerRen(i);
        if (player == kNoRen || !gpPlayerManager->GetPlayerComp(player))
            continue;
        // An entity without the attribute yields 0 and takes the fallback. If that is 0 as well,
        // the record is not looked up and the player's progression is left alone.
        uint32_t ranking = RenAttribGetAssetKey(player, NameCrc(kRankProfileAttribName));
        if (ranking == 0)
            ranking = fallback;
        if (PlayerDravnPersistance* record = ranking ? RecordOfPlayer(player) : nullptr)
            record->LoadRankProfile(ranking);
    }
}

// Once GameType is nil, later forwarded calls find no table and do nothing. currentMode and
// optionValues are kept, so the next StartMatch runs the same mode's script again and resends the
// options.
void MpGameMgr::EndMatch()
{
    if (gpMpEncounterMgr)
        gpMpEncounterMgr->Reset();
    lua_State* L = MorvekLua::GetState();
    if (!L)
        return;
    MorvekLua::StateLock lock("MpGameMgr::EndMatch");
    const int top = lua_gettop(L);
    lua_getglobal(L, "Mp");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "GameType");
    }
    lua_settop(L, top);
}

const char* MpGameMgr::GetPlayerActorName(int player) const
{
    // The returned pointer belongs to mActorNames, so it must not be kept across a LoadMpOptions
    // call, which rewrites the strings.
    if (player < 0 || player >= kPlayers || mActorNames[player].empty())
        return nullptr;
    return mActorNames[player].c_str();
}

void MpGameMgr::RegisterSpawnPoint(int group, const VintraMath::Mat44& transform)
{
    lua_State* L = MorvekLua::GetState();
    if (!L)
        return;
    MorvekLua::StateLock lock("RegisterSpawnPoint");
    const int top = lua_gettop(L);
    // The function is looked up in Mp itself and not in Mp.GameType, so spawn points can be
    // registered before a mode's script has run.
    MorvekLua::PushModuleField(L, "Mp", "RegisterSpawnPoint");
    if (lua_isfunction(L, -1)) {
        lua_pushnumber(L, lua_Number(group));
        MorvekLua::PushMatrixUserdata(L, &transform.m[0][0]);
        MorvekLua::PCall(L, 2, 0);
    }
    lua_settop(L, top);
}

void MpGameMgr::SetOption(int option, int value)
{
    // Both numbers are shifted to count from one on the Lua side: option 0 with value 2 arrives as
    // SetOption(1, 3).
    CallGameType("SetOption", 2, [&](lua_State* L) {
        lua_pushnumber(L, lua_Number(option + 1));
        lua_pushnumber(L, lua_Number(value + 1));
    });
}

void MpGameMgr::BeginMatch(int playerCount)
{
    CallGameType("BeginMatch", 1, [&](lua_State* L) { lua_pushnumber(L, lua_Number(playerCount)); });
}

void MpGameMgr::Update(float dt)
{
    CallGameType("Update", 1, [&](lua_State* L) { lua_pushnumber(L, lua_Number(dt)); });
}

void MpGameMgr::NotifyDeadPlayer(RenID ren, int value)
{
    CallGameType("NotifyDeath", 3, [&](lua_State* L) {
        MorvekLua::lua_pushrenid(L, ren);
        lua_pushnumber(L, lua_Number(value));
        MorvekLua::lua_pushrenid(L, ren);
    });
}

bool MpGameMgr::GetStatusString(std::string& out)
{
    return CallGameType("GetStatusString", 0, [](lua_State*) {}, &out);
}

bool MpGameMgr::GetScoreString(int player, std::string& out)
{
    // The player index is passed as it is, without the shift by one that SetOption applies.
    return CallGameType("GetScoreString", 1, [&](lua_State* L) { lua_pushnumber(L, lua_Number(player)); }, &out);
}

bool IsMultiplayerPlay()
{
    // The count is compared as unsigned, so a negative one also reads as more than one player.
    return gpPlayerManager && (gpPlayerManager->mMultiplayerFlag || uint32_t(gpPlayerManager->mPlayerCount) > 1u);
}

void CreateMpGameMgr()
{
    // Each manager is created only when missing, so calling this twice keeps the existing ones and
    // their state.
    if (!gpMpGameMgr)
        gpMpGameMgr = new MpGameMgr;
    if (!gpMpEncounterMgr)
        gpMpEncounterMgr = new MpEncounterMgr;
}

void DestroyMpGameMgr()
{
    delete gpMpEncounterMgr;
    gpMpEncounterMgr = nullptr;
    delete gpMpGameMgr;
    gpMpGameMgr = nullptr;
}

} // namespace Morvek
