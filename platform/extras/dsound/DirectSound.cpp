/*
 * Plays DirectSound buffers through Sound Manager channels. A buffer owns no channel until Play
 * takes one from a shared pool; it then sends its sample memory in chunks, each followed by a
 * callback command whose arrival queues the next chunk, until the data ends or the buffer is
 * stopped. Volume, pan and the 3D position all end up as a left and a right level sent to the
 * channel. 3D settings are stored first and turned into levels when the device's listener commits.
 * One recursive lock covers devices, buffers and the callback, and methods ending in Locked expect
 * the caller to hold it.
 */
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
// The bytes of a WAVEFORMATEX without tail padding; formats are copied and checked by this size
// rather than by sizeof, which may be larger.
constexpr size_t kFormatBytes = 18;
// Right level in the high half and left in the low half, each 0x100 (256) at full volume.
constexpr long kFullLevels = 0x01000100;
// 1.0 in 16.16 fixed point: play at the sound's own rate.
constexpr long kUnitRate = 0x10000;
// Ten to the power of -1/20, the amplitude factor for one decibel less.
constexpr double kOneDecibelDown = 0.8912509383736036;

const SoundChannelCalls kSoundManagerCalls = { SndNewChannel, SndDisposeChannel, SndDoImmediate, SndDoCommand,
                                               SndChannelStatus };

// Owns its memory. The size is the usable, even-rounded byte count, not the allocated one, and is
// 0 whenever the pointer is null.
struct SampleBlock {
    BYTE* data = nullptr;
    DWORD size = 0;
};

// The process-wide DirectSound state. One lock guards it and every buffer:
// the methods and the channel callback (on the Sound Manager's thread)
// exclude each other, and the callback finds its buffer through the slot
// table before touching it, so a destroyed buffer is never reached.
struct DirectSoundState {
    // Recursive because methods that hold it call others that take it again: TakeChannel calls
    // Stop on other buffers, and a failed CreateSoundBuffer runs the buffer's destructor.
    std::recursive_mutex lock;
    // The newest device. Only its destructor disposes the pooled channels.
    IDirectSound_Mac* current = nullptr;
    // Pointers without ownership: a buffer is entered once it is ready and its destructor takes it
    // out.
    IDirectSoundBuffer_Mac* slots[kBufferSlots] = {};
    // Runs parallel to the slots, but a block stays here after its buffer is gone so that the next
    // buffer in that slot can reuse it.
    SampleBlock cache[kBufferSlots];
    bool primary = false;
    // Every channel made so far, busy or idle. A channel is free for reuse when it reports idle,
    // not by being moved in or out of this list.
    std::vector<SndChannelPtr> pool;
    SoundChannelCalls calls = kSoundManagerCalls;
};

DirectSoundState& State()
{
    static DirectSoundState* state = new DirectSoundState;   // the Sound Manager's thread may outlive exit
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The top bit of the tag is masked off because Prepare reads it as a mark for big-endian 16-bit
// samples. The chunk size must not be 0 either, so 16-bit mono at 1999 Hz is refused: 1999 / 2 is
// 999, and 999 / 1000 is 0.
bool PlayableFormat(const WAVEFORMATEX* format)
{
    return format && (format->wFormatTag & 0x7FFF) == WAVE_FORMAT_PCM &&
           (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) && format->nChannels != 0 &&
           QEL::DirectSoundChunkBytes(format->nSamplesPerSec, format->wBitsPerSample, format->nChannels) != 0;
}

// A 16.16 ratio: 44100 over 22050 gives 0x20000, double speed. The product is taken in 64 bits
// because a frequency of 65536 or more shifted by 16 overflows 32.
long FixedRatio(DWORD frequency, DWORD rate)
{
    return rate ? long((uint64_t(frequency) << 16) / rate) : kUnitRate;
}

// Builds the 80-bit extended format, whose mantissa keeps its leading 1 bit. For 44100, frexp
// gives about 0.673 and exponent 16, so exp is 16383 + 15 = 16398 and man[0] is 0xAC44 with the
// rest 0. Zero and negative values give all zeros.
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
    // 101 bytes count as 102 and take a 112-byte allocation, since aligned_alloc wants a multiple
    // of its alignment.
    const DWORD even = (bytes + 1) & ~DWORD(1);
    if (block.data && block.size >= even)
        return block.data;
    // Freeing is allowed because callers pass a free slot, so no live buffer plays from this
    // block. If the new allocation fails, the entry is left null with size 0 and the next call
    // tries again.
    std::free(block.data);
    block.data = static_cast<BYTE*>(std::aligned_alloc(16, (even + 15) & ~DWORD(15)));
    block.size = block.data ? even : 0;
    if (block.data)
        std::memset(block.data, 0, even);
    return block.data;
}

