/*
 * Brings up the XAudio2 engine with a mastering voice on a suitable device, and holds the 3-D
 * listener. Driver::Init creates a DriverImpl, which owns the engine and voice, and only when that
 * succeeds stores the host's values and prepares X3DAudio. The listener, the X3DAudio handle and
 * the platform calls are file-level state shared by all drivers, so a replaced platform has to be
 * set before Init.
 */
#include "JovTech/System/Tonvel/TonvelDriver.h"

#include "JovTech/System/Tonvel/TonvelTimerThread.h"

#include "platform/win32/ComBase.h"

namespace Tonvel {

namespace {

DriverPlatform gDriverPlatform;

X3DAUDIO_HANDLE gX3DAudioInstance = {};
X3DAUDIO_LISTENER gListener = {};
float gListenerGamePosition[3] = {};

// Both copies of the position describe one point: z is -10 for X3DAudio and 10 for the game.
void SetListenerDefaults()
{
    gListener.OrientFront = {0.0f, 0.0f, 1.0f};
    gListener.OrientTop = {0.0f, 1.0f, 0.0f};
    gListener.Position = {0.0f, 0.0f, -10.0f};
    gListener.Velocity = {0.0f, 0.0f, 0.0f};
    gListener.pCone = nullptr;
    gListenerGamePosition[0] = 0.0f;
    gListenerGamePosition[1] = 0.0f;
    gListenerGamePosition[2] = 10.0f;
}

X3DAUDIO_VECTOR DriverFlipZ(const float v[3]) { return {v[0], v[1], -v[2]}; }

} // namespace

void SetDriverPlatform(const DriverPlatform& platform) { gDriverPlatform = platform; }
void NameNextDriverVoice(const char* name) { gDriverPlatform.nameNextVoice(name); }

DriverImpl::~DriverImpl()
{
    // Teardown runs from the outside in: callbacks first, so the engine no longer holds this
    // object, then the voice, which has to go while its engine still exists, then the engine
    // itself, and COM last.
    if (mRegisteredCallbacks && mEngine)
        mEngine->UnregisterForCallbacks(this);
    if (mMasteringVoice)
        mMasteringVoice->DestroyVoice();
    mMasteringVoice = nullptr;
    if (mEngine)
        mEngine->StopEngine();
    ReleaseEngine();
    CoUninitialize();
}

void DriverImpl::ReleaseEngine()
{
    if (mEngine)
        mEngine->Release();
    mEngine = nullptr;
}

Result DriverImpl::Initialize(bool registerCallbacks)
{
    CoInitializeEx(nullptr, 0);
    if (FAILED(gDriverPlatform.create(&mEngine, 0, XAUDIO2_DEFAULT_PROCESSOR)) || !mEngine) {
        mEngine = nullptr;
        ReportError(kErrEngineCreation, "Initialize");
        return kErrEngineCreation;
    }
    UINT32 count = 0;
    bool chosen = false;
    UINT32 device = 0;
    if (SUCCEEDED(mEngine->GetDeviceCount(&count))) {
        bool listed = true;
        // Takes the first device with more than one output channel: with 1, 2 and 6 channels
        // listed, index 1 is chosen. A device whose details cannot be read ends the search.
        for (UINT32 i = 0; i < count && listed && !chosen; ++i) {
            XAUDIO2_DEVICE_DETAILS details = {};
            listed = SUCCEEDED(mEngine->GetDeviceDetails(i, &details));
            if (listed && details.OutputFormat.Format.nChannels > 1) {
                chosen = true;
                device = i;
            }
        }
        if (listed && chosen) {
            gDriverPlatform.nameNextVoice("Master");
            if (SUCCEEDED(mEngine->CreateMasteringVoice(&mMasteringVoice, 0, 0, 0, device, nullptr)) && mMasteringVoice) {
                mRegisteredCallbacks = registerCallbacks;
                if (registerCallbacks)
                    mEngine->RegisterForCallbacks(this);
                GetTimerThread().InitThread(mEngine);   // the library runs without timers when this fails
                return kOk;
            }
            mMasteringVoice = nullptr;
        }
    }
    // Every failure after the engine was made ends here; releasing it leaves GetEngine returning
    // null.
    ReleaseEngine();
    ReportError(kErrEngineCreation, "Initialize");
    return kErrEngineCreation;
}

Driver::~Driver()
{
    delete mImpl;
    mImpl = nullptr;
}

Result Driver::Init(const void* settings, const void*, const HostCallbacks& callbacks, bool registerCallbacks,
                    bool collectOnly)
{
    mImpl = new DriverImpl;
    // On failure mImpl stays, holding no engine, so the getters return null and the destructor
    // still cleans up.
    if (const Result r = mImpl->Initialize(registerCallbacks); r != kOk)
        return r;
    mSettings = settings;
    mCallbacks = callbacks;
    mCollectOnly = collectOnly;
    gDriverPlatform.x3dInitialize(kListenerSpeakerMask, kSpeedOfSound, gX3DAudioInstance);
    SetListenerDefaults();
    return kOk;
}

HRESULT Driver::StartEngine()
{
    IXAudio2* engine = GetEngine();
    // Having no engine counts as success, so callers need not check whether Init worked.
    return engine ? engine->StartEngine() : S_OK;
}

void Driver::StopEngine()
{
    if (IXAudio2* engine = GetEngine())
        engine->StopEngine();
}

Result Driver::SetListener(const float position[3], const float velocity[3], const float front[3], const float top[3])
{
    // X3DAudio gets each vector with z negated, so (1, 2, 3) becomes (1, 2, -3); the game's copy
    // below keeps its sign.
    gListener.Position = DriverFlipZ(position);
    gListener.Velocity = DriverFlipZ(velocity);
    gListener.OrientFront = DriverFlipZ(front);
    gListener.OrientTop = DriverFlipZ(top);
    for (int i = 0; i < 3; ++i)
        gListenerGamePosition[i] = position[i];
    return kOk;
}

Result Driver::StopTimerThread()
{
    GetTimerThread().Stop();
    return kOk;
}

const X3DAUDIO_LISTENER& GetListener() { return gListener; }
const float* GetListenerGamePosition() { return gListenerGamePosition; }
const BYTE* GetX3DAudioInstance() { return gX3DAudioInstance; }

} // namespace Tonvel
