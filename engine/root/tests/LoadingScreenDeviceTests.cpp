// The loading screen drawn by a worker through the renderer's device while
// the main thread loads a pack whose textures it makes on the same device:
// both sides use the GL context only between its acquire and release.
#include "engine/root/EngineServices.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/PackFixtures.h"
#include "JovTech/System/MorvekRenderer/Model/ModelAssetTypes.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "JovTech/System/MorvekRenderer/tests/ModelFixtures.h"
#include "input/MorvekInput.h"
#include "input/PlatformWrapperDX.h"
#include "platform/win32/ShellSupport.h"

#include <OpenGL/gl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::atomic<int> gFramesDrawn{0};
std::atomic<int> gTexturesMade{0};

// The texture handler of the test pack: a 16 x 16 texture filled from the
// asset's bytes, made and freed under the device's context.
void* LoadTexture(AssetCatalogItem* item, uint32_t flags)
{
    uint32_t size = 0;
    void* bytes = AssetCatalog::ReadAssetData(item, flags, &size);
    const uint8_t fill = bytes && size ? static_cast<const uint8_t*>(bytes)[0] : 0;
    AssetCatalog::FreeAssetData(bytes);
    Morvek::Device* device = Morvek::Device::Instance();
    device->AcquireContext();
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(device->CreateTextureAndCheckWithSEH(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            for (int row = 0; row < 16; ++row)
                std::memset(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, fill, 16 * 4);
            texture->UnlockRect(0);
        }
        ++gTexturesMade;
    }
    device->ReleaseContext();
    return texture;
}

void UnloadTexture(AssetCatalogItem* item, uint32_t, bool)
{
    Morvek::Device* device = Morvek::Device::Instance();
    device->AcquireContext();
    if (item->mData)
        static_cast<IDirect3DTexture9*>(item->mData)->Release();
    device->ReleaseContext();
    item->mData = nullptr;
}

// The game's input object without its devices: each poll counts the thread
// it ran on.
class PollCountingInput : public MorvekInput {
public:
    PollCountingInput() { m_initialised = true; }
    ~PollCountingInput() override { m_initialised = false; }
    uint32_t PollDevices() override
    {
        (std::this_thread::get_id() == mMain ? mainPolls : otherPolls)++;
        return kInputOk;
    }
    const std::thread::id mMain = std::this_thread::get_id();
    std::atomic<int> mainPolls{0}, otherPolls{0};
};

// What the platform wrapper's save callbacks saw: how many answers, and the
// thread of the last.
std::atomic<int> gSaveAnswers{0};
std::mutex gAnsweredOnLock;
std::thread::id gAnsweredOn;
void RecordSaveAnswer(PlatformWrapperBase::SaveDataStatus, void*)
{
    std::lock_guard<std::mutex> hold(gAnsweredOnLock);
    gAnsweredOn = std::this_thread::get_id();
    ++gSaveAnswers;
}
void IgnoreSaveError(PlatformWrapperBase::SaveDataError, void*) {}

// A windowed 64 x 64 device over the Direct3D layer itself, whose context
// the threads hand to each other.
class LoadingScreenDeviceTest : public renderer_test::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        device = Morvek::Device::Instance();
        renderer_test::InitRecord record(64, 64);
        ASSERT_TRUE(device->Init(record.params, nullptr, 0, "loading screen test"));
        char pattern[] = "/tmp/qo-loading-screen-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        fs::create_directories(mRoot / "FMV");
        fs::create_directories(mRoot / "LevelPacks");
        fs::copy_file(std::string(QO_TEST_MOVIE_FOLDER) + "/intro.mov", mRoot / "FMV" / "FMV-LoadScreen.mov");
        mPrevious = fs::current_path();
        fs::current_path(mRoot);
        ResetDefAssetRegistry();
        RegisterBuiltinAssetTypes();
        JOVMultiprocInit(nullptr, nullptr);
        JOVMultiprocSetEnabled(true);
        gFramesDrawn = 0;
        gTexturesMade = 0;
        PlatformWrapperDX::Instance().SetAssetCallbacks(nullptr, [] { ++gFramesDrawn; }, nullptr);
    }

    void TearDown() override
    {
        PlatformWrapperDX::Instance().SetAssetCallbacks(nullptr, nullptr, nullptr);
        AssetCatalog::Shutdown();
        ResetDefAssetRegistry();
        fs::current_path(mPrevious);
        fs::remove_all(mRoot);
        device->Shutdown();
        PlatformTest::TearDown();
    }

    // A level pack of textures, as a world load opens one.
    void WriteTexturePack(const std::string& name, int count)
    {
        std::vector<LevelPackAsset> assets;
        for (int i = 0; i < count; ++i)
            assets.push_back({"Plenk/Textures/t" + std::to_string(i) + ".dds", ASSET_TYPE_TEXTURE,
                              std::vector<uint8_t>(64, uint8_t(i * 16)), 0, 0});
        WritePack(name, assets);
    }

    void WritePack(const std::string& name, const std::vector<LevelPackAsset>& assets)
    {
        const std::vector<uint8_t> bytes = BuildPack(name, assets);
        ASSERT_FALSE(bytes.empty());
        std::ofstream("LevelPacks/" + name + "_pc.lp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                               std::streamsize(bytes.size()));
    }

    QEL::CoreInitialisedForTest mCore;   // worker threads are made once the shell has started
    Morvek::Device* device = nullptr;
    fs::path mRoot, mPrevious;
};

