/*
 * Plays QuickTime movies into an off-screen pixel buffer context and hands out their frames on
 * request. BinkOpen builds the record, sizes the context from the movie box and fills the frame
 * table that BinkDoFrame searches. In a play loop BinkWait starts and services the movie and
 * answers 0 once DrawingComplete has raised newFrame; BinkDoFrame then matches FrameNum to the
 * clock, and BinkCopyToBuffer reaches CopyFromVisualContext through the record's copy pointer. The
 * sound track list and memory size are globals, so they must be set before the BinkOpen they are
 * meant for. The entry points hold PlatformMutexLock around their QuickTime calls.
 */
#include "platform/movie/BinkMovie.h"

#include "platform/input/PlatformMutexLock.h"
#include "platform/win32/PathConversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Zero-based numbers of the audio tracks to keep; BinkOpen compares them with QuickTime's
// one-based index less 1.
std::vector<U32> gSoundTracks;
// Tells an empty list, which mutes every audio track, from no list at all, which leaves the tracks
// as they are.
bool gSoundTracksSet = false;
U32 gMemoryDataSize = 0;

// QuickTime calls this after drawing; refCon carries the record's address, so the record must
// outlive the movie.
OSErr DrawingComplete(Movie, long refCon)
{
    reinterpret_cast<_BINK_MAC*>(refCon)->newFrame = true;
    return noErr;
}

// Copies the visual context's new image, if any, row by row.
S32 CopyFromVisualContext(_BINK_MAC* bink, void* destination, S32 pitch, U32 height, U32)
{
    // 64 pixels make a row of 256 bytes with alpha and 192 without.
    const size_t pixelBytes = bink->alpha ? 4 : 3;
    const size_t rowBytes = size_t(bink->Width) * pixelBytes;
    // A destination row must hold a whole frame row; a refused copy leaves the frame for the next one.
    if (pitch <= 0 || size_t(pitch) < rowBytes)
        return -1;
    QEL::PlatformMutexLock lock;
    QTVisualContextTask(bink->visualContext);
    if (!QTVisualContextIsNewImageAvailable(bink->visualContext, nullptr))
        return -1;
    CVImageBufferRef image = nullptr;
    if (QTVisualContextCopyImageForTime(bink->visualContext, nullptr, nullptr, &image) != noErr || !image)
        return -1;
    // From here each path falls through to the release below, so the copied image is given back
    // even when the lock or the size check fails.
    S32 result = -1;
    if (CVPixelBufferLockBaseAddress(image, 0) == kCVReturnSuccess) {
        const auto* source = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(image));
        const size_t sourceStride = CVPixelBufferGetBytesPerRow(image);
        // The image must cover the whole frame, or the loop would read past its rows.
        if (source && sourceStride >= rowBytes && CVPixelBufferGetHeight(image) >= bink->Height) {
            auto* out = static_cast<uint8_t*>(destination);
            const U32 rows = std::min(bink->Height, height);
            for (U32 row = 0; row < rows; ++row) {
                const uint8_t* from = source + row * sourceStride;
                uint8_t* to = out + size_t(row) * size_t(pitch);
                if (pixelBytes == 4) {
                    std::memcpy(to, from, rowBytes);
                } else {
                    // The 24-bit source is red, green, blue and the destination takes blue first,
                    // so the outer bytes change places.
                    for (size_t x = 0; x < rowBytes; x += 3) {
                        to[x] = from[x + 2];
                        to[x + 1] = from[x + 1];
                        to[x + 2] = from[x];
                    }
                }
            }
            result = 0;
        }
        CVPixelBufferUnlockBaseAddress(image, 0);
    }
    CVPixelBufferRelease(image);
    return result;
}

// BINKALPHA is tested first and overrides the surface code in the low four bits; flags of 0 give
// 24-bit RGB.
OSType PixelFormatFor(U32 flags)
{
    if (flags & BINKALPHA)
        return k32BGRAPixelFormat;
    switch (flags & 0xF) {
    case BINKSURFACEYV12: return kYUV420PixelFormat;
    case BINKSURFACEYUY2:
    case BINKSURFACEUYVY: return k2vuyPixelFormat;
    default: return k24RGBPixelFormat;
    }
}

