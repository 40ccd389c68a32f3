// Full-screen movies of the platform services wrapper, played from a clip the
// test build makes in a data folder of its own ("FMV/clip.mov"), driven as
// the engine's movie job drives them: a service step and a drawn frame per
// pass. No device here: the movie decodes and advances without drawing.
#include "input/tests/MovieTestSupport.h"

#include "platform/movie/BinkMovie.h"

#include <QuickTime/Movies.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace MovieTesting;

TEST_F(MovieWrapperTest, AWmvNameOpensItsBikNameAndPlaysTheClipToItsEnd)
{
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, false), 1);
    EXPECT_EQ(mWrapper.GetMovieRequest(), PlatformWrapperDX::kMovieOpen);
    EXPECT_TRUE(mWrapper.IsMoviePlaying()) << "a pending request counts as playing";
    EXPECT_EQ(mWrapper.OpenMovie("FMV\\other.wmv", 0, false), 0) << "the first request is not carried out yet";
    EXPECT_EQ(mWrapper.GetMovieTime(), 0.0f);

    mWrapper.RenderMovieFrame(nullptr);
    const HBINK movie = mWrapper.GetOpenMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Width, 64u);
    EXPECT_EQ(movie->Frames, 10u);
    EXPECT_EQ(mWrapper.GetMovieRequest(), PlatformWrapperDX::kMovieNone);

    gCalls = {};
    const auto start = std::chrono::steady_clock::now();
    const int passes = PlayWhile([&] { return mWrapper.IsMoviePlaying(); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.8) << "a one-second clip";
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(mWrapper.GetOpenMovie(), nullptr) << "a movie that does not loop closes after its last frame";
    EXPECT_EQ(gCalls.drawn, passes - 1) << "every drawn frame but the closing one";
    EXPECT_EQ(gCalls.updates, passes);
    EXPECT_EQ(gCalls.lastFloor, 0.0f);
    EXPECT_FALSE(gCalls.lastLooping);
    EXPECT_EQ(mWrapper.GetMovieTime(), 0.0f);
}

TEST_F(MovieWrapperTest, AMissingMovieLeavesNoMovieOnceCarriedOut)
{
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\missing.wmv", 0, true), 1);
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_EQ(mWrapper.GetOpenMovie(), nullptr);
    EXPECT_FALSE(mWrapper.IsMoviePlaying());
    EXPECT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, false), 1) << "the next request is accepted";
}

TEST_F(MovieWrapperTest, RequestsWithoutAMovieReturnZeroAndQueueNothing)
{
    EXPECT_EQ(mWrapper.PauseMovie(), 0);
    EXPECT_EQ(mWrapper.ResumeMovie(), 0);
    EXPECT_EQ(mWrapper.StopMovie(), 0);
    EXPECT_EQ(mWrapper.GetMovieRequest(), PlatformWrapperDX::kMovieNone);
    EXPECT_FALSE(mWrapper.IsMoviePlaying());
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_EQ(gCalls.drawn, 1) << "with skipping not allowed an empty frame is still drawn";
    mWrapper.AllowMovieSkip(true);
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_EQ(gCalls.drawn, 1);
}

