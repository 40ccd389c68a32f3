// A world whose catalog knows the engine's and the built-in asset types, for
// camera tests that read their files (camera parameters, input maps) through
// the catalog.
#pragma once

#include "engine/world/EngineAssetTypes.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

namespace CameraTesting {

class CameraCatalogWorld : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldTest::WorldFixture::SetUp();
        ResetDefAssetRegistry();
        Morvek::RegisterEngineAssetTypes();
        RegisterBuiltinAssetTypes();
    }
    void TearDown() override
    {
        WorldTest::WorldFixture::TearDown();   // the catalog unloads its definitions through the registry
        ResetDefAssetRegistry();
    }
};

} // namespace CameraTesting
