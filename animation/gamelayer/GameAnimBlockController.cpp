/*
 * Ties block playback to the entity's AI ability and narrows block selection by descriptors of its
 * situation. A controller takes the owner's ability at construction or copies it from another
 * controller, and ResolveAbility later answers from that stored key. The selection context fills
 * an id list lent by the services, so the core selection sees those ids without a copy.
 */
#include "animation/gamelayer/GameAnimBlockController.h"

#include "animation/gamelayer/GameAnimServices.h"

namespace Morvek {

GameAnimBlockController::GameAnimBlockController(Animation::Block const& block, Animation::Skeleton const* skeleton,
                                                 int32_t serial, RenID owner)
    : BlockController(block, skeleton, serial), mOwner(owner)
{
    // When the service reports failure, both members are reset, so nothing it wrote before failing
    // survives.
    if (auto ai = GetGameAnimServices().getAIAbility)
        if (!ai(owner, mAbility, mAbilityData)) {
            mAbility = AbilityAssetKey();
            mAbilityData.Initialize();
        }
}

AbilityAssetKey GameAnimBlockController::ResolveAbility(uint32_t a, uint32_t b, uint32_t c) const
{
    if (mAbility.IsEmpty())
        return AbilityAssetKey();
    // The first id is enough alone, but the other two count only together: (0, 5, 0) skips the
    // lookup and yields the controller's own ability.
    if (a != 0 || (b != 0 && c != 0))
        if (auto resolve = GetGameAnimServices().resolveOptionalAbility) {
            const AbilityAssetKey linked = resolve(mAbility, a, b, c);
            if (!(linked == AbilityAssetKey()))
                return linked;
        }
    return mAbility;
}

void GameAnimBlockController::InheritFrom(GameAnimBlockController const& other)
{
    mAbility = other.mAbility;
    mAbilityData = other.mAbilityData;
    mNotifyAIWhenFinished = other.mNotifyAIWhenFinished;
}

GameAnimBlockController* AsGameController(Animation::BlockController* controller)
{
    return dynamic_cast<GameAnimBlockController*>(controller);
}

void GameBlockSelectionContext::Init(Animation::ChoreSet const* choreSet,
                                     Animation::BlockController const* activeController, Animation::Params const* params)
{
    BlockSelectionContext::Init(choreSet, activeController, params);
    GameAnimServices const& services = GetGameAnimServices();
    uint32_t* ids = nullptr;
    int32_t* count = nullptr;
    int32_t capacity = 0;
    // Leaving here keeps whatever the base Init set up.
    if (!services.characterIdList || !services.characterIdList(mOwner, &ids, &count, &capacity) || !ids || !count)
        return;
    *count = 0;
    const auto append = [&](uint32_t descriptor) {
        // Zero means no descriptor, and ids past the capacity are dropped, so append order is
        // priority: with room for two, quadrant and opponent stay and style is lost.
        if (descriptor != 0 && *count < capacity)
            ids[(*count)++] = descriptor;
    };
    append(services.quadrantDescriptor ? services.quadrantDescriptor(mOwner) : 0u);
    if (services.isPlayer && services.isPlayer(mOwner)) {
        const RenID opponent = services.engagedOpponent ? services.engagedOpponent(mOwner) : 0;
        if (opponent != 0 && services.hasCharacter && services.hasCharacter(opponent) && services.characterDescriptor)
            append(services.characterDescriptor(opponent));
        append(services.styleDescriptor ? services.styleDescriptor(mOwner) : 0u);
    }
    if (*count > 0) {
        mRequiredDescriptorCount = *count;
        // The pointer refers to the service's storage, which must outlive its use here.
        mRequiredDescriptors = ids;
    }
}

} // namespace Morvek
