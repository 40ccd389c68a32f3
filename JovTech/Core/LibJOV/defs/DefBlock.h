#pragma once
// Definition blocks: allocation, initialisation to the schema defaults, deep
// copy, growing and shrinking of array fields, and release, all driven by
// the type and field records. A block owns what its fields point to
// (strings other than the field's default, array storage, block-array
// items' blocks, owned tag values); defaults belong to the type records and
// are never freed here. The per-type callbacks are called at fixed points.
//
// Every free goes through DefFreeUnlessFolded: nothing is freed while the
// ownership switch is off or when the memory lies in the fold arena.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstdint>

namespace Def {

// Allocation.
void* DefAlloc(size_t size, size_t alignment, const char* name, const char* shareText);  // category 5; fold mode: the arena
void DefFreeUnlessFolded(void* p);
void DefSetOwnsMemory(bool owns);
bool DefGetOwnsMemory();
void DefDeepCopyString(char** slot, const char* text);                       // a fresh copy, or null for null
void DefSetStringField(char** slot, uint32_t tag, const DEF_MAP_FIELD* field, const char* text);  // tag -1: the field's default

// Blocks.
void* DefinitionNewBlock(DefTypeHandle type, bool callCreate);
void DefinitionInitFields(void* block, DefTypeHandle type, bool callCreate);
void* DefinitionNewDeepCopyBlock(const void* source, DefTypeHandle type, bool callCreate);
void DefDeepCopyInto(void* destination, const void* source, DefTypeHandle type, bool callCreate);  // deep kinds only
Definition* DefinitionNewDeepCopy(const Definition* source, DefTypeHandle type);
void DefinitionReleaseFields(void* block, DefTypeHandle type, bool callDelete);
void DefinitionFreeBlock(void* block, DefTypeHandle type, bool callDelete);
void DefinitionDelete(Definition* record);                                    // leaves a shared block alone
void DefResetField(void* block, const DEF_MAP_FIELD* field);                  // strings back to the default, arrays empty

// Array fields (field is the array field of the block).
void DefinitionVariableArrayAddItem(void* block, const DEF_MAP_FIELD* field, int index);   // -1: at the end
void DefinitionVariableArrayInitToSize(void* block, const DEF_MAP_FIELD* field, int count);  // for an empty field
void DefinitionBlockArrayAddItem(void* block, const DEF_MAP_FIELD* field, int index, DefTypeHandle itemType, void* itemBlock);
void DefArrayRemoveElement(void* block, const DEF_MAP_FIELD* field, int index);
void DefinitionBlockArrayRemoveItem(void* block, const DEF_MAP_FIELD* field, int index, bool freeItem);
void DefArrayMoveElement(void* block, const DEF_MAP_FIELD* field, int from, int to);

// Field access by kind, for the array and tag-value layouts.
inline uint32_t& DefArrayCount(void* block, const DEF_MAP_FIELD* field) { return *static_cast<uint32_t*>(DefFieldAuxPtr(block, field)); }
inline void*& DefArrayData(void* block, const DEF_MAP_FIELD* field) { return *static_cast<void**>(DefFieldPtr(block, field)); }
inline DefBlockArrayItem*& DefBlockArrayItems(void* block, const DEF_MAP_FIELD* field)
{
    return *static_cast<DefBlockArrayItem**>(DefFieldPtr(block, field));
}

// Callbacks are only called for types of 100 and up.
void DefCallCreate(DefTypeHandle type, void* block);
void DefCallDelete(DefTypeHandle type, void* block);
void DefCallAddItem(DefTypeHandle itemType, void* item, void* parent, const DEF_MAP_FIELD* field, int index);
void DefCallRemoveItem(DefTypeHandle itemType, void* item, void* parent, const DEF_MAP_FIELD* field, int index);

} // namespace Def
