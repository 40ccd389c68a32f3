/*
 * Keeps two maps, one from a name's key to its text and one from a path's key to its name and
 * parent, and turns path texts into keys and back. AddPath and RegisterFolders fill the maps;
 * SplitPath and ResolvePath walk a relative text from a base folder, and BuildPathText climbs the
 * parents to rebuild a text. Key 0 stands for the root or no folder throughout.
 */
#include "engine/entity/PathTable.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

constexpr uint32_t kDotKey = 0xE7B82D07;     // NameCrc(".")
constexpr uint32_t kDotDotKey = 0x793B0089;  // NameCrc("..")
constexpr size_t kLongestFolderName = 255;
constexpr size_t kPathTextBudget = PathTable::kPathTextSize - 1;
// Folder chains deeper than this are taken as a loop: no real tree is.
constexpr int kDeepestFolderChain = 512;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The root contributes no prefix, so "level" at the root hashes as "level" itself, while "hall"
// inside it is seeded with the key of "level/" and hashes as "level/hall".
uint32_t FolderPrefix(uint32_t folder) { return folder != 0 ? NameCrcN("/", 1, folder) : 0; }

} // namespace

// Built on the first call and shared from then on. Its maps have no lock, so callers on several
// threads must take turns.
PathTable& GetPathTable()
{
    static PathTable table;
    return table;
}

// Stores one entry and leaves the parent folder unregistered. For "level/hall" the separator is at
// 5, the name stored is "/hall", the parent key is that of "level" and the result is the key of
// the whole text. An entry already under that key is replaced.
uint32_t PathTable::AddPath(const char* text)
{
    if (text == nullptr)
        text = "__NULL__";
    const size_t length = std::strlen(text);
    size_t separator = 0;  // the first character is never taken as one
    // Stops before index 0, so "/hall" is taken as a single name without a parent.
    for (size_t i = length; i > 1; --i) {
        if (IsSeparator(text[i - 1])) {
            separator = i - 1;
            break;
        }
    }
    const char* leaf = separator != 0 ? text + separator : text;
    const uint32_t key = NameCrc(text);
    const uint32_t parent = separator != 0 ? NameCrcN(text, separator, 0) : 0;
    const uint32_t nameKey = NameCrc(leaf);
    mNames[nameKey] = leaf;
    mFolders[key] = PathInfo{nameKey, parent};
    return key;
}

// Registers a folder for each prefix of the text. With includeLast false the part after the last
// separator is left out: "level/hall" then registers "level" alone and returns its key.
uint32_t PathTable::RegisterFolders(const char* text, bool includeLast)
{
    if (text == nullptr)
        return AddPath(nullptr);
    uint32_t current = 0;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (text[end] != '\0' && !IsSeparator(text[end]))
            ++end;
        const bool last = text[end] == '\0';
        if (last && !includeLast)
            break;
        if (end > start) {
            // The hash runs from the start of the text, not of the component, so for the second
            // part of "level/hall" it covers "level/hall".
            const uint32_t k = NameCrcN(text, end, 0);
            if (k == kDotKey) {
                // "." names the folder we are in.
            } else if (k == kDotDotKey) {
                const auto it = mFolders.find(current);
                if (it != mFolders.end())
                    current = it->second.parentKey;
            } else {
                // A folder already known keeps its entry; only the walk moves on to it.
                if (mFolders.find(k) == mFolders.end()) {
                    uint32_t nameKey = 0;
                    const size_t length = end - start;
                    // A longer name is not stored and the folder gets name key 0, but its parent
                    // link is kept so that climbing through it still works.
                    if (length <= kLongestFolderName) {
                        const std::string name(text + start, length);
                        nameKey = NameCrc(name.c_str());
                        mNames[nameKey] = name;
                    }
                    mFolders[k] = PathInfo{nameKey, current};
                }
                current = k;
            }
        }
        if (last)
            break;
        start = end + 1;
    }
    return current;
}