// The lowest empty slot, or -1 when all 256 are taken. The caller keeps the lock until it has
// filled the slot; otherwise two buffers could get the same one.
int FreeSlot()
{
    DirectSoundState& s = State();
    for (int i = 0; i < kBufferSlots; ++i)
        if (!s.slots[i])
            return i;
    return -1;
}

// False means the status call failed and leaves busy as it was. TakeChannel counts that as busy
// and BusyLocked as not playing.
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
        // The last user may have left another rate or level on the channel. StartLocked sends no
        // rate for a buffer playing at its format's rate, so without this reset such a buffer
        // would keep the old pitch.
        const SndCommand rate{rateMultiplierCmd, 0, kUnitRate}, volume{volumeCmd, 0, kFullLevels};
        s.calls.doImmediate(chan, &rate);
        s.calls.doImmediate(chan, &volume);
        // A sound that ran out still names its channel. Such buffers must let go of it here, or
        // their later Stop or SetVolume would act on the new user's sound.
        for (IDirectSoundBuffer_Mac* other : s.slots)
            if (other && other->Channel() == chan)
                other->Stop();
        return chan;
    }
    SndChannelPtr chan = nullptr;
    if (s.calls.newChannel(&chan, sampledSynth, initStereo | initNoInterp, DirectSoundChannelCallback) != noErr || !chan)
        return nullptr;
    // The channel stays pooled until the current device is destroyed, so the pool grows only to
    // the number of channels needed at once.
    s.pool.push_back(chan);
    return chan;
}

} // namespace

// Lets the callback, a free function, reach the buffer's chunk queueing.
struct DirectSoundAccess {
    static void Callback(IDirectSoundBuffer_Mac& b) { b.QueueNextChunkLocked(); }
};

namespace {

void DirectSoundChannelCallback(SndChannelPtr, SndCommand* cmd)
{
    DirectSoundState& s = State();
    Guard held(s.lock);
    // The buffer's address travels in param2 of the callback command. It is only compared with the
    // slot table until a match proves the buffer still exists.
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

// Swaps the whole table; null brings back the Sound Manager's own functions. Channels already
// pooled are not remade, so they will be driven and disposed through the new table.
void SetSoundChannelCalls(const SoundChannelCalls* calls)
{
    Guard held(State().lock);
    State().calls = calls ? *calls : kSoundManagerCalls;
}

// Integer steps, so the result is a multiple of 100: 22050 Hz, 8-bit mono gives 22050 / 1000 = 22,
// times 100 = 2200 bytes. Fewer than 8 bits, or a product under 1000 before that division, gives
// 0, which PlayableFormat takes as unplayable.
DWORD DirectSoundChunkBytes(DWORD rate, DWORD bits, DWORD channels)
{
    const DWORD bytes = bits / 8;
    return bytes ? rate / bytes * channels / 1000 * 100 : 0;
}

void RegisterDirectSoundClass()
{
    SetDirectSoundConstructor(ConstructDevice);
}

// Counts filled slots, so a primary buffer counts too.
int LiveDirectSoundBuffers()
{
    Guard held(State().lock);
    return int(std::count_if(std::begin(State().slots), std::end(State().slots), [](auto* b) { return b != nullptr; }));
}

} // namespace QEL

// The device GUID and the outer object are ignored. The new device makes itself the current one,
// ahead of any made earlier.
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
    // The channels are moved into this local list under the lock, so that no other thread can take
    // one while they wait to be disposed.
    std::vector<SndChannelPtr> channels;
    SoundChannelCalls calls;
    {
        DirectSoundState& s = State();
        Guard held(s.lock);
        // A device that a newer one has replaced leaves the pool and the cache alone, since the
        // newer one is using them.
        if (s.current == this) {
            // The channels go with the device that made them, and so do the
            // slots' cached sample blocks no live buffer plays from: the next
            // device's buffers start from blocks of their own.
            channels.swap(s.pool);
            s.current = nullptr;
            for (int i = 0; i < kBufferSlots; ++i)
                if (!s.slots[i]) {
                    std::free(s.cache[i].data);
                    s.cache[i] = SampleBlock{};
                }
        }
        // Copied while the lock is held, because disposal below runs without it.
        calls = s.calls;
        if (mListener) {
            // A caller may still hold the listener, so its way back to this device is cut before
            // the device's reference is dropped.
            mListener->mDevice = nullptr;
            mListener->Release();
            mListener = nullptr;
        }
    }
    // Outside the lock: disposal waits for a callback under way, which needs it.
    for (SndChannelPtr chan : channels)
        calls.disposeChannel(chan, true);
}

