#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"

#include "JovTech/System/Tonvel/TonvelResult.h"
#include "JovTech/System/Tonvel/TonvelTimerThread.h"

#include "platform/win32/LastError.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/ThreadHandle.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Tonvel {

namespace {

constexpr HRESULT kStreamOutOfMemory = HRESULT(0x8007000EL);

struct StreamBufferPool {
    std::mutex lock;
    ADPCM2StreamAsync* blocks = nullptr;   // all of them, made once
    ADPCM2StreamAsync* free = nullptr;
};

StreamBufferPool& ReadPool()
{
    static StreamBufferPool pool;
    return pool;
}

// Completion is polled once a frame; the routine has nothing to do.
void WINAPI StreamReadDone(DWORD, DWORD, LPOVERLAPPED) {}

} // namespace

void CreateStreamBufferPool()
{
    StreamBufferPool& pool = ReadPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.blocks)
        return;
    pool.blocks = new ADPCM2StreamAsync[kStreamReadBuffers];
    // A stream's read fills one of these buffers: with as many read requests
    // put aside, a frame that starts a read never allocates one, however far
    // the reads have fallen behind.
    QEL::ReserveAsyncReadRequests(kStreamReadBuffers);
    pool.free = nullptr;
    for (int i = kStreamReadBuffers - 1; i >= 0; --i) {
        pool.blocks[i].next = pool.free;
        pool.free = &pool.blocks[i];
    }
}

void DestroyStreamBufferPool()
{
    StreamBufferPool& pool = ReadPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    delete[] pool.blocks;
    pool.blocks = nullptr;
    pool.free = nullptr;
}

ADPCM2StreamAsync* AllocateStreamBufferFromPool()
{
    StreamBufferPool& pool = ReadPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    ADPCM2StreamAsync* head = pool.free;
    if (!head)
        return nullptr;
    pool.free = head->next;
    head->next = nullptr;
    head->references.fetch_add(1);
    return head;
}

void ReleaseStreamBuffer(ADPCM2StreamAsync* buffer)
{
    if (!buffer || buffer->references.fetch_sub(1) != 1)
        return;
    StreamBufferPool& pool = ReadPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    buffer->next = pool.free;
    pool.free = buffer;
}

int FreeStreamBufferCount()
{
    StreamBufferPool& pool = ReadPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    int n = 0;
    for (ADPCM2StreamAsync* b = pool.free; b; b = b->next)
        ++n;
    return n;
}

uint32_t StreamPieceBytes(uint32_t blockAlign)
{
    if (blockAlign == 0 || blockAlign > kStreamReadBufferBytes)
        return kStreamReadBufferBytes;
    return kStreamReadBufferBytes / blockAlign * blockAlign;
}

ADPCM2Stream::ADPCM2Stream(HANDLE payload, DWORD dataOffset, const WAVEFORMATEX* format, DWORD dataSize, float seconds)
    : mPayload(payload), mDataOffset(dataOffset), mDataSize(dataSize), mSeconds(seconds)
{
    if (format)
        std::memcpy(mStreamFormat, format, format->wFormatTag == WAVE_FORMAT_ADPCM ? 50 : 18);
    mState = kStreamNotPrepared;
    mDuration = seconds;
}

ADPCM2Stream::~ADPCM2Stream()
{
    Stop();
    if (mReader) {
        mReader->Close();
        delete mReader;
        mReader = nullptr;
    }
    AudioLock lock;
    delete mSource;
    mSource = nullptr;
}

Result ADPCM2Stream::InitFromSignalSource(Cue* cue, SignalSource* source, MixNode* mixNode, bool loop, const void* user)
{
    AudioLock lock;
    mCue = cue;
    mUser = user;
    if (source != mSource)
        delete mSource;
    mSource = source;
    mDuration = mSeconds;
    mLoop = loop;
    if (!mixNode) {
        ReportError(kErrNoMixNode, "InitFromSignalSource");
        return kErrNoMixNode;
    }
    mMixNode = mixNode;
    const int32_t state = mState;
    Reset3D();   // releases any voice
    mState = state == kBufferIdle ? kStreamNotPrepared : state;
    return kOk;
}

int32_t ADPCM2Stream::GetPieceState(int piece) const
{
    std::lock_guard<std::mutex> hold(mShared);
    return mPieces[piece];
}

uint32_t ADPCM2Stream::GetReadPosition() const
{
    std::lock_guard<std::mutex> hold(mShared);
    return mReadPosition;
}

void ADPCM2Stream::ResetPieces()
{
    std::lock_guard<std::mutex> hold(mShared);
    // A looping stream reads every piece, going round the data: a piece
    // left without data would stop the ring once the voice reached it.
    for (int i = 0; i < kStreamPieces; ++i) {
        const bool past = int64_t(mDataSize) - int64_t(i) * int64_t(mPieceBytes) <= 0;
        mPieces[i] = past && !(mLoop && mDataSize > 0) ? kPieceNoData : kPieceFree;
        mLastPiece[i] = false;
        mPieceCounts[i] = 0;
    }
    mRing = 0;
    mQueued = 0;
    mReadPosition = 0;
}