TEST_F(LoadingScreenDeviceTest, AMovieDrawnByTheWorkerWhileTheMainThreadLoadsAPackGivesNoGLError)
{
    constexpr int kTextures = 12;
    WriteTexturePack("room", kTextures);
    ASSERT_TRUE(JOVMultiprocHasIdleWorker());

    MorvekEngine engine;
    MorvekBeginLoadingScreen(&engine);   // the main thread hands the context over
    ASSERT_TRUE(engine.loadingScreenUp);

    // The load: open the pack and make every texture, over and over, for a while.
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    AssetCatalog::SetLoadCallback(AssetCallbackSlot::Texture, LoadTexture);
    AssetCatalog::SetUnloadCallback(AssetCallbackSlot::Texture, UnloadTexture);
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1200) || gFramesDrawn < 10) {
        for (int i = 0; i < kTextures; ++i) {
            const std::string path = "Plenk/Textures/t" + std::to_string(i) + ".dds";
            AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(path.c_str()), ASSET_TYPE_TEXTURE);
            ASSERT_NE(item, nullptr) << path;
            ASSERT_NE(AssetCatalog::LockAsset(item), nullptr) << path;
            AssetCatalog::UnlockAsset(item);
            AssetCatalog::UnloadAsset(item, false);
        }
        ++rounds;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            break;
    }

    MorvekFinishAsyncUIWork(&engine);   // waits for the job and takes the context back
    EXPECT_FALSE(engine.loadingScreenUp);
    EXPECT_FALSE(PlatformWrapperDX::Instance().IsMoviePlaying());
    EXPECT_GE(gFramesDrawn.load(), 10);
    EXPECT_EQ(gTexturesMade.load(), rounds * kTextures);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The main thread holds the context again: it draws.
    device->Clear(Morvek::kClearTarget, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(renderer_test::DeviceTest::ReadPixel(5, 5)[1], 255);
}

// The renderer's own model handlers, installed as a world load installs them,
// make and free vertex and index buffers on the loading thread while the
// worker draws: they take the context for that work themselves.
TEST_F(LoadingScreenDeviceTest, ModelsLoadedThroughTheRendererHandlersWhileTheWorkerDrawsGiveNoGLError)
{
    constexpr int kModels = 6;
    std::vector<LevelPackAsset> assets;
    for (int i = 0; i < kModels; ++i)
        assets.push_back({"Plenk/Models/m" + std::to_string(i) + ".gto", ASSET_TYPE_GTO_MODEL,
                          ModelFixtures::Bytes(i % 2 ? ModelFixtures::TwoStreams() : ModelFixtures::OneMesh()), 0, 0});
    WritePack("models", assets);
    ASSERT_TRUE(JOVMultiprocHasIdleWorker());

    MorvekEngine engine;
    MorvekBeginLoadingScreen(&engine);
    ASSERT_TRUE(engine.loadingScreenUp);
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    Morvek::InstallModelAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "models"));
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(800) || gFramesDrawn < 5) {
        for (const LevelPackAsset& asset : assets) {
            AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(asset.path.c_str()), ASSET_TYPE_GTO_MODEL);
            ASSERT_NE(item, nullptr) << asset.path;
            auto* model = static_cast<Morvek::Model*>(AssetCatalog::LockAsset(item));
            ASSERT_NE(model, nullptr) << asset.path;
            EXPECT_GE(model->meshCount, 1);
            AssetCatalog::UnlockAsset(item);
            AssetCatalog::UnloadAsset(item, false);
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            break;
    }

    MorvekFinishAsyncUIWork(&engine);
    EXPECT_FALSE(engine.loadingScreenUp);
    EXPECT_GE(gFramesDrawn.load(), 5);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    device->Clear(Morvek::kClearTarget, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(renderer_test::DeviceTest::ReadPixel(5, 5)[2], 255);
}

