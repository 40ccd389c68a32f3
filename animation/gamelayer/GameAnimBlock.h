#pragma once
// The game's block: the core block with the game's block class, and the
// constant time the game reads when it plays the block.

#include "animation/core/ChoreSet.h"

namespace Morvek {

class GameAnimBlock : public Animation::Block {
public:
    explicit GameAnimBlock(const Def::DefAdopt& adopt);   // over an existing definition; keeps its constant time
    explicit GameAnimBlock(const char* typeName);         // over a new block of the type; constant time -1

    DefRAnimGameBlock* GameBlock() const { return static_cast<DefRAnimGameBlock*>(mDefBlock); }
};

} // namespace Morvek