// Made on first need. The device keeps the creation reference and gives it up in its destructor;
// the returned pointer carries no reference of its own, so QueryInterface adds one for its caller.
IDirectSound3DListener_Mac* IDirectSound_Mac::Listener()
{
    Guard held(State().lock);
    if (!mListener)
        mListener = new IDirectSound3DListener_Mac(this);
    return mListener;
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
    // The caller's size field survives the clearing. The channel counts are fixed values and do
    // not follow how many buffers exist.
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
    // Held from the search for a slot to the moment it is filled, which keeps the slot reserved
    // for this buffer.
    Guard held(s.lock);
    const int slot = FreeSlot();
    if (slot < 0)
        return E_OUTOFMEMORY;
    // A size, format or rate that cannot play is refused here rather than
    // dividing by zero in the chunk and frame counts later.
    if (!(desc->dwFlags & DSBCAPS_PRIMARYBUFFER) && (desc->dwBufferBytes == 0 || !PlayableFormat(desc->lpwfxFormat)))
        return E_INVALIDARG;
    // Entered in the slot table only after Prepare succeeds, so the callback and the loops over
    // the slots never meet a half-made buffer. On failure Release destroys it, and its destructor
    // leaves the slot alone because the slot does not hold it.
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

// Only static buffers can be copied; primary and streaming ones, and objects of another class, are
// refused. The copy gets its own samples, so writing to one buffer does not change the other. It
// has no channel until its own Play.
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
    // Memory comes before the object, so a failure here leaves nothing to undo.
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
    // The copied header still points into the source's samples and has to be aimed at the copy's
    // block, at the same play position.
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
    // Keeps the device alive as long as any of its buffers; the destructor's last line gives the
    // reference back.
    mDevice->AddRef();
}

IDirectSoundBuffer_Mac::~IDirectSoundBuffer_Mac()
{
    {
        DirectSoundState& s = State();
        Guard held(s.lock);
        if (m3D) {
            m3D->mOwner = nullptr;   // a 3D buffer the caller still holds outlives its buffer harmlessly
            m3D->Release();
            m3D = nullptr;
        }
        // A buffer whose Prepare failed was never entered, so the slot is cleared only when it
        // really holds this one.
        if (s.slots[mSlot] == this)
            s.slots[mSlot] = nullptr;   // the callback no longer finds it
        if (mKind == kPrimary)
            s.primary = false;
        else
            StopLocked();
        mTag = kDeadTag;
    }
    // Done after the lock is released: this may be the device's last reference, and its destructor
    // waits for a running callback that needs the lock.
    mDevice->Release();
}

// A primary buffer gets no samples and no channel. Any other buffer takes its slot's block and a
// header set for the first chunk; CreateSoundBuffer has already checked size and format, so the
// divisions below cannot meet a zero.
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
    // The write cursor runs one chunk ahead of the play cursor and marks where the next chunk will
    // be read.
    mWriteCursor = mChunkSize;
    mKind = (desc.dwFlags & DSBCAPS_STATIC) ? kStatic : kStreaming;

    // Only 16-bit data has a byte order to mark; on 8-bit data the tag's top bit changes nothing.
    const bool twos = mFormat.wBitsPerSample == 16 && (mFormat.wFormatTag & 0x8000);
    mHeader = CmpSoundHeader{};
    mHeader.samplePtr = reinterpret_cast<Ptr>(mData + mPlayCursor);
    mHeader.numChannels = mFormat.nChannels;
    mHeader.sampleRate = UnsignedFixed(mFormat.nSamplesPerSec) << 16;
    mHeader.encode = cmpSH;
    mHeader.baseFrequency = 60;
    // Bytes to frames: a 4400-byte chunk of 16-bit stereo is 4400 / 2 / 2 = 1100 frames.
    mHeader.numFrames = mChunkSize / (mFormat.wBitsPerSample / 8) / mFormat.nChannels;
    mHeader.AIFFSampleRate = Extended(double(mFormat.nSamplesPerSec));
    mHeader.format = twos ? k16BitBigEndianFormat : kSoundNotCompressed;
    mHeader.compressionID = twos ? -1 : 0;
    mHeader.sampleSize = mFormat.wBitsPerSample;
    return S_OK;
}

