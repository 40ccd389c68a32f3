#include "animation/core/ChoreSet.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek::Animation {

Block::Block(const Def::DefAdopt& adopt) : DefinitionWrapper(adopt), mBlockClass(NameCrc("Regular")) {}

Block::Block(const char* typeName) : DefinitionWrapper(typeName), mBlockClass(NameCrc("Regular")) {}

void Block::SetBlockClass(const char* name) { mBlockClass = NameCrc(name); }

} // namespace Morvek::Animation
