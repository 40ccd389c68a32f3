#include "engine/entity/RenDraws.h"

#include "engine/entity/RenHooks.h"

namespace Morvek {

namespace {

uint32_t gStreamBase = VintraMath::kRandomSeedStart;

VintraMath::RandomStream* OwnDraws(RenID ren)
{
    const auto hook = GetRenHooks().ownDraws;
    return hook && ren != 0 ? hook(ren) : nullptr;
}

} // namespace

void SetRenStreamBase(uint32_t base) { gStreamBase = base; }

uint32_t RenStreamSeed(RenID ren, RenStreamKind kind)
{
    const Ren* record = RenGetRecord(ren);
    uint32_t key = record ? (record->fullPathKey != 0 ? record->fullPathKey : record->nameCrc) : 0;
    if (key == 0)
        key = uint32_t(ren);
    return VintraMath::MixRandomSeed(gStreamBase, VintraMath::MixRandomSeed(uint32_t(kind), key));
}

RenDrawsScope::RenDrawsScope(RenID ren) : mScope(OwnDraws(ren)) {}

} // namespace Morvek
