// The movie queue, the subtitle names a movie gives and the loading
// screen's text.
#include "engine/root/AssetHandlers.h"
#include "game/components/CampaignState.h"
#include "engine/root/EngineServices.h"
#include "engine/root/EngineStartup.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/MovieQueue.h"
#include "engine/root/tests/EngineTestSupport.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/UI/RegionManager.h"

#include "input/PlatformWrapperDX.h"
#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

TEST(MovieQueue, NineQueuedMoviesKeepTheFirstEightAsCopies)
{
    MorvekEngine engine;
    std::string name;
    for (int i = 1; i <= 9; ++i) {
        name = "FMV\\story" + std::to_string(i) + ".wmv";
        EXPECT_EQ(engine.QueueMovie(name.c_str()), i <= 8) << i;
    }
    name = "overwritten";
    EXPECT_EQ(engine.movieCount, 8);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(engine.TakeQueuedMovie(), "FMV\\story" + std::to_string(i) + ".wmv");
    EXPECT_EQ(engine.movieCount, 0);
    EXPECT_EQ(engine.TakeQueuedMovie(), "");
}

TEST(MovieQueue, PlayingTheQueueEmptiesItAndSkipsMoviesThatCannotOpen)
{
    MorvekEngine engine;
    engine.QueueMovie("FMV\\missing1.wmv");
    engine.QueueMovie("FMV\\missing2.wmv");
    engine.loadingScreenUp = true;  // the loading screen plays them during a load
    MorvekPlayQueuedMovies(&engine);
    EXPECT_EQ(engine.movieCount, 2);
    engine.loadingScreenUp = false;
    MorvekPlayQueuedMovies(&engine);
    EXPECT_EQ(engine.movieCount, 0);
    EXPECT_TRUE(engine.hudHidden);
    EXPECT_TRUE(engine.idleTimerEnabled);
}

// A movie named with ".wmv" plays the movie of that name; the queue returns
// once it has played to its end.
TEST(MovieQueue, AQueuedMoviePlaysToItsEndAtTheEndOfTheFrame)
{
    MorvekEngine engine;
    const std::string name = std::string(QO_TEST_MOVIE_FOLDER) + "/intro.wmv";
    engine.QueueMovie(name.c_str());
    int textCalls = 0;
    static int* calls = nullptr;
    calls = &textCalls;
    PlatformWrapperDX::Instance().SetAssetCallbacks([](float, bool) { ++*calls; }, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    MorvekPlayQueuedMovies(&engine);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PlatformWrapperDX::Instance().SetAssetCallbacks(nullptr, nullptr, nullptr);
    EXPECT_GE(seconds, 0.8);  // a one-second clip
    EXPECT_GT(textCalls, 0);
    EXPECT_FALSE(PlatformWrapperDX::Instance().IsMoviePlaying());
    EXPECT_FALSE(engine.moviePlaying);
    EXPECT_EQ(engine.movieCount, 0);
    PlatformWrapperDX::Instance().StopMovie();
}

TEST(MovieQueue, SubtitlesAreNamedAfterTheMovieInItsFolder)
{
    const struct {
        const char* movie;
        const char* subtitles;
    } cases[] = {
        {"FMV\\intro_fr.wmv", "intro_fr.subtitle.xml"},
        {"FMV\\FMV-LoadScreen.wmv", "FMV-LoadScreen.subtitle.xml"},
        {"intro.wmv", ""},
        {"FMV\\intro.bik", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MorvekSubtitleAssetName(c.movie), c.subtitles) << c.movie;
    EXPECT_EQ(MorvekSubtitleAssetName(nullptr), "");
}

TEST(MovieQueue, TheLanguageTokenBecomesTheLanguageOrDisappears)
{
    Morvek::RegionManager region;
    const struct {
        const char* language;
        const char* expanded;
    } cases[] = {{"fr", "FMV\\intro_fr.wmv"}, {"pl", "FMV\\intro_pl.wmv"}, {"en", "FMV\\intro.wmv"}, {"jp", "FMV\\intro.wmv"}};
    for (const auto& c : cases) {
        region.SetLanguage(c.language);
        char out[64];
        const int length = region.ExpandLanguageTokens(out, sizeof out, "FMV\\intro$(_L).wmv", false);
        EXPECT_STREQ(out, c.expanded) << c.language;
        EXPECT_EQ(length, int(std::strlen(c.expanded)));
    }
    region.SetLanguage("fr");
    char small[8];
    region.ExpandLanguageTokens(small, sizeof small, "FMV\\intro$(_L).wmv", false);
    EXPECT_STREQ(small, "FMV\\int");
    char plain[64];
    region.ExpandLanguageTokens(plain, sizeof plain, "FMV\\intro$(_L).wmv", true);
    EXPECT_STREQ(plain, "FMV\\intro.wmv");
}

class MovieSubtitleTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        EngineTest::RegisterEngineAssetTypes();
        region.SetLanguage("fr");
        Morvek::gpRegionManager = &region;
    }
    void TearDown() override
    {
        MorvekPrepareMovie("");
        Morvek::gpRegionManager = nullptr;
        CatalogTest::TearDown();
    }
    static std::string Subtitles(const char* id, const char* start, const char* end)
    {
        return std::string("<FmvSubtitles><subtitles><FmvSubtitle><sSubtitleId>") + id + "</sSubtitleId><fStart>" + start +
               "</fStart><fEnd>" + end + "</fEnd></FmvSubtitle></subtitles></FmvSubtitles>";
    }
    void StartWithSubtitles()
    {
        WritePack("movies", {Asset("Shared/Movies/intro_fr.subtitle.xml", ASSET_TYPE_FMVSUBTITLES, Subtitles("INTRO_LINE", "0.5", "2")),
                             Asset("Shared/Movies/intro_de.subtitle.xml", ASSET_TYPE_FMVSUBTITLES, Subtitles("INTRO_DE", "0", "1"))});
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "movies"));
    }
    Morvek::RegionManager region;
};

