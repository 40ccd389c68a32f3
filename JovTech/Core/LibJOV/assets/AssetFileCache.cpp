// The CRC-file cache of processed copies, the sandbox and platform folders,
// the per-world replacement list and the compressed copy modes.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/JovLz.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>

namespace {

constexpr const char* kCrcFileFolder = "./CRCFile";
constexpr const char* kPlatformFolder = "./Mac";
constexpr uint32_t kCopyMagic = 0x4C436D48;    // "HmCL"
constexpr uint32_t kCopyVersion = 0x76303032;  // "200v"
constexpr size_t kCopyHeaderSize = 32;
constexpr size_t kBwtBlockSize = 4096;

// One lock covers the replacement map, the rebuild pattern, the forced sources and the copy
// statistics. It is not recursive, and FindReplacement, IsSourceNewer and CopyAssetFile take it
// themselves, so their callers must not hold it.
std::mutex gCacheMutex;
std::map<std::string, std::string> gReplacements;
std::string gRebuildPattern;
std::set<uint32_t> gForcedSources;
size_t gLargestInPlaceMargin = 0;
// Indexed by DEF_ASSET::mRegistryIndex, not by type id.
uint64_t gCopyBytesIn[kMaxAssetTypes] = {};
uint64_t gCopyBytesStored[kMaxAssetTypes] = {};
// CacheCrcFile and PlatformPath return these buffers. Each thread has its own pair, and the next
// call of the same method on that thread overwrites the earlier result.
thread_local char tCachePath[260];
thread_local char tPlatformPath[260];

const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

std::string Normalised(const char* path)
{
    char out[260];
    if (AssetCatalog::NormalizePath(out, path, sizeof out) != kAssetStatusSuccess)
        return std::string();
    return out;
}

// The CRC is padded to eight digits, so 0x1A2B becomes "00001a2b".
std::string FolderHex(const char* path)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", NameCrc(path));
    return hex;
}

// "./CRCFile/<hex>/<cache name>" normalised, with its folders made.
std::string CachePathFor(const char* path, int targetKind)
{
    // The path is hashed as passed, before any normalising here, so a stale check and the copy
    // that follows it should use the same spelling.
    const std::string folder = Normalised((std::string(kCrcFileFolder) + "/" + FolderHex(path) + "/").c_str());
    AssetMakeFolders(folder.c_str());
    char name[64];
    AssetCatalog::CacheFileName(path, targetKind, name, sizeof name);
    return Normalised((folder + name).c_str());
}

std::string Trimmed(const char* text)
{
    std::string s = text;
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    // For "  a b " first is 2 and the last non-space is 4, so the three characters "a b" remain.
    // Tabs are not stripped.
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool AssetCatalog::HasPlatformVariant(uint32_t type, int targetKind)
{
    const bool local = type == ASSET_TYPE_KIVRASCENE || type == ASSET_TYPE_PHYSICS || type == ASSET_TYPE_SCRIPT ||
                       type == ASSET_TYPE_GTO_MODEL;
    // Kinds 2 and 3 add textures and animations to the four types that kinds 1 and 6 cover.
    switch (targetKind) {
    case 1:
    case 6: return local;
    case 2:
    case 3: return local || type == ASSET_TYPE_TEXTURE || type == ASSET_TYPE_ANIMATION;
    default: return false;
    }
}

// With kind 3 and a path hash of 00001a2b, "Art/Rock.dds" becomes "Rock.PS300001a2b.dds". When the
// path has a replacement the name starts with "Rockrep." instead, so the two copies do not share a
// file.
void AssetCatalog::CacheFileName(const char* path, int targetKind, char* out, size_t size)
{
    if (size == 0)
        return;
    const char* file = FileNamePart(path);
    uint32_t type = 0;
    int offset = 0;
    std::string base = file;
    std::string extension;
    // The offset is that of the extension's dot, which keeps a registered two-part extension such
    // as ".camera.xml" whole. An unregistered one is split at the first dot.
    if (TypeFromExtension(file, &type, &offset) == kAssetStatusSuccess) {
        base.assign(file, static_cast<size_t>(offset));
        extension = file + offset + 1;
    } else if (const char* dot = std::strchr(file, '.')) {
        base.assign(file, static_cast<size_t>(dot - file));
        extension = dot + 1;
    }
    // For "dds" the limit is 28 - 4 = 24: a longer or equal base is cut to 10 characters, and the
    // hash still tells such names apart. A base of 23 gives 23 + 1 + 3 + 8 + 4 = 39 characters
    // before any "rep", within the 40 kept below.
    if (!extension.empty() && base.size() >= 28 - (extension.size() + 1))
        base.resize(std::min<size_t>(base.size(), 10));
    std::string name = base;
    const char* replacement = nullptr;
    if (FindReplacement(path, &replacement))
        name += "rep";
    name += ".";
    name += targetKind == 2 ? "XB2" : targetKind == 3 ? "PS3" : "";
    name += FolderHex(path);
    if (!extension.empty())
        name += "." + extension;
    name.resize(std::min<size_t>(name.size(), 40));
    std::snprintf(out, size, "%s", name.c_str());
}

bool AssetCatalog::IsCacheStale(const char* path, uint32_t type, int targetKind)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // Kinds 1 and 6 go on for every type here, even those for which HasPlatformVariant says no.
    if (targetKind != 1 && targetKind != 6 && !HasPlatformVariant(type, targetKind))
        return false;
    // Definitions and scripts are reported stale without a look at the file times.
    if (IsDefinitionAssetType(type) || type == ASSET_TYPE_SCRIPT)
        return true;
    const std::string source = Normalised(path);
    // CachePathFor also makes the cache folder, so even this query can change the disk.
    return IsSourceNewer(source.c_str(), CachePathFor(path, targetKind).c_str());
}

