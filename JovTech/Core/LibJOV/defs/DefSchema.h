#pragma once
// Definition schemas: XML documents (root "MorvekDefs") that declare asset
// types, symbol maps, attribute classes and groups, definition types with
// their fields, and tool records. Each is stored in a "%s.z" container:
// three little-endian words (plain size, stored size, a caller's word),
// then the stored bytes, bit-inverted and, when the sizes differ, LZ-coded.
//
// The reader builds and registers the records, lays out fields that have no
// explicit offsets (see DefTypes.h for the 64-bit layout), follows includes
// and can compute the schema hash. A failed read returns false; the reason
// is in DefSchemaLastError() as "<what> at line <n> of <schema>\n" (also
// printed to standard error). Records registered before a failure stay.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XMLInput;

namespace Def {

constexpr int kMaxSchemaIncludeDepth = 32;
constexpr size_t kMaxSchemaPlainSize = 64u << 20;   // larger containers are refused

bool ReadDefSchemaFile(const char* name);                                                     // reads "<name>.z"
bool ReadDefSchemaCompressed(const char* name, uint32_t* hash, bool clearFirst, uint32_t* containerWord);
bool ReadDefSchemaBytes(const void* container, size_t size, const char* name, uint32_t* hash, bool clearFirst, uint32_t* containerWord);
bool ReadDefSchema(XMLInput& in, uint32_t* hash, bool clearFirst);
void ClearDefSchemas();                                                                       // empties every definition registry

// Container helpers (used by tools that write schemas).
std::vector<unsigned char> DefSchemaPackContainer(const char* text, size_t length, uint32_t word, bool compress);

// Values and words shared with the other readers.
bool ParseFieldTypeName(const char* word, const char* fallback, DefTypeHandle* kind, uint32_t* flags);  // false: unknown word
bool ParseDefaultValue(DefTypeHandle kind, DefTypeHandle subType, const SymbolMap* symbols, DefValue* value, const char* text);
uint32_t AssetTypeIdFromName(const char* text);                                               // "" -1, "ASSET_TYPE_ANY" 0
uint32_t ParseTypeFlagNames(const char* text);
uint32_t ParseFieldFlagNames(const char* text);
// One auto-layout step: pass 0 places the count word, pass 1 the value.
// Returns the new running offset (-1 on failure) and the placed offset.
int32_t LayoutField(DefTypeHandle kind, DefTypeHandle subType, int32_t offset, uint32_t count, int pass, int32_t* placed);

// Reader state for diagnostics and tools.
const char* DefSchemaLastError();
const char* DefSchemaTimestamp();
const std::vector<std::string>& DefSchemaIncludeNames();
const std::vector<std::string>& DefSchemaIncludePaths();
const std::vector<std::string>& DefSchemaHeaderNames();
const std::vector<std::string>& DefSchemaSourceNames();
const char* DefSchemaLogName(uint32_t crc);                                                    // text of a CRC the records store, or null

// Start-up (called once by the engine): built-in records, the schema hash
// of the compiled-in registrations, then the types reachable from asset
// types and attribute tags.
uint32_t DefSystemStartup();

} // namespace Def
