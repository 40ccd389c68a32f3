/*
 * Plays a generated clip through the Bink calls and checks sizes, pixels, frame counts, sound
 * tracks and scales against known values. The playback tests hold the movie clock, so frames
 * change only when a test advances it, and then follow the order of a play loop: wait, do frame,
 * copy. Some tests look into the record behind HBINK to reach the QuickTime movie itself. The
 * sound track list and memory size are globals that outlast a test, so the tests that need them
 * set them first.
 */
#include "platform/movie/Bink.h"
#include "platform/movie/BinkMovie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFolder = QO_TEST_MOVIE_FOLDER;

// The generated clip: 64x48, ten frames at 10 per second; frame n has red 255
// left of x = 32, green 255 above y = 24 and blue 25 n; two sound tracks.
struct Rgb {
    int r, g, b;
};
// The colour of one pixel: (40, 10) in frame 9 is red 0, green 255, blue 225.
Rgb Expected(int x, int y, int frame)
{
    return {x < 32 ? 255 : 0, y < 24 ? 255 : 0, 25 * frame};
}

TEST(MovieFiles, BikNameOpensTheQuickTimeMovieAndFramesCopyAsBgraRows)
{
    const MacStandIn::HeldMovieClock clock;   // moved on only by the steps below
    HBINK bink = BinkOpen((kFolder + "/intro.bik").c_str(), BINKALPHA);
    ASSERT_NE(nullptr, bink);
    EXPECT_EQ(64u, bink->Width);
    EXPECT_EQ(48u, bink->Height);
    EXPECT_EQ(10u, bink->Frames);
    EXPECT_EQ(0u, bink->FrameNum);

    // newFrame starts out true in the record, so no drawing has to happen first.
    EXPECT_EQ(0, BinkWait(bink)) << "the first wait draws at once";
    EXPECT_EQ(0, BinkDoFrame(bink));
    EXPECT_EQ(0u, bink->FrameNum) << "no frame has passed yet";
    EXPECT_EQ(0, BinkShouldSkip(bink));

    // A pitch wider than a row: the bytes between rows stay as they were.
    const S32 pitch = 64 * 4 + 32;
    // The fill value 0xCD shows later which bytes the copy left alone.
    std::vector<uint8_t> texture(size_t(pitch) * 48, 0xCD);
    ASSERT_EQ(0, BinkCopyToBuffer(bink, texture.data(), pitch, 48, 0, 0, 0));
    // These rows and columns lie at the edges of the frame and on both sides of the colour borders
    // at x = 32 and y = 24.
    for (int y : {0, 23, 24, 47})
        for (int x : {0, 31, 32, 63}) {
            // Four bytes per pixel, blue first.
            const uint8_t* p = &texture[size_t(y) * pitch + x * 4];
            const Rgb e = Expected(x, y, 0);
            EXPECT_EQ(e.b, p[0]) << x << "," << y;
            EXPECT_EQ(e.g, p[1]) << x << "," << y;
            EXPECT_EQ(e.r, p[2]) << x << "," << y;
        }
    // With a pitch of 288, byte 256 is the first one past row 0, and the next line checks the last
    // byte of the whole buffer.
    EXPECT_EQ(0xCD, texture[64 * 4]);
    EXPECT_EQ(0xCD, texture[size_t(pitch) * 47 + 64 * 4 + 31]);
    // The first copy took the image and the clock has not moved, so there is no new one.
    EXPECT_EQ(-1, BinkCopyToBuffer(bink, texture.data(), pitch, 48, 0, 0, 0)) << "nothing new to copy";
    EXPECT_EQ(-1, BinkCopyToBuffer(bink, nullptr, pitch, 48, 0, 0, 0));

    EXPECT_EQ(1, BinkPause(bink, 1));
    EXPECT_EQ(1, BinkWait(bink)) << "a paused movie never draws";
    EXPECT_EQ(0, BinkPause(bink, 0));

    // Play to the end in steps of a quarter frame: frames advance with the
    // clock, each is drawn and copied once, and they stop at Frames.
    U32 copied = 0;
    // A frame lasts 0.1 seconds, four steps, so the ten frames need about 40; the limit of 100
    // ends the loop if the movie gets stuck.
    for (int step = 0; step < 100 && bink->FrameNum < bink->Frames; ++step) {
        MacStandIn::AdvanceMovieClock(0.025);
        if (BinkWait(bink) == 0) {
            BinkDoFrame(bink);
            if (BinkCopyToBuffer(bink, texture.data(), pitch, 48, 0, 0, 0) == 0)
                ++copied;
        }
    }
    EXPECT_EQ(bink->Frames, bink->FrameNum);
    // Frame 0 was copied before the loop.
    EXPECT_EQ(9u, copied) << "frames 1 to 9";
    // The blue byte of pixel (40, 10), which is 25 times the frame number.
    EXPECT_EQ(25 * 9, texture[size_t(pitch) * 10 + 40 * 4]) << "the last copy is the last frame";

    // Set by hand to 9, so the next step reaches 10 and rewinds.
    bink->FrameNum = bink->Frames - 1;
    BinkNextFrame(bink);
    EXPECT_EQ(0u, bink->FrameNum) << "past the last frame the movie rewinds";
    BinkClose(bink);
}

