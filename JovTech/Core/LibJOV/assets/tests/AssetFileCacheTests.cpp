#include "JovTech/Core/LibJOV/assets/JovLz.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <utime.h>

namespace {

class AssetFileCache : public CatalogTest {
protected:
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void SetTimes(const std::string& path, time_t when)
    {
        const utimbuf times = {when, when};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
};

TEST_F(AssetFileCache, CacheNamesFollowBaseReplacementTargetAndHex)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", NameCrc("Art/rock.dds"));
    char out[64];
    AssetCatalog::CacheFileName("Art/rock.dds", 1, out, sizeof out);
    EXPECT_EQ(std::string(out), std::string("rock.") + hex + ".dds");
    AssetCatalog::CacheFileName("Art/rock.dds", 3, out, sizeof out);
    EXPECT_EQ(std::string(out), std::string("rock.PS3") + hex + ".dds");

    const std::string longName = "Art/" + std::string(30, 'b') + ".dds";
    AssetCatalog::CacheFileName(longName.c_str(), 1, out, sizeof out);
    std::snprintf(hex, sizeof hex, "%08x", NameCrc(longName.c_str()));
    EXPECT_EQ(std::string(out), std::string(10, 'b') + "." + hex + ".dds");

    // Two-part extensions come from the type registry.
    AssetCatalog::CacheFileName("a/cam.camera.xml", 1, out, sizeof out);
    EXPECT_EQ(std::string(out).substr(0, 4), "cam.");
    EXPECT_EQ(std::string(out).substr(std::string(out).size() - 11), ".camera.xml");

    WriteFile("Worlds/town.replacements.csv", "  Art/rock.dds ,  Art/stone.dds  \nnocomma\n,\n");
    AssetCatalog::ReadReplacementList("Worlds/town.xml");
    const char* replacement = nullptr;
    ASSERT_TRUE(AssetCatalog::FindReplacement("Art/rock.dds", &replacement));
    EXPECT_STREQ(replacement, "Art/stone.dds");
    EXPECT_FALSE(AssetCatalog::FindReplacement("art/rock.dds", &replacement));
    EXPECT_FALSE(AssetCatalog::FindReplacement("nocomma", &replacement));
    AssetCatalog::CacheFileName("Art/rock.dds", 1, out, sizeof out);
    EXPECT_EQ(std::string(out).substr(0, 8), "rockrep.");
}

TEST_F(AssetFileCache, SourceIsNewerWhenCacheIsMissingOlderOrEmpty)
{
    WriteFile("src.gto", "model");
    EXPECT_TRUE(AssetCatalog::IsSourceNewer("src.gto", "cache.gto"));
    WriteFile("cache.gto", "cached");
    SetTimes("src.gto", 1000000);
    SetTimes("cache.gto", 2000000);
    // The source's status-change time is now, later than the cache's: make
    // the cache change after it.
    chmod("cache.gto", 0644);
    EXPECT_FALSE(AssetCatalog::IsSourceNewer("src.gto", "cache.gto"));
    SetTimes("src.gto", 3000000);
    EXPECT_TRUE(AssetCatalog::IsSourceNewer("src.gto", "cache.gto"));
    SetTimes("src.gto", 1000000);
    WriteFile("cache.gto", "");
    SetTimes("cache.gto", 2000000);
    EXPECT_TRUE(AssetCatalog::IsSourceNewer("src.gto", "cache.gto"));

    // A rebuild pattern forces each matching source once.
    WriteFile("cache.gto", "cached");
    SetTimes("cache.gto", 2000000);
    chmod("cache.gto", 0644);
    AssetCatalog::SetRebuildPattern("*.GTO");
    EXPECT_TRUE(AssetCatalog::IsSourceNewer("src.gto", "cache.gto"));
    EXPECT_FALSE(AssetCatalog::IsSourceNewer("src.gto", "cache.gto"));
    AssetCatalog::SetRebuildPattern(nullptr);
}

TEST_F(AssetFileCache, CrcFileCopiesTheSourceIntoItsFolder)
{
    StartCatalog();
    WriteFile("Models/crate.gto", "crate bytes");
    const char* cache = AssetCatalog::CacheCrcFile(nullptr, "Models/crate.gto", 1, nullptr, 0, nullptr, false);
    ASSERT_NE(cache, nullptr);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", NameCrc("Models/crate.gto"));
    EXPECT_EQ(std::string(cache), std::string("CRCFile/") + hex + "/crate." + hex + ".gto");
    EXPECT_EQ(ReadAll(cache), "crate bytes");
    EXPECT_FALSE(AssetCatalog::IsCacheStale("Models/crate.gto", ASSET_TYPE_GTO_MODEL, 1));
    EXPECT_TRUE(AssetCatalog::IsCacheStale("Scripts/a.lua", ASSET_TYPE_SCRIPT, 1));
    EXPECT_FALSE(AssetCatalog::IsCacheStale("Textures/a.dds", ASSET_TYPE_TEXTURE, 4));
    EXPECT_FALSE(AssetCatalog::IsCacheStale("", ASSET_TYPE_GTO_MODEL, 1));

    const char* platform = AssetCatalog::PlatformPath(nullptr, "Models/crate.gto", nullptr);
    ASSERT_NE(platform, nullptr);
    EXPECT_STREQ(platform, "Mac/Models/crate.gto");
    EXPECT_EQ(ReadAll(platform), "crate bytes");

    char sandbox[64];
    EXPECT_STREQ(AssetCatalog::SandboxPath("Models/crate.gto", sandbox, sizeof sandbox), "Sandbox\\crate.gto");
}

TEST_F(AssetFileCache, CompressedCopyHasItsHeaderAndDecodes)
{
    StartCatalog();
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "repeated asset text ";
    WriteFile("big.xml", text);
    AssetCatalogItem* item = AssetCatalog::AddItem(NameCrc("big.xml"), ASSET_TYPE_XML, 0, "big.xml", nullptr, nullptr);
    ASSERT_TRUE(AssetCatalog::CopyAssetFile(item, "big.xml", "big.lz", false, 1));
    EXPECT_TRUE(item->HasFlag(kAssetItemCacheCompressed));
    const std::string stored = ReadAll("big.lz");
    ASSERT_GT(stored.size(), 32u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    EXPECT_EQ(stored.substr(0, 4), "HmCL");
    EXPECT_EQ(LoadU32LE(bytes + 4), NameCrc("big.xml"));
    EXPECT_EQ(LoadU32LE(bytes + 8), text.size());
    EXPECT_EQ(stored.substr(28, 4), "200v");
    std::string decoded(text.size(), '\0');
    EXPECT_EQ(JovLzDecompress(decoded.data(), decoded.size(), bytes + 32, stored.size() - 32), int64_t(text.size()));
    EXPECT_EQ(decoded, text);

    // Incompressible data is stored as it stands; a missing source gives an empty copy.
    WriteFile("tiny.xml", "ab");
    ASSERT_TRUE(AssetCatalog::CopyAssetFile(nullptr, "tiny.xml", "tiny.lz", false, 2));
    EXPECT_EQ(ReadAll("tiny.lz"), "ab");
    ASSERT_TRUE(AssetCatalog::CopyAssetFile(nullptr, "missing.xml", "missing.lz", false, 1));
    EXPECT_TRUE(std::filesystem::exists("missing.lz"));
    EXPECT_EQ(ReadAll("missing.lz"), "");
}

}  // namespace
