// External content packs, pack names, the level index and the catalog's
// development outputs.

#include "JovTech/Core/LibJOV/assets/ExternalContent.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "platform/win32/CRuntimeFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>

using namespace AssetCatalogDetail;

namespace {

constexpr const char* kLevelPacksFolder = "LevelPacks";
constexpr const char* kFixedPackList = "ExternalPackList.txt";

double SecondsSince(std::chrono::steady_clock::time_point& last)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    return seconds;
}

// A pack name from a list names a file beside the list and nothing else.
bool IsPlainPackName(const char* name)
{
    return name[0] != '\0' && std::strpbrk(name, "/\\:") == nullptr && std::strstr(name, "..") == nullptr;
}

// Splits text into lines at '\n', skipping runs of newlines.
template <class Fn>
void ForEachLine(const char* text, Fn fn)
{
    while (*text != '\0') {
        while (*text == '\n')
            ++text;
        if (*text == '\0')
            break;
        const char* end = std::strchr(text, '\n');
        const size_t n = end == nullptr ? std::strlen(text) : static_cast<size_t>(end - text);
        fn(std::string(text, n));
        text += n;
    }
}

}  // namespace

bool ReadPackListText(const char* gamePath, std::string& text)
{
    std::vector<char> bytes;
    if (!AssetReadWholeFile(gamePath, bytes))
        return false;
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80) != 0)
        for (char& c : bytes)
            c = static_cast<char>(~static_cast<unsigned char>(c));
    text.assign(bytes.begin(), bytes.end());
    // The text ends at its first zero byte, as the terminated buffer would.
    text.resize(std::strlen(text.c_str()));
    return true;
}

bool CheckPackinfoLine(const char* line)
{
    unsigned first = 0;
    unsigned second = 0;
    return std::sscanf(line, "Packinfo 0x%x 0x%x", &first, &second) == 2 && first <= 2 && second < 3;
}

int ParseDlcPackList(const std::string& text, const std::string& listFolder, bool fixedList, uint32_t id,
                     std::vector<ExternalAssetPack>& packs)
{
    const char* cursor = text.c_str();
    if (!fixedList) {
        if (!CheckPackinfoLine(cursor))
            return 0;
        const char* end = std::strchr(cursor, '\n');
        cursor = end == nullptr ? cursor + std::strlen(cursor) : end;
    }
    int added = 0;
    ForEachLine(cursor, [&](const std::string& line) {
        char name[42] = {};
        char shortName[16] = {};
        unsigned value = 0;
        char includes[16] = {};
        const int fields = std::sscanf(line.c_str(), "%41s %15s 0x%x includes %15s", name, shortName, &value, includes);
        if (fields < 3)
            return;
        if (!IsPlainPackName(name)) {
            Diagnostic("pack list in %s: \"%s\" is not a plain pack name; skipped\n", listFolder.c_str(), name);
            return;
        }
        ExternalAssetPack pack;
        pack.name = name;
        pack.id = NameCrc(name);
        pack.basePath = listFolder + name;
        pack.packPath = pack.basePath + "_pc.lp";
        pack.shortName = shortName;
        pack.audio = fields == 4 && strcasecmp(includes, "audio") == 0;
        pack.fromFixedList = fixedList;
        pack.value = value;
        pack.words[0] = pack.words[1] = id;
        packs.push_back(std::move(pack));
        ++added;
    });
    return added;
}

void ReadDlcPackLists(ExternalContent* object, std::vector<ExternalPlatformOffer>& offers,
                      std::vector<ExternalAssetPack>& packs)
{
    const std::string folder = std::string(kLevelPacksFolder) + "\\";
    std::string text;
    if (!object->fixedListRead) {
        object->fixedListRead = true;
        if (ReadPackListText(kFixedPackList, text))
            ParseDlcPackList(text, folder, true, 0, packs);
    }
    for (const std::string& file : AssetListFiles(kLevelPacksFolder, "DLCList.txt")) {
        if (!ReadPackListText((folder + file).c_str(), text))
            continue;
        if (ParseDlcPackList(text, folder, false, 0, packs) > 0)
            offers.push_back(ExternalPlatformOffer{});
    }
}

