/*
 * Opens the generated test clip through NewMovieFromProperties, from a path or from memory, and
 * checks the box, sample times, pixels, clock and sound it yields. A test declares an OpenMovie,
 * fills it through Open with a location property, then calls MoviesTask to have a frame drawn into
 * the pixel buffer context. ExpectFrame takes that frame out and compares it with the pattern
 * computed by Expected. Cleanup rests on the OpenMovie destructor, so a test that stops at a
 * failed ASSERT still gives up its movie and contexts.
 */
#include "QuickTime/Movies.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The generated clip: 64x48, ten frames at 10 per second; frame n has red 255
// left of x = 32, green 255 above y = 24 and blue 25 n; two sound tracks.
struct Pixel {
    int r, g, b;
};

// The colour the clip should show at one point. Frame 2 at (31, 24) gives {255, 0, 50}: still left
// of 32, no longer above 24, and 25 * 2 of blue.
Pixel Expected(int x, int y, int frame)
{
    return {x < 32 ? 255 : 0, y < 24 ? 255 : 0, 25 * frame};
}

// Owns a movie and its two contexts. Open hands the movie this object's address for counting
// draws, so an OpenMovie must stay where it was declared while its movie lives.
struct OpenMovie {
    Movie movie = nullptr;
    QTVisualContextRef visual = nullptr;
    QTAudioContextRef audio = nullptr;
    int drawn = 0;

    ~OpenMovie()
    {
        DisposeMovie(movie);
        QTVisualContextRelease(visual);
        QTAudioContextRelease(audio);
    }
};

OSErr CountDrawing(Movie, long refCon)
{
    ++reinterpret_cast<OpenMovie*>(refCon)->drawn;
    return noErr;
}

// Creates the movie with a null visual context and attaches the real one last, so the drawing
// callback is already in place when there is somewhere to draw. On failure it returns before the
// callback and the pixel buffer are set up, leaving m.visual null.
OSStatus Open(OpenMovie& m, QTNewMoviePropertyElement location, OSType pixelFormat = k32BGRAPixelFormat)
{
    QTAudioContextCreateForAudioDevice(nullptr, nullptr, nullptr, &m.audio);
    QTVisualContextRef noVisual = nullptr;
    Boolean active = true;
    QTNewMoviePropertyElement properties[] = {
        location,
        {kQTPropertyClass_Context, kQTContextPropertyID_VisualContext, sizeof noVisual, &noVisual, 0},
        {kQTPropertyClass_NewMovieProperty, kQTNewMoviePropertyID_Active, sizeof active, &active, 0},
        {kQTPropertyClass_Context, kQTContextPropertyID_AudioContext, sizeof m.audio, &m.audio, 0},
    };
    const OSStatus status = NewMovieFromProperties(4, properties, 0, nullptr, &m.movie);
    if (status != noErr)
        return status;
    SetMovieDrawingCompleteProc(m.movie, 0, CountDrawing, reinterpret_cast<long>(&m));
    const QTPixelBufferContextAttributes attributes{pixelFormat, 64, 48, 16};
    EXPECT_EQ(noErr, QTPixelBufferContextCreate(nullptr, &attributes, &m.visual));
    SetMovieVisualContext(m.movie, m.visual);
    return status;
}

// The property holds the address of the caller's pointer variable, not the text itself, so that
// variable must outlive the use of the element. sizeof path is the size of the pointer, not the
// length of the string.
QTNewMoviePropertyElement FileLocation(const char* const& path)
{
    return {kQTPropertyClass_DataLocation, kQTDataLocationPropertyID_UTF8PosixPath, sizeof path, const_cast<const char**>(&path), 0};
}

