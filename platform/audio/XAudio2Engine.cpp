/*
 * Implements the engine on one OpenAL device and one context, which every voice shares as the
 * current context. XAudio2Create registers the class, makes the object through CoCreateInstance
 * and calls Initialize, which opens both. The voice factories then build a voice, attach its sends
 * and effects, and hand it out only when the effect chain was accepted. Starting and stopping act
 * on the whole device when it can pause, otherwise on the context.
 */
#include "platform/audio/XAudio2Engine.h"

#include "deps/openal/OpenALOutput.h"
#include "platform/audio/OpenALErrors.h"
#include "platform/audio/XAPO.h"
#include "platform/audio/XAudio2SourceVoice.h"
#include "platform/audio/XAudio2Voice.h"
#include "platform/win32/WideStrings.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstring>
#include <new>

using QEL::DiscardALError;

const IID IID_IXAudio2 = {0x8BCF1F58, 0x9FE7, 0x4583, {0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB}};
// The two effect ids differ in the last byte alone, 1 here and 0 for IID_IXAPO, so a comparison
// has to cover all 16 bytes.
const IID IID_IXAPOParameters = {0xA90BC001, 0xE897, 0xE897, {0x55, 0xE4, 0x9E, 0x47, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IXAPO = {0xA90BC001, 0xE897, 0xE897, {0x55, 0xE4, 0x9E, 0x47, 0x00, 0x00, 0x00, 0x00}};

namespace {

// Reading the error also clears it, so an old one can't be taken for the result of a later call.
void DiscardALCError(ALCdevice* device)
{
    alcGetError(device);
}

// The pause extension really stops mixing; suspending a context only defers
// its state changes, and its sources keep playing. Null when the device lacks it.
LPALCDEVICEPAUSESOFT PauseFunction(ALCdevice* device)
{
    if (!device || alcIsExtensionPresent(device, "ALC_SOFT_pause_device") != ALC_TRUE) {
        DiscardALCError(device);
        return nullptr;
    }
    return reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
}

// Makes the same extension test as PauseFunction, so a device that StopEngine could pause can also
// be resumed.
LPALCDEVICERESUMESOFT ResumeFunction(ALCdevice* device)
{
    if (!device || alcIsExtensionPresent(device, "ALC_SOFT_pause_device") != ALC_TRUE) {
        DiscardALCError(device);
        return nullptr;
    }
    return reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
}

HRESULT CreateEngine(void** engine)
{
    // Made without exceptions, since the caller expects an HRESULT.
    auto* created = new (std::nothrow) IXAudio2_Mac;
    if (!created)
        return REGDB_E_CLASSNOTREG;
    *engine = static_cast<IXAudio2*>(created);
    return S_OK;
}

} // namespace

// The order matters: sources still ringing are released while their context exists, the context
// stops being current before it is destroyed, and the device is closed last because OpenAL won't
// close one that still has contexts. After a failed or skipped Initialize both members are null
// and nothing happens.
IXAudio2_Mac::~IXAudio2_Mac()
{
    if (context_) {
        QEL::ReleaseRingingSources();
        if (alcGetCurrentContext() == context_)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        DiscardALCError(device_);
    }
    if (device_)
        alcCloseDevice(device_);
}

HRESULT STDMETHODCALLTYPE IXAudio2_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    // Each interface is a different base of the object, so each needs its own cast; the pointers
    // may differ in value.
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IXAudio2)
        *object = static_cast<IXAudio2*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT IXAudio2_Mac::GetDeviceCount(UINT32* count)
{
    if (count)
        *count = 1;
    return S_OK;
}

// The index is ignored, in line with GetDeviceCount, which reports a single device.
HRESULT IXAudio2_Mac::GetDeviceDetails(UINT32, XAUDIO2_DEVICE_DETAILS* details)
{
    if (!details)
        return E_POINTER;
    // Zeroed first, so a name that is missing or too long leaves two empty strings.
    std::memset(details, 0, sizeof *details);
    const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    DiscardALCError(device_);
    // Below 256 leaves room for the terminator.
    if (name && std::strlen(name) < 256) {
        QEL::NarrowToWide(name, details->DeviceID, 256);
        QEL::NarrowToWide(name, details->DisplayName, 256);
    }
    details->Role = GlobalDefaultDevice;
    WAVEFORMATEXTENSIBLE& f = details->OutputFormat;
    // A fixed answer, not asked from the device: 16-bit stereo has 4 bytes per frame, 4 * 44100 =
    // 176400 bytes per second, and 22 is the size of the extensible part. The channel mask 3
    // stands for front left and front right.
    f.Format = WAVEFORMATEX{WAVE_FORMAT_EXTENSIBLE, 2, 44100, 176400, 4, 16, 22};
    f.Samples.wValidBitsPerSample = 16;
    f.dwChannelMask = 3;
    return S_OK;
}

HRESULT IXAudio2_Mac::Initialize(UINT32, XAUDIO2_PROCESSOR)
{
    // XAudio2Create has already initialised the engine, so a further call by the game must not
    // open a second device.
    if (context_)
        return S_OK;
    device_ = OpenALOutput::OpenDefaultDevice();
    context_ = device_ ? alcCreateContext(device_, nullptr) : nullptr;
    if (!context_) {
        // Closed and reset to null, so a later attempt starts over and the destructor doesn't
        // close the device twice.
        if (device_)
            alcCloseDevice(device_);
        device_ = nullptr;
        return E_FAIL;
    }
    alcMakeContextCurrent(context_);
    DiscardALCError(device_);
    alListenerf(AL_GAIN, 1.0f);
    DiscardALError();
    // Turns off OpenAL's loudness drop with distance; a source's position then pans but doesn't
    // fade it.
    alDistanceModel(AL_NONE);
    DiscardALError();
    // With another value OpenAL would shift the pitch from the velocities X3DAudioCalculate sets,
    // on top of the caller's own DopplerFactor.
    alDopplerFactor(0.0f);
    DiscardALError();
    alDopplerVelocity(10.0f);
    DiscardALError();
    return S_OK;
}

HRESULT IXAudio2_Mac::RegisterForCallbacks(IXAudio2EngineCallback*)
{
    return S_OK;
}

void IXAudio2_Mac::UnregisterForCallbacks(IXAudio2EngineCallback*) {}

// *sourceVoice is written on success alone, so after an error the caller must not use it. The
// sends are attached before the effect chain, and the chain's result decides whether the voice is
// kept.
HRESULT IXAudio2_Mac::CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32 flags,
                                        float maxFrequencyRatio, IXAudio2VoiceCallback* callback, const XAUDIO2_VOICE_SENDS* sendList,
                                        const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (!sourceVoice)
        return E_POINTER;
    auto* voice = new (std::nothrow) IXAudio2SourceVoice_Mac(sourceFormat, flags, callback, maxFrequencyRatio);
    if (!voice)
        return E_OUTOFMEMORY;
    voice->SetOutputVoices(sendList);
    if (const HRESULT refused = voice->SetEffectChain(effectChain); FAILED(refused)) {
        voice->DestroyVoice();   // a voice whose chain cannot be made is not made
        return refused;
    }
    *sourceVoice = voice;
    return S_OK;
}

