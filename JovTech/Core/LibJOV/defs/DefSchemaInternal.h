#pragma once
// Shared pieces of the schema reader and the tool-record reader: the store
// that owns every record and text the reader makes, element attribute
// reading with the reader's limits, and error reporting with line numbers.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class XMLInput;

namespace Def::schema {

void* StoreAlloc(size_t bytes);                 // zeroed; owned until the schemas are cleared
void FreeStore();
char* CopyText(const char* text);               // "" gives the shared empty string
char* CopyTextOrNull(const char* text);         // "" gives null

template <class T>
T* NewRecords(size_t count)
{
    return static_cast<T*>(StoreAlloc(sizeof(T) * (count ? count : 1)));
}

// Records the first error of a read: "<what> at line <n> of <source>\n".
bool Fail(XMLInput& in, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool FailAt(XMLInput& in, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool FailPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ResetError();
const char* LastErrorText();

enum class AttrKind { Text, Int, Unsigned };
struct AttrDef {
    const char* name;
    int limit;         // a value is accepted while shorter than this
    AttrKind kind;
};

// The attributes of one element, read while its start tag is open.
class ElementAttrs {
public:
    // Unknown names fail, unless they are tool attributes, which are
    // gathered into the extra text (with "extra" last) of at most 1023
    // characters.
    bool Read(XMLInput& in, const char* element, std::initializer_list<AttrDef> defs, std::initializer_list<const char*> tools = {});
    bool Has(const char* name) const { return Find(name) != nullptr; }
    const char* Text(const char* name) const;   // "" when absent
    int Int(const char* name) const;
    unsigned Unsigned(const char* name) const { return unsigned(Int(name)); }
    const char* Extra() const { return mExtraSet ? mExtra.c_str() : nullptr; }
    bool Require(XMLInput& in, const char* element, std::initializer_list<const char*> names) const;
    int Line() const { return mLine; }  // where the element's attributes begin

private:
    const std::string* Find(const char* name) const;
    std::vector<std::pair<std::string, std::string>> mValues;
    std::string mExtra;
    bool mExtraSet = false;
    int mLine = 0;
};

// The tool-record elements ("Parts", "Relationships"), read where the
// reader stands on their start tags.
bool ReadParts(XMLInput& in);
bool ReadRelationships(XMLInput& in);
// Leaves an element that may hold nothing but its end tag.
bool LeaveLeaf(XMLInput& in, const char* element);
void LogId(uint32_t crc, const char* text);

// Type lookup with forward references: registered types and built-in
// names first, then the names seen so far, else a new forward record.
DefTypeHandle LookupType(const char* name);

} // namespace Def::schema
