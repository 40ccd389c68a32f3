#include "engine/entity/RenDraws.h"

#include "engine/entity/RenHooks.h"

#include <mutex>
#include <unordered_map>

namespace Morvek {

namespace {

uint32_t gStreamBase = VintraMath::kRandomSeedStart;

// The seeds handed out since the base was set, each with the entity that
// holds it: entities of one name (a spawner's batch, two spawners of one
// name) would otherwise draw one stream in lock-step.
std::mutex gSeedsLock;
std::unordered_map<uint32_t, RenID> gSeedHolders;

VintraMath::RandomStream* OwnDraws(RenID ren)
{
    const auto hook = GetRenHooks().ownDraws;
    return hook && ren != 0 ? hook(ren) : nullptr;
}

} // namespace

void SetRenStreamBase(uint32_t base)
{
    const std::lock_guard<std::mutex> hold(gSeedsLock);
    gStreamBase = base;
    gSeedHolders.clear();
}

uint32_t RenStreamSeed(RenID ren, RenStreamKind kind)
{
    const Ren* record = RenGetRecord(ren);
    uint32_t key = record ? (record->fullPathKey != 0 ? record->fullPathKey : record->nameCrc) : 0;
    if (key == 0)
        key = uint32_t(ren);
    const std::lock_guard<std::mutex> hold(gSeedsLock);
    uint32_t seed = VintraMath::MixRandomSeed(gStreamBase, VintraMath::MixRandomSeed(uint32_t(kind), key));
    // A seed a live entity of the same name already holds is mixed with how
    // many of that name came before, until it is free: the first of a name
    // keeps the seed of its name alone, and the names stay as scripts and
    // saves know them.
    for (uint32_t twin = 1;; ++twin) {
        const auto held = gSeedHolders.find(seed);
        if (held == gSeedHolders.end() || held->second == ren || !RenIsValid(held->second))
            break;
        seed = VintraMath::MixRandomSeed(seed, twin);
    }
    gSeedHolders[seed] = ren;
    return seed;
}

RenDrawsScope::RenDrawsScope(RenID ren) : mScope(OwnDraws(ren)) {}

} // namespace Morvek
