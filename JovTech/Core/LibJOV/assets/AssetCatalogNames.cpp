// Asset names: normalisation, parsing, type by extension and status texts.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

using AssetCatalogDetail::kCatalogCategory;

namespace {

// The current directory with '/' separators and a trailing '/'.
std::string CurrentDirectoryPrefix()
{
    char cwd[4096];
    // On failure the prefix is empty, and NormalizePath then strips no directory.
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return std::string();
    std::string prefix = cwd;
    // The trailing slash makes the prefix end at a folder boundary: "/game/" matches "/game/a.x"
    // but not "/gameold/a.x".
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    return prefix;
}

}  // namespace

// Writes the form that asset CRCs are computed from; letter case is kept. The output is emptied
// before the path is read, so the two buffers must not overlap, and a failure leaves an empty
// string when there is room for one. With the current directory "/game", "\game\Data\\a.x" becomes
// "/game/Data//a.x", then "Data//a.x", then "Data/a.x".
int AssetCatalog::NormalizePath(char* out, const char* path, size_t size)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    if (path == nullptr)
        return kAssetStatusPathEmpty;
    // Checked against the raw path: the later steps only shorten the text, so the result and its
    // terminator fit as well.
    if (out == nullptr || std::strlen(path) >= size)
        return kAssetStatusBufferTooSmall;

    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // A leading "./" (or ".\") marks a relative path. Other paths that begin
    // with a dot (".hidden/file") are names of their own and stay whole.
    if (p.rfind("./", 0) == 0) {
        p.erase(0, 2);
    } else {
        const std::string cwd = CurrentDirectoryPrefix();
        if (!cwd.empty() && p.size() >= cwd.size() && strncasecmp(p.c_str(), cwd.c_str(), cwd.size()) == 0)
            p.erase(0, cwd.size());
    }
    // Runs before the collapse below, which would keep one slash: "//a" becomes "a", not "/a".
    if (p.rfind("//", 0) == 0)
        p.erase(0, 2);
    size_t n = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '/' && n > 0 && out[n - 1] == '/')
            continue;
        out[n++] = p[i];
    }
    out[n] = '\0';
    return kAssetStatusSuccess;
}

// The CRC and the type succeed separately: a name without a usable extension still yields its CRC
// beside the error status, while *type is left untouched.
int AssetCatalog::ParseAssetName(const char* path, uint32_t* nameCrc, uint32_t* type, bool variant)
{
    char normalised[260];
    int status = NormalizePath(normalised, path, sizeof normalised);
    const bool ok = status == kAssetStatusSuccess;
    if (ok) {
        status = kAssetStatusNoExtension;
        if (std::strchr(path, '.') != nullptr) {
            uint32_t found = 0;
            int offset = 0;
            status = TypeFromExtension(normalised, &found, &offset) == kAssetStatusSuccess ? kAssetStatusSuccess
                                                                                            : kAssetStatusNoExtension;
            if (type != nullptr && status == kAssetStatusSuccess)
                *type = found;
        }
    }
    // Both entry points compute the same CRC; the variant only says which.
    (void)variant;
    // Zero only marks a path that could not be normalised, such as null or 260 characters and
    // longer.
    if (nameCrc != nullptr)
        *nameCrc = ok ? NameCrc(normalised) : 0;
    return status;
}

// Drops the status, so a name with no known extension still gets its CRC.
uint32_t AssetCatalog::AssetNameCrc(const char* path, bool variant)
{
    uint32_t crc = 0;
    uint32_t type = 0;
    ParseAssetName(path, &crc, &type, variant);
    return crc;
}

char* AssetCatalog::ResolveAssetPath(const char* path, char* out, size_t size, bool record)
{
    if (NormalizePath(out, path, size) != kAssetStatusSuccess)
        return out;
    AssetCatalogState* state = State();
    if (record && state != nullptr && out[0] != '\0') {
        // The lock spans both the search and the append, so two threads that take it cannot add
        // the same name twice.
        AssetCatalog::LockCatalog(true);
        bool known = false;
        for (const char* name : state->requestedNames)
            known = known || std::strcmp(name, out) == 0;
        // The list needs its own copy because out belongs to the caller. If the allocation fails,
        // the name goes unrecorded and the path is still returned.
        if (!known)
            if (char* copy = jov_strdup(out, kCatalogCategory))
                state->requestedNames.push_back(copy);
        AssetCatalog::LockCatalog(false);
    }
    return out;
}

int AssetCatalog::TypeFromExtension(const char* fileName, uint32_t* type, int* extensionOffset)
{
    return DefAssetTypeFromExtension(fileName, type, extensionOffset);
}

// Returns string literals, never null, so callers must not free the result.
const char* AssetCatalog::StatusText(int code)
{
    switch (code) {
    case kAssetStatusSuccess: return "Success";
    case kAssetStatusUnknown: return "Unknown Status";
    case kAssetStatusUnknownExtension: return "Unknown File Extension";
    case kAssetStatusMissingExtension: return "Missing File Extension";
    case kAssetStatusUnknownType: return "Unknown Asset Type";
    case kAssetStatusNoExtension: return "No File Extension";
    case kAssetStatusAddFailed: return "Failed to add new item to asset catalog";
    case kAssetStatusKeyNotFound: return "Key not found in asset catalog";
    case kAssetStatusFileNotFound: return "File not found";
    case kAssetStatusBufferTooSmall: return "Destination String Buffer Too Small";
    case kAssetStatusPathEmpty: return "Path is Empty";
    default: return "Someone forgot to document this return code - call a programmer";
    }
}