// The movie goes before the visual context it draws into, and the record last: the drawing
// callback holds its address, and a memory movie's data reference lives in memoryData.
void DisposeRecord(_BINK_MAC* bink)
{
    if (bink->movie) {
        StopMovie(bink->movie);
        SetMovieActive(bink->movie, false);
        DisposeMovie(bink->movie);
    }
    QTVisualContextRelease(bink->visualContext);
    delete bink;
}

// The frame starts of the movie's video, ending with -1.
void BuildFrameTable(_BINK_MAC* bink)
{
    // nextTimeEdgeOK lets the first search accept a frame starting at time 0; the later searches
    // leave it out so that each moves past t. The -1 that ends the search is pushed before the
    // test, so it closes the table and is taken off the count. A movie without video gives the
    // table {-1} and 0 frames.
    const OSType eyes = VisualMediaCharacteristic;
    TimeValue t = 0;
    GetMovieNextInterestingTime(bink->movie, nextTimeMediaSample | nextTimeEdgeOK, 1, &eyes, 0, fixed1, &t, nullptr);
    for (;;) {
        bink->frameTimes.push_back(t);
        if (t < 0)
            break;
        GetMovieNextInterestingTime(bink->movie, nextTimeMediaSample, 1, &eyes, t, fixed1, &t, nullptr);
    }
    bink->Frames = U32(bink->frameTimes.size() - 1);
    bink->FrameNum = 0;
}

} // namespace

namespace QEL {

void SetBinkMemoryDataSize(U32 size)
{
    gMemoryDataSize = size;
}

S32 BinkSurfaceTypeForFormat(U32 d3dFormat)
{
    switch (d3dFormat) {
    case 21: // A8R8G8B8
    case 22: // X8R8G8B8
    case 32: // A8B8G8R8
    case 33: // X8B8G8R8
        return 3;
    default: return -1;
    }
}

} // namespace QEL

