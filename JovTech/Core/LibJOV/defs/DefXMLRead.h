#pragma once
// Definition files in XML: one element named by its type's mDefinitionName
// whose children are the block's fields, each named exactly like its field.
// Values: numbers ("0x" hexadecimal allowed), number lists for the vector
// kinds, enumeration and flag names through the field's symbol map, texts,
// asset file names (collected in a DefAssetNames set), CRC texts, arrays of
// items named by their element type (or "E"), base64 arrays, polymorphic
// block arrays, tag values and attribute maps in their compact form
// (group elements holding tag elements). Blocks carry an optional "ver"
// checked against the type's mXMLVersion.
//
// Blocks are assembled in temporaries and copied once into memory of their
// final size. Every allocation of a read is recorded; a failed read frees
// all of them, and the create callbacks of the read blocks only run once
// the whole read has succeeded and every block lies in its final place.
//
// A refused read says so once on standard error, naming the file (or, for
// a text without a name, its root element), the line and the field where
// the fault lies and what it is: "definition file "<name>" refused at line
// <n>, field "<a.b>": <what>". A number or bool field whose word is no
// number keeps the value the number rules give it (0 for a word) and is
// reported on a line of its own; the read goes on.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class XMLInput;

namespace Def {

// The asset file names a read refers to, sorted by byte comparison.
class DefAssetNames {
public:
    void Add(const char* name) { mNames.insert(name); }
    const std::set<std::string>& Names() const { return mNames; }

private:
    std::set<std::string> mNames;
};

constexpr size_t kDefFileNameBytes = 260;    // file names of at most 259 bytes
constexpr size_t kDefMaxBase64Bytes = 64u << 20;

const char* DefXMLElementName(DefTypeHandle type);                                  // "Int", "Vec3", ... or the type's mDefinitionName
DefTypeHandle DefFindTypeForElement(DefTypeHandle type, const char* element);       // the type or a derived one, depth first; 0 none
size_t DefBase64Decode(const char* text, size_t length, void* output, size_t outputSize);  // bytes written

bool DefXMLReadFile(Definition** out, DefTypeHandle type, const char* path, DefAssetNames* names, const char* text, size_t length,
                    bool rawPath);
Definition* ConvertXmlTextToDefinition(const char* text, DefTypeHandle type);
bool DefXMLReadDefinition(void* destination, DefTypeHandle type, const char* elementName, XMLInput& reader, DefAssetNames* names);
bool DefXMLReadDefinitionText(void* destination, DefTypeHandle type, const char* elementName, const char* text, DefAssetNames* names);
bool DefXMLReadTypedValue(void* destination, DefTypeHandle type, const char* text, DefAssetNames* names);

const char* DefXMLLastError();  // the last refusal's line, "" before the first

// While one lives, a file that is not a definition of its type (its asset
// type has none, or its root element is another one) is refused without a
// message: for a loader that reads such files another way. Faults inside a
// definition are reported as always.
class DefXMLTryRead {
public:
    DefXMLTryRead();
    ~DefXMLTryRead();
    DefXMLTryRead(const DefXMLTryRead&) = delete;
    DefXMLTryRead& operator=(const DefXMLTryRead&) = delete;
};

// A loaded definition asset made usable: a folded blob is unfolded in place
// (the data then is the record), else the data (or the file) is read as XML
// and every asset it names is loaded through the catalog.
Definition* DefLoadAsset(const char* path, uint32_t assetType, void* data, size_t size, bool rawPath);
void DefFailureAssetHook();
void DefInitBuiltinTypes();

} // namespace Def
