// A character's move set: three layers (0 main, 1 cover, 2 the hit-reaction
// overlay), each a state machine bound to a move-set asset. A layer is
// active when its move set has a start state; inactive layers are skipped.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include <cstdint>

namespace Morvek {

class MicroState;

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

    RenID owner;
    bool player = false;

private:
    struct LayerSlot {
        RenID owner = 0;
        bool player = false;
        MoveSetStateMachine machine;
    };
    LayerSlot mLayers[kLayerCount];
};

} // namespace Morvek
