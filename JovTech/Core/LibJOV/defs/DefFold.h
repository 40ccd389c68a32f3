#pragma once
// Folding: a definition and everything its block reaches, assembled in the
// fold arena (DefFoldArena.h), becomes one byte image that can be written to
// a file and, once loaded, made usable again in place without allocating.
//
// Blob format (this program's own cache format, little-endian, laid out in
// the block layout of DefTypes.h):
// - offset 0: the Definition record. Its pointer slot holds the offset of
//   the block, then the marker 0xDEFFDEFF, the flags (kDefinitionInBlob set)
//   and, in the type slot, the asset type id.
// - then the block and every string, array, block-array item array and
//   nested block it reaches, each at its type's alignment.
// - every pointer slot holds a self-relative 32-bit offset (target address
//   minus the slot's address) in its low four bytes and zero in the rest; a
//   null pointer is 0. No address is ever stored in a blob.
// - every block-array item's type slot holds the NameCrc of its type's
//   mTypeName (0 when the type was not registered).
// - the length is rounded up to a multiple of 16.
// Unfolding never trusts a blob: every offset is checked first (target and
// extent inside the blob, alignment, texts ended inside it, arrays and
// blocks that do not overlap one another, bounded nesting); a blob that fails
// any check is refused untouched.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Def {

enum FoldAction : int { kFoldActionFold = 0, kFoldActionUnfold = 1 };

constexpr int kDefMaxFoldDepth = 256;   // nesting of blocks inside one blob

bool DefinitionIsFolded(const Definition* record);                            // word 1 holds the marker
bool DefinitionFold(Definition* record, size_t length, uint32_t assetType);  // false when a target lies outside 32-bit reach
bool DefinitionUnfold(Definition* record, size_t length, uint32_t assetType);  // false: not folded, or refused
void DefUnfoldPointer(void* slot);                                            // offset to pointer; 0 stays null
bool DefFoldPointer(void* slot, bool copyTexts);                              // pointer to offset, inside the current fold
DefTypeHandle GetAssetTypeDefinitionType(uint32_t assetType);                 // 0 for an unknown asset type

// The whole writer sequence: deep-copies the definition into the fold arena
// (fold mode on, cursor 0), folds it and returns the image rounded to 16
// bytes. False (out empty) when the definition does not fit the arena or
// cannot be folded; fold mode is off afterwards either way.
bool DefFoldDefinition(const Definition* source, uint32_t assetType, std::vector<uint8_t>& out);

// Releases a definition that lives in a blob: callbacks run, nothing inside
// the blob is freed; the caller frees the blob.
void DefReleaseBlobDefinition(Definition* record);

} // namespace Def
