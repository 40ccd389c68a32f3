#include "platform/extras/dsound/DirectSound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

const IID IID_IDirectSound = { 0x279AFA83, 0x4981, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
const IID IID_IDirectSoundBuffer = { 0x279AFA85, 0x4981, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
const IID IID_IDirectSoundBuffer8 = { 0x6825A449, 0x7524, 0x4D82, { 0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E } };
const IID IID_IDirectSound3DBuffer = { 0x279AFA86, 0x4981, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };
const IID IID_IDirectSound3DListener = { 0x279AFA84, 0x4981, 0x11CE, { 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60 } };

namespace {

constexpr int kBufferSlots = 256;
constexpr size_t kFormatBytes = 18;
constexpr long kFullLevels = 0x01000100;
constexpr long kUnitRate = 0x10000;
constexpr double kOneDecibelDown = 0.8912509383736036;

const SoundChannelCalls kSoundManagerCalls = { SndNewChannel, SndDisposeChannel, SndDoImmediate, SndDoCommand,
                                               SndChannelStatus };

struct SampleBlock {
    BYTE* data = nullptr;
    DWORD size = 0;
};

// The process-wide DirectSound state. One lock guards it and every buffer:
// the methods and the channel callback (on the Sound Manager's thread)
// exclude each other, and the callback finds its buffer through the slot
// table before touching it, so a destroyed buffer is never reached.
struct DirectSoundState {
    std::recursive_mutex lock;
    IDirectSound_Mac* current = nullptr;
    IDirectSoundBuffer_Mac* slots[kBufferSlots] = {};
    SampleBlock cache[kBufferSlots];
    bool primary = false;
    std::vector<SndChannelPtr> pool;
    SoundChannelCalls calls = kSoundManagerCalls;
};

DirectSoundState& State()
{
    static DirectSoundState* state = new DirectSoundState;   // the Sound Manager's thread may outlive exit
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

bool PlayableFormat(const WAVEFORMATEX* format)
{
    return format && (format->wFormatTag & 0x7FFF) == WAVE_FORMAT_PCM &&
           (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) && format->nChannels != 0 &&
           QEL::DirectSoundChunkBytes(format->nSamplesPerSec, format->wBitsPerSample, format->nChannels) != 0;
}

long FixedRatio(DWORD frequency, DWORD rate)
{
    return rate ? long((uint64_t(frequency) << 16) / rate) : kUnitRate;
}

extended80 Extended(double value)
{
    extended80 out{};
    if (value <= 0.0)
        return out;
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);   // in [0.5, 1)
    const uint64_t bits = uint64_t(std::ldexp(mantissa, 64));
    out.exp = UInt16(16383 + exponent - 1);
    for (int i = 0; i < 4; ++i)
        out.man[i] = UInt16(bits >> (48 - 16 * i));
    return out;
}

// A block of at least `bytes` (rounded up to even) for the slot, cached for
// the next buffer made there; a reused block keeps what it held.
BYTE* SlotBlock(int slot, DWORD bytes)
{
    SampleBlock& block = State().cache[slot];
    const DWORD even = (bytes + 1) & ~DWORD(1);
    if (block.data && block.size >= even)
        return block.data;
    std::free(block.data);
    block.data = static_cast<BYTE*>(std::aligned_alloc(16, (even + 15) & ~DWORD(15)));
    block.size = block.data ? even : 0;
    if (block.data)
        std::memset(block.data, 0, even);
    return block.data;
}

int FreeSlot()
{
    DirectSoundState& s = State();
    for (int i = 0; i < kBufferSlots; ++i)
        if (!s.slots[i])
            return i;
    return -1;
}

bool ChannelBusy(SndChannelPtr chan, bool* busy)
{
    SCStatus status{};
    if (State().calls.channelStatus(chan, short(sizeof status), &status) != noErr)
        return false;
    *busy = status.scChannelBusy != 0;
    return true;
}

void DirectSoundChannelCallback(SndChannelPtr chan, SndCommand* cmd);

// An idle pooled channel (every buffer on it stopped and without it), or a
// new one; null when none can be made.
SndChannelPtr TakeChannel()
{
    DirectSoundState& s = State();
    for (SndChannelPtr chan : s.pool) {
        bool busy = true;
        if (!ChannelBusy(chan, &busy) || busy)
            continue;
        const SndCommand rate{rateMultiplierCmd, 0, kUnitRate}, volume{volumeCmd, 0, kFullLevels};
        s.calls.doImmediate(chan, &rate);
        s.calls.doImmediate(chan, &volume);
        for (IDirectSoundBuffer_Mac* other : s.slots)
            if (other && other->Channel() == chan)
                other->Stop();
        return chan;
    }
    SndChannelPtr chan = nullptr;
    if (s.calls.newChannel(&chan, sampledSynth, initStereo | initNoInterp, DirectSoundChannelCallback) != noErr || !chan)
        return nullptr;
    s.pool.push_back(chan);
    return chan;
}

} // namespace

struct DirectSoundAccess {
    static void Callback(IDirectSoundBuffer_Mac& b) { b.QueueNextChunkLocked(); }
};

namespace {

void DirectSoundChannelCallback(SndChannelPtr, SndCommand* cmd)
{
    DirectSoundState& s = State();
    Guard held(s.lock);
    auto* named = reinterpret_cast<IDirectSoundBuffer_Mac*>(cmd ? cmd->param2 : 0);
    if (!named || std::find(std::begin(s.slots), std::end(s.slots), named) == std::end(s.slots))
        return;   // gone: nothing of it is touched
    DirectSoundAccess::Callback(*named);
}

HRESULT ConstructDevice(void** device)
{
    IDirectSound* made = nullptr;
    const HRESULT result = DirectSoundCreate(nullptr, &made, nullptr);
    if (SUCCEEDED(result))
        *device = made;
    return result;
}

// In CoCreateInstance's table from the start, as XAudio2 is.
const bool kDirectSoundRegistered = (QEL::RegisterDirectSoundClass(), true);

} // namespace

namespace QEL {

void SetSoundChannelCalls(const SoundChannelCalls* calls)
{
    Guard held(State().lock);
    State().calls = calls ? *calls : kSoundManagerCalls;
}

DWORD DirectSoundChunkBytes(DWORD rate, DWORD bits, DWORD channels)
{
    const DWORD bytes = bits / 8;
    return bytes ? rate / bytes * channels / 1000 * 100 : 0;
}

void RegisterDirectSoundClass()
{
    SetDirectSoundConstructor(ConstructDevice);
}

int LiveDirectSoundBuffers()
{
    Guard held(State().lock);
    return int(std::count_if(std::begin(State().slots), std::end(State().slots), [](auto* b) { return b != nullptr; }));
}

} // namespace QEL

HRESULT DirectSoundCreate(const GUID*, IDirectSound** object, IUnknown*)
{
    if (object == nullptr)
        return E_POINTER;
    *object = new IDirectSound_Mac;
    return S_OK;
}

// ---- device

IDirectSound_Mac::IDirectSound_Mac()
{
    Guard held(State().lock);
    State().current = this;
}

IDirectSound_Mac::~IDirectSound_Mac()
{
    std::vector<SndChannelPtr> channels;
    SoundChannelCalls calls;
    {
        DirectSoundState& s = State();
        Guard held(s.lock);
        if (s.current == this) {
            // The channels go with the device that made them.
            channels.swap(s.pool);
            s.current = nullptr;
        }
        calls = s.calls;
    }
    // Outside the lock: disposal waits for a callback under way, which needs it.
    for (SndChannelPtr chan : channels)
        calls.disposeChannel(chan, true);
}

HRESULT IDirectSound_Mac::QueryInterface(REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT IDirectSound_Mac::GetCaps(DSCAPS* caps)
{
    if (!caps)
        return E_INVALIDARG;
    const DWORD size = caps->dwSize;
    *caps = DSCAPS{};
    caps->dwSize = size;
    caps->dwFlags = 0xF7F;
    caps->dwMinSecondarySampleRate = 8000;
    caps->dwMaxSecondarySampleRate = 48000;
    caps->dwPrimaryBuffers = 1;
    caps->dwMaxHwMixingAllBuffers = caps->dwMaxHwMixingStaticBuffers = caps->dwMaxHwMixingStreamingBuffers = 64;
    caps->dwFreeHwMixingAllBuffers = caps->dwFreeHwMixingStaticBuffers = caps->dwFreeHwMixingStreamingBuffers = 64;
    return S_OK;
}

HRESULT IDirectSound_Mac::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown*)
{
    if (!buffer || !desc)
        return E_INVALIDARG;
    *buffer = nullptr;
    DirectSoundState& s = State();
    Guard held(s.lock);
    const int slot = FreeSlot();
    if (slot < 0)
        return E_OUTOFMEMORY;
    // A size, format or rate that cannot play is refused here rather than
    // dividing by zero in the chunk and frame counts later.
    if (!(desc->dwFlags & DSBCAPS_PRIMARYBUFFER) && (desc->dwBufferBytes == 0 || !PlayableFormat(desc->lpwfxFormat)))
        return E_INVALIDARG;
    auto* made = new IDirectSoundBuffer_Mac(this, slot);
    const HRESULT prepared = made->Prepare(*desc);
    if (FAILED(prepared)) {
        made->Release();
        return prepared;
    }
    s.slots[slot] = made;
    *buffer = made;
    return S_OK;
}

HRESULT IDirectSound_Mac::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (!original || !duplicate)
        return E_INVALIDARG;
    *duplicate = nullptr;
    DirectSoundState& s = State();
    Guard held(s.lock);
    auto* source = dynamic_cast<IDirectSoundBuffer_Mac*>(original);
    if (!source || source->mKind != IDirectSoundBuffer_Mac::kStatic)
        return E_INVALIDARG;
    const int slot = FreeSlot();
    if (slot < 0)
        return E_OUTOFMEMORY;
    BYTE* data = SlotBlock(slot, source->mSize);
    if (!data)
        return E_OUTOFMEMORY;
    auto* copy = new IDirectSoundBuffer_Mac(this, slot);
    std::memcpy(data, source->mData, source->mSize);
    copy->mData = data;
    copy->mSize = source->mSize;
    copy->mKind = source->mKind;
    copy->mPlayCursor = source->mPlayCursor;
    copy->mWriteCursor = source->mWriteCursor;
    copy->mChunkSize = source->mChunkSize;
    copy->mPendingChunkSize = source->mPendingChunkSize;
    copy->mWrap = source->mWrap;
    copy->mStopped = source->mStopped;
    copy->mVolume = source->mVolume;
    copy->mFrequency = source->mFrequency;
    copy->mPan = source->mPan;
    copy->mLeftGain = source->mLeftGain;
    copy->mRightGain = source->mRightGain;
    copy->mDistanceGain = source->mDistanceGain;
    copy->mHeader = source->mHeader;
    copy->mHeader.samplePtr = reinterpret_cast<Ptr>(data + copy->mPlayCursor);
    copy->mFormat = source->mFormat;
    copy->mLooping = source->mLooping;
    s.slots[slot] = copy;
    *duplicate = copy;
    return S_OK;
}

// ---- buffer

IDirectSoundBuffer_Mac::IDirectSoundBuffer_Mac(IDirectSound_Mac* device, int slot) : mDevice(device), mSlot(slot)
{
    mDevice->AddRef();
}

IDirectSoundBuffer_Mac::~IDirectSoundBuffer_Mac()
{
    {
        DirectSoundState& s = State();
        Guard held(s.lock);
        if (s.slots[mSlot] == this)
            s.slots[mSlot] = nullptr;   // the callback no longer finds it
        if (mKind == kPrimary)
            s.primary = false;
        else
            StopLocked();
        mTag = kDeadTag;
    }
    mDevice->Release();
}

HRESULT IDirectSoundBuffer_Mac::Prepare(const DSBUFFERDESC& desc)
{
    if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER) {
        mKind = kPrimary;
        State().primary = true;
        return S_OK;
    }
    mData = SlotBlock(mSlot, desc.dwBufferBytes);
    if (!mData)
        return E_OUTOFMEMORY;
    mSize = desc.dwBufferBytes;
    std::memcpy(&mFormat, desc.lpwfxFormat, kFormatBytes);
    mFrequency = mFormat.nSamplesPerSec;
    mChunkSize = QEL::DirectSoundChunkBytes(mFrequency, mFormat.wBitsPerSample, mFormat.nChannels);
    mPlayCursor = 0;
    mWriteCursor = mChunkSize;
    mKind = (desc.dwFlags & DSBCAPS_STATIC) ? kStatic : kStreaming;

    const bool twos = mFormat.wBitsPerSample == 16 && (mFormat.wFormatTag & 0x8000);
    mHeader = CmpSoundHeader{};
    mHeader.samplePtr = reinterpret_cast<Ptr>(mData + mPlayCursor);
    mHeader.numChannels = mFormat.nChannels;
    mHeader.sampleRate = UnsignedFixed(mFormat.nSamplesPerSec) << 16;
    mHeader.encode = cmpSH;
    mHeader.baseFrequency = 60;
    mHeader.numFrames = mChunkSize / (mFormat.wBitsPerSample / 8) / mFormat.nChannels;
    mHeader.AIFFSampleRate = Extended(double(mFormat.nSamplesPerSec));
    mHeader.format = twos ? k16BitBigEndianFormat : kSoundNotCompressed;
    mHeader.compressionID = twos ? -1 : 0;
    mHeader.sampleSize = mFormat.wBitsPerSample;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(interfaceId, IID_IDirectSoundBuffer8)) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT IDirectSoundBuffer_Mac::GetCaps(DSBCAPS* caps)
{
    if (!caps)
        return E_INVALIDARG;
    *caps = DSBCAPS{};
    caps->dwSize = sizeof(DSBCAPS);
    caps->dwBufferBytes = mSize;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::GetCurrentPosition(DWORD* play, DWORD* write)
{
    Guard held(State().lock);
    if (play)
        *play = mPlayCursor;
    if (write)
        *write = mWriteCursor;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD*)
{
    if (!format || sizeAllocated != kFormatBytes)
        return E_INVALIDARG;
    std::memcpy(format, &mFormat, kFormatBytes);
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::GetVolume(LONG* volume)
{
    if (volume)
        *volume = mVolume;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::GetPan(LONG* pan)
{
    if (pan)
        *pan = mPan;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::GetFrequency(DWORD* frequency)
{
    if (frequency)
        *frequency = mFrequency;
    return S_OK;
}

bool IDirectSoundBuffer_Mac::BusyLocked() const
{
    bool busy = false;
    return mChannel && ChannelBusy(mChannel, &busy) && busy;
}

HRESULT IDirectSoundBuffer_Mac::GetStatus(DWORD* status)
{
    if (!status)
        return E_INVALIDARG;
    Guard held(State().lock);
    DWORD s = 0;
    if (!mStopped && BusyLocked()) {
        s |= DSBSTATUS_PLAYING;
        if (mLooping)
            s |= DSBSTATUS_LOOPING;
    }
    if (!mData)
        s |= DSBSTATUS_BUFFERLOST;
    *status = s;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                                     DWORD* secondBytes, DWORD flags)
{
    Guard held(State().lock);
    if (flags & DSBLOCK_FROMWRITECURSOR)
        offset = mWriteCursor < mSize ? mWriteCursor : 0;   // a cursor at or past the end locks from the start
    if (bytes > mSize || (offset >= mSize && !(flags & DSBLOCK_ENTIREBUFFER)) || !first || !firstBytes)
        return E_INVALIDARG;
    if (second)
        *second = nullptr;
    if (secondBytes)
        *secondBytes = 0;
    if (flags & DSBLOCK_ENTIREBUFFER) {
        *first = mData;
        *firstBytes = mSize;
        return S_OK;
    }
    *first = mData + offset;
    if (offset + bytes > mSize) {
        *firstBytes = mSize - offset;
        if (second)
            *second = mData;
        if (secondBytes)
            *secondBytes = offset + bytes - mSize;
    } else {
        *firstBytes = bytes;
    }
    return S_OK;
}

void IDirectSoundBuffer_Mac::ApplyLevelsLocked()
{
    if (!mChannel)
        return;
    int amplitude = 0;
    if (mVolume != DSBVOLUME_MIN) {
        double gain = 1.0;
        for (LONG db = mVolume / 100; db < 0; ++db)
            gain *= kOneDecibelDown;
        amplitude = int(gain * 256.0);
    }
    const long left = long(float(amplitude) * mDistanceGain * mLeftGain);
    const long right = long(float(amplitude) * mDistanceGain * mRightGain);
    const SndCommand volume{volumeCmd, 0, (right << 16) | (left & 0xFFFF)};
    State().calls.doImmediate(mChannel, &volume);
}

void IDirectSoundBuffer_Mac::StartLocked()
{
    DirectSoundState& s = State();
    const DWORD frameBytes = DWORD(mFormat.wBitsPerSample / 8) * mFormat.nChannels;
    mChunkSize = QEL::DirectSoundChunkBytes(mFrequency, mFormat.wBitsPerSample, mFormat.nChannels);
    mHeader.samplePtr = reinterpret_cast<Ptr>(mData + mPlayCursor);
    mHeader.numFrames = std::min(mChunkSize, mSize - mPlayCursor) / frameBytes;
    if (mFrequency != mFormat.nSamplesPerSec) {
        const SndCommand rate{rateMultiplierCmd, 0, FixedRatio(mFrequency, mFormat.nSamplesPerSec)};
        s.calls.doImmediate(mChannel, &rate);
    }
    ApplyLevelsLocked();
    const SndCommand play{bufferCmd, 0, reinterpret_cast<long>(&mHeader)};
    const SndCommand back{callBackCmd, 0, reinterpret_cast<long>(this)};
    s.calls.doImmediate(mChannel, &play);
    s.calls.doCommand(mChannel, &back, false);
}

void IDirectSoundBuffer_Mac::QueueNextChunkLocked()
{
    if (mTag != kLiveTag || mStopped || !mChannel || (mWriteCursor == 0 && !mLooping))
        return;
    const DWORD frameBytes = DWORD(mFormat.wBitsPerSample / 8) * mFormat.nChannels;
    if (mPendingChunkSize) {
        mChunkSize = mPendingChunkSize;
        mPendingChunkSize = 0;
    }
    if (mWriteCursor + mChunkSize >= mSize) {
        // A write cursor past the end (a buffer shorter than a chunk, a position near the end) makes an
        // empty last chunk, never one that reads past the block.
        mPlayCursor = std::min(mWriteCursor, mSize);
        mWriteCursor = 0;
        mHeader.numFrames = (mSize - mPlayCursor) / frameBytes;
        if (mLooping)
            mWrap = true;
    } else {
        if (mWrap) {
            mWrap = false;
            mPlayCursor = 0;
            mWriteCursor = mChunkSize;
        } else {
            mPlayCursor = mWriteCursor;
            mWriteCursor += mChunkSize;
        }
        mHeader.numFrames = mChunkSize / frameBytes;
    }
    mHeader.samplePtr = reinterpret_cast<Ptr>(mData + mPlayCursor);
    const SndCommand play{bufferCmd, 0, reinterpret_cast<long>(&mHeader)};
    const SndCommand back{callBackCmd, 0, reinterpret_cast<long>(this)};
    State().calls.doCommand(mChannel, &play, false);
    State().calls.doCommand(mChannel, &back, false);
}

HRESULT IDirectSoundBuffer_Mac::Play(DWORD, DWORD, DWORD flags)
{
    Guard held(State().lock);
    mStopped = false;
    if (mKind == kPrimary)
        return S_OK;
    if (!mChannel) {
        mChannel = TakeChannel();
        if (!mChannel)
            return E_OUTOFMEMORY;
        mStopped = false;   // taking a channel stops the buffers that held it, never this one
    }
    if (BusyLocked())
        return S_OK;   // already playing
    mLooping = (flags & DSBPLAY_LOOPING) != 0;
    StartLocked();
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::SetCurrentPosition(DWORD position)
{
    Guard held(State().lock);
    if (position >= mSize)
        return E_INVALIDARG;   // a cursor past the block would point the next chunk outside it
    if (!mStopped && BusyLocked()) {
        const SndCommand flush{flushCmd, 0, 0}, quiet{quietCmd, 0, 0};
        State().calls.doImmediate(mChannel, &flush);
        State().calls.doImmediate(mChannel, &quiet);
        mPlayCursor = position;
        mWriteCursor = position + mChunkSize;
        StartLocked();
        return S_OK;
    }
    mPlayCursor = position;
    mWriteCursor = position + mChunkSize;
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::SetFormat(const WAVEFORMATEX* format)
{
    if (!PlayableFormat(format))
        return E_INVALIDARG;
    Guard held(State().lock);
    std::memcpy(&mFormat, format, kFormatBytes);
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::SetVolume(LONG volume)
{
    Guard held(State().lock);
    if (volume != mVolume) {
        mVolume = volume;
        ApplyLevelsLocked();
    }
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::SetPan(LONG pan)
{
    Guard held(State().lock);
    if (pan == mPan)
        return S_OK;
    mPan = pan;
    if (pan < 0) {
        mLeftGain = 1.0f;
        mRightGain = float(pan + 10000) / 10000.0f;
    } else {
        mRightGain = 1.0f;
        mLeftGain = float(10000 - pan) / 10000.0f;
    }
    ApplyLevelsLocked();
    return S_OK;
}

HRESULT IDirectSoundBuffer_Mac::SetFrequency(DWORD frequency)
{
    Guard held(State().lock);
    if (frequency == mFrequency)
        return S_OK;
    if (frequency == 0)
        frequency = mFormat.nSamplesPerSec;
    mFrequency = frequency;
    // At least one frame, so a low rate still moves through the buffer.
    mPendingChunkSize = std::max(QEL::DirectSoundChunkBytes(frequency, mFormat.wBitsPerSample, mFormat.nChannels),
                                 DWORD(mFormat.wBitsPerSample / 8) * mFormat.nChannels);
    if (mChannel) {
        const SndCommand rate{rateMultiplierCmd, 0, FixedRatio(frequency, mFormat.nSamplesPerSec)};
        State().calls.doImmediate(mChannel, &rate);
    }
    return S_OK;
}

void IDirectSoundBuffer_Mac::StopLocked()
{
    if (mChannel) {
        const SndCommand flush{flushCmd, 0, 0}, quiet{quietCmd, 0, 0};
        State().calls.doImmediate(mChannel, &flush);
        State().calls.doImmediate(mChannel, &quiet);
    }
    mLooping = false;
    mStopped = true;
    mChannel = nullptr;
}

HRESULT IDirectSoundBuffer_Mac::Stop()
{
    Guard held(State().lock);
    StopLocked();
    return S_OK;
}
