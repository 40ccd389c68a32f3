// DirectSound over the Sound Manager's channels: a device, sound buffers of
// 8- or 16-bit PCM in memory played one chunk at a time from the channel's
// callback, with volume, pan and frequency, and 3D buffers around one
// listener (a four-quadrant pan around the listener's heading and a
// distance gain). The game never creates it;
// CoCreateInstance hands it out once this layer has installed its
// constructor (RegisterDirectSoundClass, done at load).
#pragma once

#include "platform/audio/XAudio2.h"
#include "platform/win32/ComBase.h"

#include "Carbon/Sound.h"

#include <atomic>
#include <cstdint>

// Declares the DirectSound interfaces callers program against and the classes that implement them.
// The device creates and duplicates buffers and owns the route to the single listener; a buffer
// holds its format, samples, cursors and channel, plus at most one 3D object. That 3D object turns
// its position and the listener's rotation into gains stored on the buffer, which is why these
// classes are friends of one another. Methods ending in Locked expect the lock to be held already,
// since play calls and the channel's callback touch the same fields. Back pointers to the device
// or owning buffer are plain pointers that can become null.
extern const IID IID_IDirectSound;
extern const IID IID_IDirectSoundBuffer;
extern const IID IID_IDirectSoundBuffer8;
extern const IID IID_IDirectSound3DBuffer;
extern const IID IID_IDirectSound3DListener;

// Callers see this layout directly, so the order and width of the fields are fixed: 24 DWORDs, 96
// bytes with a 32-bit DWORD. Inserting or reordering a field would shift every later one for code
// that fills or reads it.
struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
};

// Five DWORDs, 20 bytes. By DirectSound convention the caller puts the size in dwSize before
// asking for the data.
struct DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
};

// The size depends on the pointer width because lpwfxFormat sits in the middle: 36 bytes with
// 4-byte pointers, 40 with 8-byte ones. Compare dwSize with sizeof, never with a literal number.
struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};

// Declared but left incomplete, which is enough because SetFX only passes a pointer to it and the
// buffer class ignores that pointer.
struct DSEFFECTDESC;

#ifndef D3DVECTOR_DEFINED
#define D3DVECTOR_DEFINED
// The guard macro lets another header that uses the same macro supply this type instead; without
// it, including both would define the struct twice. Three packed floats, 12 bytes, which the sizes
// of the 3D blocks below rely on.
struct D3DVECTOR {
    float x, y, z;
};
#endif
typedef float D3DVALUE;

// Adds up to 64 bytes: five DWORD or LONG fields and the size field's neighbours aside, three
// 12-byte vectors make 36 and the seven 4-byte fields make 28.
struct DS3DBUFFER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    D3DVALUE flMinDistance;
    D3DVALUE flMaxDistance;
    DWORD dwMode;
};

// Also 64 bytes, from four vectors (48) and four 4-byte fields (16). It is the same size as
// DS3DBUFFER, so dwSize cannot tell the two apart.
struct DS3DLISTENER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    D3DVALUE flDistanceFactor;
    D3DVALUE flRolloffFactor;
    D3DVALUE flDopplerFactor;
};

// Values for the apply argument of the 3D setters. A deferred change waits for the listener's
// CommitDeferredSettings, so that several moves can take effect together; an immediate one does
// not wait.
constexpr DWORD DS3D_IMMEDIATE = 0;
constexpr DWORD DS3D_DEFERRED = 1;

// These flags belong to separate arguments and reuse the same bits: 0x1 means primary in a
// description, looping in Play, playing in a status and write cursor in Lock. Looping is 0x1 when
// passed to Play but 0x4 when reported, so a looping buffer that is playing has status 0x1 | 0x4 =
// 0x5, and the Play flags cannot be copied into a status.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
// Volume and pan count in hundredths of a decibel, so -10000 is -100 dB, an amplitude factor of
// 0.00001. Volume only attenuates, with 0 as full level; pan is signed around 0 as the centre.
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_RIGHT = 10000;
// The same value as E_INVALIDARG, so a caller may test for either name.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;

