#pragma once
// A catalog test: a temporary data root as the current directory, the
// built-in asset types, and load callbacks that keep the bytes they read.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/PackFixtures.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Loads through ReadAssetData and keeps the raw bytes as the data.
inline int& LoadCalls()
{
    static int calls = 0;
    return calls;
}

inline void* RawLoad(AssetCatalogItem* item, uint32_t flags)
{
    ++LoadCalls();
    uint32_t size = 0;
    return AssetCatalog::ReadAssetData(item, flags, &size);
}

inline void RawUnload(AssetCatalogItem* item, uint32_t, bool)
{
    AssetCatalog::FreeAssetData(item->mData);
    item->mData = nullptr;
}

inline std::string ItemText(const AssetCatalogItem* item)
{
    return std::string(static_cast<const char*>(item->mData), item->mSize);
}

// Runs a program (a data tool) with the arguments and waits for it: its exit
// status, or -1 when it could not start or did not exit.
inline int RunProgram(const char* program, std::vector<std::string> args)
{
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(mData.Open("jov_assets"));
        LoadCalls() = 0;
    }

    void TearDown() override { mData.Close(); }

    // Starts the catalog with raw-byte callbacks for scripts, XML and models.
    void StartCatalog(bool sandbox = false)
    {
        TempCatalogRoot::StartCatalog(sandbox);
        for (const AssetCallbackSlot slot : {AssetCallbackSlot::Script, AssetCallbackSlot::Xml, AssetCallbackSlot::Model,
                                             AssetCallbackSlot::Texture, AssetCallbackSlot::Definition}) {
            AssetCatalog::SetLoadCallback(slot, RawLoad);
            AssetCatalog::SetUnloadCallback(slot, RawUnload);
        }
    }

    static void WritePack(const std::string& name, const std::vector<LevelPackAsset>& assets)
    {
        const std::vector<uint8_t> bytes = BuildPack(name, assets);
        ASSERT_FALSE(bytes.empty());
        WriteFile("LevelPacks/" + name + "_pc.lp", std::string(bytes.begin(), bytes.end()));
    }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        const auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static LevelPackAsset Asset(const std::string& path, uint32_t type, const std::string& text, uint32_t flags = 0)
    {
        return {path, type, FixtureBytes(text), flags, 0};
    }

    TempCatalogRoot mData;
    // The test's data root, the current folder while the test runs.
    std::filesystem::path& mRoot = mData.root;
};
