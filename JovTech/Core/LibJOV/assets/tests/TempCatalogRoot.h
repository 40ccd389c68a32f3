#pragma once
// A temporary data root for catalog tests: made under /tmp with an empty
// "LevelPacks" folder and entered as the current folder, with the definition
// registry holding just the built-in asset types. Close shuts the catalog
// down, empties the registry, goes back to the folder it came from and
// removes the root; it is safe when Open failed or was never called.

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct TempCatalogRoot {
    // The root is "/tmp/<name>_XXXXXX". Call through ASSERT_NO_FATAL_FAILURE
    // so that a root that could not be made stops the set-up.
    void Open(const std::string& name)
    {
        std::string pattern = "/tmp/" + name + "_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(root);
        std::filesystem::create_directories("LevelPacks");
        ResetDefAssetRegistry();
        RegisterBuiltinAssetTypes();
    }

    // Starts the catalog on the root's asset paths and generic catalog.
    static void StartCatalog(bool sandbox = false)
    {
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", sandbox, true);
    }

    void Close()
    {
        AssetCatalog::Shutdown();
        ResetDefAssetRegistry();
        if (!oldDir.empty())
            std::filesystem::current_path(oldDir);
        if (!root.empty())
            std::filesystem::remove_all(root);
        root.clear();
        oldDir.clear();
    }

    std::filesystem::path root;
    std::filesystem::path oldDir;
};