TEST_F(MovieSubtitleTest, AFrenchMovieFindsItsFrenchSubtitlesAndShowsTheirLinesInTime)
{
    StartWithSubtitles();
    MorvekPrepareMovie("FMV\\intro_fr.wmv");
    const Morvek::DefFmvSubtitles* subtitles = MorvekCurrentSubtitles();
    ASSERT_NE(subtitles, nullptr);
    ASSERT_EQ(subtitles->mSubtitleCount, 1u);
    EXPECT_STREQ(subtitles->subtitles[0].sSubtitleId, "INTRO_LINE");
    EXPECT_EQ(MorvekFindSubtitle(subtitles, 0.5f), nullptr);  // strictly inside
    EXPECT_EQ(MorvekFindSubtitle(subtitles, 1.0f), &subtitles->subtitles[0]);
    EXPECT_EQ(MorvekFindSubtitle(subtitles, 2.0f), nullptr);

    MorvekPrepareMovie("FMV\\outro.wmv");
    EXPECT_EQ(MorvekCurrentSubtitles(), nullptr);
}

// The campaign keeps its movie names in the player's language; the
// subtitles follow the localised name.
TEST_F(MovieSubtitleTest, ATokenMovieNameInFrenchFindsTheFrenchSubtitles)
{
    StartWithSubtitles();
    const std::string movie = Morvek::LocaliseMovieName("FMV\\intro$(_L).wmv");
    EXPECT_EQ(movie, "FMV\\intro_fr.wmv");
    EXPECT_EQ(MorvekSubtitleAssetName(movie.c_str()), "intro_fr.subtitle.xml");
    MorvekPrepareMovie(movie.c_str());
    ASSERT_NE(MorvekCurrentSubtitles(), nullptr);
    EXPECT_STREQ(MorvekCurrentSubtitles()->subtitles[0].sSubtitleId, "INTRO_LINE");

    region.SetLanguage("en");  // the token disappears: no English subtitles in the pack
    MorvekPrepareMovie(Morvek::LocaliseMovieName("FMV\\intro$(_L).wmv").c_str());
    EXPECT_EQ(MorvekCurrentSubtitles(), nullptr);
}

