// QuickTime movies over the FFmpeg libraries: movies open from files or
// memory, decode into CoreVideo pixel buffers of a visual context on a clock
// of their own, and play their first enabled sound track through OpenAL.
//
// Not thread-safe: callers serialise every call on one movie (the platform
// layer holds its platform mutex around them).
#pragma once

#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"
#include "CoreVideo/CVPixelBuffer.h"

#include <cstddef>
#include <cstdint>

typedef char** Handle;
typedef long Size;
typedef int32_t TimeValue;
typedef int32_t TimeScale;
typedef int32_t Fixed;

typedef struct OpaqueMovie* Movie;
typedef struct OpaqueTrack* Track;
typedef struct OpaqueQTVisualContext* QTVisualContextRef;
typedef struct OpaqueQTAudioContext* QTAudioContextRef;

typedef OSErr (*MovieDrawingCompleteProcPtr)(Movie theMovie, long refCon);
typedef MovieDrawingCompleteProcPtr MovieDrawingCompleteUPP;
inline MovieDrawingCompleteUPP NewMovieDrawingCompleteUPP(MovieDrawingCompleteProcPtr proc) { return proc; }
inline void DisposeMovieDrawingCompleteUPP(MovieDrawingCompleteUPP) {}

constexpr Fixed fixed1 = 0x00010000;
constexpr TimeScale kStandInMovieTimeScale = 600; // every movie's time scale here

enum : OSErr {
    couldNotResolveDataRef = -2000,
    badImageDescription = -2001,
    invalidMovie = -2010,
    invalidTrack = -2009,
    cantCreateSingleForkFile = -2022,
    qtNoAudioDeviceErr = -2213, // no OpenAL output could be opened
};

// Property classes and ids of NewMovieFromProperties.
enum : OSType {
    kQTPropertyClass_DataLocation = 0x646C6F63,       // 'dloc'
    kQTDataLocationPropertyID_DataReference = 0x64726566, // 'dref': a QTNewMovieDataReference
    kQTDataLocationPropertyID_UTF8PosixPath = 0x75707468, // 'upth': a const char* file path (stand-in's file location)
    kQTPropertyClass_Context = 0x63747874,            // 'ctxt'
    kQTContextPropertyID_VisualContext = 0x76697375,  // 'visu': a QTVisualContextRef (may be null)
    kQTContextPropertyID_AudioContext = 0x61756469,   // 'audi': a QTAudioContextRef
    kQTPropertyClass_NewMovieProperty = 0x6D707270,   // 'mprp'
    kQTNewMoviePropertyID_Active = 0x61637476,        // 'actv': a Boolean
    PointerDataHandlerSubType = 0x70747220,           // 'ptr '
    VisualMediaCharacteristic = 0x65796573,           // 'eyes'
    AudioMediaCharacteristic = 0x65617273,            // 'ears'
};

struct QTNewMoviePropertyElement {
    OSType propClass;
    OSType propID;
    ByteCount propValueSize;
    void* propValueAddress;
    OSStatus propStatus;
};

struct QTNewMovieDataReference {
    Handle dataRef;
    OSType dataRefType;
};

// The data of a 'ptr ' data reference: *dataRef points at this record.
struct PointerDataRefRecord {
    void* data;
    Size dataLength;
};

struct TimeRecord {
    int64_t value;
    TimeScale scale;
    void* base;
};

// GetMovieNextInterestingTime flags.
enum : int16_t {
    nextTimeMediaSample = 1 << 0,
    nextTimeEdgeOK = 1 << 14,
};

// GetMovieIndTrackType flags.
enum : long {
    movieTrackMediaType = 1 << 0,
    movieTrackCharacteristic = 1 << 1,
    movieTrackEnabledOnly = 1 << 2,
};

// Attributes of a pixel-buffer visual context (the stand-in's plain record
// in place of the attribute dictionary).
struct QTPixelBufferContextAttributes {
    OSType pixelFormat;
    size_t width;
    size_t height;
    size_t bytesPerRowAlignment;
};

OSErr EnterMovies();  // defined with the component manager (Components.cpp)
OSErr GetMoviesError();