// A movie queued for the end of the frame plays on a worker that takes the
// context the main thread hands over, and the main thread draws again after.
TEST_F(LoadingScreenDeviceTest, AQueuedMoviePlaysOnAWorkerAndTheMainThreadTakesTheContextBack)
{
    ASSERT_TRUE(JOVMultiprocHasIdleWorker());
    MorvekEngine engine;
    engine.QueueMovie("FMV\\FMV-LoadScreen.wmv");
    const auto start = std::chrono::steady_clock::now();
    MorvekPlayQueuedMovies(&engine);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.8) << "the one-second clip plays to its end";
    EXPECT_EQ(engine.movieCount, 0);
    EXPECT_FALSE(engine.moviePlaying);
    EXPECT_GE(gFramesDrawn.load(), 5);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    device->Clear(Morvek::kClearTarget, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(renderer_test::DeviceTest::ReadPixel(5, 5)[0], 255);
}

// The load owns the input: while it runs, the loading screen's worker polls
// none of it, whatever the wrapper was given before, so the load's own polls
// and resets have it to themselves. Once the load is done the worker polls it
// for a skip until its job ends, and then the main thread has it back.
TEST_F(LoadingScreenDeviceTest, TheInputIsPolledByTheLoadWhileItRunsAndByTheWorkerOnlyAfterIt)
{
    ASSERT_TRUE(JOVMultiprocHasIdleWorker());
    PollCountingInput input;
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.SetMovieInput(&input);
    MorvekEngine engine;
    engine.input = &input;
    struct Lent {   // the engine deletes an input of its own; this one is the test's
        MorvekEngine& engine;
        ~Lent()
        {
            engine.input = nullptr;
            PlatformWrapperDX::Instance().SetMovieInput(nullptr);
        }
    } lent{engine};
    MorvekBeginLoadingScreen(&engine);
    ASSERT_TRUE(engine.loadingScreenUp);
    const auto start = std::chrono::steady_clock::now();
    while (gFramesDrawn < 10 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        input.Update(0.0f);   // the load's resets and polls, as the interface's loading makes them
        input.ResetControllerStates();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(gFramesDrawn.load(), 10);
    EXPECT_EQ(input.otherPolls.load(), 0) << "the worker polled the input while the load had it";
    EXPECT_GT(input.mainPolls.load(), 0);

    MorvekFinishAsyncUIWork(&engine);
    EXPECT_GT(input.otherPolls.load(), 0) << "after the load the worker polls for a skip";
    const int workerPolls = input.otherPolls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(input.otherPolls.load(), workerPolls) << "the job is over";
    platform.Update(0.0f);
    input.Update(0.0f);
    EXPECT_EQ(input.otherPolls.load(), workerPolls) << "the main thread has the input back";
}

// A save handed to the platform wrapper while the loading screen runs waits
// for the main thread: the worker's service steps leave it pending, and the
// main thread's next update writes it and calls the status callback there
// (the name, with a folder in it, makes the write fail at once: nothing is
// written, the answer is all this test reads).
TEST_F(LoadingScreenDeviceTest, ASaveHandedInDuringTheLoadingScreenIsServedAndAnsweredOnTheMainThread)
{
    ASSERT_TRUE(JOVMultiprocHasIdleWorker());
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    gSaveAnswers = 0;
    platform.SetSaveStatusCallback(RecordSaveAnswer);
    platform.SetSaveErrorCallback(IgnoreSaveError);
    static const char kData[] = "profile";
    PlatformWrapperBase::SaveRequest request;
    request.fileName = "no/such";
    request.data = kData;
    request.size = sizeof kData;

    MorvekEngine engine;
    MorvekBeginLoadingScreen(&engine);
    ASSERT_TRUE(engine.loadingScreenUp);
    platform.SetSaveDataTarget(0, &request);
    const auto start = std::chrono::steady_clock::now();
    while (gFramesDrawn < 10 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(gFramesDrawn.load(), 10);
    EXPECT_EQ(gSaveAnswers.load(), 0) << "the worker served the save";
    MorvekFinishAsyncUIWork(&engine);
    EXPECT_EQ(gSaveAnswers.load(), 0);

    platform.Update(0.0f);
    EXPECT_EQ(gSaveAnswers.load(), 1);
    {
        std::lock_guard<std::mutex> hold(gAnsweredOnLock);
        EXPECT_EQ(gAnsweredOn, std::this_thread::get_id());
    }
    platform.SetSaveDataTarget(0, nullptr);
    platform.SetSaveStatusCallback(nullptr);
    platform.SetSaveErrorCallback(nullptr);
}

} // namespace