// Needed ahead of IDirectSound, whose creation methods take pointers to a buffer type defined only
// after it.
struct IDirectSoundBuffer;
// The order of the virtual methods is the vtable order that COM callers depend on. New methods
// must not be put between these, and the same holds for the interfaces below.
struct IDirectSound : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                                        IUnknown* outer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaps(DSCAPS* caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(void* window, DWORD level) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compact() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeakerConfig(DWORD* config) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(const GUID* device) = 0;
};

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCaps(DSBCAPS* caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolume(LONG* volume) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPan(LONG* pan) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(IDirectSound* device, const DSBUFFERDESC* desc) = 0;
    // Two pointer and length pairs are needed because the buffer is treated as a ring and the
    // range may run past its end. By that convention, 300 bytes from offset 800 of a 1000-byte
    // buffer come back as 200 bytes at 800 and 100 bytes at 0.
    virtual HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                                           DWORD* secondBytes, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPan(LONG pan) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
};

// Extends the older interface, so its methods follow the inherited ones in the vtable and a
// pointer to this type also serves wherever an IDirectSoundBuffer is expected.
struct IDirectSoundBuffer8 : IDirectSoundBuffer {
    virtual HRESULT STDMETHODCALLTYPE SetFX(DWORD count, DSEFFECTDESC* effects, DWORD* results) = 0;
    virtual HRESULT STDMETHODCALLTYPE AcquireResources(DWORD flags, DWORD count, DWORD* results) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObjectInPath(REFGUID object, DWORD index, REFGUID interfaceId, void** out) = 0;
};

