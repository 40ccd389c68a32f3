#pragma once
// Records that schemas carry for the editing tools: manipulators (attached
// to types and attribute groups), parts and relationships; and the schema
// hash, a checksum over every registered asset type, attribute class,
// attribute group and definition type that does not depend on the order in
// which they are visited.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

class XMLInput;

namespace Def {

struct ManipBinding {
    const char* mName;               // null by default
    const char* mTargetMarkerName;   // "" by default
    const char* mPropertyName;       // null by default
};

struct ManipValue {
    const char* mName;
    DefTypeHandle mhDefType;
    DefValue mValue;                 // as ParseDefaultValue gives it for the kind
};

struct Manip {
    const char* mType;
    const char* mName;
    const char* mClasses;
    ManipBinding* mBindings;         // ended by a zero record
    ManipValue* mValues;             // ended by a zero record
};

enum DefPartKind : uint32_t { kComponentPart = 0, kSubComponentPart = 1, kAssetPart = 2, kAttribGroupPart = 3 };
constexpr uint32_t kDefPartOidPart = 0x1;

struct DEF_Part {
    uint32_t mId;                    // NameCrc(mIdText)
    const char* mIdText;
    const char* mName;
    DefTypeHandle mDef;
    uint32_t mKind;                  // DefPartKind
    const char* mField;
    uint32_t mTagGroup;
    uint32_t mComponentTag;
    const char* mSubField;           // null when empty
    uintptr_t mReserved;
    uint32_t mSubTag;
    uint32_t mFlags;
    const char* mDoc;                // null when empty
};

struct DEF_Relationship {
    uint32_t mId;                    // NameCrc(mIdText)
    const char* mIdText;
    const char* mType;
    const char* mButton;
    const char* mSubject;            // null when empty
    const char* mVerb;
    const char* mObject;
    const char* mDoc;                // null when empty
};

constexpr int kMaxManips = 60;       // per list, and values and bindings per manipulator

void RegisterDefPart(DEF_Part* part);
DEF_Part* FindDefPart(uint32_t idCrc);
void RegisterDefRelationship(DEF_Relationship* relationship);
DEF_Relationship* FindDefRelationship(uint32_t idCrc);
void ClearDefPartsAndRelationships();

// Reads a "Manips" element (the reader stands on its start tag) into a new
// list; false, with the schema error set, on a malformed element or more
// than 60 manipulators, values or bindings.
bool ReadManips(XMLInput& in, Manip** list);

uint32_t DefSchemaHash();            // also stores each asset type's own hash in its mSchemaValue

} // namespace Def