void AssetCatalog::SetRebuildPattern(const char* pattern)
{
    std::lock_guard<std::mutex> hold(gCacheMutex);
    gRebuildPattern = pattern == nullptr ? std::string() : std::string(pattern);
    // A pattern set again forces its sources once again.
    gForcedSources.clear();
}

bool AssetCatalog::IsSourceNewer(const char* source, const char* cache)
{
    {
        std::lock_guard<std::mutex> hold(gCacheMutex);
        // The first character is dropped: "*.dds" leaves ".dds", and "*.*" leaves ".*", which
        // matches every source. The comparison starts at the last dot, so "*.xml" also matches
        // "a.camera.xml".
        if (gRebuildPattern.size() > 1) {
            const std::string wanted = gRebuildPattern.substr(1);
            const char* dot = std::strrchr(source, '.');
            if (wanted == ".*" || (dot != nullptr && strcasecmp(wanted.c_str(), dot) == 0))
                if (gForcedSources.insert(NameCrc(source)).second)
                    return true;
        }
    }
    AssetFileTimes src;
    AssetFileTimes dst;
    // A missing source counts as newer too, not just a missing cache.
    if (!AssetGetFileTimes(cache, &dst) || !AssetGetFileTimes(source, &src))
        return true;
    if (src.change > dst.change || src.write > dst.write)
        return true;
    // An empty cache is tried again, such as the one CopyAssetFile writes in a packed mode when
    // the source is missing.
    return dst.size == 0;
}

// The result of the copy is not checked, so the returned path says where the copy belongs, not
// that it exists. The cache name comes from path even when sourceOverride supplies the bytes.
const char* AssetCatalog::CacheCrcFile(AssetCatalogItem* item, const char* path, int targetKind,
                                       const char* sourceOverride, int, const char* cacheOverride, bool noCopy)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    std::string source = Normalised(path);
    std::string cache = CachePathFor(path, targetKind);
    if (sourceOverride != nullptr)
        source = Normalised(sourceOverride);
    if (cacheOverride != nullptr)
        cache = Normalised(cacheOverride);
    if (!noCopy) {
        CopyAssetFile(item, source.c_str(), cache.c_str(), false, 0);
        // CopyFileA carries the read-only attribute over, and a read-only destination would make
        // the next copy fail.
        AssetClearReadOnly(cache.c_str());
    }
    std::snprintf(tCachePath, sizeof tCachePath, "%s", cache.c_str());
    return tCachePath;
}

const char* AssetCatalog::PlatformPath(AssetCatalogItem* item, const char* name, const char* sourceOverride)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const std::string destination = Normalised((std::string(kPlatformFolder) + "/" + Normalised(name)).c_str());
    const size_t slash = destination.find_last_of('/');
    // CopyFileA makes no folders, so they must exist before the copy.
    if (slash != std::string::npos)
        AssetMakeFolders(destination.substr(0, slash).c_str());
    const std::string source = sourceOverride != nullptr ? Normalised(sourceOverride) : std::string(name);
    CopyAssetFile(item, source.c_str(), destination.c_str(), false, 0);
    AssetClearReadOnly(destination.c_str());
    std::snprintf(tPlatformPath, sizeof tPlatformPath, "%s", destination.c_str());
    return tPlatformPath;
}

// The folder is dropped: "Art/Rock.dds" becomes "Sandbox\Rock.dds", and equal file names from
// different folders share one path.
char* AssetCatalog::SandboxPath(const char* path, char* out, size_t size)
{
    if (size != 0)
        std::snprintf(out, size, "Sandbox\\%s", path == nullptr ? "" : FileNamePart(path));
    return out;
}