// Takes the new image and checks it against the pattern of the given frame.
void ExpectFrame(OpenMovie& m, int frame)
{
    // An ASSERT that fails here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(QTVisualContextIsNewImageAvailable(m.visual, nullptr));
    CVImageBufferRef image = nullptr;
    ASSERT_EQ(noErr, QTVisualContextCopyImageForTime(m.visual, nullptr, nullptr, &image));
    ASSERT_NE(nullptr, image);
    ASSERT_EQ(64u, CVPixelBufferGetWidth(image));
    const size_t rowBytes = CVPixelBufferGetBytesPerRow(image);
    EXPECT_EQ(0u, rowBytes % 16);
    const auto* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(image));
    // The corners and both sides of each colour edge: columns 31 and 32, rows 23 and 24. An image
    // shifted by a single pixel or flipped would show.
    for (int y : {0, 23, 24, 47})
        for (int x : {0, 31, 32, 63}) {
            // Rows are stepped by the buffer's own row length, which may exceed 64 * 4 because of
            // alignment. The bytes of a pixel lie in the order blue, green, red, alpha.
            const uint8_t* p = base + y * rowBytes + x * 4;
            const Pixel e = Expected(x, y, frame);
            EXPECT_EQ(e.b, p[0]) << x << "," << y;
            EXPECT_EQ(e.g, p[1]) << x << "," << y;
            EXPECT_EQ(e.r, p[2]) << x << "," << y;
            EXPECT_EQ(255, p[3]);
        }
    CVPixelBufferRelease(image);
    // Copying the image out used it up, so nothing new is reported until the next draw.
    EXPECT_FALSE(QTVisualContextIsNewImageAvailable(m.visual, nullptr));
}

TEST(QuickTimeMovies, FileMovieReportsItsBoxSamplesAndDuration)
{
    OpenMovie m;
    const char* path = QO_TEST_CLIP;
    ASSERT_EQ(noErr, Open(m, FileLocation(path)));
    Rect box{};
    GetMovieBox(m.movie, &box);
    EXPECT_EQ(64, box.right - box.left);
    EXPECT_EQ(48, box.bottom - box.top);
    EXPECT_EQ(600, GetMovieTimeScale(m.movie));
    // Ten frames at 10 per second last one second, which is 600 units at this time scale, or 60
    // units a frame.
    EXPECT_EQ(600, GetMovieDuration(m.movie));

    const OSType eyes = VisualMediaCharacteristic;
    std::vector<TimeValue> starts;
    TimeValue t = 0;
    // The edge flag lets the sample that starts exactly at time 0 count. The searches in the loop
    // leave it out, so they move past t; a negative time ends the loop after 540.
    GetMovieNextInterestingTime(m.movie, nextTimeMediaSample | nextTimeEdgeOK, 1, &eyes, 0, fixed1, &t, nullptr);
    while (t >= 0) {
        starts.push_back(t);
        GetMovieNextInterestingTime(m.movie, nextTimeMediaSample, 1, &eyes, t, fixed1, &t, nullptr);
    }
    EXPECT_EQ((std::vector<TimeValue>{0, 60, 120, 180, 240, 300, 360, 420, 480, 540}), starts);

    EXPECT_NE(nullptr, GetMovieIndTrackType(m.movie, 1, AudioMediaCharacteristic, movieTrackCharacteristic));
    EXPECT_NE(nullptr, GetMovieIndTrackType(m.movie, 2, AudioMediaCharacteristic, movieTrackCharacteristic));
    EXPECT_EQ(nullptr, GetMovieIndTrackType(m.movie, 3, AudioMediaCharacteristic, movieTrackCharacteristic));
}

TEST(QuickTimeMovies, FramesFollowTheMovieClockIntoThePixelBuffer)
{
    // With the clock held, movie time moves only by AdvanceMovieClock, so the times below are
    // exact. Declared before the movie, it is also destroyed after it.
    const MacStandIn::HeldMovieClock clock;
    OpenMovie m;
    const char* path = QO_TEST_CLIP;
    ASSERT_EQ(noErr, Open(m, FileLocation(path)));
    MoviesTask(m.movie, 0);
    ExpectFrame(m, 0);
    EXPECT_EQ(1, m.drawn);
    MoviesTask(m.movie, 0);
    EXPECT_FALSE(QTVisualContextIsNewImageAvailable(m.visual, nullptr)) << "a stopped movie draws nothing new";

    StartMovie(m.movie);
    MacStandIn::AdvanceMovieClock(0.25);
    StopMovie(m.movie);
    MacStandIn::AdvanceMovieClock(0.25);
    MoviesTask(m.movie, 0);
    const TimeValue now = GetMovieTime(m.movie, nullptr);
    EXPECT_EQ(150, now) << "a quarter second played; the time stands while stopped";
    // 150 / 60 is 2.5, so frame 2, which covers 120 up to 180, is the one showing.
    ExpectFrame(m, 2);
    EXPECT_FALSE(IsMovieDone(m.movie));

    GoToBeginningOfMovie(m.movie);
    EXPECT_EQ(0, GetMovieTime(m.movie, nullptr));
    MoviesTask(m.movie, 0);
    ExpectFrame(m, 0);
}

