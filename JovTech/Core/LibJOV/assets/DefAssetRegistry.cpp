#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetStatus.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <strings.h>

namespace {

struct DefAssetRegistryState {
    DEF_ASSET* records[kMaxAssetTypes] = {};
    int count = 0;
    Hashtable<DEF_ASSET*, 128> byId;  // a later record with the same id replaces the earlier
};

DefAssetRegistryState& Registry()
{
    static DefAssetRegistryState state;
    return state;
}

const char* (*gDefTypeNameResolver)(uintptr_t) = nullptr;
uint32_t gRegistryGeneration = 1;

uint32_t ChainText(const char* text, uint32_t crc)
{
    return text == nullptr ? crc : Crc32(text, std::strlen(text), crc);
}

uint32_t ChainWord(uint32_t value, uint32_t crc)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Crc32(bytes, 4, crc);
}

}  // namespace

bool RegisterDefAsset(DEF_ASSET* record)
{
    DefAssetRegistryState& r = Registry();
    if (record == nullptr)
        return false;
    // A record registered again keeps its place (schemas may be registered
    // more than once); it answers id lookups again as the latest.
    if (record->mRegistryIndex >= 0 && record->mRegistryIndex < r.count && r.records[record->mRegistryIndex] == record) {
        r.byId.insertKey(record->mAssetType, record);
        return true;
    }
    if (r.count >= kMaxAssetTypes)
        return false;
    record->mRegistryIndex = r.count;
    r.records[r.count++] = record;
    r.byId.insertKey(record->mAssetType, record);
    return true;
}

void ResetDefAssetRegistry()
{
    DefAssetRegistryState& r = Registry();
    std::fill(std::begin(r.records), std::end(r.records), nullptr);
    r.count = 0;
    r.byId.clear();
    ++gRegistryGeneration;
}

uint32_t DefAssetRegistryGeneration() { return gRegistryGeneration; }

const DEF_ASSET* FindDefAsset(uint32_t typeId)
{
    DEF_ASSET* record = nullptr;
    return Registry().byId.findKey(typeId, record) ? record : nullptr;
}

bool IsDefinitionAssetType(uint32_t typeId)
{
    const DEF_ASSET* record = FindDefAsset(typeId);
    return record != nullptr && record->mDefType != 0;
}

int64_t FindDefAssetTypeByName(const char* name)
{
    DEF_ASSET* record = nullptr;
    return name != nullptr && Registry().byId.find(name, record) ? int64_t{record->mAssetType} : -1;
}

int64_t GetAssetTypeFromName(const char* fileName)
{
    if (fileName == nullptr)
        return -1;
    const char* last = std::strrchr(fileName, '.');
    if (last == nullptr)
        return -1;
    const DefAssetRegistryState& r = Registry();
    // The last two extensions together (".camera.xml"), then the last alone.
    const char* previous = nullptr;
    for (const char* p = fileName; p < last; ++p)
        if (*p == '.')
            previous = p;
    for (const char* ext : {previous, last}) {
        if (ext == nullptr)
            continue;
        for (int i = 0; i < r.count; ++i)
            if (r.records[i]->mAssetExtension != nullptr && strcasecmp(ext, r.records[i]->mAssetExtension) == 0)
                return r.records[i]->mAssetType;
    }
    return -1;
}

int DefAssetTypeFromExtension(const char* fileName, uint32_t* typeId, int* extensionOffset)
{
    if (fileName == nullptr)
        return kAssetStatusMissingExtension;
    const char* name = std::strncmp(fileName, "./", 2) == 0 ? fileName + 2 : fileName;
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
        return kAssetStatusMissingExtension;
    *typeId = static_cast<uint32_t>(-1);
    if (dot[1] == '\0' || dot[1] == '.')
        return kAssetStatusUnknownType;
    const DefAssetRegistryState& r = Registry();
    for (; dot != nullptr && dot[1] != '\0'; dot = std::strchr(dot + 1, '.')) {
        for (int i = 0; i < r.count; ++i) {
            const DEF_ASSET* d = r.records[i];
            for (const char* ext : {d->mAssetExtension, d->mAssetExtension2}) {
                if (ext != nullptr && strcasecmp(dot, ext) == 0) {
                    *typeId = d->mAssetType;
                    if (extensionOffset != nullptr)
                        *extensionOffset = static_cast<int>(dot - fileName);
                    return kAssetStatusSuccess;
                }
            }
        }
    }
    return kAssetStatusUnknownType;
}

int DefAssetRegistryCount()
{
    return Registry().count;
}

DEF_ASSET* DefAssetRegistryAt(int index)
{
    const DefAssetRegistryState& r = Registry();
    return index >= 0 && index < r.count ? r.records[index] : nullptr;
}

void SetDefTypeNameResolver(const char* (*resolver)(uintptr_t))
{
    gDefTypeNameResolver = resolver;
}

uint32_t DefAssetChecksum(const DEF_ASSET* d, uint32_t seed)
{
    uint32_t crc = ChainWord(d->mAssetType, seed);
    crc = ChainText(d->mAssetTypeName, crc);
    crc = ChainText(d->mAssetName, crc);
    crc = ChainWord(d->mAssetFlags, crc);
    crc = ChainText(d->mAssetExtension, crc);
    crc = ChainText(d->mAssetExtension2, crc);
    if (d->mDefType != 0 && gDefTypeNameResolver != nullptr)
        crc = ChainText(gDefTypeNameResolver(d->mDefType), crc);
    return ChainText(d->mFailurePath, crc);
}

uint32_t DefAssetRegistryChecksum()
{
    // Each record of the id table, in slot order, seeded with the sum so far.
    const auto& byId = Registry().byId;
    uint32_t sum = 0;
    for (const auto* slot = byId.first(); slot != nullptr; slot = byId.next(slot))
        sum += DefAssetChecksum(slot->value, sum);
    return sum;
}
