/*
 * Keeps one process-wide list that pairs file-name extensions with creator and type codes.
 * Registering updates, adds or removes an entry, and lookup scans the same list. Both hold the
 * map's mutex while they touch the list, so they may run on different threads.
 */
#include "platform/win32/FileTypeMap.h"

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ExtMapping {
    std::string extension;  // with its leading dot, compared without case
    OSType creator;
    OSType type;
};

struct TypeMap {
    std::mutex lock;
    std::vector<ExtMapping> entries;
};

TypeMap& Map()
{
    // Never deleted, so the map stays usable while static destructors run at exit.
    static auto* map = new TypeMap;
    return *map;
}

}  // namespace

namespace QEL {

void RegisterFilenameExtension(const char* extension, OSType creator, OSType type)
{
    if (extension == nullptr)
        return;
    TypeMap& map = Map();
    std::lock_guard<std::mutex> held(map.lock);
    // Reusing a match keeps extensions unique: registering ".TXT" after ".txt" changes or removes
    // the existing entry.
    auto found = std::find_if(map.entries.begin(), map.entries.end(), [&](const ExtMapping& entry) {
        return strcasecmp(entry.extension.c_str(), extension) == 0;
    });
    if (found != map.entries.end()) {
        if (creator == 0 && type == 0)
            map.entries.erase(found);
        else
            found->creator = creator, found->type = type;
        return;
    }
    if (creator != 0 || type != 0)
        map.entries.push_back({ extension, creator, type });
}

void LookupFilenameExtension(const char* extension, OSType* creator, OSType* type)
{
    OSType foundCreator = 0;
    OSType foundType = 0;
    if (extension != nullptr) {
        TypeMap& map = Map();
        std::lock_guard<std::mutex> held(map.lock);
        for (const ExtMapping& entry : map.entries) {
            if (strcasecmp(entry.extension.c_str(), extension) == 0) {
                foundCreator = entry.creator;
                foundType = entry.type;
                break;
            }
        }
    }
    // Outputs are written even for a null or unknown extension, so callers never read stale codes.
    if (creator != nullptr)
        *creator = foundCreator;
    if (type != nullptr)
        *type = foundType;
}

}  // namespace QEL
