#pragma once
// The runtime objects of a chore set's structure: the chore set, its chores,
// their blocks and block groups. Each wraps its definition block (word 0 of
// the block points back at it); chores, block groups and blocks also know,
// through the block's second word, the block whose array holds them.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek::Animation {

class ChoreSet : public Def::DefinitionWrapper<DefRAnimChoreSet, ChoreSet> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class Chore : public Def::DefinitionWrapper<DefRAnimChore, Chore> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class BlockGroup : public Def::DefinitionWrapper<DefRAnimBlockGroup, BlockGroup> {
public:
    using DefinitionWrapper::DefinitionWrapper;
};

class Block : public Def::DefinitionWrapper<DefRAnimBlock, Block> {
public:
    explicit Block(const Def::DefAdopt& adopt);   // over an existing definition block
    explicit Block(const char* typeName);         // over a new block of the type, with its defaults
    ~Block() override = default;

    uint32_t BlockClass() const { return mBlockClass; }
    DefRAnimBlock* Def() const { return static_cast<DefRAnimBlock*>(mDefBlock); }  // Block() names the class here
    void* ParentBlock() const { return mDefBlock ? Def::DefBlockParent(mDefBlock) : nullptr; }  // the block whose array holds it

protected:
    void SetBlockClass(const char* name);   // the class word is the name's CRC

private:
    uint32_t mBlockClass;   // NameCrc("Regular") for core blocks
};

} // namespace Morvek::Animation