TEST(MovieFiles, TwentyFourBitFramesCopyWithRedAndBlueExchanged)
{
    const MacStandIn::HeldMovieClock clock;   // the first frame stays the one drawn
    HBINK bink = BinkOpen((kFolder + "/intro.bik").c_str(), 0);
    ASSERT_NE(nullptr, bink);
    ASSERT_EQ(0, BinkWait(bink));
    // A row needs 192 bytes; a pitch of 10 must be refused before anything is written. The refusal
    // also leaves the image in place for the full copy below.
    std::vector<uint8_t> narrow(10 * 48);
    EXPECT_EQ(-1, BinkCopyToBuffer(bink, narrow.data(), 10, 48, 0, 0, 0)) << "a pitch narrower than a row is refused";
    std::vector<uint8_t> texture(64 * 3 * 48, 0);
    ASSERT_EQ(0, BinkCopyToBuffer(bink, texture.data(), 64 * 3, 48, 0, 0, 0));
    const uint8_t* topLeft = &texture[0];
    EXPECT_EQ(0, topLeft[0]);   // blue
    EXPECT_EQ(255, topLeft[1]); // green
    EXPECT_EQ(255, topLeft[2]); // red
    // The last pixel, (63, 47), lies right of the red half and below the green half.
    const uint8_t* bottomRight = &texture[47 * 64 * 3 + 63 * 3];
    EXPECT_EQ(0, bottomRight[1]);
    EXPECT_EQ(0, bottomRight[2]);
    BinkClose(bink);
}

// Mapping the last ".bik" instead would look for "twice.bik.mov", which is not in the folder; the
// copy made here is "twice.mov.bik".
TEST(MovieFiles, NamesAreMappedOnlyAtTheirFirstBik)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::path(::testing::TempDir()) / ("bink-names-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(kFolder + "/intro.mov", folder / "twice.mov.bik", fs::copy_options::overwrite_existing);
    fs::copy_file(kFolder + "/intro.mov", folder / "plain.mov", fs::copy_options::overwrite_existing);
    for (const char* name : {"twice.bik.bik", "plain.mov"}) {
        HBINK bink = BinkOpen((folder / name).string().c_str(), BINKALPHA);
        EXPECT_NE(nullptr, bink) << name;
        BinkClose(bink);
    }
    EXPECT_EQ(nullptr, BinkOpen((folder / "missing.bik").string().c_str(), BINKALPHA));
    EXPECT_EQ(nullptr, BinkOpen(nullptr, 0));
    fs::remove_all(folder);
}

