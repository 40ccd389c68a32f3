#pragma once
// The runtime objects that choose a block of a chore: by a grid of
// parameters, by descriptors, or at random.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class BlockSelecter : public Def::DefinitionWrapper<DefRAnimBlockSelecter, BlockSelecter> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class BlockSelecterGrid : public BlockSelecter {
public:
    using BlockSelecter::BlockSelecter;
    DefRAnimBlockSelecterGrid* GridBlock() const { return static_cast<DefRAnimBlockSelecterGrid*>(mDefBlock); }
};

class BlockSelecterFromDescriptors : public BlockSelecter {
public:
    using BlockSelecter::BlockSelecter;
};

class BlockSelecterRandom : public BlockSelecter {
public:
    using BlockSelecter::BlockSelecter;
    DefRAnimBlockSelecterRandom* RandomBlock() const { return static_cast<DefRAnimBlockSelecterRandom*>(mDefBlock); }
};

} // namespace Morvek::Animation