// Walks the parts that end in a separator and hands back what follows the last one as the leaf,
// which points into the caller's text. The leaf is not interpreted: "level/.." gives the leaf
// "..". After an unknown folder the walk goes on from the root, and the result stays false.
bool PathTable::SplitPath(const char* text, uint32_t base, const char** leaf, uint32_t* folder) const
{
    if (text == nullptr) {
        *leaf = nullptr;
        *folder = base;
        return true;
    }
    uint32_t current = base;
    bool ok = true;
    size_t start = 0;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (!IsSeparator(text[i]))
            continue;
        const size_t length = i - start;
        if (length == 2 && text[start] == '.' && text[start + 1] == '.') {
            const auto it = mFolders.find(current);
            if (it != mFolders.end()) {
                current = it->second.parentKey;
            } else {
                current = 0;
                ok = false;
            }
        } else {
            const uint32_t k = NameCrcN(text + start, length, FolderPrefix(current));
            // Key 0 is the root, which has no entry, so it is accepted without a lookup.
            if (k != 0 && mFolders.find(k) == mFolders.end()) {
                ok = false;
                current = 0;
            } else {
                current = k;
            }
        }
        start = i + 1;
    }
    *leaf = text + start;
    *folder = current;
    return ok;
}

uint32_t PathTable::MakeFullKey(const char* text, uint32_t base) const
{
    // Returns before SplitPath, whose null leaf could not be measured below.
    if (text == nullptr)
        return base;
    const char* leaf = nullptr;
    uint32_t folder = 0;
    // The result of SplitPath is not looked at. With base "level", "hall/lamp" gives the key of
    // "level/hall/lamp" if "level/hall" is registered, and otherwise that of "lamp" at the root.
    SplitPath(text, base, &leaf, &folder);
    return NameCrcN(leaf, std::strlen(leaf), FolderPrefix(folder));
}

uint32_t PathTable::GetParent(uint32_t pathKey) const
{
    const auto it = mFolders.find(pathKey);
    return it != mFolders.end() ? it->second.parentKey : 0;
}

uint32_t PathTable::ResolvePath(const char* text, uint32_t base) const
{
    uint32_t current = base;
    if (text == nullptr)
        return current;
    for (size_t start = 0;;) {
        size_t end = start;
        while (text[end] != '\0' && !IsSeparator(text[end]))
            ++end;
        const size_t length = end - start;
        // Climbing needs a registered folder: after descending into an unregistered one, ".."
        // leads to key 0 and the rest resolves from the root. Empty parts are passed over, so
        // "a//b" reaches the same key as "a/b".
        if (length == 2 && text[start] == '.' && text[start + 1] == '.')
            current = GetParent(current);
        else if (length > 0 && !(length == 1 && text[start] == '.'))
            current = NameCrcN(text + start, length, FolderPrefix(current));
        if (text[end] == '\0')
            return current;
        start = end + 1;
    }
}

// The text belongs to the map; it must not be kept across a Clear or a new registration of the
// same name.
const char* PathTable::GetName(uint32_t nameKey) const
{
    const auto it = mNames.find(nameKey);
    return it != mNames.end() ? it->second.c_str() : nullptr;
}

bool PathTable::BuildPathText(char* buffer, uint32_t pathKey) const
{
    std::vector<uint32_t> chain;
    bool ok = true;
    // Collects name keys from the deepest folder upwards. At an unknown key or the depth limit the
    // climb stops, and the part found so far is still written out.
    for (uint32_t key = pathKey; key != 0;) {
        const auto it = mFolders.find(key);
        if (it == mFolders.end()) {
            ok = false;
            break;
        }
        if (int(chain.size()) >= kDeepestFolderChain) {
            ok = false;
            break;
        }
        chain.push_back(it->second.nameKey);
        key = it->second.parentKey;
    }
    size_t used = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const char* name = GetName(*it);
        if (name == nullptr)
            continue;
        // Leaves added as paths keep their separator, folders registered
        // one component at a time have none: without one here a folder
        // "level/hall" would read "levelhall", a text whose key is another.
        if (used > 0 && !IsSeparator(name[0]) && used < kPathTextBudget)
            buffer[used++] = '/';
        // One byte is held back for the NUL, so used stops at 2095 at most. A text too long for
        // the buffer is cut there without changing the result.
        const size_t take = std::min(std::strlen(name), kPathTextBudget - used);
        std::memcpy(buffer + used, name, take);
        used += take;
    }
    buffer[used] = '\0';
    return ok;
}

void PathTable::Clear()
{
    mNames.clear();
    mFolders.clear();
}

} // namespace Morvek