// Answers for the version 8 buffer, the 3D buffer and the listener, with one reference added for
// the caller each time. Other identifiers clear the result.
HRESULT IDirectSoundBuffer_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(interfaceId, IID_IDirectSoundBuffer8)) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return S_OK;
    }
    if (IsEqualGUID(interfaceId, IID_IDirectSound3DBuffer)) {
        Guard held(State().lock);
        // One 3D buffer serves every request. The sound buffer keeps the creation reference and
        // drops it in its own destructor.
        if (!m3D) {
            m3D = new IDirectSound3DBuffer_Mac(this);
            mDevice->Listener();   // the listener comes with the first 3D buffer
        }
        m3D->AddRef();
        *object = static_cast<IDirectSound3DBuffer*>(m3D);
        return S_OK;
    }
    if (IsEqualGUID(interfaceId, IID_IDirectSound3DListener)) {
        Guard held(State().lock);
        IDirectSound3DListener_Mac* listener = mDevice->Listener();
        listener->AddRef();
        *object = static_cast<IDirectSound3DListener*>(listener);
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

// The cursors move a whole chunk at a time, when a chunk is queued and not as it is heard, so the
// play position is the start of the newest queued chunk. The write position is 0 once the last
// chunk has been queued.
HRESULT IDirectSoundBuffer_Mac::GetCurrentPosition(DWORD* play, DWORD* write)
{
    Guard held(State().lock);
    if (play)
        *play = mPlayCursor;
    if (write)
        *write = mWriteCursor;
    return S_OK;
}

// The size must be exactly 18 bytes. The third parameter is never written.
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

// No channel and a failed status call both count as not busy.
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
    // Both tests are needed: a one-shot sound that ran out is not marked stopped, but its channel
    // is idle, so it no longer reports as playing.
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
    // More bytes than the buffer holds are refused even for an entire-buffer lock, which otherwise
    // ignores the offset and the byte count.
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
    // A range past the end continues at the start: in a 1000-byte buffer, offset 900 and 300 bytes
    // give 100 bytes at 900 and 200 at the beginning. A caller that passes no second pointer is
    // told only about the first part.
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

// Without a channel nothing is sent, but the values stay in their fields and StartLocked sends
// them when the buffer plays.
void IDirectSoundBuffer_Mac::ApplyLevelsLocked()
{
    if (!mChannel)
        return;
    int amplitude = 0;
    if (mVolume != DSBVOLUME_MIN) {
        double gain = 1.0;
        // Volume counts hundredths of a decibel and only whole decibels are used: -650 / 100 is
        // -6, six steps give about 0.501, and the amplitude is 128 of 256. Volumes of 0 and above
        // stay at full gain, and the minimum volume is silence without running the loop.
        for (LONG db = mVolume / 100; db < 0; ++db)
            gain *= kOneDecibelDown;
        amplitude = int(gain * 256.0);
    }
    const long left = long(float(amplitude) * mDistanceGain * mLeftGain);
    const long right = long(float(amplitude) * mDistanceGain * mRightGain);
    // Right goes into the high 16 bits and left into the low 16, each already scaled by distance
    // and by its side's gain.
    const SndCommand volume{volumeCmd, 0, (right << 16) | (left & 0xFFFF)};
    State().calls.doImmediate(mChannel, &volume);
}

// Plays from the play cursor on. The caller must have set the channel, and it must be idle or just
// flushed, because the first chunk goes out at once rather than behind others.
void IDirectSoundBuffer_Mac::StartLocked()
{
    DirectSoundState& s = State();
    const DWORD frameBytes = DWORD(mFormat.wBitsPerSample / 8) * mFormat.nChannels;
    mChunkSize = PlayingChunkBytes();
    // The chunk size was just computed from the present frequency, so a change still waiting is
    // already in it.
    mPendingChunkSize = 0;
    // The chunk queued behind the first follows it, at the playing rate's
    // chunk size (the cursor may still be a chunk of the rate before ahead).
    mWriteCursor = mPlayCursor + mChunkSize;
    mHeader.samplePtr = reinterpret_cast<Ptr>(mData + mPlayCursor);
    // Near the end the first chunk is cut to what is left, so that it never reads past the
    // samples.
    mHeader.numFrames = std::min(mChunkSize, mSize - mPlayCursor) / frameBytes;
    if (mFrequency != mFormat.nSamplesPerSec) {
        const SndCommand rate{rateMultiplierCmd, 0, FixedRatio(mFrequency, mFormat.nSamplesPerSec)};
        s.calls.doImmediate(mChannel, &rate);
    }
    ApplyLevelsLocked();
    const SndCommand play{bufferCmd, 0, reinterpret_cast<long>(&mHeader)};
    const SndCommand back{callBackCmd, 0, reinterpret_cast<long>(this)};
    // The chunk starts at once while its callback goes into the queue.
    s.calls.doImmediate(mChannel, &play);
    s.calls.doCommand(mChannel, &back, false);
    // A second chunk behind the first keeps the feed two chunks ahead of the
    // output: each callback then tops it up by one, so a late callback under
    // load still finds a chunk queued instead of a gap.
    QueueNextChunkLocked();
}

DWORD IDirectSoundBuffer_Mac::PlayingChunkBytes() const
{
    // At least one frame, so a low rate (under 2,000 Hz for 16-bit mono the
    // tenth of a second rounds to nothing) still moves through the buffer.
    return std::max(QEL::DirectSoundChunkBytes(mFrequency, mFormat.wBitsPerSample, mFormat.nChannels),
                    DWORD(mFormat.wBitsPerSample / 8) * mFormat.nChannels);
}

// Moves the cursors one chunk on and queues that chunk with its callback. It runs once from
// StartLocked and then once for each callback.
void IDirectSoundBuffer_Mac::QueueNextChunkLocked()
{
    // A write cursor of 0 means the last chunk is already queued, so a one-shot buffer ends here
    // and its remaining callbacks queue nothing.
    if (mTag != kLiveTag || mStopped || !mChannel || (mWriteCursor == 0 && !mLooping))
        return;
    const DWORD frameBytes = DWORD(mFormat.wBitsPerSample / 8) * mFormat.nChannels;
    // A frequency change reaches the chunk size only here, between chunks, so the chunk already
    // queued keeps its length.
    if (mPendingChunkSize) {
        mChunkSize = mPendingChunkSize;
        mPendingChunkSize = 0;
    }
    // With 5000 bytes and chunks of 2200, the chunks start at 0, 2200 and 4400, and the last holds
    // 600 bytes. A looping buffer then goes on at 0. One shorter than a chunk plays whole each
    // time round.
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
    // The callback is queued behind its chunk, so it arrives when that chunk is done, while the
    // chunk after it is playing.
    const SndCommand play{bufferCmd, 0, reinterpret_cast<long>(&mHeader)};
    const SndCommand back{callBackCmd, 0, reinterpret_cast<long>(this)};
    State().calls.doCommand(mChannel, &play, false);
    State().calls.doCommand(mChannel, &back, false);
}

// The first two parameters are ignored. A primary buffer has no samples here, so playing it only
// clears its stopped mark.
HRESULT IDirectSoundBuffer_Mac::Play(DWORD, DWORD, DWORD flags)
{
    Guard held(State().lock);
    mStopped = false;
    if (mKind == kPrimary)
        return S_OK;
    // A buffer that ran out and whose channel nobody took plays again on the same channel; Stop
    // gives the channel up, so a new one is needed after it.
    if (!mChannel) {
        mChannel = TakeChannel();
        if (!mChannel)
            return E_OUTOFMEMORY;
        mStopped = false;   // taking a channel stops the buffers that held it, never this one
    }
    // Returning before the loop flag is read means a second Play does not change how a running
    // sound loops.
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
        // Flushing drops the queued commands before the sounding chunk is silenced; the other way
        // round, the next queued chunk could start in between.
        const SndCommand flush{flushCmd, 0, 0}, quiet{quietCmd, 0, 0};
        State().calls.doImmediate(mChannel, &flush);
        State().calls.doImmediate(mChannel, &quiet);
        mPlayCursor = position;
        mWriteCursor = position + mChunkSize;
        StartLocked();
        return S_OK;
    }
    // For a buffer that is not playing only the cursors move, and the next Play starts from here.
    mPlayCursor = position;
    mWriteCursor = position + mChunkSize;
    return S_OK;
}