void MergeExternalContent(ExternalContent* object, std::vector<ExternalPlatformOffer> offers,
                          std::vector<ExternalAssetPack> packs)
{
    object->changeCounter.fetch_add(1);
    auto removeFound = [](auto& from, const auto& what) {
        from.erase(std::remove_if(from.begin(), from.end(),
                                  [&](const auto& r) { return std::find(what.begin(), what.end(), r) != what.end(); }),
                   from.end());
    };
    // What the object holds and the new lists lack has disappeared.
    auto goneOffers = object->offers;
    auto gonePacks = object->packs;
    removeFound(goneOffers, offers);
    removeFound(gonePacks, packs);
    removeFound(object->offers, goneOffers);
    gonePacks.erase(std::remove_if(gonePacks.begin(), gonePacks.end(), [](const auto& p) { return p.fromFixedList; }),
                    gonePacks.end());
    removeFound(object->packs, gonePacks);

    object->changeCounter.fetch_add(1);
    // What the new lists hold and the object lacks has appeared.
    removeFound(offers, object->offers);
    removeFound(packs, object->packs);
    object->offers.insert(object->offers.begin(), offers.begin(), offers.end());
    object->packs.insert(object->packs.begin(), packs.begin(), packs.end());
}

void ScanExternalContent(ExternalContent* object)
{
    static std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::vector<ExternalPlatformOffer> offers;
    std::vector<ExternalAssetPack> packs;
    ReadDlcPackLists(object, offers, packs);
    MergeExternalContent(object, std::move(offers), std::move(packs));
    object->changeCounter.store(0);
    object->secondsSinceLastScan = SecondsSince(last);
}

void WaitForExternalScan(ExternalContent* object)
{
    if (object != nullptr && object->scanJob != 0)
        JOVMultiprocWaitUntilFinished(object->scanJob);
}

bool AssetCatalog::IsExternalContentPresent(uint32_t mask, uint64_t offerId)
{
    AssetCatalogState* state = State();
    ExternalContent* object = state == nullptr ? nullptr : state->external;
    if (object == nullptr || object->changeCounter.load() != 0)
        return true;
    for (const ExternalPlatformOffer& offer : object->offers)
        if (offer.offerId == offerId)
            return (mask & offer.mask) != 0;
    return true;
}

bool ParseLevelIndexLine(const char* line, LevelIndexLine* out)
{
    int a = 0;
    float b = 0;
    float c = 0;
    unsigned crc = 0;
    int type = 0;
    int mask = 0;
    char s1[260];
    char s2[260];
    char s3[260];
    const int fields = std::sscanf(line, " asset:, %d , %f , %f , %x , %d , %d , %259s , %259s , %259s ", &a, &b, &c,
                                   &crc, &type, &mask, s1, s2, s3);
    if (fields <= 8)
        return false;
    out->nameCrc = crc;
    out->type = static_cast<uint32_t>(type);
    out->groupMask = static_cast<uint32_t>(mask);
    return true;
}

// --- pack names -----------------------------------------------------------

void AssetCatalog::LevelPackPath(const char* packName, int targetKind, char* out, size_t size)
{
    const char* platform = targetKind == 2 ? "x360" : targetKind == 3 ? "ps3" : "pc";
    std::snprintf(out, size, "%s\\%s_%s.lp", kLevelPacksFolder, packName == nullptr ? "" : packName, platform);
}

void AssetCatalog::ResolvePackPath(AssetCatalogState* state, const char* packName, char* out, size_t size)
{
    if (size == 0)
        return;
    if (state != nullptr)
        if (const ExternalAssetPack* pack = FindExternalPack(state->external, packName)) {
            std::snprintf(out, size, "%s", pack->packPath.c_str());
            return;
        }
    char path[260];
    LevelPackPath(packName, 1, path, sizeof path);
    if (NormalizePath(out, path, size) != kAssetStatusSuccess)
        out[0] = '\0';
}