// Each setter carries an apply argument, but the commit call that completes deferred changes is on
// the listener, not here.
struct IDirectSound3DBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllParameters(DS3DBUFFER* parameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConeAngles(DWORD* inside, DWORD* outside) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConeOrientation(D3DVECTOR* orientation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LONG* volume) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxDistance(D3DVALUE* distance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinDistance(D3DVALUE* distance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMode(DWORD* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD inside, DWORD outside, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG volume, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxDistance(D3DVALUE distance, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMinDistance(D3DVALUE distance, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
};

struct IDirectSound3DListener : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllParameters(DS3DLISTENER* parameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDistanceFactor(D3DVALUE* factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDopplerFactor(D3DVALUE* factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrientation(D3DVECTOR* front, D3DVECTOR* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRolloffFactor(D3DVALUE* factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDistanceFactor(D3DVALUE factor, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDopplerFactor(D3DVALUE factor, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                                                     D3DVALUE yTop, D3DVALUE zTop, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRolloffFactor(D3DVALUE factor, DWORD apply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
    // Takes no arguments because it covers what earlier DS3D_DEFERRED calls left waiting.
    virtual HRESULT STDMETHODCALLTYPE CommitDeferredSettings() = 0;
};

// The Sound Manager calls the buffers make, a seam tests replace with a
// recording channel. Null restores the Sound Manager's own.
struct SoundChannelCalls {
    // Mirrors SndNewChannel. The callback routine is given at creation, so a replacement must keep
    // it if it is to drive the chunk-by-chunk playback.
    OSErr (*newChannel)(SndChannelPtr* chan, short synth, long init, SndCallBackUPP routine);
    OSErr (*disposeChannel)(SndChannelPtr chan, Boolean quietNow);
    // Mirrors SndDoImmediate, which bypasses the channel's queue; doCommand goes through the queue
    // in order. Swapping one for the other changes when a command acts relative to sound already
    // queued.
    OSErr (*doImmediate)(SndChannelPtr chan, const SndCommand* cmd);
    // With noWait set, a full queue gives an error at once instead of making the caller wait for
    // room.
    OSErr (*doCommand)(SndChannelPtr chan, const SndCommand* cmd, Boolean noWait);
    OSErr (*channelStatus)(SndChannelPtr chan, short length, SCStatus* status);
};

// Named early because the device class returns and stores listener pointers and friends it before
// either class is defined.
class IDirectSoundBuffer_Mac;
class IDirectSound3DListener_Mac;

// Combines the abstract interface with the shared reference-counting base. IDirectSound brings its
// own IUnknown methods, so the counting has to be forwarded explicitly to the base.
class IDirectSound_Mac : public IDirectSound, public IUnknown_Mac {
public:
    IDirectSound_Mac();
    ~IDirectSound_Mac() override;

    // The device's one listener, made on first request and kept for the device's life.
    IDirectSound3DListener_Mac* Listener();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;   // E_NOINTERFACE
    // Stands in for the AddRef and Release overrides; without them the interface's pure versions
    // would leave the class abstract.
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE GetCaps(DSCAPS* caps) override;
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    // Nothing is recorded, so it makes no difference whether this is called before or after
    // buffers are created.
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(void*, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Compact() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Initialize(const GUID*) override { return S_OK; }

private:
    friend class IDirectSound3DListener_Mac;
    // Null until Listener() is first called, so code that only wants to update an existing
    // listener must allow for null.
    IDirectSound3DListener_Mac* mListener = nullptr;
};

class IDirectSound3DBuffer_Mac;

// One class serves primary, static and streaming buffers, told apart by mKind. It derives from
// IDirectSoundBuffer8, so the same object answers for both buffer interfaces. The class declares
// no mutex of its own: the Locked helpers rely on a lock taken by their caller, and calling one
// without it races with the channel's callback.
class IDirectSoundBuffer_Mac : public IDirectSoundBuffer8, public IUnknown_Mac {
public:
    // A new buffer carries this value in mTag. The dead value differs from it, so a check of the
    // tag can tell the two states apart.
    static constexpr uint32_t kLiveTag = 0xFEEDBEEF;
    static constexpr uint32_t kDeadTag = 0xFADE0000;
    enum Kind : int32_t { kPrimary = 1, kStatic = 2, kStreaming = 3 };

    // Takes no description because a constructor has no result to return; Prepare does the part
    // that can fail and reports it as an HRESULT.
    IDirectSoundBuffer_Mac(IDirectSound_Mac* device, int slot);
    ~IDirectSoundBuffer_Mac() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    HRESULT STDMETHODCALLTYPE GetCaps(DSBCAPS* caps) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override;
    HRESULT STDMETHODCALLTYPE GetVolume(LONG* volume) override;
    HRESULT STDMETHODCALLTYPE GetPan(LONG* pan) override;
    HRESULT STDMETHODCALLTYPE GetFrequency(DWORD* frequency) override;
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) override;
    HRESULT STDMETHODCALLTYPE Initialize(IDirectSound*, const DSBUFFERDESC*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                                   DWORD* secondBytes, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override;
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override;
    HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override;
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    // Does nothing with the ranges, so sample data written after Lock has no later commit step in
    // which it could be copied or converted.
    HRESULT STDMETHODCALLTYPE Unlock(void*, DWORD, void*, DWORD) override { return S_OK; }
    // Samples live in ordinary memory rather than on a sound card, so there is no lost storage to
    // win back.
    HRESULT STDMETHODCALLTYPE Restore() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFX(DWORD, DSEFFECTDESC*, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AcquireResources(DWORD, DWORD, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetObjectInPath(REFGUID, DWORD, REFGUID, void**) override { return S_OK; }

    // What the tests read of a buffer.
    float LeftGain() const { return mLeftGain; }
    float RightGain() const { return mRightGain; }
    float DistanceGain() const { return mDistanceGain; }
    uint32_t ChunkSize() const { return mChunkSize; }
    SndChannelPtr Channel() const { return mChannel; }
    const BYTE* Samples() const { return mData; }

private:
    friend class IDirectSound_Mac;
    // The 3D object needs this access because its results are written into this buffer's private
    // gains.
    friend class IDirectSound3DBuffer_Mac;
    friend class IDirectSound3DListener_Mac;
    // This declaration also introduces the name, so no separate forward declaration is needed.
    friend struct DirectSoundAccess;

    // Runs after construction, with the caller's description, and must succeed before the buffer
    // is handed out for playing.
    HRESULT Prepare(const DSBUFFERDESC& desc);
    void StopLocked();
    void StartLocked();
    // Volume, pan and the three gains are stored separately, so changing one leaves the others
    // intact for the next time the levels are worked out.
    void ApplyLevelsLocked();
    void QueueNextChunkLocked();
    // At 22050 Hz, 16-bit mono, a tenth of a second is 2205 frames or 4410 bytes. The one-frame
    // minimum matters at very low rates: at 5 Hz a tenth of a second is half a frame, and a
    // zero-length chunk would never advance playback. DirectSoundChunkBytes is a different figure:
    // 44100, 16, 2 gives 22050, then 44100, then 44, then 4400 bytes, while a tenth of a second
    // there is 17640. Don't substitute one for the other.
    DWORD PlayingChunkBytes() const;   // a tenth of a second at the playing rate, at least one frame
    bool BusyLocked() const;

    uint32_t mTag = kLiveTag;
    // Null while the buffer has no channel, so code that sends commands must check it first.
    SndChannelPtr mChannel = nullptr;
    int32_t mKind = kStreaming;
    LONG mVolume = 0;
    // Held apart from the sample rate in mFormat, so the playing rate can change without altering
    // the description of the data.
    DWORD mFrequency = 0;
    LONG mPan = 0;
    // Neutral values: a buffer that never gets a 3D object is neither panned nor attenuated by
    // them.
    float mLeftGain = 1.0f, mRightGain = 1.0f, mDistanceGain = 1.0f;
    bool mLooping = false;
    BYTE* mData = nullptr;
    DWORD mSize = 0;
    // A member rather than a local because the Sound Manager is given the header's address and may
    // read it after the queuing call has returned. It must stay in place while a chunk is queued
    // or playing.
    CmpSoundHeader mHeader{};
    WAVEFORMATEX mFormat{};
    // Cursors are byte offsets into mData, not frame numbers, so they have to be kept on frame
    // boundaries: multiples of 4 for 16-bit stereo.
    DWORD mPlayCursor = 0;
    DWORD mWriteCursor = 0;
    DWORD mChunkSize = 0;
    DWORD mPendingChunkSize = 0;
    bool mWrap = false;
    bool mStopped = true;
    // Neither this nor mSlot has a default, so every constructor must set both.
    IDirectSound_Mac* mDevice;
    int mSlot;
    IDirectSound3DBuffer_Mac* m3D = nullptr;   // one reference, made on first request
};

// Counts its own references. Only its position and distances reach the
// output, through the owning buffer's left, right and distance gains.
class IDirectSound3DBuffer_Mac : public IDirectSound3DBuffer {
public:
    // The new object starts with a count of one, which is the reference the owning buffer keeps in
    // m3D.
    explicit IDirectSound3DBuffer_Mac(IDirectSoundBuffer_Mac* owner);
    virtual ~IDirectSound3DBuffer_Mac() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;   // E_NOINTERFACE
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The count is independent of the buffer's, so a caller can still hold this object after the
    // buffer has been destroyed. Methods that reach for mOwner therefore have to cope with null.
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetAllParameters(DS3DBUFFER* parameters) override;
    HRESULT STDMETHODCALLTYPE GetConeAngles(DWORD* inside, DWORD* outside) override;
    HRESULT STDMETHODCALLTYPE GetConeOrientation(D3DVECTOR* orientation) override;
    HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LONG* volume) override;
    HRESULT STDMETHODCALLTYPE GetMaxDistance(D3DVALUE* distance) override;
    HRESULT STDMETHODCALLTYPE GetMinDistance(D3DVALUE* distance) override;
    HRESULT STDMETHODCALLTYPE GetMode(DWORD* mode) override;
    HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) override;
    HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) override;
    HRESULT STDMETHODCALLTYPE SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG volume, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetMaxDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetMinDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetMode(DWORD mode, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

    bool PositionChanged() const { return mPositionChanged; }

private:
    friend class IDirectSound3DListener_Mac;
    friend class IDirectSoundBuffer_Mac;
    // Takes the setter's apply value and yields an HRESULT, so a setter can store its value and
    // return this call's result.
    HRESULT Applied(DWORD apply);
    // Takes the listener's matrix as an argument instead of looking it up. The parameter is really
    // a pointer to rows of four floats, so the listener's array is read in place and must not
    // change during the call; the lock ensures that.
    void ComputeLocked(const float rotation[4][4]);

    // Atomic so that AddRef and Release need no lock to keep the count right across threads.
    std::atomic<ULONG> mReferences{1};
    // Kept in the interface's own layout, so the single-value setters and SetAllParameters work on
    // the same block.
    DS3DBUFFER mParameters{};
    IDirectSoundBuffer_Mac* mOwner;   // null once the owning buffer is gone
    bool mPositionChanged = false;
};

// Counts its own references like the 3D buffer, so it may outlive the device that made it. Its
// orientation becomes a matrix that the 3D buffers use to place themselves relative to the
// listener's heading.
class IDirectSound3DListener_Mac : public IDirectSound3DListener {
public:
    explicit IDirectSound3DListener_Mac(IDirectSound_Mac* device);
    virtual ~IDirectSound3DListener_Mac() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;   // E_NOINTERFACE
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetAllParameters(DS3DLISTENER* parameters) override;
    HRESULT STDMETHODCALLTYPE GetDistanceFactor(D3DVALUE* factor) override;
    HRESULT STDMETHODCALLTYPE GetDopplerFactor(D3DVALUE* factor) override;
    HRESULT STDMETHODCALLTYPE GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override;
    HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* position) override;
    HRESULT STDMETHODCALLTYPE GetRolloffFactor(D3DVALUE* factor) override;
    HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* velocity) override;
    HRESULT STDMETHODCALLTYPE SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetDistanceFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetDopplerFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                                             D3DVALUE yTop, D3DVALUE zTop, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetRolloffFactor(D3DVALUE factor, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE CommitDeferredSettings() override;

    // Returns a reference to the array itself, not a copy, so the contents change with the next
    // orientation and the reference is valid only as long as the listener.
    const float (&Rotation() const)[4][4] { return mRotation; }

private:
    friend class IDirectSound_Mac;
    friend class IDirectSound3DBuffer_Mac;
    void CommitLocked();
    // One turn of the listener changes the relative direction of every source, so marking only the
    // buffers that moved would leave the others with stale pans.
    void RotateLocked();   // from the front vector; marks every 3D buffer

    std::atomic<ULONG> mReferences{1};
    DS3DLISTENER mParameters{};
    // A plain pointer that holds no reference, which avoids a cycle with the device's mListener.
    // Check it before walking the device's buffers.
    IDirectSound_Mac* mDevice;   // null once the device is gone
    // Before the first orientation: no turn.
    float mRotation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Separate flags let deferred settings be remembered by group until a commit. All start false,
    // so a commit with nothing pending finds none set.
    bool mDistanceChanged = false, mDopplerChanged = false, mPlaceChanged = false, mRolloffChanged = false,
         mVelocityChanged = false;
};

namespace QEL {

// Swap the calls while no channel is open. A channel opened through one set and disposed through
// another would reach a function that never created it.
void SetSoundChannelCalls(const SoundChannelCalls* calls);
// Bytes per chunk at a rate, bits and channels: ((r / (b / 8)) * c / 1000) * 100,
// truncated at every step.
DWORD DirectSoundChunkBytes(DWORD rate, DWORD bits, DWORD channels);
// Puts the DirectSound class into CoCreateInstance's table.
void RegisterDirectSoundClass();
// Live buffers, for tests.
int LiveDirectSoundBuffers();

} // namespace QEL

// Always makes a new device with one reference (the device id is ignored).
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** object, IUnknown* outer);