// Each movie played is prepared, which loads its subtitles: the ninth name
// queued never was.
TEST_F(MovieSubtitleTest, NineQueuedMoviesPlayTheFirstEight)
{
    std::vector<LevelPackAsset> assets;
    for (int i = 1; i <= 9; ++i)
        assets.push_back(Asset("Shared/Movies/story" + std::to_string(i) + ".subtitle.xml", ASSET_TYPE_FMVSUBTITLES,
                               Subtitles("LINE", "0", "1")));
    WritePack("movies", assets);
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "movies"));

    MorvekEngine engine;
    for (int i = 1; i <= 9; ++i)
        engine.QueueMovie(("FMV\\story" + std::to_string(i) + ".wmv").c_str());
    MorvekPlayQueuedMovies(&engine);  // no movie file exists: each is prepared, then skipped
    EXPECT_EQ(engine.movieCount, 0);
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "Shared/Movies/story" + std::to_string(i) + ".subtitle.xml";
        const AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(name.c_str()), ASSET_TYPE_FMVSUBTITLES);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->HasFlag(kAssetItemHasHadData), i <= 8) << name;
    }
}

TEST_F(MovieSubtitleTest, PreloadingATokenNameLoadsTheSubtitlesOfEveryLanguage)
{
    StartWithSubtitles();
    MorvekPrepareMovieSubtitles("FMV\\intro$(_L).wmv");
    for (const char* name : {"Shared/Movies/intro_fr.subtitle.xml", "Shared/Movies/intro_de.subtitle.xml"}) {
        const AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(name), ASSET_TYPE_FMVSUBTITLES);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_NE(item->mData, nullptr) << name;
    }
}

TEST(LoadingScreenText, TheFirstTextIsTheLoadingLineAndTheFadeKeepsItsFloor)
{
    MorvekResetLoadingScreenText();
    MorvekLoadingScreenText(0.9f, true);
    EXPECT_EQ(MorvekLoadingScreenTextId(), NameCrc("LOADINGSCREEN_LOADING"));
    EXPECT_FLOAT_EQ(MorvekLoadingScreenFade(), 0.9f);
    MorvekLoadingScreenSkipRefused();
    EXPECT_FLOAT_EQ(MorvekLoadingScreenFade(), 1.5f);
    for (int i = 0; i < 5; ++i)
        MorvekLoadingScreenText(0.9f, true);
    EXPECT_GE(MorvekLoadingScreenFade(), 0.9f);
    EXPECT_EQ(MorvekLoadingScreenTextId(), NameCrc("LOADINGSCREEN_LOADING"));  // the first hint waits 3 s
    MorvekResetLoadingScreenText();
    EXPECT_EQ(MorvekLoadingScreenTextId(), 0u);
}