Result ADPCM2Stream::Prepare()
{
    mSubmittedThisPass = false;
    if (!mReader) {
        mReader = new ADPCMFile(mDataOffset);
        mReader->Open(mPayload, &StreamReadDone, mDataSize);
        mReader->SetFormat(reinterpret_cast<const WAVEFORMATEX*>(mStreamFormat));
    }
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(mStreamFormat);
    std::memset(mFormat, 0, sizeof mFormat);
    std::memcpy(mFormat, mStreamFormat, format->wFormatTag == WAVE_FORMAT_ADPCM ? 50 : 18);
    mPieceBytes = StreamPieceBytes(format->nBlockAlign);
    ResetPieces();

    for (int i = 0; i < kStreamPieces; ++i)
        if (!mBuffers[i])
            mBuffers[i] = AllocateStreamBufferFromPool();
    if (!mBuffers[0] || !mBuffers[1] || !mBuffers[2]) {
        ReleaseReadBuffers();
        ReportError(kErrOutOfMemory, "ADPCM2Stream::Prepare");
        return kStreamOutOfMemory;
    }

    if (!mVoice) {
        if (!CreateVoice(this))
            return E_FAIL;
        if (!AttachEffectChain())
            return E_FAIL;
    }
    return S_OK;
}

void ADPCM2Stream::ReleaseReadBuffers()
{
    for (ADPCM2StreamAsync*& buffer : mBuffers) {
        ReleaseStreamBuffer(buffer);
        buffer = nullptr;
    }
}

Result ADPCM2Stream::Play(float)
{
    AudioLock lock;
    switch (mState) {
    case kStreamNotPrepared: mState = kStreamPlayRequested; break;
    case kStreamPrepared: {
        const Result r = ScheduleStart();
        if (r != kOk) {
            Stop();
            return r;
        }
        break;
    }
    case kBufferPaused: return Resume();
    case kBufferIdle:
    case kBufferFinished:
        Stop();
        mState = kStreamPlayRequested;
        break;
    default: break;
    }
    return kOk;
}

Result ADPCM2Stream::StartSound()
{
    AudioLock lock;
    mStartTime = kNoStartTime;
    mState = kStreamStartRequested;
    return Update();
}

Result ADPCM2Stream::Preroll()
{
    AudioLock lock;
    if (mState == kBufferIdle || mState == kBufferFinished)
        Stop();
    if (mState == kBufferIdle || mState == kBufferFinished || mState == kBufferStarting)
        mState = kStreamNotPrepared;
    return kOk;
}

Result ADPCM2Stream::Update()
{
    AudioLock lock;
    bool begin = mState == kStreamStartRequested;
    if (mState == kStreamPlayRequested || mState == kStreamNotPrepared) {
        const bool requested = mState == kStreamPlayRequested;
        if (FAILED(Prepare())) {
            Stop();
            return kOk;
        }
        if (requested) {
            mNeedsStart = false;
            begin = true;
        } else {
            mState = kStreamPrepared;
        }
    }
    if (begin) {
        mState = kBufferPlaying;
        mFill = 0;
        mNeedsStart = true;
        ResetPieces();   // and the read position
    }
    if (mState == kBufferPlaying)
        Stream();
    if (mState == kStreamDraining && AtEnd())
        Stop();
    else if (mState == kBufferIdle && mVoice)
        Stop();
    if (mState == kBufferPlaying && mVoice && !mNeedsStart)
        ApplyVoiceParameters();
    mSubmittedThisPass = false;
    return kOk;
}