TEST_F(MovieWrapperTest, TheSoundTrackFollowsTheLanguageExceptForLogoMovies)
{
    const struct {
        const char* name;
        const char* language;
        uint32_t track;
    } cases[] = {
        {"FMV\\clip.bik", "fr", 1}, {"FMV\\clip.bik", "de", 2}, {"FMV\\clip.bik", "it", 3},
        {"FMV\\clip.bik", "es", 4}, {"FMV\\clip.bik", "DE", 2},  {"FMV\\clip.bik", "en", 0},
        {"FMV\\clip.bik", "pl", 0}, {"FMV\\Tessary.bik", "de", 0}, {"FMV\\ZizAra_4x3.bik", "fr", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlatformWrapperDX::MovieSoundTrack(c.name, c.language), c.track) << c.name << " " << c.language;

    // The clip has sound tracks 0 and 1: German asks for track 2 and hears
    // neither, English hears track 0, a logo movie keeps every track.
    CopyClip("Tessary");
    const struct {
        const char* name;
        const char* language;
        bool first, second;
    } opened[] = {{"FMV\\clip.wmv", "de", false, false}, {"FMV\\clip.wmv", "en", true, false}, {"FMV\\Tessary.wmv", "de", true, true}};
    for (const auto& o : opened) {
        mRegion.SetLanguage(o.language);
        ASSERT_EQ(mWrapper.OpenMovie(o.name, 0, false), 1);
        mWrapper.RenderMovieFrame(nullptr);
        const HBINK movie = mWrapper.GetOpenMovie();
        ASSERT_NE(movie, nullptr) << o.name;
        EXPECT_EQ(bool(GetTrackEnabled(GetMovieIndTrackType(movie->movie, 1, AudioMediaCharacteristic, movieTrackCharacteristic))), o.first)
            << o.name << " " << o.language;
        EXPECT_EQ(bool(GetTrackEnabled(GetMovieIndTrackType(movie->movie, 2, AudioMediaCharacteristic, movieTrackCharacteristic))), o.second)
            << o.name << " " << o.language;
        CloseNow();
    }
}

TEST_F(MovieWrapperTest, TheSoundStaysSilentForAboutNineDecodedFrames)
{
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, true), 1);
    mWrapper.RenderMovieFrame(nullptr);
    const HBINK movie = mWrapper.GetOpenMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(mWrapper.GetMovieVolume(), 0);
    EXPECT_EQ(GetMovieVolume(movie->movie), 0);

    // Every decoded frame steps the looping movie's frame number on.
    int decoded = 0, decodedAtFullVolume = -1;
    U32 frame = movie->FrameNum;
    PlayWhile([&] {
        if (movie->FrameNum != frame) {
            frame = movie->FrameNum;
            ++decoded;
        }
        if (decodedAtFullVolume < 0 && mWrapper.GetMovieVolume() != 0)
            decodedAtFullVolume = decoded;
        return decodedAtFullVolume < 0;
    });
    EXPECT_GE(decodedAtFullVolume, 8);
    EXPECT_LE(decodedAtFullVolume, 10);
    EXPECT_EQ(mWrapper.GetMovieVolume(), 32768);
    EXPECT_EQ(GetMovieVolume(movie->movie), 256) << "full volume on the movie";
}

TEST_F(MovieWrapperTest, MovieTimeIsTheFrameOverTheRate)
{
    HoldClock();
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, false), 1);
    mWrapper.RenderMovieFrame(nullptr);
    PlayFrames(11);   // the first pass starts the movie, ten more play 0.5 s
    BINKREALTIME now{};
    BinkGetRealtime(mWrapper.GetOpenMovie(), &now, 0);
    const float time = mWrapper.GetMovieTime();
    EXPECT_FLOAT_EQ(time, float(now.FrameNum) / float(now.FrameRate));
    EXPECT_FLOAT_EQ(time, 0.5f);
}

TEST_F(MovieWrapperTest, ALoopingMovieNeverClosesByItselfAndStopsAtTheNextFrame)
{
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, true), 1);
    mWrapper.RenderMovieFrame(nullptr);
    const auto start = std::chrono::steady_clock::now();
    PlayWhile([&] { return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1600); });
    EXPECT_NE(mWrapper.GetOpenMovie(), nullptr);
    EXPECT_TRUE(mWrapper.IsMoviePlaying());
    EXPECT_EQ(gCalls.lastFloor, 0.9f);
    EXPECT_TRUE(gCalls.lastLooping);

    EXPECT_EQ(mWrapper.StopMovie(), 1);
    EXPECT_NE(mWrapper.GetOpenMovie(), nullptr) << "carried out at the next frame";
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_EQ(mWrapper.GetOpenMovie(), nullptr);
    EXPECT_FALSE(mWrapper.IsMoviePlaying());
}