// Works like CreateSourceVoice, with channels and rate in place of a wave format; the processing
// stage is not used.
HRESULT IXAudio2_Mac::CreateSubmixVoice(IXAudio2SubmixVoice** submixVoice, UINT32 inputChannels, UINT32 inputSampleRate,
                                        UINT32 flags, UINT32, const XAUDIO2_VOICE_SENDS* sendList,
                                        const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (!submixVoice)
        return E_POINTER;
    auto* voice = new (std::nothrow) IXAudio2SubmixVoice_Mac(inputChannels, inputSampleRate, flags);
    if (!voice)
        return E_OUTOFMEMORY;
    voice->SetOutputVoices(sendList);
    if (const HRESULT refused = voice->SetEffectChain(effectChain); FAILED(refused)) {
        voice->DestroyVoice();   // a voice whose chain cannot be made is not made
        return refused;
    }
    *submixVoice = voice;
    return S_OK;
}

HRESULT IXAudio2_Mac::CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels, UINT32 inputSampleRate,
                                           UINT32 flags, UINT32, const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (!masteringVoice)
        return E_POINTER;
    auto* voice = new (std::nothrow)
        IXAudio2MasteringVoice_Mac(inputChannels ? inputChannels : 2, inputSampleRate ? inputSampleRate : 44100, flags);
    if (!voice)
        return E_OUTOFMEMORY;
    // The listener belongs to the context and not to the voice, so a new mastering voice also
    // resets a placement made earlier by X3DAudioCalculate.
    alListenerf(AL_GAIN, 1.0f);
    DiscardALError();
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    DiscardALError();
    // Three floats for the front, then three for the top: facing along +z with +y up.
    const ALfloat orientation[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    DiscardALError();
    if (const HRESULT refused = voice->SetEffectChain(effectChain); FAILED(refused)) {
        voice->DestroyVoice();
        return refused;
    }
    *masteringVoice = voice;
    return S_OK;
}

