/*
 * Runs a character's move-set layers by passing binding, start, think and signal-mask calls on to
 * their state machines. SetMoveSet binds a layer, Init then starts the active ones, and Think and
 * ApplySignalMasks follow the mActiveLayers mask, which has to be refreshed whenever a machine's
 * active state changes.
 */
#include "game/locomotion/MoveSetComp.h"

#include "game/components/EventManager.h"
#include "game/locomotion/MicroState.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cassert>

namespace Morvek {

MoveSetComp::MoveSetComp(RenID owner) : owner(owner)
{
    // The machines report back through this pointer when bound, so it is set before any Bind, and
    // the comp must keep its address while they live.
    for (LayerSlot& layer : mLayers)
        layer.machine.mComp = this;
    // The ask covers the main layer's think fields exactly.
    assert(reinterpret_cast<const char*>(mLayers[0].machine.EndOfFrameMask() + kMoveSetInSignalWords) -
               reinterpret_cast<const char*>(this) == kThinkBytes);
}

bool MoveSetComp::SetMoveSet(uint32_t asset, int layerIndex)
{
    if (layerIndex < 0 || layerIndex >= kLayerCount)
        return false;
    LayerSlot& layer = mLayers[layerIndex];
    layer.owner = owner;
    AssetCatalogItem* const item = AssetCatalog::FindItem(asset, uint32_t(ASSET_TYPE_MOVESET));
    MoveSetStateMachine::MoveSetManager& list = MoveSetStateMachine::MoveSetManager::Instance();
    // The item has to be in the shared list before FindMoveSet can return its move set for the
    // Bind.
    list.AddMoveSet(item);
    layer.machine.Bind(list.FindMoveSet(item), owner, layerIndex);
    return true;
}

void MoveSetComp::Init()
{
    EventComp* const events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    for (LayerSlot& layer : mLayers)
        if (layer.machine.IsActive())
            layer.machine.Init(events);
}

void MoveSetComp::RefreshActiveLayers()
{
    // Rebuilt from zero so that a layer gone inactive loses its bit; main and overlay active give
    // 1 | 4 = 5.
    mActiveLayers = 0;
    for (int i = 0; i < kLayerCount; ++i)
        if (mLayers[i].machine.IsActive())
            mActiveLayers |= uint8_t(1u << i);
}

bool MoveSetComp::ActiveLayersInStep() const
{
    for (int i = 0; i < kLayerCount; ++i)
        if (((mActiveLayers >> i) & 1u) != (mLayers[i].machine.IsActive() ? 1u : 0u))
            return false;
    return true;
}

void MoveSetComp::Think(float dt)
{
    assert(ActiveLayersInStep());
    // The mask is read again for each layer, so a bit changed while a lower layer thinks already
    // counts for the higher ones in this pass.
    for (int i = 0; i < kLayerCount; ++i)
        if (mActiveLayers & (1u << i))
            mLayers[i].machine.Think(dt);
}

void MoveSetComp::ApplySignalMasks(bool endOfFrame)
{
    for (int i = 0; i < kLayerCount; ++i)
        if (mActiveLayers & (1u << i))
            mLayers[i].machine.ApplyLayerSignalMasks(endOfFrame);
}

uint32_t MoveSetComp::GetCurrentStateId(int layerIndex) const
{
    return layerIndex >= 0 && layerIndex < kLayerCount ? mLayers[layerIndex].machine.CurrentStateId() : 0;
}

MicroState* MoveSetComp::GetLayerMicroState(int layerIndex) const
{
    return layerIndex >= 0 && layerIndex < kLayerCount ? mLayers[layerIndex].machine.GetPrimaryMicroState() : nullptr;
}

void MoveSetComp::SetPlayerFlag(bool isPlayer)
{
    player = isPlayer;
    for (LayerSlot& layer : mLayers)
        layer.player = isPlayer;
}

bool MoveSetComp::LocomotionFree() const
{
    for (const LayerSlot& layer : mLayers) {
        if (!layer.machine.IsActive())
            continue;
        // A layer without a current node can still block through its body mode. With no active
        // layer the loop finds no objection and the answer is true.
        const MoveSetStateMachine::MacroStateNode* const node = layer.machine.CurrentNode();
        if ((node && node->locomotionDisabled) || layer.machine.BodyMode() != 0)
            return false;
    }
    return true;
}

} // namespace Morvek