OSStatus NewMovieFromProperties(ItemCount inputPropertyCount, QTNewMoviePropertyElement* inputProperties,
                                ItemCount outputPropertyCount, QTNewMoviePropertyElement* outputProperties, Movie* theMovie);
void DisposeMovie(Movie theMovie);

void SetMovieDrawingCompleteProc(Movie theMovie, long flags, MovieDrawingCompleteUPP proc, long refCon);
void GetMovieBox(Movie theMovie, Rect* boxRect);
void SetMovieBox(Movie theMovie, const Rect* boxRect); // moves the box; frames keep the movie's natural size
OSStatus SetMovieVisualContext(Movie theMovie, QTVisualContextRef visualContext);

void SetMovieActive(Movie theMovie, Boolean active);
Boolean GetMovieActive(Movie theMovie);
void GoToBeginningOfMovie(Movie theMovie);
OSErr PrerollMovie(Movie theMovie, TimeValue time, Fixed rate);
void StartMovie(Movie theMovie);
void StopMovie(Movie theMovie);
void MoviesTask(Movie theMovie, long maxMilliSecToUse); // draws due frames, feeds the sound
Boolean IsMovieDone(Movie theMovie);
TimeValue GetMovieTime(Movie theMovie, TimeRecord* currentTime);
TimeScale GetMovieTimeScale(Movie theMovie);
TimeValue GetMovieDuration(Movie theMovie);
void SetMovieVolume(Movie theMovie, int16_t volume); // 256 is full volume
int16_t GetMovieVolume(Movie theMovie);

// The next start of a sample of the media with the given characteristics
// after (or, with nextTimeEdgeOK, at) time; -1 when there is none.
void GetMovieNextInterestingTime(Movie theMovie, int16_t interestingTimeFlags, int16_t numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed rate, TimeValue* interestingTime,
                                 TimeValue* interestingDuration);

long GetMovieTrackCount(Movie theMovie);
// The index-th (from 1) track whose media has the type or characteristic.
Track GetMovieIndTrackType(Movie theMovie, long index, OSType trackType, long flags);
void SetTrackEnabled(Track theTrack, Boolean isEnabled);
Boolean GetTrackEnabled(Track theTrack);

OSStatus QTPixelBufferContextCreate(void* allocator, const QTPixelBufferContextAttributes* attributes,
                                    QTVisualContextRef* newPixelBufferContext);
void QTVisualContextRelease(QTVisualContextRef visualContext);
Boolean QTVisualContextIsNewImageAvailable(QTVisualContextRef visualContext, const void* timeStamp);
OSStatus QTVisualContextCopyImageForTime(QTVisualContextRef visualContext, void* allocator, const void* timeStamp,
                                         CVImageBufferRef* newImage);
void QTVisualContextTask(QTVisualContextRef visualContext);

// An audio context for an OpenAL output device (null uid: the default one).
OSStatus QTAudioContextCreateForAudioDevice(void* allocator, const void* deviceUID, const void* options,
                                            QTAudioContextRef* newAudioContext);
void QTAudioContextRelease(QTAudioContextRef audioContext);

namespace MacStandIn {

// What the movie's sound has handed to OpenAL so far: buffers queued on its
// source and the number of sample frames in them (0 without sound).
struct MovieSoundState {
    int buffersQueued;
    int64_t framesQueued;
    int sourceState; // AL_PLAYING, AL_PAUSED, ...; 0 without a source
};
MovieSoundState GetMovieSoundState(Movie theMovie);

// Movies play on the steady clock. Held, the clock stands still and moves
// only by AdvanceMovieClock (seconds), so that what a playing movie shows
// depends on the steps taken and not on how fast the machine takes them.
// Release it with no movie playing: a playing movie's time would jump.
void HoldMovieClock(bool held);
void AdvanceMovieClock(double seconds);

// Holds the movie clock for its own lifetime.
struct HeldMovieClock {
    HeldMovieClock() { HoldMovieClock(true); }
    ~HeldMovieClock() { HoldMovieClock(false); }
    HeldMovieClock(const HeldMovieClock&) = delete;
    HeldMovieClock& operator=(const HeldMovieClock&) = delete;
};

} // namespace MacStandIn
