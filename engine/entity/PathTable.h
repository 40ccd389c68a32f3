#pragma once
// The path table: folder keys mapped to their names and parent folders, so
// that texts of folders and names separated by '/' or '\' resolve to
// entities and an entity's folder text can be rebuilt. A path key is the
// NameCrc of the whole path text; the key of folder b inside folder a is
// NameCrcN over b started from NameCrcN("/", 1, key of a), which is the same
// number.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Morvek {

class PathTable {
public:
    struct PathInfo {
        uint32_t nameKey = 0;    // key into the names
        uint32_t parentKey = 0;  // the parent folder's path key, 0 none
        static uint32_t GetKey(const PathInfo& info) { return info.nameKey; }
    };

    static constexpr size_t kPathTextSize = 2096;  // what BuildPathText writes at most, with its NUL

    uint32_t AddPath(const char* text);                                 // the leaf keeps its leading separator
    uint32_t RegisterFolders(const char* text, bool includeLast);       // key of the deepest folder
    bool SplitPath(const char* text, uint32_t base, const char** leaf, uint32_t* folder) const;  // false: a folder is unknown
    uint32_t MakeFullKey(const char* text, uint32_t base) const;        // key of folder + '/' + leaf
    uint32_t GetParent(uint32_t pathKey) const;                         // 0 when unknown
    // The key of the folder the relative text reaches from the base: "."
    // stays, ".." climbs to the known parent (the root's is the root), any
    // other component descends, known or not; a null or empty text gives the base.
    uint32_t ResolvePath(const char* text, uint32_t base) const;
    const char* GetName(uint32_t nameKey) const;                        // null when unknown
    bool BuildPathText(char* buffer, uint32_t pathKey) const;           // buffer of kPathTextSize; false: a key is unknown
    void Clear();

    size_t FolderCount() const { return mFolders.size(); }

private:
    std::map<uint32_t, std::string> mNames;
    std::map<uint32_t, PathInfo> mFolders;
};

PathTable& GetPathTable();  // the process-wide table

} // namespace Morvek