// The check also protects playback, since StartLocked and QueueNextChunkLocked divide by the frame
// size taken from this format.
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

// One side stays at full gain and the other falls off in a straight line: -5000 gives left 1.0 and
// right 0.5. The two gains are shared with the 3D position, so whichever was set last decides
// them.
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
    // 0 asks for the format's own rate.
    if (frequency == 0)
        frequency = mFormat.nSamplesPerSec;
    mFrequency = frequency;
    // A playing buffer changes pitch at once, through the rate command below, but its chunk size
    // waits for the next chunk. Without a channel, StartLocked sends the rate later.
    mPendingChunkSize = PlayingChunkBytes();
    if (mChannel) {
        const SndCommand rate{rateMultiplierCmd, 0, FixedRatio(frequency, mFormat.nSamplesPerSec)};
        State().calls.doImmediate(mChannel, &rate);
    }
    return S_OK;
}

// Letting go of the channel is what makes it free for others; it stays in the pool. The cursors
// are kept, so a later Play goes on from the play cursor instead of the beginning.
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

// ---- 3D buffers and the listener

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.570796327f;

// The heading of a direction in the horizontal plane, from 0 to 2π.
float Heading(float x, float y, float z)
{
    // Both axes are mirrored, so x = -1, z = -1 gives π/4 and x = 1, z = 1 gives 5π/4. The height
    // counts only in the length.
    const float nx = -x, nz = -z;
    const float length = std::sqrt(nx * nx + y * y + nz * nz);
    if (length == 0.0f)
        return 0.0f;
    const float a = nx / length, b = nz / length;
    // A direction exactly along an axis gives 0, whichever axis it is; ComputeLocked deals with
    // such positions before it asks for a heading.
    if (a == 0.0f || b == 0.0f)
        return 0.0f;
    // atan covers only half the circle. A negative a needs half a turn added, and a negative b
    // alone needs a full turn to bring the result above 0.
    const float angle = std::atan(b / a);
    if (a < 0.0f)
        return angle + kPi;
    return b < 0.0f ? angle + 2.0f * kPi : angle;
}

