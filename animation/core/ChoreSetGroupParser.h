#pragma once
// Chore-set-group files: XML lists of the chore-set files that together make
// a character's repertoire. The reader turns one into the definition of a
// group file (autoload entries first, then those meant for another set);
// the group loader locks that definition and loads each file it lists.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <expat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek::Animation {

// Hands the item's raw bytes (read from its pack when it holds none yet) to
// read, releases them and makes read's definition the item's data.
Def::Definition* ParseItemToDefinition(AssetCatalogItem* item,
                                       std::function<Def::Definition*(const void*, size_t, const char*)> const& read);

// An event-driven XML reader over plain functions: the start handler on
// top sees each element and pushes exactly one (children, end) pair; the end
// callback runs the top end handler and pops both.
class BaseParser {
public:
    using StartFn = void (*)(BaseParser& parser, const char* name, const char** attributes);
    using EndFn = void (*)(BaseParser& parser, const char* name);

    virtual ~BaseParser();   // frees a live XML parser

    void Push(StartFn start, EndFn end);
    static void SkipHandler(BaseParser& parser, const char* name, const char** attributes);   // the element and all below it

protected:
    // Parses the whole buffer from the root handler; true when the XML parser accepted it.
    bool Run(const char* buffer, size_t length, StartFn root);

    std::vector<StartFn> mStartHandlers;
    std::vector<EndFn> mEndHandlers;
    XML_Parser mParser = nullptr;
    std::string mFileName;

private:
    static void XMLCALL OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEndElement(void* user, const XML_Char* name);
};

class ChoreSetGroupParser : public BaseParser {
public:
    struct NonAutoloadRecord {
        std::string path;
        std::string loadCondition;   // the set it loads into; empty: the group's own
    };

    // The item's new data, a record of the group file's definition, or null
    // when the item has no bytes or the document is not well formed. The
    // item's raw bytes are released either way.
    Def::Definition* ParseAssetToDef(AssetCatalogItem* item);
    Def::Definition* ParseBytesToDef(const void* bytes, size_t size, const char* fileName);
    bool Parse(const char* buffer, size_t length);

    std::vector<std::string> mAutoloadPaths;
    std::vector<NonAutoloadRecord> mNonAutoload;
};

// Holds one group file's definition locked between loads.
class ChoreSetGroupDefParser {
public:
    virtual ~ChoreSetGroupDefParser();   // releases the lock of the last load

    // Locks the group file and takes its definition; releases the lock of
    // an earlier load first. False when the file cannot be locked or holds
    // no definition.
    bool Load(const char* groupFileName);

    DefRAnimChoreGroupFile* mDefinition = nullptr;
    AssetCatalogItem* mItem = nullptr;

private:
    void Release();
};

// Loads what a name stands for: a group file (its name contains
// ".choresetgroup.xml") loads every file it lists, in its order, into the
// set named after the group or the set an entry names; any other name is
// one chore-set file loaded into a set named after it. True when the name
// was found (a group whose files do not all load is still found).
bool LoadChoreSetsByName(const char* name);

} // namespace Morvek::Animation
