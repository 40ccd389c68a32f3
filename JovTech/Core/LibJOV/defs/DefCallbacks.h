#pragma once
// Per-type callbacks: a runtime class attaches itself to its definition
// type, and the generic block code calls it when a block of that type is
// created, deleted, folded or unfolded and when an item of that type is
// added to or removed from a block array. Callbacks are looked up on the
// block's own type (the item's type for block-array items) and only for
// types of 100 and up.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Def {

void DefSetCreateCallback(DefTypeHandle type, DefBlockCallback fn);      // a handle without a record is ignored
void DefSetDeleteCallback(DefTypeHandle type, DefBlockCallback fn);
void DefSetAddItemCallback(DefTypeHandle type, DefItemCallback fn);
void DefSetRemoveItemCallback(DefTypeHandle type, DefItemCallback fn);
void DefSetFoldCallback(DefTypeHandle type, DefBlockCallback fn);
void DefSetUnfoldCallback(DefTypeHandle type, DefBlockCallback fn);

void RegisterAssetDefinitionTypes();   // the definition type of every registered asset type
void RegisterAttribTagTypes();         // the structure types of every registered attribute tag

} // namespace Def
