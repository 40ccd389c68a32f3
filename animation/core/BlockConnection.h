#pragma once
// The runtime objects of how one block leads to another: the connection,
// its registration curves and initialisers, and automatic transitions.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class BlockController;
class BlockInitializer;
class BlockRegistration;

// Lines the clocks of two connected blocks up: column 0 start-block U,
// column 1 the matching end-block U, one row per control point.
class BlockRegistration : public Def::DefinitionWrapper<DefRAnimBlockRegistration, BlockRegistration> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    BlockRegistration(int dimension, const float* points, int count, const char* typeName);
    // Replaces the base with one holding count × dimension floats.
    void SetTimewarpBase(int dimension, const float* points, int count);
    DefRAnimTimewarpBase* GetTimewarpBase() const;   // null without exactly one
};

class BlockConnection : public Def::DefinitionWrapper<DefRAnimBlockConnection, BlockConnection> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    BlockConnection(DefRAnimFullBlockNameCrc const& start, DefRAnimFullBlockNameCrc const& end,
                    BlockRegistration* registration, const char* typeName);
    // A deep copy that shares nothing with the other: its own definition
    // block, and registration and initializer records with objects of their own.
    BlockConnection(BlockConnection const& other);
    BlockConnection& operator=(BlockConnection const&) = delete;

    void SetTransitionType(int32_t type) { Block()->mTransitionType = type; }
    void SetTransitionDuration(float seconds) { Block()->mTransitionDuration = seconds; }
    void SetConstraintMergeType(int32_t type) { Block()->mConstraintMergeType = type; }
    void SetBlockInitializer(BlockInitializer* initializer);   // replaces the one held when it differs
    BlockInitializer* GetBlockInitializer() const;
    BlockRegistration* GetRegistration() const;
};

class AutoTransition : public Def::DefinitionWrapper<DefRAnimAutoTransition, AutoTransition> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    // The block to go to now; (0, 0) for none.
    virtual DefRAnimFullBlockNameCrc GetBlockName(BlockController const& controller) const;
    virtual AutoTransition* Clone() const;
};

// Goes to mOutName once no more of the block remains than its fade-out takes.
class AutoTransitionFromU : public AutoTransition {
public:
    using AutoTransition::AutoTransition;
    AutoTransitionFromU(DefRAnimFullBlockNameCrc const& outName, const char* typeName);
    DefRAnimAutoTransitionFromU* FromUBlock() const { return static_cast<DefRAnimAutoTransitionFromU*>(mDefBlock); }
    DefRAnimFullBlockNameCrc GetBlockName(BlockController const& controller) const override;
    AutoTransition* Clone() const override;
};

// Sets the initial blend weights of a block's controller from the previous
// block's controller; the base sets none.
class BlockInitializer : public Def::DefinitionWrapper<DefRAnimBlockInitializer, BlockInitializer> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    virtual void SetWeights(BlockController& controller, const BlockController& previous, BlockController** controllers, int count) const;
};

// Copies parameters from the previous controller (or constants) into the new one.
class BlockInitCopyParams : public BlockInitializer {
public:
    using BlockInitializer::BlockInitializer;
    BlockInitCopyParams(DefRAnimParamInitInfo const* infos, int count, const char* typeName);
    DefRAnimBlockInitCopyParams* CopyParamsBlock() const { return static_cast<DefRAnimBlockInitCopyParams*>(mDefBlock); }
    void SetWeights(BlockController& controller, const BlockController& previous, BlockController** controllers,
                    int count) const override;
};

} // namespace Morvek::Animation
