#pragma once
// The runtime objects that choose which block of a chore plays for a
// requested name: by a grid over the playing block's clock and parameters,
// by the character's descriptors, or at random; and the context they look at.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek::Animation {

class BlockController;
class BlockGroup;
class Chore;
class ChoreSet;
class Params;

class BlockSelectionContext {
public:
    virtual ~BlockSelectionContext() = default;
    // Sets the first three fields and clears both descriptor lists.
    virtual void Init(ChoreSet const* choreSet, BlockController const* activeController, Params const* params);

    ChoreSet const* mChoreSet = nullptr;
    BlockController const* mActiveController = nullptr;
    Params const* mParams = nullptr;
    int mRequiredDescriptorCount = 0;
    const uint32_t* mRequiredDescriptors = nullptr;
    int mExcludedDescriptorCount = 0;
    const uint32_t* mExcludedDescriptors = nullptr;
};

class BlockSelecter : public Def::DefinitionWrapper<DefRAnimBlockSelecter, BlockSelecter> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    BlockSelecter(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName, const char* typeName);
    // A block name CRC, 0 for none; the base answers its default.
    virtual uint32_t Select(BlockSelectionContext const& context) const;

protected:
    void SetNames(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName);
    Chore const* FindChore(BlockSelectionContext const& context) const;   // null when missing
    BlockGroup const* FindGroup(Chore const& chore) const;                 // of the name part
};

enum GridDimensionType : int32_t { kGridUValue = 0, kGridParamsIn = 1, kGridParamsOut = 2 };

class BlockSelecterGrid : public BlockSelecter {
public:
    using BlockSelecter::BlockSelecter;
    struct Cell {
        uint32_t blockName;
        const DefRAnimInterval* bounds;   // one per dimension
    };
    BlockSelecterGrid(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName,
                      DefRAnimBlockSelecterGridDimension const* dimensions, int dimensionCount, Cell const* cells,
                      int cellCount);
    DefRAnimBlockSelecterGrid* GridBlock() const { return static_cast<DefRAnimBlockSelecterGrid*>(mDefBlock); }
    bool IsInSearchOrder() const;   // neighbouring cells ascend by their first differing interval
    uint32_t Select(BlockSelectionContext const& context) const override;
};

class BlockSelecterFromDescriptors : public BlockSelecter {
public:
    using BlockSelecter::BlockSelecter;
    BlockSelecterFromDescriptors(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName);
    uint32_t Select(BlockSelectionContext const& context) const override;
};

class BlockSelecterRandom : public BlockSelecter {
public:
    using BlockSelecter::BlockSelecter;
    // probabilities: rising cumulative thresholds, one per name.
    BlockSelecterRandom(DefRAnimFullBlockNameCrc const& selectionName, uint32_t defaultName,
                        const float* probabilities, const uint32_t* names, int count);
    DefRAnimBlockSelecterRandom* RandomBlock() const { return static_cast<DefRAnimBlockSelecterRandom*>(mDefBlock); }
    uint32_t Select(BlockSelectionContext const& context) const override;
};

} // namespace Morvek::Animation
