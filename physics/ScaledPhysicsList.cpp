// The lists of a level's scaled physics assets: the text list written from
// the scaled-body cache and read back to prepare scaled packfiles, and the
// binary cache file beside the level's world file.
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Morvek {

namespace {

// Longest line the reader accepts, without its newline; a longer one is skipped whole.
constexpr size_t kMaxListLine = 2047;
// Eight 32-bit words: asset key, three scales, three tolerances and the key of the scaled name.
constexpr size_t kCacheRecordBytes = 8 * 4;

std::string ListPath(const char* level) { return std::string("LevelPacks/ScaledPhysics_") + (level ? level : "") + ".csv"; }

// Swaps the world suffix for the cache one, so "a/town.world.xml" gives "a/town.spbcache". Any
// other path just has the extension appended.
std::string CachePath(const char* worldFile)
{
    std::string path = worldFile ? worldFile : "";
    const std::string suffix = ".world.xml";
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.erase(path.size() - suffix.size());
    return path + ".spbcache";
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Writes the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
// GetWord reverses it.
void PutWord(std::string& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((word >> (8 * i)) & 0xFF));
}

uint32_t GetWord(const unsigned char* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// Copies the bit pattern, so a float comes back from the cache exactly, unlike the six decimals of
// the text list.
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

float WordFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace

// The name depends on the scale only through its text with six decimals. A scale of 2, 1, 1 hashes
// "2.000000, 1.000000, 1.000000", and scales that print alike share one file. The text list prints
// scales with the same format, so a scale read back from it leads to the same name.
std::string PhysicsComp::ScaledPackfileName(const char* assetName, const float scale[3])
{
    std::string base = assetName ? assetName : "";
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".hkx") == 0)
        base.erase(base.size() - 4);
    char scaleText[128];
    std::snprintf(scaleText, sizeof(scaleText), "%f, %f, %f", scale[0], scale[1], scale[2]);
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "_SCL_%X.hkx", NameCrc(scaleText));
    return base + suffix;
}

std::vector<PhysicsComp::ConversionScaleInfo> PhysicsComp::ParseScaledPhysicsList(const char* text, size_t size)
{
    std::vector<ConversionScaleInfo> entries;
    if (text == nullptr)
        return entries;
    size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(text + start, '\n', size - start);
        if (found == nullptr)
            break;  // only whole lines count
        const size_t end = size_t(static_cast<const char*>(found) - text);
        const size_t length = end - start;
        if (length <= kMaxListLine) {
            char line[kMaxListLine + 1];
            std::memcpy(line, text + start, length);
            line[length] = '\0';
            unsigned key = 0;
            char shortName[256], fullName[1024], scaledName[256];
            ConversionScaleInfo info;
            // %s stops only at white space, so the blank before each comma is what ends a name.
            // Header, comment and end lines fail at "asset:" and give no fields; a line counts
            // only when all seven are read.
            const int fields = std::sscanf(line, " asset:, %x , %255s , %1023s , %f , %f , %f , %255s", &key, shortName,
                                           fullName, &info.scale[0], &info.scale[1], &info.scale[2], scaledName);
            if (fields > 6) {
                info.assetKey = key;
                entries.push_back(info);
            }
        }
        start = end + 1;
    }
    return entries;
}

// Returns how many scaled packfiles were written by this call, so 0 can mean a missing list or
// that everything was already up to date.
int PhysicsComp::LoadScaledPhysicsList(const char* level)
{
    std::ifstream in(ListPath(level), std::ios::binary);
    if (!in)
        return 0;
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    int written = 0;
    for (const ConversionScaleInfo& entry : ParseScaledPhysicsList(text.data(), text.size())) {
        const char* source = AssetCatalog::GetAssetName(entry.assetKey, ASSET_TYPE_PHYSICS);
        if (source == nullptr || source[0] == '\0')
            continue;  // the key names no physics asset
        const std::string scaled = ScaledPackfileName(source, entry.scale);
        // An up-to-date file is not saved again but still goes on to be registered below.
        const bool upToDate = !AssetCatalog::IsSourceNewer(source, scaled.c_str());
        if (!upToDate && !MorvekPhysicsWorld_Havok::SavePackfile(source, scaled.c_str(), 2, entry.scale))
            continue;  // the source is missing or does not load
        written += upToDate ? 0 : 1;
        // The catalog serves the scaled file under its own name from now on.
        const uint32_t scaledKey = AssetCatalog::AssetNameCrc(scaled.c_str(), false);
        if (AssetCatalog::FindItem(scaledKey, ASSET_TYPE_PHYSICS) == nullptr)
            AssetCatalog::AddItem(scaledKey, ASSET_TYPE_PHYSICS, 0, scaled.c_str(), nullptr, nullptr);
    }
    return written;
}