// A hint's choice is one step of the global generator, the index of
// (f - 1) x 38 with f the float of the step's top bits; given a seed of
// their own (a run with a fixed seed), the hints step that one the same way
// and leave the global generator where it was, and without a seed they are
// back on the global one.
TEST(LoadingScreenText, AHintStepsTheGlobalGeneratorUnlessTheHintsHaveASeedOfTheirOwn)
{
    const uint32_t before = VintraMath::GetRandomSeed();
    // The index the generator's next float gives, stepping it from `seed`.
    const auto indexAfter = [](uint32_t seed) {
        VintraMath::SetRandomSeed(seed);
        return int(VintraMath::RandomFloat() * float(kLoadingHintCount) - 1e-6f);
    };
    constexpr uint32_t kGlobal = 0xFACADEu, kOwn = 0x2468ACEu;
    const uint32_t kOwnOnce = kOwn * 1664525u + 1013904223u;
    struct Case {
        const char* what;
        std::optional<uint32_t> hintSeed;
        int first, second;        // the two hints drawn one after the other
        uint32_t globalAfter;     // where the global generator stands after them
    } const cases[] = {
        {"on the global generator", std::nullopt, indexAfter(kGlobal), indexAfter(kGlobal * 1664525u + 1013904223u),
         (kGlobal * 1664525u + 1013904223u) * 1664525u + 1013904223u},
        {"with a seed of their own", kOwn, indexAfter(kOwn), indexAfter(kOwnOnce), kGlobal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MorvekSetLoadingHintSeed(c.hintSeed);
        VintraMath::SetRandomSeed(kGlobal);
        EXPECT_EQ(MorvekNextLoadingHint(), c.first);
        EXPECT_EQ(MorvekNextLoadingHint(), c.second);
        EXPECT_EQ(VintraMath::GetRandomSeed(), c.globalAfter);
    }
    MorvekSetLoadingHintSeed(std::nullopt);
    VintraMath::SetRandomSeed(kGlobal);
    MorvekNextLoadingHint();
    EXPECT_NE(VintraMath::GetRandomSeed(), kGlobal) << "no seed: the hints step the global generator again";
    VintraMath::SetRandomSeed(before);
}

TEST(LoadingScreenText, TheIconFadesInUntilTheFadeReachesFourFifthsAndNeverPassesNinetyPercent)
{
    struct Case {
        float fade;
        int alpha;
    } const cases[] = {{0.0f, 0}, {0.4f, 114}, {0.8f, 229}, {0.9f, 229}, {1.5f, 229}};
    for (const Case& c : cases)
        EXPECT_EQ(MorvekLoadingIconAlpha(c.fade), c.alpha) << c.fade;
}

// The loading screen's worker plays a story movie queued before the load,
// then loops the loading movie until the load is done; the movie then stays
// for 30 more frames (it has been up for more than 60 already).
class LoadingScreenJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        mFolder = fs::path(::testing::TempDir()) / ("loading-screen-" + std::to_string(::getpid()));
        fs::create_directories(mFolder / "FMV");
        for (const char* name : {"FMV-LoadScreen.mov", "story.mov"})
            fs::copy_file(std::string(QO_TEST_MOVIE_FOLDER) + "/intro.mov", mFolder / "FMV" / name,
                          fs::copy_options::overwrite_existing);
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
        JOVMultiprocInit(nullptr, nullptr);
        mMultiprocWasEnabled = JOVMultiprocIsEnabled();
        JOVMultiprocSetEnabled(true);
        gStorySteps = 0;
        gLoopSteps = 0;
        gStoryAfterLoop = false;
        PlatformWrapperDX::Instance().SetAssetCallbacks(
            [](float, bool looping) {
                if (looping)
                    ++gLoopSteps;
                else if (++gStorySteps, gLoopSteps > 0)
                    gStoryAfterLoop = true;
            },
            nullptr, nullptr);
    }
    void TearDown() override
    {
        PlatformWrapperDX::Instance().SetAssetCallbacks(nullptr, nullptr, nullptr);
        // A later test's world load would otherwise hand its loading screen to the workers.
        JOVMultiprocSetEnabled(mMultiprocWasEnabled);
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mFolder);
    }
    bool mMultiprocWasEnabled = false;
    // The service steps of the movie job, by the movie's looping flag.
    static inline std::atomic<int> gStorySteps{0}, gLoopSteps{0};
    static inline std::atomic<bool> gStoryAfterLoop{false};
    QEL::CoreInitialisedForTest mCore;       // worker threads are made once the shell has started
    std::filesystem::path mFolder, mPrevious;
};

TEST_F(LoadingScreenJobTest, AQueuedStoryMoviePlaysFirstThenTheLoadingMovieLoopsUntilTheLoadIsDone)
{
    ASSERT_TRUE(JOVMultiprocHasIdleWorker());
    MorvekEngine engine;
    engine.QueueMovie("FMV\\story.wmv");
    MorvekBeginLoadingScreen(&engine);
    ASSERT_TRUE(engine.loadingScreenUp);
    EXPECT_TRUE(MorvekLoadingScreenJobRunning());
    MorvekBeginLoadingScreen(&engine);   // a second start does nothing

    // The "load": runs until the loading movie has looped past its first second.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) &&
           !(std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2500) && gLoopSteps > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.movieCount, 0);
    EXPECT_TRUE(PlatformWrapperDX::Instance().IsMoviePlaying()) << "the loading movie loops";

    const auto finish = std::chrono::steady_clock::now();
    MorvekFinishAsyncUIWork(&engine);
    const double tail = std::chrono::duration<double>(std::chrono::steady_clock::now() - finish).count();
    EXPECT_GE(tail, 30 * 0.008) << "30 frames of at least 8 ms after the load";
    EXPECT_FALSE(engine.loadingScreenUp);
    EXPECT_TRUE(MorvekLoadingScreenJobFinished());
    EXPECT_FALSE(MorvekLoadingScreenJobRunning());
    EXPECT_FALSE(PlatformWrapperDX::Instance().IsMoviePlaying());

    // Story steps (not looping) come before every loading-movie step.
    EXPECT_GT(gStorySteps.load(), 0);
    EXPECT_GT(gLoopSteps.load(), 0);
    EXPECT_FALSE(gStoryAfterLoop.load()) << "the story movie plays first";
}

} // namespace