bool AssetCatalog::LevelPackExists(AssetCatalogState* state, const char* packName)
{
    if (state != nullptr && FindExternalPack(state->external, packName) != nullptr)
        return true;
    char path[260];
    ResolvePackPath(state, packName, path, sizeof path);
    return AssetFileExists(path);
}

void AssetCatalog::LevelIndexPath(const char* name, char* out, size_t size)
{
    std::snprintf(out, size, "%s\\LevelIndex_%s.csv", kLevelPacksFolder, name == nullptr ? "" : name);
}

// --- external content -----------------------------------------------------

bool AssetCatalog::StartAsyncLoad(ExternalContent* object, bool wait)
{
    static std::chrono::steady_clock::time_point lastStart = std::chrono::steady_clock::now();
    if (object == nullptr)
        return false;
    if (object->scanJob != 0 && !JOVMultiprocFinished(object->scanJob))
        return true;
    SecondsSince(lastStart);
    object->changeCounter.store(1);
    // With no idle worker the scan runs here and now, and no job is left.
    object->scanJob = JOVMultiprocCall(
        [](void* user, uintptr_t) { ScanExternalContent(static_cast<ExternalContent*>(user)); }, object, 0,
        NameCrc("ScanExternalContent"));
    if (object->scanJob == 0)
        return false;
    if (wait) {
        WaitForExternalScan(object);
        MarkOffersSeen(object);
    }
    return true;
}

const ExternalAssetPack* AssetCatalog::FindExternalPack(ExternalContent* object, const char* name)
{
    if (object == nullptr || name == nullptr || object->changeCounter.load() != 0)
        return nullptr;
    for (const ExternalAssetPack& pack : object->packs)
        if (strcasecmp(pack.name.c_str(), name) == 0)
            return &pack;
    return nullptr;
}

const ExternalAssetPack* AssetCatalog::NextExternalPack(ExternalContent* object, const ExternalAssetPack* current)
{
    if (object == nullptr || object->changeCounter.load() != 0 || object->packs.empty())
        return nullptr;
    if (current == nullptr)
        return &object->packs.front();
    for (size_t i = 0; i + 1 < object->packs.size(); ++i)
        if (&object->packs[i] == current)
            return &object->packs[i + 1];
    return nullptr;
}

bool AssetCatalog::IsExternalScanBusy(ExternalContent* object)
{
    return object != nullptr && object->changeCounter.load() != 0;
}

void AssetCatalog::MarkOffersSeen(ExternalContent* object)
{
    if (object == nullptr)
        return;
    object->scanSeen = true;
    for (ExternalPlatformOffer& offer : object->offers)
        offer.seen = true;
}

// --- level index ---------------------------------------

bool AssetCatalog::ReadLevelIndex(AssetCatalogState* state, const char* name, std::vector<AssetCatalogItem*>* out)
{
    if (state == nullptr)
        return false;
    char path[260];
    LevelIndexPath(name, path, sizeof path);
    std::vector<char> bytes;
    if (!AssetReadWholeFile(path, bytes) || bytes.empty())
        return false;
    bytes.push_back('\0');
    const char* text = bytes.data();
    // Only lines that end with '\n' are read.
    for (const char* end = std::strchr(text, '\n'); end != nullptr; text = end + 1, end = std::strchr(text, '\n')) {
        const std::string line(text, std::min<size_t>(static_cast<size_t>(end - text), 2047));
        LevelIndexLine parsed;
        if (!ParseLevelIndexLine(line.c_str(), &parsed))
            continue;
        AssetCatalogItem* item = FindAsset(parsed.nameCrc, parsed.type, false);
        if (item == nullptr)
            continue;
        item->mGroupMask = parsed.groupMask;
        if (out != nullptr)
            out->push_back(item);
    }
    return true;
}