// Both outputs come from one snapshot of the cache records, in the same order. The text list is
// what LoadScaledPhysicsList reads; the binary file is what ReadScaledBodyCacheFile reads.
bool PhysicsComp::WriteScaledPhysicsList(const char* level, const char* worldFile)
{
    const std::vector<ScaledCacheRecord> records = ScaledBodyCacheRecords();
    std::string list, cache;
    char line[4096];
    std::snprintf(line, sizeof(line), "// Scaled physics assets for level %s\r\n", level ? level : "");
    list += line;
    list += "// This file looks best when opened in Excel.\r\n";
    std::snprintf(line, sizeof(line), "info:,%d,items\r\n", int(records.size()));
    list += line;
    list += "//,AssetKey,ShortName,FullPath,xScale,yScale,zScale,ScaledAssetShortName\r\n";
    PutWord(cache, uint32_t(records.size()));
    for (const ScaledCacheRecord& record : records) {
        const char* name = AssetCatalog::GetAssetName(record.assetKey, ASSET_TYPE_PHYSICS);
        const std::string full = name ? name : "";
        const std::string scaled = ScaledPackfileName(full.c_str(), record.scale);
        // Keep this layout in step with the sscanf pattern in ParseScaledPhysicsList, blanks
        // included.
        std::snprintf(line, sizeof(line), " asset:, %x , %s , %s , %f , %f , %f , %s \r\n", record.assetKey,
                      BaseName(full.c_str()), full.c_str(), record.scale[0], record.scale[1], record.scale[2],
                      BaseName(scaled.c_str()));
        list += line;
        PutWord(cache, record.assetKey);
        for (const float f : record.scale)
            PutWord(cache, FloatWord(f));
        for (const float f : record.tolerance)
            PutWord(cache, FloatWord(f));
        // The last word of the record; the writes in this loop must add up to kCacheRecordBytes,
        // or the reader rejects the file.
        PutWord(cache, NameCrc(scaled.c_str()));
    }
    list += "end:\r\n";
    std::ofstream cacheOut(CachePath(worldFile), std::ios::binary);
    std::ofstream listOut(ListPath(level), std::ios::binary);
    if (!cacheOut || !listOut)
        return false;
    cacheOut.write(cache.data(), std::streamsize(cache.size()));
    listOut.write(list.data(), std::streamsize(list.size()));
    // Closing flushes what is still buffered, so a failed write may show only now; the streams are
    // tested again before the cache is registered.
    cacheOut.close();
    listOut.close();
    if (!cacheOut || !listOut)
        return false;
    // The catalog serves the level's cache under its file name from now on.
    const std::string cachePath = CachePath(worldFile);
    const uint32_t cacheKey = AssetCatalog::AssetNameCrc(cachePath.c_str(), false);
    if (AssetCatalog::FindItem(cacheKey, ASSET_TYPE_SCALED_PHYSICS_CACHE) == nullptr)
        AssetCatalog::AddItem(cacheKey, ASSET_TYPE_SCALED_PHYSICS_CACHE, 0, cachePath.c_str(), nullptr, nullptr);
    return true;
}

// Clears out first, so a failed read leaves it empty. A file holding just a zero count is valid
// and gives no records.
bool PhysicsComp::ReadScaledBodyCacheFile(const char* path, std::vector<ScaledCacheRecord>& out)
{
    out.clear();
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
        return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string bytes = whole.str();
    if (bytes.size() < 4)
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t count = GetWord(data);
    // The size must match exactly: two records need 4 + 2 * 32 = 68 bytes. The 64-bit count keeps
    // the product from wrapping; in 32 bits, 0x08000001 records would pass as 32 bytes.
    if (count * kCacheRecordBytes != bytes.size() - 4) {
        std::fprintf(stderr, "physics: %s counts %llu scaled bodies in %zu bytes; not read\n", path,
                     static_cast<unsigned long long>(count), bytes.size());
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* at = data + 4 + i * kCacheRecordBytes;
        ScaledCacheRecord record;
        record.assetKey = GetWord(at);
        for (int axis = 0; axis < 3; ++axis) {
            // Scales sit at bytes 4, 8 and 12 of the record, tolerances at 16, 20 and 24.
            record.scale[axis] = WordFloat(GetWord(at + 4 + 4 * axis));
            record.tolerance[axis] = WordFloat(GetWord(at + 16 + 4 * axis));
        }
        record.scaledKey = GetWord(at + 28);
        out.push_back(record);
    }
    return true;
}

} // namespace Morvek