// Failures before the movie exists delete the bare record; later ones go through DisposeRecord,
// which also takes down the movie and context.
HBINK BinkOpen(const char* name, U32 flags)
{
    if (!name)
        return nullptr;
    QEL::PlatformMutexLock lock;
    auto* bink = new (std::nothrow) _BINK_MAC;
    if (!bink)
        return nullptr;
    bink->alpha = (flags & BINKALPHA) != 0;

    QTNewMovieDataReference memoryReference{};
    char* recordAddress = nullptr;
    std::string path;
    const char* pathValue = nullptr;
    QTNewMoviePropertyElement location{};
    if (flags & BINKFROMMEMORY) {
        if (gMemoryDataSize == 0) {
            delete bink;
            return nullptr;
        }
        // The record holds the address and size of the caller's bytes, not a copy of them. A
        // QuickTime handle is a pointer to a pointer, so the address of recordAddress serves as
        // one.
        PointerDataRefRecord record{const_cast<char*>(name), Size(gMemoryDataSize)};
        bink->memoryData.assign(reinterpret_cast<const char*>(&record), reinterpret_cast<const char*>(&record) + sizeof record);
        recordAddress = bink->memoryData.data();
        memoryReference = QTNewMovieDataReference{&recordAddress, PointerDataHandlerSubType};
        location = {kQTPropertyClass_DataLocation, kQTDataLocationPropertyID_DataReference, sizeof memoryReference, &memoryReference, 0};
    } else {
        std::string gamePath = name;
        // Replaces the first ".bik" wherever it stands: "twice.bik.bik" becomes "twice.mov.bik". A
        // name without it is opened as given.
        if (const size_t bik = gamePath.find(".bik"); bik != std::string::npos)
            gamePath.replace(bik, 4, ".mov");
        if (!QEL::ToSystemPath(gamePath.c_str(), &path)) {
            std::fprintf(stderr, "BinkOpen: cannot convert the movie path \"%s\"\n", gamePath.c_str());
            delete bink;
            return nullptr;
        }
        pathValue = path.c_str();
        location = {kQTPropertyClass_DataLocation, kQTDataLocationPropertyID_UTF8PosixPath, sizeof pathValue, &pathValue, 0};
    }

    QTAudioContextRef audio = nullptr;
    if (QTAudioContextCreateForAudioDevice(nullptr, nullptr, nullptr, &audio) != noErr)
        audio = nullptr; // the movie plays without sound
    // The movie opens without a visual context because the context needs the frame size, which is
    // known only after opening.
    QTVisualContextRef noVisualContext = nullptr;
    Boolean active = true;
    QTNewMoviePropertyElement properties[] = {
        location,
        {kQTPropertyClass_Context, kQTContextPropertyID_VisualContext, sizeof noVisualContext, &noVisualContext, 0},
        {kQTPropertyClass_NewMovieProperty, kQTNewMoviePropertyID_Active, sizeof active, &active, 0},
        {kQTPropertyClass_Context, kQTContextPropertyID_AudioContext, sizeof audio, &audio, 0},
    };
    // The audio property stands last so that a count of 3 leaves it out.
    const ItemCount count = audio ? 4 : 3;
    const OSStatus opened = NewMovieFromProperties(count, properties, 0, nullptr, &bink->movie);
    QTAudioContextRelease(audio);
    if (opened != noErr || !bink->movie) {
        std::fprintf(stderr, "BinkOpen: cannot open the movie \"%s\" (error %d)\n", pathValue ? pathValue : "(memory)", int(opened));
        // Keeps DisposeRecord from making movie calls on a failed open.
        bink->movie = nullptr;
        DisposeRecord(bink);
        return nullptr;
    }
    SetMovieDrawingCompleteProc(bink->movie, 0, DrawingComplete, reinterpret_cast<long>(bink));
    Rect box{};
    GetMovieBox(bink->movie, &box);
    // Moves the box to the origin and keeps its size: left 10, right 74 becomes 0 to 64.
    const Rect atOrigin{0, 0, int16_t(box.bottom - box.top), int16_t(box.right - box.left)};
    SetMovieBox(bink->movie, &atOrigin);
    bink->Width = U32(std::max(0, atOrigin.right - atOrigin.left));
    bink->Height = U32(std::max(0, atOrigin.bottom - atOrigin.top));
    bink->rowBytes = bink->Width * (bink->alpha ? 4 : 3);
    const QTPixelBufferContextAttributes attributes{PixelFormatFor(flags), bink->Width, bink->Height, 16};
    if (bink->Width == 0 || bink->Height == 0 ||
        QTPixelBufferContextCreate(nullptr, &attributes, &bink->visualContext) != noErr ||
        SetMovieVisualContext(bink->movie, bink->visualContext) != noErr) {
        DisposeRecord(bink);
        return nullptr;
    }
    bink->copy = CopyFromVisualContext;

    SetMovieActive(bink->movie, true);
    GoToBeginningOfMovie(bink->movie);
    PrerollMovie(bink->movie, 0, fixed1);
    BuildFrameTable(bink);
    if ((flags & BINKSNDTRACK) && gSoundTracksSet) {
        for (long index = 1;; ++index) {
            Track track = GetMovieIndTrackType(bink->movie, index, AudioMediaCharacteristic, movieTrackCharacteristic);
            if (!track)
                break;
            // The track at index 2 has number 1 and stays enabled only if the list holds 1.
            if (std::find(gSoundTracks.begin(), gSoundTracks.end(), U32(index - 1)) == gSoundTracks.end())
                SetTrackEnabled(track, false);
        }
    }
    return bink;
}

void BinkClose(HBINK bink)
{
    if (!bink)
        return;
    QEL::PlatformMutexLock lock;
    DisposeRecord(bink);
}