TEST(QuickTimeMovies, SoundGoesToOpenAlFromTheFirstEnabledTrack)
{
    OpenMovie m;
    const char* path = QO_TEST_CLIP;
    ASSERT_EQ(noErr, Open(m, FileLocation(path)));
    // Track indices start at 1. With the first sound track off, the sound checked below has to
    // come from the second.
    SetTrackEnabled(GetMovieIndTrackType(m.movie, 1, AudioMediaCharacteristic, movieTrackCharacteristic), false);
    StartMovie(m.movie);
    MoviesTask(m.movie, 0);
    const auto state = MacStandIn::GetMovieSoundState(m.movie);
    EXPECT_GT(state.buffersQueued, 0);
    EXPECT_GE(state.framesQueued, 22050 / 2) << "half a second queued ahead";
    EXPECT_EQ(AL_PLAYING, state.sourceState);
    StopMovie(m.movie);
    EXPECT_EQ(AL_PAUSED, MacStandIn::GetMovieSoundState(m.movie).sourceState);

    SetTrackEnabled(GetMovieIndTrackType(m.movie, 2, AudioMediaCharacteristic, movieTrackCharacteristic), false);
    MoviesTask(m.movie, 0);
    EXPECT_EQ(0, MacStandIn::GetMovieSoundState(m.movie).sourceState) << "no enabled sound track, no sound";
}

TEST(QuickTimeMovies, MemoryMovieDecodesLikeTheFile)
{
    std::ifstream file(QO_TEST_CLIP, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    PointerDataRefRecord record{bytes.data(), Size(bytes.size())};
    // The data reference is a handle, a pointer to a pointer to the record. The bytes, record and
    // pointer are declared before the movie and so outlive it.
    char* recordAddress = reinterpret_cast<char*>(&record);
    QTNewMovieDataReference reference{&recordAddress, PointerDataHandlerSubType};
    OpenMovie m;
    ASSERT_EQ(noErr, Open(m, {kQTPropertyClass_DataLocation, kQTDataLocationPropertyID_DataReference, sizeof reference, &reference, 0}));
    EXPECT_EQ(600, GetMovieDuration(m.movie));
    MoviesTask(m.movie, 0);
    ExpectFrame(m, 0);
}

TEST(QuickTimeMovies, BadLocationsAndDataFailCleanly)
{
    struct Case {
        const char* path;
        OSStatus expected;
    };
    const std::string dir = std::string(QO_TEST_CLIP).substr(0, std::string(QO_TEST_CLIP).rfind('/'));
    const std::string notMovie = dir + "/not-a-movie.mov";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // movie is opened.
    std::ofstream(notMovie) << "this is not a movie";
    const Case cases[] = {
        {"/nonexistent/clip.mov", fnfErr},
        {notMovie.c_str(), invalidMovie},
        {"http://localhost/clip.mov", fnfErr}, // a name never selects a protocol
        {"", couldNotResolveDataRef},
    };
    for (const Case& c : cases) {
        Movie movie = nullptr;
        QTNewMoviePropertyElement location = FileLocation(c.path);
        EXPECT_EQ(c.expected, NewMovieFromProperties(1, &location, 0, nullptr, &movie)) << c.path;
        EXPECT_EQ(nullptr, movie);
    }
    // The same failure through the memory route: readable bytes that hold no movie.
    std::vector<char> garbage(4096, 'x');
    PointerDataRefRecord record{garbage.data(), Size(garbage.size())};
    char* recordAddress = reinterpret_cast<char*>(&record);
    QTNewMovieDataReference reference{&recordAddress, PointerDataHandlerSubType};
    QTNewMoviePropertyElement location{kQTPropertyClass_DataLocation, kQTDataLocationPropertyID_DataReference, sizeof reference, &reference, 0};
    Movie movie = nullptr;
    EXPECT_EQ(invalidMovie, NewMovieFromProperties(1, &location, 0, nullptr, &movie));
}

} // namespace
