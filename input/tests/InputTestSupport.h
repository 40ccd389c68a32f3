/*
 * Carries the shared steps of the input tests. SetUp() clears the preferences and marks the
 * application inactive; a test then calls OpenMaps() if it needs maps, and Start(), which creates
 * the object that the feeding and query helpers work on. Pad(), Buttons() and Keys() set whole
 * states, while helpers such as Pressed() and Axis() check the return code and hand back the
 * answer. TearDown() shuts the object down and resets the shared settings.
 */
#pragma once
// Input tests: a data root with the input maps in a global pack, the
// preferences in a folder of the test's own, and a MorvekInput over the real
// devices. While the application counts as inactive the poll leaves the
// states alone, so tests can feed the state setters themselves.

#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "platform/shell/GameInternal.h"
#include "platform/win32/WinUser.h"

#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace InputTesting {

// MapPath() joins folder and name without a separator, so the trailing slash belongs to the
// constant.
inline const char* const kPlenkFolder = "Plenk/runtime/inputMaps/";
inline const char* const kSharedFolder = "Shared/Assets/InputMaps/";

inline void SetAppActive(bool active)
{
    Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// Removes a key from the application's preferences.
inline void ForgetConfig(const char* key)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    // A null value deletes the key, and the synchronize call writes the deletion out.
    CFPreferencesSetAppValue(name, nullptr, kCFPreferencesCurrentApplication);
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
    CFRelease(name);
}

inline std::string ReadConfig(const char* key)
{
    char buffer[260] = {};
    // The fallback text makes a missing key different from one stored as an empty string.
    Tessary::Win::GetConfigString(key, buffer, sizeof buffer, "<absent>", false);
    return buffer;
}

// The configuration keys the input layer reads.
inline const std::vector<const char*>& ConfigKeys()
{
    static const std::vector<const char*> keys = {
        "IsKBAndMouse", "IsMouseXAxisInverted", "IsMouseYAxisInverted", "ActivateActionCamera", "Pause",
        "PlayerOptions", "CenterCamera", "VurorDash", "LockOn", "Jump", "VurorPush", "EmberbrandAttack",
        "VurorLightning", "Block", "VurorGrip", "MovementLeft", "MovementRight", "MovementForward", "MovementBack",
        "AltEmberbrandAttack"};
    return keys;
}

inline std::string MapPath(const char* folder, const char* name) { return std::string(folder) + name + ".inputmap.xml"; }

class InputTest : public CatalogTest {
protected:
    // A derived suite with its own SetUpTestSuite() hides this one and has to call it, or the
    // folder and the environment variable would not be set up for its tests.
    static void SetUpTestSuite()
    {
        std::filesystem::create_directories(ConfigFolder());
        setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(ConfigFolder()); }

    static std::filesystem::path ConfigFolder()
    {
        // The process id keeps test runs at the same time out of each other's preferences.
        return std::filesystem::temp_directory_path() / ("qo-input-" + std::to_string(getpid()));
    }

    void SetUp() override
    {
        CatalogTest::SetUp();
        for (const char* key : ConfigKeys())
            ForgetConfig(key);
        SetAppActive(false);
        MorvekInputBase::SetMirrorFlagSource(nullptr);
    }

    void TearDown() override
    {
        // mInput is null when a test did not call Start(). The object is shut down before the
        // catalog, since its maps came from there.
        if (mInput) {
            mInput->Shutdown();
            mInput.reset();
        }
        SetAppActive(false);
        MorvekInputBase::SetMirrorFlagSource(nullptr);
        for (const char* key : ConfigKeys())
            ForgetConfig(key);
        CatalogTest::TearDown();
    }

