// A character's move set: three layers (0 main, 1 cover, 2 the hit-reaction
// overlay), each a state machine bound to a move-set asset. A layer is
// active when its move set has a start state; inactive layers are skipped.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include <cstdint>

namespace Morvek {

class MicroState;

// The comp's first 268 bytes hold what an AI's think reads of it every frame:
// the active layers, then the main layer's per-think fields, its signals and
// the end-of-frame mask.
class MoveSetComp {
public:
    static constexpr int kLayerCount = 3;
    static constexpr int kMainLayer = 0;
    static constexpr int kCoverLayer = 1;
    static constexpr int kOverlayLayer = 2;

    explicit MoveSetComp(RenID owner);

    bool SetMoveSet(uint32_t asset, int layerIndex);   // binds the layer to the move-set asset
    void Init();                                       // each active layer enters its start state
    void Think(float dt);
    void ApplySignalMasks(bool endOfFrame);
    uint32_t GetCurrentStateId(int layerIndex) const;  // 0 when none
    MicroState* GetLayerMicroState(int layerIndex) const;
    void SetPlayerFlag(bool player);

    MoveSetStateMachine& Layer(int index) { return mLayers[index].machine; }
    const MoveSetStateMachine& Layer(int index) const { return mLayers[index].machine; }
    bool LayerTransitionHappened(int index) const { return mLayers[index].machine.transitionHappened; }
    // Locomotion may play: no active layer is in a state that disables it or owns the body.
    bool LocomotionFree() const;

    // The layers' machines tell their comp when they are bound, which keeps
    // the mask of active layers in step.
    void RefreshActiveLayers();
    bool ActiveLayersInStep() const;   // the mask says what each layer's machine says

    // Asks for the lines a think reads (into the second-level cache) ahead
    // of the think; it reads nothing.
    void AskForThinkLines() const
    {
        const char* const base = reinterpret_cast<const char*>(this);
        for (int offset = 0; offset < kThinkBytes; offset += 64)
            __builtin_prefetch(base + offset, 0, 2);
        __builtin_prefetch(base + kThinkBytes - 1, 0, 2);   // the comp starts anywhere in its first line
    }

    RenID owner;
    bool player = false;

private:
    static constexpr int kThinkBytes = 268;   // to the end of the main layer's end-of-frame mask
    // A bit per active layer, beside the owner: a think or mask pass learns
    // which layers to run without reading each machine's own line.
    uint8_t mActiveLayers = 0;
    struct LayerSlot {
        MoveSetStateMachine machine;   // first: the main layer's hot fields follow the comp's own
        RenID owner = 0;
        bool player = false;
    };
    LayerSlot mLayers[kLayerCount];
};

} // namespace Morvek
