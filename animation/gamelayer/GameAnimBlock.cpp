#include "animation/gamelayer/GameAnimBlock.h"

namespace Morvek {

GameAnimBlock::GameAnimBlock(const Def::DefAdopt& adopt) : Block(adopt) { SetBlockClass("GameRegular"); }

GameAnimBlock::GameAnimBlock(const char* typeName) : Block(typeName)
{
    // Until a chore-set file gives it one, a new block has no constant time.
    if (mDefBlock)
        GameBlock()->mConstantTime = -1.0f;
    SetBlockClass("GameRegular");
}

} // namespace Morvek
