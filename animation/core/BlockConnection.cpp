#include "animation/core/BlockConnection.h"

namespace Morvek::Animation {

void BlockInitializer::SetWeights(BlockController&, const BlockController&, BlockController**, int) const {}

} // namespace Morvek::Animation