// Immediate is 0 and deferred is 1, so a larger value is neither.
bool BadApply(DWORD apply)
{
    return apply > DS3D_DEFERRED;
}

} // namespace

IDirectSound3DBuffer_Mac::IDirectSound3DBuffer_Mac(IDirectSoundBuffer_Mac* owner) : mOwner(owner)
{
    // The size is filled in because GetAllParameters hands out the whole structure.
    mParameters.dwSize = sizeof(DS3DBUFFER);
    mParameters.flMinDistance = 1.0f;
    mParameters.flMaxDistance = 1000000000.0f;
}

HRESULT IDirectSound3DBuffer_Mac::QueryInterface(REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

ULONG IDirectSound3DBuffer_Mac::AddRef()
{
    return ++mReferences;
}

ULONG IDirectSound3DBuffer_Mac::Release()
{
    const ULONG left = --mReferences;
    if (left == 0) {
        // The lock belongs to the process-wide state and not to this object, so it can still be
        // released after the delete. The owner's pointer is cleared first so that it does not
        // dangle.
        Guard held(State().lock);
        if (mOwner && mOwner->m3D == this)
            mOwner->m3D = nullptr;
        delete this;
    }
    return left;
}

HRESULT IDirectSound3DBuffer_Mac::GetAllParameters(DS3DBUFFER* parameters)
{
    // The size check keeps the copy below from writing past a caller's smaller structure.
    if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER))
        return E_INVALIDARG;
    Guard held(State().lock);
    *parameters = mParameters;
    return S_OK;
}