bool AssetCatalog::CopyAssetFile(AssetCatalogItem* item, const char* source, const char* destination,
                                 bool failIfExists, int mode)
{
    // Mode 0 is the one mode that honours failIfExists; the others overwrite the destination.
    if (mode == 0)
        return AssetCopyFile(source, destination, failIfExists);

    std::vector<char> raw;
    AssetReadWholeFile(source, raw);  // a missing source gives an empty copy
    const auto* in = reinterpret_cast<const uint8_t*>(raw.data());
    std::vector<uint8_t> packed;
    // One more than the raw size means "not packed", which sends empty input and unknown modes to
    // the raw branch below.
    size_t packedSize = raw.size() + 1;
    size_t margin = 0;
    if (mode == 1 && !raw.empty()) {
        packed.resize(raw.size());
        packedSize = JovLzCompress(packed.data(), in, raw.size());
        if (packedSize < raw.size())
            margin = JovLzInPlaceMargin(packed.data(), packedSize);
    } else if (mode == 2 && !raw.empty()) {
        std::vector<uint8_t> blocks(JovBwtEncodeBound(raw.size(), kBwtBlockSize));
        const size_t n = JovBwtEncodeBlocks(blocks.data(), in, raw.size(), kBwtBlockSize);
        packed.resize(n);
        packedSize = JovLzCompress(packed.data(), blocks.data(), n);
    }
    std::vector<uint8_t> out;
    // 1000 bytes packed to 600 are written as 632 with the header. Packed to 1000 or more, they
    // are written raw with no header, so a reader must tell the two apart by the magic.
    if (packedSize < raw.size()) {
        // The resize fills with zeros, which leaves header bytes 18 to 27 at 0.
        out.resize(kCopyHeaderSize + packedSize);
        StoreU32LE(&out[0], kCopyMagic);
        StoreU32LE(&out[4], item == nullptr ? 0 : item->mNameCrc);
        StoreU32LE(&out[8], static_cast<uint32_t>(raw.size()));
        StoreU32LE(&out[12], static_cast<uint32_t>(mode == 1 ? margin : 0));
        StoreU16LE(&out[16], static_cast<uint16_t>(mode));
        StoreU32LE(&out[28], kCopyVersion);
        std::memcpy(&out[kCopyHeaderSize], packed.data(), packedSize);
        if (item != nullptr)
            item->mFlags |= kAssetItemCacheCompressed;
    } else {
        out.assign(in, in + raw.size());
    }
    // Held through the write at the end, so packed copies are written one at a time.
    std::lock_guard<std::mutex> hold(gCacheMutex);
    gLargestInPlaceMargin = std::max(gLargestInPlaceMargin, margin);
    if (item != nullptr)
        if (const DEF_ASSET* d = FindDefAsset(item->mAssetType)) {
            gCopyBytesIn[d->mRegistryIndex] += raw.size();
            gCopyBytesStored[d->mRegistryIndex] += out.size();
        }
    return AssetWriteWholeFile(destination, out.data(), out.size(), false);
}

void AssetCatalog::ReadReplacementList(const char* worldPath)
{
    if (worldPath == nullptr)
        return;
    std::string listPath = worldPath;
    const size_t xml = listPath.find(".xml");
    if (xml != std::string::npos)
        listPath.erase(xml);
    // "Levels/a.world.xml" becomes "Levels/a.world.replacements.csv". Without that file the
    // current list stays as it is.
    listPath += ".replacements.csv";
    std::vector<char> bytes;
    if (!AssetReadWholeFile(listPath.c_str(), bytes))
        return;
    // The terminator lets strchr stop at the end of the file's bytes.
    bytes.push_back('\0');
    std::lock_guard<std::mutex> hold(gCacheMutex);
    const char* text = bytes.data();
    for (const char* end = std::strchr(text, '\n'); end != nullptr; text = end + 1, end = std::strchr(text, '\n')) {
        char line[2048];
        const size_t n = std::min<size_t>(static_cast<size_t>(end - text), sizeof line - 1);
        std::memcpy(line, text, n);
        line[n] = '\0';
        char* save = nullptr;
        // With '\r' as a separator, CRLF endings leave nothing on the second field. Fields after
        // the second are ignored.
        const char* first = strtok_r(line, ",\r", &save);
        const char* second = first == nullptr ? nullptr : strtok_r(nullptr, ",\r", &save);
        if (first == nullptr || second == nullptr)
            continue;
        // New entries join those already loaded, and a repeated key takes the later value.
        gReplacements[Trimmed(first)] = Trimmed(second);
    }
}

void AssetCatalog::ClearReplacementList()
{
    std::lock_guard<std::mutex> hold(gCacheMutex);
    gReplacements.clear();
}

// The path must equal the listed text exactly, including case and slashes. The returned pointer
// refers to the stored string, so it holds until that entry is set again or the list is cleared.
bool AssetCatalog::FindReplacement(const char* path, const char** replacement)
{
    if (path == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(gCacheMutex);
    const auto it = gReplacements.find(path);
    if (it == gReplacements.end())
        return false;
    if (replacement != nullptr)
        *replacement = it->second.c_str();
    return true;
}
