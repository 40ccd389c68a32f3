#pragma once
// The runtime objects of how one block leads to another: the connection,
// its registration curves and initialisers, and automatic transitions.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class BlockController;

class BlockConnection : public Def::DefinitionWrapper<DefRAnimBlockConnection, BlockConnection> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class BlockRegistration : public Def::DefinitionWrapper<DefRAnimBlockRegistration, BlockRegistration> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class AutoTransition : public Def::DefinitionWrapper<DefRAnimAutoTransition, AutoTransition> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class AutoTransitionFromU : public AutoTransition {
public:
    using AutoTransition::AutoTransition;
    DefRAnimAutoTransitionFromU* FromUBlock() const { return static_cast<DefRAnimAutoTransitionFromU*>(mDefBlock); }
};

// Sets the initial blend weights of a block's controller from the previous
// block's controller; the base sets none.
class BlockInitializer : public Def::DefinitionWrapper<DefRAnimBlockInitializer, BlockInitializer> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    virtual void SetWeights(BlockController& controller, const BlockController& previous, BlockController** controllers, int count) const;
};

class BlockInitCopyParams : public BlockInitializer {
public:
    using BlockInitializer::BlockInitializer;
    DefRAnimBlockInitCopyParams* CopyParamsBlock() const { return static_cast<DefRAnimBlockInitCopyParams*>(mDefBlock); }
};

} // namespace Morvek::Animation
