// The switches and values that parameterise the engine, read while it
// starts and is created; nothing changes them afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace Morvek {

struct EngineStartupOptions {
    EngineStartupOptions();
    ~EngineStartupOptions();

    std::string rootPath;              // the data root; the entry sets "." and exports it as MORVEK_ROOT
    std::string levelArgument;         // given with every level name to the non-world level handler
    unsigned char catalogMode = 0;     // mode of the asset catalog's initialisation
    int windowWidth = 1024;            // only places the window
    int windowX = 100, windowY = 100;  // both -1: centred
    int frameRate = 30;                // fixed frame rate; 0: the measured step is used
    bool viewportOverride = false;
    int viewportX = 0, viewportY = 0;
    int width = 0, height = 0;         // back buffer, from the display settings
    bool wideScreen = true;            // window placement assumes 16:9, else 4:3
    bool fullScreen = false;
    bool offscreenDevice = false;      // an 8 x 8 back buffer in display mode 2
    bool passSwitchA = true, passSwitchB = true;
    bool cameraAltStart = false;
    int renderLevel = -1;              // 0 or more: the renderer's level, clamped to 8
    bool postEffectsEnabled = true;
    float renderOverride[4] = {-1, -1, -1, -1};
    bool passSwitchC = true;
    int bloomScaleMode = 2;            // 1 or 2: the renderer's scale value 2.0, else 0
    bool destructionEnabled = true;
    bool destructionModeA = false, destructionModeB = false;
    int inputModeA = 0, inputModeB = 2, inputModeC = 1;
    float stickThreshold = 0.35f;
    bool inputFlagA = false;
    bool toggleControllerOption = false;
    bool inputFlagB = false;
    bool twoPlayers = false;
    float idleTimeLimit = 300.0f;      // seconds
    bool noAudio = false;
    bool musicOption = false, planeOption = false, contentFilterOption = false;
    bool packBuildMode = false;
    bool cargoBuildMode = false;
    int targetPlatform = 0;            // 2 and 3: the console formats
    bool catalogBuildMode = false;
    bool catalogFlag = true;
    bool catalogFlagB = true;
    bool catalogPreload = false;
    bool skipNavLinkBuild = false;  // worlds load their navigation nodes and tree without links or islands
    bool aiOption = false;
    bool clothEnabled = true, clothOptionB = false, clothOptionC = false;
    bool jiggleEnabled = true, jiggleOptionB = false;
    bool skipSchemas = false;
    int playerCount = 1;
    int viewCount = 1;
    bool splitLayout = true;           // several views: aspect twice the screen's, else half
    char playerName[33] = {};
    bool documentBlocks = false;
    char documentPath[260] = {};
    int rendererScratch = 2097152;

    // Switches copied unchanged into the renderer, the input object, the
    // player manager and the destruction manager.
    bool renderOption = false;
    bool shadowsEnabled = false;       // the renderer's shadows ("PyrrsShadows-Enabled"); off with the post effects
    bool iblEnabled = false;
    bool noAudioMixing = false;
    bool hudDisabled = false;
    int sampleCount = 0;
    bool destructionOption = false;
    bool playerManagerOption = false;
    bool checkpointRestartInPlace = false;   // a checkpoint of action 0 restores the player instead of reloading
    bool activityLog = false;                // the game writes a text log of each level's play
    bool frameClock = false;                 // a world frame's real step is the fixed step, not the wall clock's
    bool fixedRandomSeed = false;            // each world's draws start from randomSeed (QO_RANDOM_SEED)
    uint32_t randomSeed = 0;
    uint32_t spareModels = 0;                // model instances made unseen as each world fills (QO_SPARE_MODELS)
    bool animLayerSwitches[3] = {};

    // The strings the tool modes and start-up use beside the two above.
    std::string textureClampFile;      // one texture name per line
    std::string packOutputPath;
    std::string cargoOutputPath;
    std::string catalogOutputPath;
    std::string buildLevelList;
    std::string profileName;

    int DestructionMode() const { return destructionModeB ? 1 : destructionModeA ? 2 : 0; }
};

} // namespace Morvek
