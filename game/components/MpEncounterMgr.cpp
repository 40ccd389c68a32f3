/*
 * Runs the card side of multiplayer encounters: each player in the match gets a hand drawn from a
 * shared deck, earns energy over time and spends it to trigger a card's Lua script.
 * InitFromOptions supplies the limits that DealCards and the energy ticks use, so it has to come
 * before the deal. Reset stops the ticks and drops hands, spawn points and the scripts' table;
 * DealCards fills the hands and starts the ticks again. Update then pays energy and refreshes
 * whether each held card can be played, and TryPlayCard charges and replaces a card. A separate
 * store of spawn points answers searches by position.
 */
#include "game/components/MpEncounterMgr.h"

#include "game/player/PlayerManager.h"
#include "game/schemas/MultiplayerSchema.h"

#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace Morvek {

MpEncounterMgr* gpMpEncounterMgr = nullptr;

namespace {

constexpr const char* kOptionsName = "options.mpoptions.xml";

// Pushes Mp.Encounter[script .. suffix] when it is a function; false (stack
// unchanged) otherwise. The name is looked up as a value, never compiled.
bool PushEncounterFunction(lua_State* L, const char* script, const char* suffix)
{
    MorvekLua::PushModuleField(L, "Mp", "Encounter");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // On success exactly one value, the function, is left on the stack: the table beneath it is
    // removed, so a caller can push its arguments straight away.
    const std::string name = std::string(script) + suffix;
    lua_getfield(L, -1, name.c_str());
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Runs the encounter's script file "MpEnc_<name>".
void RunEncounterScript(const char* script)
{
    MorvekLua::RunFile(("MpEnc_" + std::string(script)).c_str());
}

// A null card, a null name and an empty name all come back as null, so callers need only one test.
const char* ScriptNameOf(const MpEncounterDef* def)
{
    return def && def->strScriptName && def->strScriptName[0] != '\0' ? def->strScriptName : nullptr;
}

// The card's script name when it may be used; a name that is not a Lua name is reported.
const char* UsableScriptName(const MpEncounterDef* def)
{
    const char* name = ScriptNameOf(def);
    if (name && !MpEncounterMgr::IsScriptName(name)) {
        MorvekLua::Log(0, "MpEncounterMgr: encounter \"%.64s\" names the script \"%.64s\", which is not a Lua name; "
                          "it is not run",
                       def->strName ? def->strName : "", name);
        return nullptr;
    }
    return name;
}

RenID PlayerRen(int player) { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(player) : kNoRen; }

} // namespace

// Accepts a letter or underscore followed by letters, digits or underscores: "wave_2" passes,
// "2wave", "a/b" and the empty string do not. The name becomes part of a script file's name as
// well as of a Lua key, so path separators and dots must not get through. The casts matter because
// the character tests are undefined for negative char values.
bool MpEncounterMgr::IsScriptName(const char* name)
{
    if (!name || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (const char* c = name; *c; ++c) {
        if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_'))
            return false;
    }
    return true;
}

MpEncounterMgr::MpEncounterMgr()
{
    ClearPlayers();
}

MpEncounterMgr::~MpEncounterMgr()
{
    for (PlayerState& p : mPlayers)
        for (Card& card : p.hand)
            ReleaseCard(card);
}

// The item is the catalog lock that keeps def valid, so both go together. The reset also clears
// the triggered and canTrigger state, and a second call on the same card finds no item and unlocks
// nothing.
void MpEncounterMgr::ReleaseCard(Card& card)
{
    if (card.item)
        AssetCatalog::UnlockAsset(card.item);
    card = Card{};
}

void MpEncounterMgr::ClearPlayers()
{
    for (PlayerState& p : mPlayers) {
        for (Card& card : p.hand)
            ReleaseCard(card);
        p.energyProgress = 0.0f;
        p.energyPoints = 0;
        // A null deck marks a player who was not dealt in; Update and DrawNextCard test for it.
        p.deck = nullptr;
        p.nextDraw = 0;
        p.drawNewCards = false;
        // -1 means no card at this place in the order. DrawNextCard stops at the first one it
        // meets.
        std::fill(std::begin(p.drawOrder), std::end(p.drawOrder), -1);
    }
}

int MpEncounterMgr::MatchPlayers()
{
    const int count = gpPlayerManager ? gpPlayerManager->mPlayerCount : 0;
    // The clamp keeps the count usable as a loop bound over mPlayers, whatever the player manager
    // reports.
    return std::clamp(count, 0, kPlayers);
}

void MpEncounterMgr::InitFromOptions(const MpOptionsDef* options)
{
    // Without options the earlier settings stay in force.
    if (!options)
        return;
    mMaxEnergyPoints = options->mMpEncounterMaxEnergyPoints;
    mProgressPerPoint = options->mMpEncounterEnergyProgressForPoint;
    mStartEnergyPoints = options->mMpEncounterStartEnergyPoints;
    mEnergyGivenTick = options->mMpEncounterEnergyGivenTick;
    mTickDelay = options->mMpEncounterEnergyTickDelay;
    mDrawNewCards = options->mMpEncounterDeckDrawNewCards != 0;
    // A point that costs no progress would make AddEnergy loop for ever;
    // negative limits have no meaning.
    if (mMaxEnergyPoints < 0) {
        std::fprintf(stderr, "%s: mMpEncounterMaxEnergyPoints %d is negative; 0 is used\n", kOptionsName, mMaxEnergyPoints);
        mMaxEnergyPoints = 0;
    }
    if (mProgressPerPoint < 1) {
        std::fprintf(stderr, "%s: mMpEncounterEnergyProgressForPoint %d is below 1; 1 is used\n", kOptionsName,
                     mProgressPerPoint);
        mProgressPerPoint = 1;
    }
    // This check runs after the maximum has been corrected, because it clamps against it. With a
    // maximum of -3 and a start of 2, the maximum becomes 0 and the start then becomes 0 too.
    if (mStartEnergyPoints < 0 || mStartEnergyPoints > mMaxEnergyPoints) {
        std::fprintf(stderr, "%s: mMpEncounterStartEnergyPoints %d lies outside 0 to %d; it is clamped\n", kOptionsName,
                     mStartEnergyPoints, mMaxEnergyPoints);
        mStartEnergyPoints = std::clamp(mStartEnergyPoints, 0, mMaxEnergyPoints);
    }
}

void MpEncounterMgr::Reset()
{
    // Zero or more means the ticks are stopped, since Update pays energy only while the flag is
    // negative. A negative game time is therefore stored as 0, or it would read as running.
    mTickFlag = gEngineGameTime < 0.0f ? 0.0f : gEngineGameTime;
    if (lua_State* L = MorvekLua::GetState()) {
        MorvekLua::StateLock lock("MpEncounterMgr::Reset");
        const int top = lua_gettop(L);
        lua_getglobal(L, "Mp");
        if (lua_istable(L, -1)) {
            // A fresh table drops every function that earlier encounter scripts stored. A card's
            // functions come back when LoadCard runs its script again.
            lua_newtable(L);
            lua_setfield(L, -2, "Encounter");
        }
        lua_settop(L, top);
    }
    ClearPlayers();
    // DealCards leaves the spawn points alone, so points added after this call survive the deal.
    for (std::vector<Spawn>& list : mSpawns)
        list.clear();
}

void MpEncounterMgr::DealCards()
{
    ClearPlayers();
    std::fill(std::begin(mDeck), std::end(mDeck), 0u);
    uint32_t cursor = 0;
    // Only the first deck the catalog yields is used; without one mDeck stays all zero and the
    // hands stay empty.
    if (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_MPENCOUNTERDECK)) {
        AssetCatalogItem* held = nullptr;
        if (const MpEncounterDeckDef* deck =
                AutoLockDefAsset::LockHeld<MpEncounterDeckDef>(item->mNameCrc, ASSET_TYPE_MPENCOUNTERDECK, &held)) {
            int n = 0;
            for (uint32_t i = 0; i < deck->mMpEncountersCount && deck->mMpEncounters && n < kDeckSize; ++i) {
                // Zero keys are skipped and the rest close up, so 5, 0, 7 is stored as 5, 7 and
                // zeros behind them. Keys past kDeckSize are ignored. Since the keys are copied,
                // the deck asset can be unlocked right after the loop.
                if (const uint32_t key = deck->mMpEncounters[i].mMpEncounter)
                    mDeck[n++] = key;
            }
            AssetCatalog::UnlockAsset(held);
        }
    }
    const int players = MatchPlayers();
    for (int i = 0; i < players; ++i) {
        PlayerState& p = mPlayers[i];
        p.energyPoints = mStartEnergyPoints;
        p.energyProgress = 0.0f;
        // All players share this one array; only the draw order differs between them.
        p.deck = mDeck;
        p.drawNewCards = mDrawNewCards;
        DrawOpeningOrder(p);
    }
    // The first tick comes one full delay after the deal.
    mNextTickTime = gEngineGameTime + mTickDelay;
    mLastTickTime = gEngineGameTime;
    mTickFlag = -1.0f;
}

// A random order of the deck's cards; the first four are the hand.
void MpEncounterMgr::DrawOpeningOrder(PlayerState& p)
{
    std::fill(std::begin(p.drawOrder), std::end(p.drawOrder), -1);
    int last = kDeckSize - 1;   // the walk starts at index 0
    for (int i = 0; i < kDeckSize; ++i) {
        // Picks how many undrawn cards to walk forward. With 10 places left, a roll of 0.35 gives
        // 1 + int(3.499999) = 4. The small subtraction makes a roll of exactly 1 give 10 instead
        // of 11, and a roll of 0 still truncates to 0 and gives 1.
        int n = 1 + int(VintraMath::RandomFloat() * float(kDeckSize - i) - 0.000001f);
        int at = last, idle = 0;
        // Steps round the deck and stops on the n-th free card. When n exceeds the free cards, the
        // walk wraps and counts them again: with three free and n = 5 it ends on the second.
        // Eleven misses in a row end it, which leaves the remaining order at -1.
        while (n > 0 && idle < 11) {
            at = (at + 1) % kDeckSize;
            // Cards are told apart by their index in the deck, not by key, so a key listed twice
            // can be drawn twice.
            const bool free = p.deck[at] != 0 && std::find(p.drawOrder, p.drawOrder + i, at) == p.drawOrder + i;
            if (free) {
                --n;
                idle = 0;
            } else {
                ++idle;
            }
        }
        if (n > 0)
            return;   // every card is drawn
        p.drawOrder[i] = at;
        last = at;
        if (i < kHandSize) {
            LoadCard(p, i, p.deck[at], true);
            // Counts only the cards dealt to the hand, so replacements start with the first card
            // after it. With just two cards in the deck this stays at 2, where the order holds -1,
            // and no replacement is drawn.
            p.nextDraw = i + 1;
        }
    }
}

void MpEncounterMgr::LoadCard(PlayerState& p, int slot, uint32_t key, bool force)
{
    Card& card = p.hand[slot];
    // Without force an occupied slot keeps its card.
    if (!force && card.def)
        return;
    // The old card goes before the new one is locked, so a failed load leaves the slot empty.
    ReleaseCard(card);
    AssetCatalogItem* item = nullptr;
    const MpEncounterDef* def = AutoLockDefAsset::LockHeld<MpEncounterDef>(key, ASSET_TYPE_MPENCOUNTER, &item);
    if (!def) {
        // A lock can be handed back even when no definition is, and it has to be returned here
        // because the card never takes it over.
        if (item)
            AssetCatalog::UnlockAsset(item);
        return;
    }
    card.def = def;
    card.item = item;
    // Running the file has to precede the lookups of the card's functions. A card whose script
    // name is unusable still takes up the slot, but CanTrigger refuses it.
    if (const char* script = UsableScriptName(def))
        RunEncounterScript(script);
}

void MpEncounterMgr::DrawNextCard(PlayerState& p, int slot)
{
    // The range test has to stand before the array access. When nothing is drawn the slot is left
    // as it is: a played card stays there, marked as triggered, and cannot be played again.
    if (!p.drawNewCards || !p.deck || p.nextDraw > kDeckSize - 1 || p.drawOrder[p.nextDraw] < 0)
        return;
    LoadCard(p, slot, p.deck[p.drawOrder[p.nextDraw]], true);
    ++p.nextDraw;
}

void MpEncounterMgr::Update()
{
    const float now = gEngineGameTime;
    if (mTickFlag < 0.0f && now >= mNextTickTime) {
        for (int i = 0; i < kPlayers; ++i)
            AddEnergy(i, mEnergyGivenTick);
        // The next tick is counted from now, not from when this one was due, so a long frame pays
        // once. With a delay of 5, a tick due at 10 but reached at 12 is followed by one at 17.
        mNextTickTime = now + mTickDelay;
        mLastTickTime = now;
    }
    const int players = MatchPlayers();
    for (int i = 0; i < players; ++i) {
        if (!mPlayers[i].deck)
            continue;
        for (Card& card : mPlayers[i].hand)
            if (card.def)
                CanTrigger(i, card);
    }
}

void MpEncounterMgr::AddEnergy(int player, float amount)
{
    if (player < 0 || player >= kPlayers)
        return;
    PlayerState& p = mPlayers[player];
    if (p.energyPoints >= mMaxEnergyPoints)
        return;
    // Progress carries over between calls. At 100 per point, with 3 of 10 points and progress 80,
    // adding 250 makes 330, which becomes 6 points and progress 30.
    p.energyProgress += amount;
    while (p.energyProgress >= float(mProgressPerPoint)) {
        ++p.energyPoints;
        if (p.energyPoints >= mMaxEnergyPoints) {
            // Reaching the maximum discards the surplus, and further energy is refused until
            // points are spent.
            p.energyProgress = 0.0f;
            break;
        }
        p.energyProgress -= float(mProgressPerPoint);
    }
}

void MpEncounterMgr::SetDeckDraw(int player, bool enabled)
{
    // Affects later draws only: a slot left unfilled while drawing was off is not refilled by
    // turning it on. The next deal sets the flag from the options again.
    if (player >= 0 && player < kPlayers)
        mPlayers[player].drawNewCards = enabled;
}

void MpEncounterMgr::DiscardCard(int player, int slot)
{
    if (player < 0 || player >= kPlayers || slot < 0 || slot >= kHandSize)
        return;
    // Discarding costs no energy. The slot is emptied first, so it stays empty when no replacement
    // comes, and an already empty slot may draw a card too.
    ReleaseCard(mPlayers[player].hand[slot]);
    DrawNextCard(mPlayers[player], slot);
}

// Mp.Encounter["<script>_CanTrigger"](player's entity) must answer 1.
bool MpEncounterMgr::CanTrigger(int player, Card& card)
{
    if (!card.def || card.triggered)
        return false;
    const char* script = ScriptNameOf(card.def);   // reported when the card was loaded
    lua_State* L = MorvekLua::GetState();
    if (!script || !IsScriptName(script) || !L)
        return card.canTrigger = false;
    MorvekLua::StateLock lock("MpEncounterMgr::CanTrigger");
    const int top = lua_gettop(L);
    bool yes = false;
    if (PushEncounterFunction(L, script, "_CanTrigger")) {
        MorvekLua::lua_pushrenid(L, PlayerRen(player));
        // Only the number 1 counts; true and the string "1" are refused, as is a call that fails.
        yes = MorvekLua::PCall(L, 1, 1) && lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 1;
    }
    // Restores the stack on every path, whether the function was absent, failed or returned a
    // value.
    lua_settop(L, top);
    return card.canTrigger = yes;
}

bool MpEncounterMgr::TryPlayCard(int player, int slot)
{
    if (player < 0 || player >= kPlayers || slot < 0 || slot >= kHandSize)
        return false;
    PlayerState& p = mPlayers[player];
    Card& card = p.hand[slot];
    // The Lua question comes last, so it is asked only for a card the player can afford. Its yes
    // also guarantees a Lua state and a usable script name, which is why neither is tested again
    // below.
    if (!card.def || p.energyPoints < card.def->energyCost || !CanTrigger(player, card))
        return false;
    lua_State* L = MorvekLua::GetState();
    {
        MorvekLua::StateLock lock("MpEncounterMgr");
        const int top = lua_gettop(L);
        if (PushEncounterFunction(L, ScriptNameOf(card.def), "_Trigger")) {
            MorvekLua::lua_pushrenid(L, PlayerRen(player));
            MorvekLua::PCall(L, 1, 0);
        }
        lua_settop(L, top);
    }
    // The card counts as played even if the trigger function is absent or fails.
    card.triggered = true;
    // The cost has to be taken before the draw, because card refers to the hand slot itself and
    // DrawNextCard may replace its definition.
    p.energyPoints -= card.def->energyCost;
    DrawNextCard(p, slot);
    return true;
}

void MpEncounterMgr::AddSpawnPoint(const VintraMath::Mat44& matrix, int32_t type, int32_t groupId, bool enabled)
{
    // A point of an unknown type is dropped without a message.
    if (type < 0 || type >= kEncounterTypes)
        return;
    mSpawns[type].push_back(Spawn{matrix, groupId, enabled});
}

bool MpEncounterMgr::SetSpawnGroupEnabled(int32_t groupId, bool enabled)
{
    bool any = false;
    for (std::vector<Spawn>& list : mSpawns) {
        for (Spawn& s : list) {
            // Group ids are matched across all types. The result tells whether the group has any
            // point, even if each was already in the requested state.
            if (s.groupId == groupId) {
                s.enabled = enabled;
                any = true;
            }
        }
    }
    return any;
}

bool MpEncounterMgr::FindSpawnPoints(std::vector<Spawn>& out, const VintraMath::Vec4& position, float radius, int maximum,
                                     int32_t type) const
{
    if (type < 0 || type >= kEncounterTypes || maximum < 1)
        return false;
    const std::vector<Spawn>& list = mSpawns[type];
    const auto distSq = [&](const Spawn& s) { return VintraMath::Vec3DistSqr(&position.x, s.matrix.m[3]); };
    // The extra 1 is in squared units: a radius of 0 still reaches points up to 1 away, and a
    // radius of 10 reaches about 10.05.
    const float limit = radius * radius + 1.0f;
    const Spawn* nearest = nullptr;
    float best = 0.0f;
    for (const Spawn& s : list) {
        const float d = distSq(s);
        if (s.enabled && d <= limit && (!nearest || d <= best)) {   // the last of equal distances wins
            nearest = &s;
            best = d;
        }
    }
    if (!nearest)
        return false;
    // The radius only chooses the group. Its other enabled points of this type are taken even when
    // they lie farther out, then sorted by distance and cut to the maximum.
    std::vector<const Spawn*> group;
    for (const Spawn& s : list)
        if (s.enabled && s.groupId == nearest->groupId)
            group.push_back(&s);
    std::stable_sort(group.begin(), group.end(), [&](const Spawn* a, const Spawn* b) { return distSq(*a) < distSq(*b); });
    if (group.size() > size_t(maximum))
        group.resize(size_t(maximum));
    for (const Spawn* s : group)
        out.push_back(*s);
    return true;
}

// Loads the encounter and its script and lets Mp.Encounter["<script>_CacheAssets"]() load what it will spawn.
void MpEncounterMgr::PreCacheEncounter(uint32_t key)
{
    AssetCatalog::PreloadAsset(key, ASSET_TYPE_MPENCOUNTER);
    const MpEncounterDef* def = nullptr;
    // The script name points into the definition, so this lock has to last until the final lookup.
    AutoLockDefAsset lock(key, ASSET_TYPE_MPENCOUNTER, &def, kAutoLockNone);
    const char* script = UsableScriptName(def);
    lua_State* L = MorvekLua::GetState();
    if (!script || !L)
        return;
    // The file runs first, since it is what can supply the _CacheAssets function. An encounter
    // without that function is simply left at this.
    RunEncounterScript(script);
    MorvekLua::StateLock stateLock("MpEncounterMgr::PreCacheAssets");
    const int top = lua_gettop(L);
    if (PushEncounterFunction(L, script, "_CacheAssets"))
        MorvekLua::PCall(L, 0, 0);
    lua_settop(L, top);
}

void MpEncounterMgr::PreCacheEncounterByName(const char* name)
{
    uint32_t key = 0, type = 0;
    // The name must parse, be of the encounter type and exist in the catalog; anything else is
    // ignored silently.
    if (name && AssetCatalog::ParseAssetName(name, &key, &type, false) == 0 && type == ASSET_TYPE_MPENCOUNTER &&
        AssetCatalog::FindItem(key, ASSET_TYPE_MPENCOUNTER))
        PreCacheEncounter(key);
}

void MpEncounterMgr::PreCacheDeck()
{
    uint32_t cursor = 0;
    // Takes the first deck in the catalog, the same choice DealCards makes, so the encounters
    // prepared are those that can be dealt.
    AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_MPENCOUNTERDECK);
    if (!item)
        return;
    const MpEncounterDeckDef* deck = nullptr;
    AutoLockDefAsset lock(item->mNameCrc, ASSET_TYPE_MPENCOUNTERDECK, &deck, kAutoLockNone);
    for (uint32_t i = 0; deck && deck->mMpEncounters && i < deck->mMpEncountersCount; ++i)
        if (deck->mMpEncounters[i].mMpEncounter)
            PreCacheEncounter(deck->mMpEncounters[i].mMpEncounter);
}

void MpEncounterMgr::PreloadEncounterDecks()
{
    uint32_t cursor = 0;
    // Covers every deck in the catalog but loads only the decks themselves; their encounters are
    // left to PreCacheDeck.
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_MPENCOUNTERDECK))
        AssetCatalog::PreloadAsset(item->mNameCrc, ASSET_TYPE_MPENCOUNTERDECK);
}

} // namespace Morvek