TEST(MovieFiles, SoundTrackListMutesTheOtherTracksOnlyWhenAsked)
{
    const U32 second = 1;
    BinkSetSoundTrack(1, &second);
    // The same list is in force both times; without BINKSNDTRACK it must have no effect, so the
    // first track stays enabled.
    for (const U32 flags : {BINKALPHA | BINKSNDTRACK, BINKALPHA}) {
        HBINK bink = BinkOpen((kFolder + "/intro.bik").c_str(), flags);
        ASSERT_NE(nullptr, bink);
        Track first = GetMovieIndTrackType(bink->movie, 1, AudioMediaCharacteristic, movieTrackCharacteristic);
        Track chosen = GetMovieIndTrackType(bink->movie, 2, AudioMediaCharacteristic, movieTrackCharacteristic);
        EXPECT_EQ(!(flags & BINKSNDTRACK), bool(GetTrackEnabled(first)));
        EXPECT_TRUE(GetTrackEnabled(chosen));
        BinkClose(bink);
    }
    // A later list replaces the earlier one.
    const U32 firstOnly = 0;
    BinkSetSoundTrack(1, &firstOnly);
    HBINK bink = BinkOpen((kFolder + "/intro.bik").c_str(), BINKALPHA | BINKSNDTRACK);
    ASSERT_NE(nullptr, bink);
    EXPECT_TRUE(GetTrackEnabled(GetMovieIndTrackType(bink->movie, 1, AudioMediaCharacteristic, movieTrackCharacteristic)));
    EXPECT_FALSE(GetTrackEnabled(GetMovieIndTrackType(bink->movie, 2, AudioMediaCharacteristic, movieTrackCharacteristic)));
    BinkClose(bink);
}

TEST(MovieFiles, VolumeAndRealtimeUseTheMovieScales)
{
    HBINK bink = BinkOpen((kFolder + "/intro.bik").c_str(), BINKALPHA);
    ASSERT_NE(nullptr, bink);
    BinkSetVolume(bink, 0, 32768);
    EXPECT_EQ(256, GetMovieVolume(bink->movie));
    BinkSetVolume(bink, 0, 0);
    EXPECT_EQ(0, GetMovieVolume(bink->movie));
    BINKREALTIME realtime;
    // Filled with ones so that a zero read afterwards must have been written by the call.
    std::memset(&realtime, 0xFF, sizeof realtime);
    BinkGetRealtime(bink, &realtime, 0);
    // Fourteen fields of four bytes.
    EXPECT_EQ(56u, sizeof realtime);
    EXPECT_EQ(600u, realtime.FrameRate);
    EXPECT_EQ(1u, realtime.FrameRateDiv);
    EXPECT_EQ(0u, realtime.Frames);
    BinkClose(bink);
}

TEST(MovieFiles, MemoryMoviesOpenFromTheGivenBytes)
{
    std::ifstream file(kFolder + "/intro.mov", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    QEL::SetBinkMemoryDataSize(U32(bytes.size()));
    HBINK bink = BinkOpen(bytes.data(), BINKALPHA | BINKFROMMEMORY);
    ASSERT_NE(nullptr, bink);
    EXPECT_EQ(10u, bink->Frames);
    BinkClose(bink);
    // Size 0 makes the next memory open fail, and leaves no old size behind for other tests.
    QEL::SetBinkMemoryDataSize(0);
    EXPECT_EQ(nullptr, BinkOpen(bytes.data(), BINKALPHA | BINKFROMMEMORY));
}

TEST(BinkSurfaceType, OnlyThe32BitFormatsAreAccepted)
{
    // 20 and 23 are the neighbours of the accepted 21 and 22.
    const struct {
        U32 format;
        S32 type;
    } cases[] = {{21, 3}, {22, 3}, {32, 3}, {33, 3}, {23, -1}, {20, -1}, {0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.type, QEL::BinkSurfaceTypeForFormat(c.format)) << c.format;
}

} // namespace
