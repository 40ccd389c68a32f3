#pragma once
// Movie tests of the platform services wrapper: a data folder holding the
// test clip as "FMV/clip.mov" (made by the build from the same pattern as
// the demo's movies), the region manager's language, an input object whose
// presses the test scripts, and counters for the wrapper's three callbacks.

#include "input/MorvekInputBase.h"
#include "input/PlatformWrapperDX.h"

#include "JovTech/System/UI/RegionManager.h"

#include <QuickTime/Movies.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace MovieTesting {

enum class Press { kKey, kMouseButton, kPadButton };

// Polls a held key, mouse button or pad button, or nothing.
class ScriptedInput : public MorvekInputBase {
public:
    ScriptedInput() { m_initialised = true; }

    void Hold(Press press)
    {
        m_press = press;
        m_holding = true;
    }
    void Release() { m_holding = false; }

    uint32_t SetKeyboardMode(uint32_t) override { return kInputOk; }
    uint32_t GetKeyChar(int, char* character, bool) override { return *character = 0, kInputOk; }
    uint32_t SetJoystickMode(uint32_t) override { return kInputOk; }
    uint32_t GetControllerStatus(uint32_t* status, int) override { return *status = 2, kInputOk; }
    uint32_t SetMotorSpeed(int, float, int) override { return kInputOk; }
    uint32_t SetMouseMode(uint32_t) override { return kInputOk; }
    uint32_t CreateDevices() override { return kInputOk; }
    uint32_t ReleaseDevices() override { return kInputOk; }
    uint32_t PollDevices() override
    {
        uint8_t keys[kKeys] = {};
        uint8_t mouse[kMice * kMouseButtons] = {};
        uint8_t pad[kPadButtons] = {};
        if (m_holding) {
            switch (m_press) {
            case Press::kKey: keys[0x39] = 0x80; break;   // space
            case Press::kMouseButton: mouse[0] = 0x80; break;
            case Press::kPadButton: pad[10] = 255; break;
            }
        }
        SetKeyStates(keys, kKeys);
        SetMouseButtonStates(mouse, kMice * kMouseButtons);
        SetControllerState(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, pad, kPadButtons);
        return kInputOk;
    }

private:
    Press m_press = Press::kKey;
    bool m_holding = false;
};

struct CallbackCounts {
    int updates = 0;
    int drawn = 0;
    int refused = 0;
    float lastFloor = -1.0f;
    bool lastLooping = false;
};
inline CallbackCounts gCalls;

// Over any fixture (a plain test, or one with a device).
template <class Base>
class MovieFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        mPrevious = std::filesystem::current_path();
        // A data folder of this process's own, with the build's clip in it:
        // the copies a test makes and removes are never another process's
        // (CTest runs the tests of one program side by side).
        mRoot = std::filesystem::temp_directory_path() / ("qo-movie-root-" + std::to_string(getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot / "FMV");
        std::filesystem::copy_file(std::filesystem::path(QO_TEST_MOVIE_ROOT) / "FMV" / "clip.mov", mRoot / "FMV" / "clip.mov");
        std::filesystem::current_path(mRoot);
        mRegion.SetLanguage("en");
        Morvek::gpRegionManager = &mRegion;
        gCalls = {};
        mWrapper.SetMovieInput(&mInput);
        mWrapper.SetAssetCallbacks(
            [](float floor, bool looping) {
                ++gCalls.updates;
                gCalls.lastFloor = floor;
                gCalls.lastLooping = looping;
            },
            [] { ++gCalls.drawn; }, [] { ++gCalls.refused; });
    }

    void TearDown() override
    {
        CloseNow();
        mClock.reset();
        mWrapper.AllowMovieSkip(false);
        mWrapper.SetMovieInput(nullptr);
        mWrapper.SetAssetCallbacks(nullptr, nullptr, nullptr);
        Morvek::gpRegionManager = nullptr;
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mRoot);
        Base::TearDown();
    }

    // Stops whatever plays or is requested, at once.
    void CloseNow()
    {
        mWrapper.StopMovie();
        mWrapper.RenderMovieFrame(nullptr);
    }

    // The clip under another name in the same folder.
    void CopyClip(const std::string& name)
    {
        const std::string copy = "FMV/" + name + ".mov";
        std::filesystem::copy_file("FMV/clip.mov", copy, std::filesystem::copy_options::overwrite_existing);
    }

    // Passes of the movie job (a service step and a drawn frame) while the
    // condition holds, for at most ten seconds; the number of passes.
    int PlayWhile(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int passes = 0;
        while (condition() && std::chrono::steady_clock::now() < deadline) {
            mWrapper.Update(1.0f / 30.0f);
            mWrapper.RenderMovieFrame(nullptr);
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return passes;
    }

    // Holds the movie clock until the test's movie is closed; PlayFrames then
    // moves it on.
    void HoldClock() { mClock.emplace(); }

    // Passes of the movie job, each 50 ms of the held movie clock after the last.
    void PlayFrames(int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            MacStandIn::AdvanceMovieClock(0.05);
            mWrapper.Update(0.05f);
            mWrapper.RenderMovieFrame(nullptr);
        }
    }

    PlatformWrapperDX& mWrapper = PlatformWrapperDX::Instance();
    Morvek::RegionManager mRegion;
    ScriptedInput mInput;
    std::filesystem::path mPrevious;
    std::filesystem::path mRoot;   // this process's data folder
    std::optional<MacStandIn::HeldMovieClock> mClock;
};

using MovieWrapperTest = MovieFixture<::testing::Test>;

} // namespace MovieTesting
