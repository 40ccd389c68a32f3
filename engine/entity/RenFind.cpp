/*
 * Turns names and path texts into CRC keys and walks the entity table for a live record that
 * carries them. Text look-ups are split by the path table and end in RenFindByNameAndPath, which
 * tries the calling thread's last result before it walks the slots. RenFindAll walks on its own
 * and leaves that cache alone. The other functions go from a record back to its folder text, or
 * make a name that the look-up does not find yet.
 */
#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/JovThreadLocal.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstdio>
#include <cstring>

namespace Morvek {

constinit jov::JovThreadLocal<uint32_t> sRecentNameHashTLS_t{0};
constinit jov::JovThreadLocal<uint32_t> sRecentPathHashTLS_t{0};
constinit jov::JovThreadLocal<uint32_t> sRecentRenIDTLS_t{0};

namespace {

// Exists for its initialiser, which registers the thread-local cache values during static
// initialisation.
[[maybe_unused]] const bool gCacheRegistered =
    sRecentNameHashTLS_t.Register() && sRecentPathHashTLS_t.Register() && sRecentRenIDTLS_t.Register();

uint32_t gUniqueNameCounter = 0;
constexpr int kUniqueNameAttempts = 1025;

bool Matches(const Ren& ren, uint32_t nameCrc, uint32_t pathKey)
{
    return ren.nameCrc == nameCrc && (pathKey == 0 || ren.pathKey == pathKey);
}

} // namespace

Ren* RenCreateInPath(const char* name, const char* pathText)
{
    // The folder text goes into the path table first, so that the key given to the entity can be
    // turned back into text.
    GetPathTable().AddPath(pathText);
    return RenCreate(name, NameCrc(pathText));
}

Ren* RenFindByNameAndPath(uint32_t nameCrc, uint32_t pathKey)
{
    if (sRecentNameHashTLS_t.Get() == nameCrc && sRecentPathHashTLS_t.Get() == pathKey) {
        const RenID recent = sRecentRenIDTLS_t.Get();
        // A remembered miss is walked again, because an entity of that name may have been created
        // since. A remembered handle whose record is gone also falls through to the walk.
        if (recent != kNoRen) {
            if (Ren* ren = RenGetRecord(recent))
                return ren;
        }
    }
    RenTable& table = GetRenTable();
    Ren* found = nullptr;
    for (uint32_t slot = 0; slot < table.count; ++slot) {
        if (RenSlotIsLive(table, slot) && Matches(table.records[slot], nameCrc, pathKey)) {
            found = &table.records[slot];
            break;
        }
    }
    sRecentNameHashTLS_t.Get() = nameCrc;
    sRecentPathHashTLS_t.Get() = pathKey;
    sRecentRenIDTLS_t.Get() = found ? found->renID : kNoRen;
    return found;
}

RenID RenFindIdByNameAndPath(uint32_t nameCrc, uint32_t pathKey)
{
    const Ren* ren = RenFindByNameAndPath(nameCrc, pathKey);
    return ren ? ren->renID : kNoRen;
}

int RenFindAll(Ren** out, uint32_t nameCrc, uint32_t pathKey)
{
    RenTable& table = GetRenTable();
    int count = 0;
    for (uint32_t slot = 0; slot < table.count && count < kRenFindAllMax; ++slot) {
        if (RenSlotIsLive(table, slot) && Matches(table.records[slot], nameCrc, pathKey))
            out[count++] = &table.records[slot];
    }
    return count;
}

bool RenFindInPath(Ren** out, const char* text, uint32_t base, bool flag)
{
    *out = nullptr;
    if (text == nullptr || text[0] == '\0')
        return true;
    if (std::strncmp(text, "/user/", 6) == 0) {
        Ren* user = nullptr;
        // For "/user/a/b" the rest, "a/b", is tried first; the whole text is looked up only when
        // that finds nothing.
        const bool ok = RenFindInPath(&user, text + 6, base, flag);
        if (user != nullptr) {
            *out = user;
            return ok;
        }
    }
    const char* leaf = nullptr;
    uint32_t folder = 0;
    const bool ok = GetPathTable().SplitPath(text, base, &leaf, &folder);
    *out = RenFindByNameAndPath(NameCrc(leaf), folder);
    // The result speaks of the folder, not the entity: true with a null out means the name was not
    // found.
    return ok;
}

Ren* RenFind(const char* text, uint32_t base, bool flag)
{
    Ren* ren = nullptr;
    RenFindInPath(&ren, text, base, flag);
    return ren;
}

Ren* RenFindByNameCrcPath(const char* text, const char* folderPathText) { return RenFind(text, NameCrc(folderPathText), false); }

uint32_t RenGetPath(RenID h)
{
    const Ren* ren = RenGetRecord(h);
    return ren ? ren->pathKey : 0;
}

uint32_t RenRecordGetPath(const Ren* ren) { return ren ? ren->pathKey : 0; }

char* RenGetFullPath(const Ren* ren, char* buffer)
{
    buffer[0] = '\0';
    if (ren != nullptr)
        GetPathTable().BuildPathText(buffer, ren->pathKey);
    return buffer;
}

char* RenGetFolderText(const Ren* ren, char* buffer)
{
    RenGetFullPath(ren, buffer);
    const size_t length = std::strlen(buffer);
    // The slash and the terminator must both fit; a path that leaves no room comes back without
    // the slash. A null ren gives just "/".
    if (length + 1 < PathTable::kPathTextSize) {
        buffer[length] = '/';
        buffer[length + 1] = '\0';
    }
    return buffer;
}

bool RenMakeUniqueName(char* buffer, const char* base)
{
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "_%x", gUniqueNameCounter++);
        const size_t room = kRenNameBufferSize - std::strlen(suffix);  // name and suffix within 63 characters
        // A long base is cut, not the suffix: "_1f" leaves room 61, so at most 60 characters are
        // written here, and 60 + 3 plus the terminator fill the 64 bytes.
        std::snprintf(buffer, room, "_%s", base ? base : "Entity");
        std::strcat(buffer, suffix);
        Ren* existing = nullptr;
        RenFindInPath(&existing, buffer, 0, false);
        if (existing == nullptr)
            return true;
    }
    buffer[0] = '\0';
    return false;
}

} // namespace Morvek
