// The Bink video interface the game plays its movies through, over the
// QuickTime movie calls: a name with ".bik" opens the movie of the same name
// with ".mov"; frames follow the movie clock and copy into the caller's
// locked texture.
#pragma once

#include <cstdint>

typedef uint32_t U32;
typedef int32_t S32;

struct _BINK_MAC;
typedef _BINK_MAC* HBINK;
struct IDirect3DSurface9;

#define BINKSNDTRACK 0x00004000u      // apply the sound tracks of BinkSetSoundTrack
#define BINKALPHA 0x00100000u         // 32-bit frames with alpha
#define BINKFROMMEMORY 0x04000000u    // the name is the address of the movie data
#define BINKYUV420 0x00000400u        // planar YUV 4:2:0 (ignored with the pixel-buffer path)
#define BINKSURFACEYV12 15u
#define BINKSURFACEYUY2 13u
#define BINKSURFACEUYVY 14u
#define BINKSURFACE32 3u

// The first four fields are Bink's Width, Height, Frames and FrameNum.
struct BINKREALTIME {
    U32 FrameNum; // here: the movie time value
    U32 FrameRate; // here: the movie time scale
    U32 FrameRateDiv; // 1
    U32 Frames;
    U32 FramesTime;
    U32 FramesVideoDecompTime;
    U32 FramesAudioDecompTime;
    U32 FramesReadTime;
    U32 FramesIdleReadTime;
    U32 FramesThreadReadTime;
    U32 FramesBlitTime;
    U32 ReadBufferSize;
    U32 ReadBufferUsed;
    U32 FramesDataRate;
};

HBINK BinkOpen(const char* name, U32 flags); // null when the movie cannot be opened
void BinkClose(HBINK bink);
void BinkSetSoundTrack(U32 trackCount, const U32* trackIds); // the audio tracks of the next BinkOpen with BINKSNDTRACK
S32 BinkWait(HBINK bink);       // 1: not time for a new frame; 0: draw now
S32 BinkDoFrame(HBINK bink);    // brings FrameNum up to the movie time; 0
S32 BinkShouldSkip(HBINK bink); // 0
void BinkNextFrame(HBINK bink); // FrameNum + 1; past the last frame the movie rewinds
// 0 when a new frame was copied (rows of Width pixels, destinationPitch bytes
// apart, at most destinationHeight of them); -1 when there was none or the
// destination cannot take a row. x and y are ignored.
S32 BinkCopyToBuffer(HBINK bink, void* destination, S32 destinationPitch, U32 destinationHeight, U32 x, U32 y, U32 flags);
S32 BinkPause(HBINK bink, S32 pause); // returns pause
void BinkSetVolume(HBINK bink, U32 trackId, S32 volume); // 32768 is full volume
void BinkGetRealtime(HBINK bink, BINKREALTIME* realtime, U32 frames);
// The copy flags for a Direct3D surface: 3 (32-bit) for the four 32-bit
// formats, -1 for any other format or no surface.
S32 BinkDX9SurfaceType(IDirect3DSurface9* surface);

namespace QEL {

// The data size of the next BinkOpen with BINKFROMMEMORY.
void SetBinkMemoryDataSize(U32 size);
// BinkDX9SurfaceType's answer for a surface format: 3 for the four 32-bit
// formats (21, 22, 32, 33), -1 otherwise.
S32 BinkSurfaceTypeForFormat(U32 d3dFormat);

} // namespace QEL