    // Puts the maps (path, text) in the global pack and opens it.
    void OpenMaps(const std::vector<std::pair<std::string, std::string>>& maps)
    {
        std::vector<LevelPackAsset> assets;
        for (const auto& [path, text] : maps)
            assets.push_back(Asset(path, ASSET_TYPE_INPUTMAP, text));
        // Gives the pack one asset even if no maps are passed.
        assets.push_back(Asset("Shared/Scripts/none.lua", ASSET_TYPE_SCRIPT, "-- none"));
        WritePack("gp", assets);
        StartCatalog();
        // The raw data callbacks are set before the pack is opened, so they are in place for
        // whatever the opening loads.
        AssetCatalog::SetLoadCallback(AssetCallbackSlot::RawData, RawLoad);
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::RawData, RawUnload);
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State())) << AssetCatalog::LastDiagnostic();
    }

    // A map of one BUTTON_MAPPING per (action, body) pair.
    static std::string MapText(const std::vector<std::pair<std::string, std::string>>& mappings)
    {
        std::string text = "<MAP>\n";
        for (const auto& [action, body] : mappings)
            text += "  <BUTTON_MAPPING action=\"" + action + "\">" + body + "</BUTTON_MAPPING>\n";
        return text + "</MAP>\n";
    }

    // The input object as the engine sets it up: pad names only, unless told otherwise.
    MorvekInput& Start(bool padNamesOnly = true)
    {
        mInput = std::make_unique<MorvekInput>();
        const uint32_t code = padNamesOnly ? mInput->Initialize(true, false, true, true, true, nullptr)
                                           : mInput->Initialize(false, false, false, false, false, nullptr);
        EXPECT_EQ(code, kInputOk);
        mInput->AddInputMapFolder(kSharedFolder);
        // Folders added later are searched first, so a map in kPlenkFolder wins over one of the
        // same name in kSharedFolder.
        mInput->AddInputMapFolder(kPlenkFolder);
        return *mInput;
    }

    // Feeds controller 0 with sticks 0 and 1 and the sixteen button bytes, as the poll does.
    void Pad(float x0, float y0, float x1 = 0, float y1 = 0, std::vector<uint8_t> buttons = {}, int controller = 0)
    {
        // Fills a short list up with released buttons and cuts a longer one, so the pointer covers
        // exactly the 16 bytes named in the call.
        buttons.resize(16, 0);
        mInput->SetControllerState(controller, x0, y0, 0, x1, y1, 0, 0, 0, 0, 0, 0, 0, buttons.data(), 16);
    }

    void Buttons(std::vector<std::pair<int, uint8_t>> held, int controller = 0)
    {
        // Each call is a full state: buttons not listed are released and the sticks are centred.
        // Button numbers must lie in 0 to 15, as they index the array.
        std::vector<uint8_t> bytes(16, 0);
        for (const auto& [button, value] : held)
            bytes[button] = value;
        Pad(0, 0, 0, 0, bytes, controller);
    }

    void Keys(std::vector<int> held)
    {
        uint8_t bytes[256] = {};
        // 0x80 is the high bit that marks a key as down; keys left out read as up. Codes must lie
        // in 0 to 255.
        for (int key : held)
            bytes[key] = 0x80;
        mInput->SetKeyStates(bytes, 256);
    }

    bool Pressed(const char* action, int controller = 0)
    {
        bool out = false;
        EXPECT_EQ(mInput->WasActionPressed(&out, NameCrc(action), controller), kInputOk);
        return out;
    }
    bool Released(const char* action, int controller = 0)
    {
        bool out = false;
        EXPECT_EQ(mInput->WasActionReleased(&out, NameCrc(action), controller), kInputOk);
        return out;
    }
    bool Down(const char* action, int controller = 0)
    {
        bool out = false;
        EXPECT_EQ(mInput->IsActionDown(&out, NameCrc(action), controller), kInputOk);
        return out;
    }
    bool State(const char* action, int controller = 0)
    {
        bool out = false;
        EXPECT_EQ(mInput->GetActionState(&out, NameCrc(action), controller), kInputOk);
        return out;
    }
    float Axis(const char* action, int controller = 0)
    {
        // Far outside the range of a stick, so a query that wrote nothing shows up in the
        // comparison.
        float out = -99.0f;
        EXPECT_EQ(mInput->GetActionAxis(&out, NameCrc(action), controller), kInputOk);
        return out;
    }
    float Value(const char* action, int controller = 0)
    {
        float out = -99.0f;
        EXPECT_EQ(mInput->GetActionValue(&out, NameCrc(action), controller), kInputOk);
        return out;
    }

    std::unique_ptr<MorvekInput> mInput;
};

} // namespace InputTesting