HRESULT IXAudio2_Mac::StartEngine()
{
    if (const auto resume = ResumeFunction(device_)) {
        resume(device_);
        DiscardALCError(device_);
    }
    // Done as well as the resume, since it undoes the suspend that StopEngine falls back on; on a
    // context that isn't suspended it changes nothing.
    if (context_) {
        alcProcessContext(context_);
        DiscardALCError(device_);
    }
    return S_OK;
}

void IXAudio2_Mac::StopEngine()
{
    // Pausing is tried first and the context is suspended just when the device can't pause.
    if (const auto pause = PauseFunction(device_)) {
        pause(device_);
        DiscardALCError(device_);
    } else if (context_) {
        alcSuspendContext(context_);
        DiscardALCError(device_);
    }
}

HRESULT IXAudio2_Mac::CommitChanges(UINT32)
{
    return S_OK;
}

// Writes nothing, so the caller's struct keeps its earlier contents.
void IXAudio2_Mac::GetPerformanceData(XAUDIO2_PERFORMANCE_DATA*) {}

void IXAudio2_Mac::SetDebugConfiguration(const XAUDIO2_DEBUG_CONFIGURATION*, void*) {}

HRESULT XAudio2Create(IXAudio2** engine, UINT32 flags, XAUDIO2_PROCESSOR processor)
{
    if (!engine)
        return E_POINTER;
    // Repeats the registration made at start-up; it sets the same constructor again, so a second
    // time does no harm.
    QEL::RegisterXAudio2Class();
    // Both ids lead to the same interface; the debug flag picks which one is asked for, and it is
    // also passed on to Initialize.
    const CLSID& classId = (flags & XAUDIO2_DEBUG_ENGINE) ? QEL::kClsidXAudio2Debug : QEL::kClsidXAudio2;
    void* created = nullptr;
    HRESULT result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &created);
    if (FAILED(result))
        return result;
    auto* xaudio2 = static_cast<IXAudio2*>(created);
    result = xaudio2->Initialize(flags, processor);
    if (FAILED(result)) {
        // Gives up the reference from CoCreateInstance; *engine has not been written at this
        // point.
        xaudio2->Release();
        return result;
    }
    *engine = xaudio2;
    return S_OK;
}

namespace QEL {

void RegisterXAudio2Class()
{
    SetXAudio2Constructor(CreateEngine);
}

// The class is in CoCreateInstance's table from the start, as the game may
// ask for it before it calls XAudio2Create.
namespace {
// The comma expression makes the call during static initialisation and yields true for the
// constant. It runs before main and in no fixed order with other source files, so
// SetXAudio2Constructor must not rely on objects that are constructed at start-up.
const bool kRegistered = (RegisterXAudio2Class(), true);
} // namespace

} // namespace QEL