void ADPCM2Stream::Stream()
{
    {
        std::lock_guard<std::mutex> hold(mShared);
        if (!mLoop && mPieces[0] == kPieceNoData && mPieces[1] == kPieceNoData && mPieces[2] == kPieceNoData) {
            mState = kStreamDraining;
            return;
        }
    }
    // Reading: the pieces the voice has given back, in fill order.
    for (int k = 0; k < kStreamPieces; ++k) {
        const int piece = mFill;
        {
            std::lock_guard<std::mutex> hold(mShared);
            if (mPieces[piece] != kPieceFree)
                break;
        }
        // Only this thread moves the read position, so it reads it without the lock; the pump thread
        // reads it under the lock, so it is written under the lock.
        const uint32_t position = mReadPosition;
        const uint32_t n = std::min<uint32_t>(mPieceBytes, mDataSize - position);
        if (n == 0) {
            std::lock_guard<std::mutex> hold(mShared);
            mPieces[piece] = kPieceNoData;
            break;
        }
        if (FAILED(mReader->Read(position, mBuffers[piece]->data, n, &mBuffers[piece]->overlapped))) {
            ReportError(kErrShortRead, "ADPCM2Stream::Update");
            Stop();
            return;
        }
        const uint32_t next = mLoop && position + n >= mDataSize ? 0 : position + n;
        {
            std::lock_guard<std::mutex> hold(mShared);
            mReadPosition = next;
            mPieceCounts[piece] = n;
            mLastPiece[piece] = !mLoop && next >= mDataSize;
            mPieces[piece] = kPieceReading;
        }
        mFill = (mFill + 1) % kStreamPieces;
    }
    // Completion, polled.
    bool anyReady = false;
    for (int piece = 0; piece < kStreamPieces; ++piece) {
        int32_t state;
        {
            std::lock_guard<std::mutex> hold(mShared);
            state = mPieces[piece];
        }
        if (state == kPieceReading) {
            DWORD bytes = 0;
            if (mReader->GetResult(&mBuffers[piece]->overlapped, &bytes)) {
                if (bytes != mPieceCounts[piece]) {
                    // The file ended short of what its bank promised: the piece never fills, so the
                    // stream ends as it does on a failed read instead of waiting for it for ever.
                    mState = kBufferIdle;
                    return;
                }
                std::lock_guard<std::mutex> hold(mShared);
                mPieces[piece] = state = kPieceReady;
            } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
                mState = kBufferIdle;
                return;
            }
        }
        anyReady = anyReady || state == kPieceReady;
    }
    if (!anyReady)
        return;
    if (mNeedsStart) {
        mVoice->Start(0, 0);
        mNeedsStart = false;
        std::lock_guard<std::mutex> hold(mShared);
        mRing = 0;
        mQueued = 0;
    }
    // Queueing in ring order; the marks come first, since the voice may end a
    // piece on its pump thread as soon as it has it.
    XAUDIO2_BUFFER submit[kStreamPieces];
    int count = 0;
    {
        std::lock_guard<std::mutex> hold(mShared);
        for (int k = 0; k < kStreamPieces && mQueued < 2; ++k) {
            const int piece = (mRing + k) % kStreamPieces;
            if (mPieces[piece] == kPieceQueued)
                continue;
            if (mPieces[piece] != kPieceReady)
                break;
            XAUDIO2_BUFFER& b = submit[count++];
            b = XAUDIO2_BUFFER{};
            b.AudioBytes = mPieceCounts[piece];
            b.pAudioData = mBuffers[piece]->data;
            b.pContext = this;
            if (mLastPiece[piece] || mPieces[(piece + 1) % kStreamPieces] == kPieceNoData)
                b.Flags = XAUDIO2_END_OF_STREAM;
            mPieces[piece] = kPieceQueued;
            ++mQueued;
        }
    }
    for (int i = 0; i < count; ++i) {
        mSubmittedThisPass = true;
        if (FAILED(mVoice->SubmitSourceBuffer(&submit[i]))) {
            ReportError(kErrSubmit, "ADPCM2Stream::Update");
            mState = kBufferIdle;
            return;
        }
    }
}

void ADPCM2Stream::OnBufferEnd(void*)
{
    std::lock_guard<std::mutex> hold(mShared);
    mPieces[mRing] = mReadPosition < mDataSize ? kPieceFree : kPieceNoData;
    mRing = (mRing + 1) % kStreamPieces;
    if (mQueued > 0)
        --mQueued;
}

bool ADPCM2Stream::AtEnd()
{
    AudioLock lock;
    if (mSubmittedThisPass)
        return false;
    switch (mState) {
    case kStreamNotPrepared:
    case kStreamPrepared:
    case kStreamPlayRequested:
    case kBufferStarting: return false;
    case kBufferIdle: return true;
    default: break;
    }
    if (!mVoice || ((mState == kBufferWaiting || mState == kBufferPlaying) && mNeedsStart))
        return false;
    {
        std::lock_guard<std::mutex> hold(mShared);
        if (mPieces[0] != kPieceNoData || mPieces[1] != kPieceNoData || mPieces[2] != kPieceNoData)
            return false;
    }
    XAUDIO2_VOICE_STATE state{};
    mVoice->GetState(&state);
    return state.BuffersQueued == 0;
}

void ADPCM2Stream::Stop()
{
    AudioLock lock;
    if (mVoice) {
        if (mState == kBufferPlaying && !mNeedsStart && FAILED(mVoice->Stop(0, CurrentOperationSet())))
            ReportError(kErrVoiceStop, "ADPCM2Stream::Stop");
        if (FAILED(mVoice->FlushSourceBuffers()))
            ReportError(kErrVoiceStop, "ADPCM2Stream::Stop");
    }
    // A read still landing in a buffer would write into another stream's
    // piece once the buffer is back in the pool: collect it first.
    for (int piece = 0; piece < kStreamPieces; ++piece) {
        bool reading;
        {
            std::lock_guard<std::mutex> hold(mShared);
            reading = mPieces[piece] == kPieceReading;
            mPieces[piece] = kPieceNoData;
        }
        if (reading && mReader && mBuffers[piece]) {
            DWORD bytes = 0;
            while (!mReader->GetResult(&mBuffers[piece]->overlapped, &bytes) && GetLastError() == ERROR_IO_INCOMPLETE)
                Sleep(1);
        }
    }
    ReleaseResources(false);   // the voice goes before the buffers it may still point into
    ReleaseReadBuffers();
    mState = kBufferIdle;
}

} // namespace Tonvel
