#pragma once
// Field paths: "field/element/field/tag..." reaches a value deep inside a
// block through nested structures, variable and fixed arrays, block arrays
// and attribute maps. A segment names a field (or its name CRC in signed
// decimal), an element (by its KEY field, else by index) or an attribute
// tag (by name, or its CRC in decimal or "0x" hexadecimal). Resolving fills
// a FieldHandle and never allocates or changes anything.

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

namespace Def {

constexpr int kDefPathSegmentBytes = 1036;  // a longer segment names nothing

bool DefResolvePath(void* block, DefTypeHandle type, const char* path, FieldHandle& handle);  // type 105: block is an AttribMap
bool DefResolveInField(void* block, const DEF_MAP_FIELD* field, const char* path, FieldHandle& handle);  // path inside one field
float DefGetFloatByPath(void* block, DefTypeHandle type, const char* path);                  // 0 when nothing is named
bool DefSetValueByPath(void* block, DefTypeHandle type, const char* path, DefTypeHandle kind, DefValue value);  // false when not written
int DefFindElementByKey(const DEF_MAP_FIELD* arrayField, uint32_t count, const void* elements, const char* segment);
int DefFindBlockArrayItemByKey(const DEF_MAP_FIELD* arrayField, uint32_t count, const DefBlockArrayItem* items, const char* segment);

} // namespace Def
