#pragma once
// User-data schemas: small named sets of typed tags (the flags a designer
// may put on a volume or an edge) that are not definition types. Read from
// XML texts at start-up into one process-wide list that is never shrunk;
// marker attributes carry values as "Tag=value" texts, and the script host
// gets the tags as "tagging" constants.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Def {

struct UserTag {
    DefTypeHandle type;
    char* name;                // jov_alloc'd
    alignas(8) unsigned char value[16];  // Int/Float at 0, String pointer at 0, vectors at 0..12, Bool byte at 4
};

class DefUserDataSchema {
public:
    virtual ~DefUserDataSchema() = default;
    virtual int GetTagCount() const = 0;
    virtual const UserTag* GetTags() const = 0;   // null without tags
    virtual const char* GetName() const = 0;

    uintptr_t mUnused = 0;
    DefUserDataSchema* next = nullptr;
};

class DynamicDefUserData : public DefUserDataSchema {
public:
    explicit DynamicDefUserData(const char* name);
    ~DynamicDefUserData() override;                // frees the tags' names and texts, the array and the name
    DynamicDefUserData(const DynamicDefUserData&) = delete;
    DynamicDefUserData& operator=(const DynamicDefUserData&) = delete;

    int GetTagCount() const override { return int(mTags.size()); }
    const UserTag* GetTags() const override { return mTags.empty() ? nullptr : mTags.data(); }
    const char* GetName() const override { return mName; }
    void AddTag(const UserTag& tag) { mTags.push_back(tag); }

    static void Link(DefUserDataSchema* schema);                                       // at the head of the process-wide list
    static const char* WriteTaggingScript(const DefUserDataSchema* list, const char* schemaName);  // valid until the next call; null: no such schema

private:
    char* mName;
    std::vector<UserTag> mTags;
};

DefUserDataSchema* ParseUserDataSchemas(const char* path, const char* text);  // complete schemas, last first; null when none
DefUserDataSchema* GetDynamicDefUserDataList();
const DefUserDataSchema* FindUserDataSchema(const DefUserDataSchema* list, const char* name);
const UserTag* FindUserTag(const DefUserDataSchema* schema, const char* tagName);
void UserTagParseValue(UserTag* tag, const char* text);
void UserTagValueToText(const UserTag* tag, char* buffer, size_t size);           // "" for types without a text form

// The value of one tag in a settings text such as "Climbable=1,Hangable=0".
template <class T>
T DefinitionSchemaGetValue(const DefUserDataSchema* list, const char* schemaName, const char* tagName, const char* text);
template <>
bool DefinitionSchemaGetValue<bool>(const DefUserDataSchema* list, const char* schemaName, const char* tagName, const char* text);

} // namespace Def