// The getters return what was last set, whether or not it has been committed.
HRESULT IDirectSound3DBuffer_Mac::GetConeAngles(DWORD* inside, DWORD* outside)
{
    if (!inside || !outside)
        return E_INVALIDARG;
    *inside = mParameters.dwInsideConeAngle;
    *outside = mParameters.dwOutsideConeAngle;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetConeOrientation(D3DVECTOR* orientation)
{
    if (!orientation)
        return E_INVALIDARG;
    *orientation = mParameters.vConeOrientation;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetConeOutsideVolume(LONG* volume)
{
    if (!volume)
        return E_INVALIDARG;
    *volume = mParameters.lConeOutsideVolume;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetMaxDistance(D3DVALUE* distance)
{
    if (!distance)
        return E_INVALIDARG;
    *distance = mParameters.flMaxDistance;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetMinDistance(D3DVALUE* distance)
{
    if (!distance)
        return E_INVALIDARG;
    *distance = mParameters.flMinDistance;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetMode(DWORD* mode)
{
    if (!mode)
        return E_INVALIDARG;
    *mode = mParameters.dwMode;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetPosition(D3DVECTOR* position)
{
    if (!position)
        return E_INVALIDARG;
    *position = mParameters.vPosition;
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::GetVelocity(D3DVECTOR* velocity)
{
    if (!velocity)
        return E_INVALIDARG;
    *velocity = mParameters.vVelocity;
    return S_OK;
}

// At once: the device's listener commits (made when missing).
HRESULT IDirectSound3DBuffer_Mac::Applied(DWORD apply)
{
    // The commit covers every 3D buffer with a change waiting, not only this one. After the sound
    // buffer is gone there is no owner and the setting is only stored.
    if (apply == DS3D_IMMEDIATE && mOwner)
        mOwner->mDevice->Listener()->CommitLocked();
    return S_OK;
}

HRESULT IDirectSound3DBuffer_Mac::SetAllParameters(const DS3DBUFFER* parameters, DWORD apply)
{
    if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER) || BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters = *parameters;
    // Marks this buffer for the next commit, which passes over unmarked ones.
    mPositionChanged = true;
    return Applied(apply);
}

// Cone, mode and velocity settings do not mark the buffer as changed, because the gains are
// computed from position and distances only.
HRESULT IDirectSound3DBuffer_Mac::SetConeAngles(DWORD inside, DWORD outside, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.dwInsideConeAngle = inside;
    mParameters.dwOutsideConeAngle = outside;
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.vConeOrientation = {x, y, z};
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetConeOutsideVolume(LONG volume, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.lConeOutsideVolume = volume;
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetMaxDistance(D3DVALUE distance, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.flMaxDistance = distance;
    // The distance limits enter the distance gain, so changing them needs a new computation just
    // as a move does.
    mPositionChanged = true;
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetMinDistance(D3DVALUE distance, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.flMinDistance = distance;
    mPositionChanged = true;
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetMode(DWORD mode, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.dwMode = mode;
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.vPosition = {x, y, z};
    // With deferred apply the mark stays until the listener commits, so several moves cost one
    // computation.
    mPositionChanged = true;
    return Applied(apply);
}

HRESULT IDirectSound3DBuffer_Mac::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.vVelocity = {x, y, z};
    return Applied(apply);
}

// Turns the position into a left, a right and a distance gain, stores them in the sound buffer and
// sends them to its channel if it has one.
void IDirectSound3DBuffer_Mac::ComputeLocked(const float rotation[4][4])
{
    if (!mOwner)
        return;
    const float x = mParameters.vPosition.x, y = mParameters.vPosition.y, z = mParameters.vPosition.z;
    float left = 1.0f, right = 1.0f;
    // Positions on an axis get fixed gains, since Heading cannot tell one axis from another: 0.3
    // on both sides straight behind, 0.4 on the far side when level with the listener, and full on
    // both straight ahead.
    if (x == 0.0f && z < 0.0f) {
        left = right = 0.3f;
    } else if (z == 0.0f && x < 0.0f) {
        right = 0.4f;
    } else if (z == 0.0f && x > 0.0f) {
        left = 0.4f;
    } else if (x != 0.0f && z != 0.0f) {
        const float tx = x * rotation[0][0] + y * rotation[1][0] + z * rotation[2][0];
        const float ty = x * rotation[0][1] + y * rotation[1][1] + z * rotation[2][1];
        const float tz = x * rotation[0][2] + y * rotation[1][2] + z * rotation[2][2];
        // Left and right gains at the four quarter turns, counted from the right: right, ahead,
        // left, behind.
        static const float kGains[4][2] = {{0.4f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.4f}, {0.3f, 0.3f}};
        const int quadrant = tx <= 0.0f ? (tz > 0.0f ? 1 : 2) : (tz <= 0.0f ? 3 : 4);
        // For a front of (0, 0, 1), a source at x = 1, z = 1 turns into tx = -1, tz = 1, in the
        // first quadrant. Its heading is 7π/4; a quarter turn more, less a full turn, is π/4. That
        // is halfway between right and ahead, so left is 0.7 and right 1.0.
        float angle = Heading(tx, ty, tz) + kHalfPi;
        while (angle > 2.0f * kPi)
            angle -= 2.0f * kPi;
        // The last quadrant blends back to the first entry, which closes the circle.
        const int from = quadrant - 1, to = quadrant % 4;
        const float t = (angle - float(from) * kHalfPi) / kHalfPi;
        // The clamp lifts the rear value to 0.4, so off the axes a side never falls to the 0.3
        // used straight behind.
        left = std::clamp(kGains[from][0] + (kGains[to][0] - kGains[from][0]) * t, 0.4f, 1.0f);
        right = std::clamp(kGains[from][1] + (kGains[to][1] - kGains[from][1]) * t, 0.4f, 1.0f);
    }
    const float d = std::sqrt(x * x + y * y + z * z);
    float distance = 1.0f;
    // Full level up to the minimum distance, then minimum over distance: with a minimum of 1, a
    // source at 4 gets 0.25. Past the maximum distance the gain stops falling.
    if (mParameters.flMinDistance < d)
        distance = std::clamp(mParameters.flMinDistance / std::min(mParameters.flMaxDistance, d), 0.0f, 1.0f);
    mOwner->mLeftGain = left;
    mOwner->mRightGain = right;
    mOwner->mDistanceGain = distance;
    mOwner->ApplyLevelsLocked();
    mPositionChanged = false;
}

IDirectSound3DListener_Mac::IDirectSound3DListener_Mac(IDirectSound_Mac* device) : mDevice(device)
{
    mParameters.dwSize = sizeof(DS3DLISTENER);
    mParameters.flDistanceFactor = 1.0f;
}

HRESULT IDirectSound3DListener_Mac::QueryInterface(REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

ULONG IDirectSound3DListener_Mac::AddRef()
{
    return ++mReferences;
}

ULONG IDirectSound3DListener_Mac::Release()
{
    const ULONG left = --mReferences;
    if (left == 0) {
        Guard held(State().lock);
        // The device clears its pointer here before dropping its reference, so a listener that
        // outlives the device does not touch it.
        if (mDevice && mDevice->mListener == this)
            mDevice->mListener = nullptr;
        delete this;
    }
    return left;
}

HRESULT IDirectSound3DListener_Mac::GetAllParameters(DS3DLISTENER* parameters)
{
    if (!parameters || parameters->dwSize != sizeof(DS3DLISTENER))
        return E_INVALIDARG;
    Guard held(State().lock);
    *parameters = mParameters;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::GetDistanceFactor(D3DVALUE* factor)
{
    if (!factor)
        return E_INVALIDARG;
    *factor = mParameters.flDistanceFactor;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::GetDopplerFactor(D3DVALUE* factor)
{
    if (!factor)
        return E_INVALIDARG;
    *factor = mParameters.flDopplerFactor;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::GetOrientation(D3DVECTOR* front, D3DVECTOR* top)
{
    if (!front || !top)
        return E_INVALIDARG;
    *front = mParameters.vOrientFront;
    *top = mParameters.vOrientTop;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::GetPosition(D3DVECTOR* position)
{
    if (!position)
        return E_INVALIDARG;
    *position = mParameters.vPosition;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::GetRolloffFactor(D3DVALUE* factor)
{
    if (!factor)
        return E_INVALIDARG;
    *factor = mParameters.flRolloffFactor;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::GetVelocity(D3DVECTOR* velocity)
{
    if (!velocity)
        return E_INVALIDARG;
    *velocity = mParameters.vVelocity;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::SetAllParameters(const DS3DLISTENER* parameters, DWORD apply)
{
    if (!parameters || parameters->dwSize != sizeof(DS3DLISTENER) || BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters = *parameters;
    // Marking everything makes the next commit rebuild the rotation and recompute every 3D buffer,
    // whichever values really changed.
    mDistanceChanged = mDopplerChanged = mPlaceChanged = mRolloffChanged = mVelocityChanged = true;
    if (apply == DS3D_IMMEDIATE)
        CommitLocked();
    return S_OK;
}

// The factor is stored for the getters, and the gains do not use it. The mark is set only for a
// deferred change and cleared by the next commit. The Doppler, rolloff and velocity setters work
// the same way.
HRESULT IDirectSound3DListener_Mac::SetDistanceFactor(D3DVALUE factor, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.flDistanceFactor = factor;
    mDistanceChanged = apply != DS3D_IMMEDIATE;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::SetDopplerFactor(D3DVALUE factor, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.flDopplerFactor = factor;
    mDopplerChanged = apply != DS3D_IMMEDIATE;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                                                   D3DVALUE yTop, D3DVALUE zTop, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.vOrientFront = {xFront, yFront, zFront};
    mParameters.vOrientTop = {xTop, yTop, zTop};
    mPlaceChanged = true;
    // An immediate turn rebuilds the rotation and marks the 3D buffers; their gains follow at the
    // next commit.
    if (apply == DS3D_IMMEDIATE)
        RotateLocked();
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.vPosition = {x, y, z};
    mPlaceChanged = true;
    if (apply == DS3D_IMMEDIATE)
        RotateLocked();
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::SetRolloffFactor(D3DVALUE factor, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.flRolloffFactor = factor;
    mRolloffChanged = apply != DS3D_IMMEDIATE;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (BadApply(apply))
        return E_INVALIDARG;
    Guard held(State().lock);
    mParameters.vVelocity = {x, y, z};
    mVelocityChanged = apply != DS3D_IMMEDIATE;
    return S_OK;
}

HRESULT IDirectSound3DListener_Mac::CommitDeferredSettings()
{
    Guard held(State().lock);
    CommitLocked();
    return S_OK;
}

// Builds a rotation about the vertical axis from the front vector's heading; the top vector is not
// read. A front of (0, 0, 1) has heading 0, so the angle is -π/2 and a position (x, z) turns into
// (-z, x). ComputeLocked multiplies the position as a row, so the sine signs depend on that order.
void IDirectSound3DListener_Mac::RotateLocked()
{
    const D3DVECTOR& f = mParameters.vOrientFront;
    const float angle = Heading(f.x, f.y, f.z) - kHalfPi;
    const float c = std::cos(angle), s = std::sin(angle);
    const float rotation[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
    std::memcpy(mRotation, rotation, sizeof mRotation);
    // Every 3D buffer's gains depend on the rotation, so all of them are marked, even those that
    // did not move.
    for (IDirectSoundBuffer_Mac* b : State().slots)
        if (b && b->m3D)
            b->m3D->mPositionChanged = true;
    mPlaceChanged = false;
}

void IDirectSound3DListener_Mac::CommitLocked()
{
    // This comes before the loop because turning marks the buffers that the loop then recomputes;
    // done afterwards, their new gains would wait for another commit.
    if (mPlaceChanged)
        RotateLocked();
    mDistanceChanged = mDopplerChanged = mRolloffChanged = mVelocityChanged = false;
    for (IDirectSoundBuffer_Mac* b : State().slots)
        if (b && b->m3D && b->m3D->mPositionChanged)
            b->m3D->ComputeLocked(mRotation);
}
