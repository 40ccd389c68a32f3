// A streamed bank sample played from the payload file: MS ADPCM blocks read
// in pieces of up to 64 KiB with asynchronous reads, three pieces in turn
// (at most two queued on the voice while the third is read), looping by
// reading from the start again. Read buffers come from a pool of 30 made at
// start-up, three per stream, so at most ten streams play at once.
//
// The stream is a sound buffer that is also its voice's callback: the
// voice's pump thread ends a piece in OnBufferEnd while the frame's Update
// reads and queues pieces, so the piece states, the ring index and the queued
// count are shared under the stream's own lock.
#pragma once

#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Tonvel {

constexpr int kStreamPieces = 3;
constexpr uint32_t kStreamReadBufferBytes = 65536;
constexpr int kStreamReadBuffers = 30;

// One pooled read buffer.
struct ADPCM2StreamAsync {
    OVERLAPPED overlapped{};
    ADPCM2StreamAsync* next = nullptr;   // the free list
    std::atomic<int> references{0};
    BYTE data[kStreamReadBufferBytes];
};

// The pool lives from start-up to shut-down; without it no stream gets buffers.
void CreateStreamBufferPool();
void DestroyStreamBufferPool();
ADPCM2StreamAsync* AllocateStreamBufferFromPool();   // null when all are taken
void ReleaseStreamBuffer(ADPCM2StreamAsync* buffer);
int FreeStreamBufferCount();

enum StreamState : int32_t {
    kStreamNotPrepared = 0,
    kStreamPrepared = 1,
    kStreamStartRequested = 3,
    kStreamPlayRequested = 4,   // before preparation
    kStreamDraining = 8,        // every piece queued
};

enum PieceState : int32_t { kPieceFree = 0, kPieceReading = 1, kPieceReady = 2, kPieceQueued = 3, kPieceNoData = 4 };

// The largest multiple of the block alignment within one read buffer.
uint32_t StreamPieceBytes(uint32_t blockAlign);

class ADPCM2Stream final : public SoundBuffer, public IXAudio2VoiceCallback {
public:
    // The bank's payload handle, the sample's data offset and size in it, its
    // 50-byte format (copied) and its length in seconds from the bank entry.
    ADPCM2Stream(HANDLE payload, DWORD dataOffset, const WAVEFORMATEX* format, DWORD dataSize, float seconds);
    ~ADPCM2Stream() override;

    Result Preroll() override;
    Result Play(float startOffset) override;
    void Stop() override;
    bool AtEnd() override;
    bool IsNearEnd() override { return AtEnd(); }
    Result Update() override;
    void Recycle() override {}   // a stream is destroyed, never recycled
    // Keeps the cue, route, loop flag and user value; the placeholder is the
    // source (it does not own the stream). The length stays the bank entry's,
    // since the placeholder knows none. 66 without a mix node.
    Result InitFromSignalSource(Cue* cue, SignalSource* source, MixNode* mixNode, bool loop, const void* user) override;
    Result StartSound() override;

    void OnVoiceProcessingPassStart(UINT32) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void* context) override;
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, HRESULT) override {}

    uint32_t GetPieceBytes() const { return mPieceBytes; }
    int32_t GetPieceState(int piece) const;
    uint32_t GetReadPosition() const;
    const ADPCM2StreamAsync* GetReadBuffer(int piece) const { return mBuffers[piece]; }

private:
    Result Prepare();
    void ResetPieces();
    void Stream();   // reads, collects and queues pieces in state 6
    void ReleaseReadBuffers();

    // The piece states, ring index, queued count and read position: the pump
    // thread reads them in OnBufferEnd, the frame writes them.
    mutable std::mutex mShared;
    bool mNeedsStart = false;
    bool mSubmittedThisPass = false;
    ADPCMFile* mReader = nullptr;
    int32_t mPieces[kStreamPieces] = {};
    bool mLastPiece[kStreamPieces] = {};   // holds the sample's last byte (not looping)
    ADPCM2StreamAsync* mBuffers[kStreamPieces] = {};
    uint32_t mPieceCounts[kStreamPieces] = {};
    int mQueued = 0;
    int mRing = 0;
    int mFill = 0;
    uint32_t mReadPosition = 0;
    HANDLE mPayload;
    DWORD mDataOffset;
    DWORD mDataSize;
    uint32_t mPieceBytes = 0;
    float mSeconds;
    BYTE mStreamFormat[50] = {};
};

} // namespace Tonvel