TEST_F(MovieWrapperTest, PauseHoldsTheMovieTimeUntilResumed)
{
    HoldClock();
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, true), 1);
    mWrapper.RenderMovieFrame(nullptr);
    PlayFrames(7);   // the first pass starts the movie, six more play 0.3 s
    EXPECT_EQ(mWrapper.PauseMovie(), 1);
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_EQ(mWrapper.GetMovieRequest(), PlatformWrapperDX::kMovieNone);
    const float paused = mWrapper.GetMovieTime();
    EXPECT_FLOAT_EQ(paused, 0.3f);
    MacStandIn::AdvanceMovieClock(0.2);
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_FLOAT_EQ(mWrapper.GetMovieTime(), paused);
    EXPECT_EQ(mWrapper.ResumeMovie(), 1);
    mWrapper.RenderMovieFrame(nullptr);
    MacStandIn::AdvanceMovieClock(0.2);
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_FLOAT_EQ(mWrapper.GetMovieTime(), 0.5f) << "on from where it was paused";
}

TEST_F(MovieWrapperTest, AnyPressSkipsWhenAllowedAndIsRefusedOncePerPressOtherwise)
{
    for (const Press press : {Press::kKey, Press::kMouseButton, Press::kPadButton}) {
        SCOPED_TRACE(int(press));
        gCalls = {};
        ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, true), 1);
        mWrapper.RenderMovieFrame(nullptr);
        ASSERT_NE(mWrapper.GetOpenMovie(), nullptr);

        // Not allowed: the press is refused once, holding it refuses nothing more.
        mInput.Hold(press);
        mWrapper.Update(0.033f);
        mWrapper.Update(0.033f);
        EXPECT_EQ(gCalls.refused, 1);
        mInput.Release();
        mWrapper.Update(0.033f);
        mInput.Hold(press);
        mWrapper.Update(0.033f);
        EXPECT_EQ(gCalls.refused, 2) << "a second press";
        mInput.Release();
        mWrapper.Update(0.033f);
        mWrapper.RenderMovieFrame(nullptr);
        EXPECT_NE(mWrapper.GetOpenMovie(), nullptr);

        // Allowed: the press stops the movie at the next frame.
        mWrapper.AllowMovieSkip(true);
        mInput.Hold(press);
        mWrapper.Update(0.033f);
        mInput.Release();
        EXPECT_EQ(gCalls.refused, 2);
        EXPECT_EQ(mWrapper.GetMovieRequest(), PlatformWrapperDX::kMovieStop);
        mWrapper.RenderMovieFrame(nullptr);
        EXPECT_EQ(mWrapper.GetOpenMovie(), nullptr);
        EXPECT_FALSE(mWrapper.IsMoviePlaying());

        // Without a movie the handler hears nothing.
        mInput.Hold(press);
        mWrapper.Update(0.033f);
        mInput.Release();
        mWrapper.Update(0.033f);
        EXPECT_EQ(gCalls.refused, 2);
    }
}

TEST_F(MovieWrapperTest, AnOpenRequestReplacesThePlayingMovie)
{
    CopyClip("second");
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\clip.wmv", 0, true), 1);
    mWrapper.RenderMovieFrame(nullptr);
    const HBINK first = mWrapper.GetOpenMovie();
    ASSERT_NE(first, nullptr);
    mWrapper.AllowMovieSkip(true);
    ASSERT_EQ(mWrapper.OpenMovie("FMV\\second.wmv", 0, false), 1);
    mWrapper.RenderMovieFrame(nullptr);
    EXPECT_NE(mWrapper.GetOpenMovie(), nullptr);
    mInput.Hold(Press::kKey);
    mWrapper.Update(0.033f);
    mInput.Release();
    EXPECT_EQ(gCalls.refused, 1) << "opening clears the skip permission";
    EXPECT_EQ(mWrapper.GetMovieRequest(), PlatformWrapperDX::kMovieNone);
}

} // namespace
