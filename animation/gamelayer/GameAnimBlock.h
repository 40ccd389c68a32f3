#pragma once
// The game's block: the core block with the game's block class, and the
// constant time the game reads when it plays the block.

#include "animation/core/ChoreSet.h"

#include <cstdint>

namespace Morvek {

// The bits of a block's mFlags that the game's chore-set reader sets and its playback reads.
enum GameBlockFlags : uint32_t {
    kBlockLookAt = 0x20000,
    kBlockDriveRootFully = 0x80000,
    kBlockOrientMe = 0x100000,
    kBlockUpdateParamsPerFrame = 0x200000,
    kBlockIgnoreFadeOut = 0x800000,
    kBlockRateFromActiveAbility = 0x1000000,
    kBlockRestartable = 0x2000000,
    kBlockOnlyUseParamSetter = 0x4000000,
    kBlockDriveRoot = 0x10000000,
    kBlockNoCollision = 0x20000000,
    kBlockDontInterrupt = 0x40000000,
    kBlockDriveRootHoriz = 0x80000000,
};

class GameAnimBlock : public Animation::Block {
public:
    explicit GameAnimBlock(const Def::DefAdopt& adopt);   // over an existing definition; keeps its constant time
    explicit GameAnimBlock(const char* typeName);         // over a new block of the type; constant time -1

    DefRAnimGameBlock* GameBlock() const { return static_cast<DefRAnimGameBlock*>(mDefBlock); }
};

} // namespace Morvek