bool AssetCatalog::ReloadChangedAssets(AssetCatalogState* state, const char* name, int targetKind)
{
    uint32_t flags = 0;
    switch (targetKind) {
    case 1: flags = 0x20; break;
    case 2: flags = 0x40; break;
    case 3: flags = 0x80; break;
    case 6: flags = 0x120; break;
    default: return false;
    }
    if (state == nullptr)
        return false;
    state->rescanDone = true;
    std::vector<AssetCatalogItem*> items;
    if (!ReadLevelIndex(state, name, &items))
        return false;
    for (AssetCatalogItem* item : items) {
        if (HasPlatformVariant(item->mAssetType, targetKind) && IsCacheStale(item->mName, item->mAssetType, targetKind))
            LoadAsset(item, flags | kAssetLoadIfSourceNewer);
    }
    return true;
}

// --- development outputs --------------------------------------------------

namespace {

// Writes the names of the items `keep` picks, then the extra names, each
// once, separators as backslashes; false when the file cannot be written.
template <class Keep>
bool WriteCatalogNames(AssetCatalogState* state, const char* fileName, Keep keep, const std::vector<char*>* extra)
{
    if (state == nullptr || fileName == nullptr)
        return false;
    FILE* f = QEL::fopen(fileName, "wt");
    if (f == nullptr)
        return false;
    std::set<std::string> written;
    auto write = [&](const char* name) {
        if (name == nullptr || !written.insert(name).second)
            return;
        std::string line = name;
        std::replace(line.begin(), line.end(), '/', '\\');
        std::fprintf(f, "%s\n", line.c_str());
    };
    AssetCatalog::LockCatalog(true);
    for (auto& map : state->maps)
        for (auto& [key, item] : map)
            if (keep(*item))
                write(item->mName);
    if (extra != nullptr)
        for (const char* name : *extra)
            write(name);
    AssetCatalog::LockCatalog(false);
    return std::fclose(f) == 0;
}

} // namespace

bool AssetCatalog::WriteUsedAssetList(const char* fileName)
{
    AssetCatalogState* state = State();
    return WriteCatalogNames(
        state, fileName, [](const AssetCatalogItem& item) { return item.HasFlag(kAssetItemHasHadData | kAssetItemUsedForList); },
        state != nullptr ? &state->requestedNames : nullptr);
}

bool AssetCatalog::WriteAccesses(const char* fileName)
{
    return WriteCatalogNames(
        State(), fileName, [](const AssetCatalogItem& item) { return item.HasFlag(kAssetItemLookedUp); }, nullptr);
}

int AssetCatalog::AppendToCatalogFile(const char* path)
{
    uint32_t nameCrc = 0;
    uint32_t type = 0;
    const int status = ParseAssetName(path, &nameCrc, &type, false);
    if (status != kAssetStatusSuccess)
        return status;
    const AssetCatalogItem* existing = FindItem(nameCrc, type);
    if (existing != nullptr && !existing->HasFlag(kAssetItemFailureAsset))
        return kAssetStatusSuccess;
    const std::string line = std::string("a\t") + path + "\n";
    if (!AssetWriteWholeFile(CatalogFileName(), line.data(), line.size(), true))
        return kAssetStatusFileNotFound;
    char normalised[260];
    NormalizePath(normalised, path, sizeof normalised);
    AddItem(nameCrc, type, 0, normalised, nullptr, nullptr);
    return kAssetStatusSuccess;
}

namespace {

std::set<std::string>& WavCacheList()
{
    static std::set<std::string> names;
    return names;
}

} // namespace

void AssetCatalog::AddWavToCacheList(const char* name)
{
    if (name != nullptr && *name != '\0')
        WavCacheList().insert(name);
}

bool AssetCatalog::IsWavInCacheList(const char* name) { return name != nullptr && WavCacheList().count(name) != 0; }

void AssetCatalog::RecordNewAsset(const char* path)
{
    uint32_t type = 0;
    int offset = 0;
    if (TypeFromExtension(path, &type, &offset) == kAssetStatusSuccess)
        AppendToCatalogFile(path);
}