// A null trackIds gives an empty list whatever the count, which mutes all audio tracks of a movie
// opened with BINKSNDTRACK.
void BinkSetSoundTrack(U32 trackCount, const U32* trackIds)
{
    // Each call names the whole set: tracks of an earlier call do not stay on.
    gSoundTracks.assign(trackIds, trackIds ? trackIds + trackCount : trackIds);
    gSoundTracksSet = true;
}

S32 BinkWait(HBINK bink)
{
    if (!bink || !bink->movie || bink->paused)
        return 1;
    QEL::PlatformMutexLock lock;
    // The movie starts at the first wait, not at the open. newFrame is true in a fresh record, so
    // that wait can answer 0 without a drawing callback.
    if (!bink->started) {
        bink->FrameNum = 0;
        StartMovie(bink->movie);
        bink->started = true;
    }
    if (IsMovieDone(bink->movie)) {
        // At the end the answer stays 0 with FrameNum at Frames, so a caller that loops until
        // FrameNum reaches Frames can stop.
        bink->FrameNum = bink->Frames;
        return 0;
    }
    MoviesTask(bink->movie, 0);
    GetMovieTime(bink->movie, nullptr);
    if (!bink->newFrame)
        return 1;
    // Lowered here so that one drawing is reported once.
    bink->newFrame = false;
    return 0;
}

S32 BinkDoFrame(HBINK bink)
{
    if (!bink || !bink->movie)
        return 0;
    QEL::PlatformMutexLock lock;
    const TimeValue t = GetMovieTime(bink->movie, nullptr);
    // With frame starts 0, 60, 120 a time of 15 passes entry 0 and stops at 60, giving FrameNum 1.
    // In the last frame the closing -1 is passed too, which makes FrameNum Frames + 1; the next
    // test brings it back to Frames.
    while (bink->FrameNum <= bink->Frames && t > bink->frameTimes[bink->FrameNum])
        ++bink->FrameNum;
    if (IsMovieDone(bink->movie) || bink->FrameNum > bink->Frames)
        bink->FrameNum = bink->Frames;
    return 0;
}

S32 BinkShouldSkip(HBINK)
{
    return 0;
}

void BinkNextFrame(HBINK bink)
{
    if (!bink)
        return;
    // With 10 frames, FrameNum 9 becomes 10 and the movie goes back to 0.
    if (++bink->FrameNum >= bink->Frames) {
        QEL::PlatformMutexLock lock;
        GoToBeginningOfMovie(bink->movie);
        bink->FrameNum = 0;
    }
}

S32 BinkCopyToBuffer(HBINK bink, void* destination, S32 destinationPitch, U32 destinationHeight, U32, U32, U32 flags)
{
    if (!bink || !bink->copy || !destination)
        return -1;
    return bink->copy(bink, destination, destinationPitch, destinationHeight, flags);
}

S32 BinkPause(HBINK bink, S32 pause)
{
    if (!bink || !bink->movie)
        return pause;
    // Repeating the current state makes no movie call; while paused is set, BinkWait answers 1.
    if (U32(pause) != bink->paused) {
        QEL::PlatformMutexLock lock;
        if (pause)
            StopMovie(bink->movie);
        else
            StartMovie(bink->movie);
        bink->paused = U32(pause);
    }
    return pause;
}

void BinkSetVolume(HBINK bink, U32, S32 volume)
{
    if (!bink || !bink->movie)
        return;
    QEL::PlatformMutexLock lock;
    // Bink's full volume 32768 shifted right by 7 is 256, QuickTime's full volume.
    SetMovieVolume(bink->movie, int16_t(volume >> 7));
}

void BinkGetRealtime(HBINK bink, BINKREALTIME* realtime, U32)
{
    if (!realtime)
        return;
    // Cleared first, so the caller reads zeros even without a movie.
    std::memset(realtime, 0, sizeof *realtime);
    if (!bink || !bink->movie)
        return;
    QEL::PlatformMutexLock lock;
    TimeRecord now{};
    realtime->FrameNum = U32(GetMovieTime(bink->movie, &now));
    realtime->FrameRate = U32(GetMovieTimeScale(bink->movie));
    realtime->FrameRateDiv = 1;
}
