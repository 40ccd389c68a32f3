// The game camera's shakes: definitions and single curves started into the
// 32 shake slots, their envelopes and waves summed every frame into the
// translation, rotation and field-of-view change the view output applies.
#include "game/camera/GameCamera.h"

#include "engine/base/EngineAccess.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kCameraShakeAssetType = 0x6BF2C947;   // "ASSET_TYPE_CAMERASHAKE"
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kTwoPi = 6.2831853f;

// v · limit / (|v| + limit): a length that never reaches the limit.
void SoftLimit(VintraMath::Vec4& v, float limit)
{
    const float length = VintraMath::Vec3Mag(v);
    if (length == 0.0f)
        return;
    // One factor for all three components keeps the direction. With limit 1.3, a length of 1.3
    // comes out as 0.65 and a length of 13 as about 1.18.
    const float k = limit / (length + limit);
    v.x *= k, v.y *= k, v.z *= k;
}

} // namespace

int PreloadCameraShakes()
{
    constexpr int kMaxListed = 256;
    uint32_t names[kMaxListed];
    // The min keeps the loop inside names even if the listing reports more entries than it had
    // room for.
    const int found = std::min(AssetCatalog::ListFolder("plenk/runtime/cameraShakes", kCameraShakeAssetType, names, kMaxListed),
                               kMaxListed);
    int loaded = 0;
    for (int i = 0; i < found; ++i)
        if (AssetCatalog::PreloadAsset(names[i], kCameraShakeAssetType))
            ++loaded;
    return loaded;
}

int32_t GameCamera::NewShakeHandle()
{
    static std::atomic<uint32_t> counter{0};
    uint32_t current = counter.load(std::memory_order_relaxed), next;
    do {
        // 0 is skipped on wrap-around because slots use it for a curve that no handle holds: after
        // 0xFFFFFFFF comes 1. A failed exchange reloads current, so next is worked out again.
        next = current + 1 == 0 ? 1 : current + 1;
    } while (!counter.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return int32_t(next);
}

// Expects x from 0 to 1 and keeps both ends in place for each shape, so the envelope's phases join
// without a jump. At x = 0.25 smooth gives 0.156, square 0.0625, inverse square 0.4375 and linear
// 0.25; an unknown shape counts as linear.
float GameCamera::ShakeTimeShape(int shape, float x)
{
    switch (shape) {
    case kShakeSmooth: return x * x * (3.0f - 2.0f * x);
    case kShakeSquare: return x * x;
    case kShakeSquareInv: return 1.0f - (1.0f - x) * (1.0f - x);
    case kShakeLinear:
    default: return x;
    }
}

namespace {

// The common start of TriggerShake and StartShake; false when nothing starts.
bool StartShakeDefinition(GameCamera& camera, const VintraMath::Vec4& origin, uint32_t shakeAsset, int32_t handle,
                          bool rumble)
{
    const DefCameraShake* def = nullptr;
    AutoLockDefAsset lock(shakeAsset, kCameraShakeAssetType, &def, kAutoLockNone);
    if (!def)
        return false;
    float k = 1.0f;
    // An origin at practically zero means the shake has no place: it starts at full strength with
    // no distance test.
    if (VintraMath::Vec3MagSqr(origin) > kEpsilon) {
        const float d2 = VintraMath::Vec3DistSqr(camera.mEye, origin);
        const float o2 = def->fOuterFalloff * def->fOuterFalloff, i2 = def->fInnerFalloff * def->fInnerFalloff;
        if (d2 > o2)
            return false;
        // Strength falls linearly in squared distance. With radii 2 and 10, a distance of 6 gives
        // 1 - (36 - 4) / 96, about 0.67. When the radii practically coincide the division is
        // skipped and k stays 1 up to the outer one.
        if (d2 > i2 && o2 - i2 > kEpsilon)
            k = 1.0f - (d2 - i2) / (o2 - i2);
    }
    if (rumble)
        Engine().SetControllerVibration(0, 2, 0.25f * k, 0.1f);
    // Runs before the new curves are added, so the scale reaches just those already running from
    // the same asset.
    for (int i = 0; i < camera.miShakeCount; ++i)
        if (camera.mShakes[i].shakeAsset == shakeAsset)
            camera.mShakes[i].amplitude *= def->fReplaceScale;
    for (uint32_t i = 0; i < def->mCurveCount; ++i)
        camera.TriggerShakeCurve(origin, k, def->tCurves[i], shakeAsset, handle);
    return true;
}

} // namespace

void GameCamera::TriggerShake(const VintraMath::Vec4& origin, uint32_t shakeAsset)
{
    StartShakeDefinition(*this, origin, shakeAsset, 0, true);
}

void GameCamera::StartShake(int32_t handle, const VintraMath::Vec4& origin, uint32_t shakeAsset)
{
    StartShakeDefinition(*this, origin, shakeAsset, handle, false);
}

void GameCamera::StopShake(int32_t handle)
{
    // Letting go does not end a curve at once: EvaluateShakeSlot then takes it on through sustain
    // and release. Several curves can share a handle, so the loop does not stop at the first
    // match.
    for (int i = 0; i < miShakeCount; ++i)
        if (mShakes[i].handle == handle)
            mShakes[i].handle = 0;
}

void GameCamera::TriggerShakeCurve(const VintraMath::Vec4&, float scale, const CameraShakeCurve& curve,
                                   uint32_t shakeAsset, int32_t handle)
{
    if (miShakeCount > kMaxShakes - 1) {
        // Full: the curve that has run longest (the first of equals) gives way.
        miShakeCount = kMaxShakes - 1;
        int oldest = 0;
        float longest = -1.0f;
        for (int i = 0; i < kMaxShakes; ++i)
            if (mShakes[i].elapsed > longest)
                longest = mShakes[i].elapsed, oldest = i;
        // The last slot fills the gap and its own place becomes the free one. Curves still held by
        // a handle can be dropped this way too.
        mShakes[oldest] = mShakes[kMaxShakes - 1];
    }
    CameraShakeSlot& slot = mShakes[miShakeCount++];
    slot.elapsed = 0.0f;
    slot.shakeAsset = shakeAsset;
    slot.handle = handle;
    // The axes are copied when the curve starts, so turning the camera later does not change the
    // direction of a running shake.
    const float* side = mCamera.view.m[0];
    const float* depth = mCamera.view.m[2];
    switch (curve.eCurveType) {
    case kShakeTX: slot.channel = CameraShakeSlot::kTranslation, slot.direction = {side[0], side[1], side[2], 0}; break;
    case kShakeTY: slot.channel = CameraShakeSlot::kTranslation, slot.direction = {0, 1, 0, 0}; break;
    case kShakeTZ: slot.channel = CameraShakeSlot::kTranslation, slot.direction = {depth[0], depth[1], depth[2], 0}; break;
    case kShakeRX: slot.channel = CameraShakeSlot::kRotation, slot.direction = {1, 0, 0, 0}; break;
    case kShakeRY: slot.channel = CameraShakeSlot::kRotation, slot.direction = {0, 1, 0, 0}; break;
    case kShakeRZ: slot.channel = CameraShakeSlot::kRotation, slot.direction = {0, 0, 1, 0}; break;
    case kShakeFOV: slot.channel = CameraShakeSlot::kFov, slot.direction = {0, 0, 0, 0}; break;
    default: break;   // runs on the channel and axis the slot last had
    }
    // The draws come in this order: amplitude, frequency, then the time
    // only for a curve that lasts.
    slot.amplitude = (curve.fAmplitude + curve.fAmplitudeRand * VintraMath::RandomFloatSigned()) * scale;
    // Rotation amplitudes are given in degrees and summed in radians: 2 becomes about 0.035.
    if (slot.channel == CameraShakeSlot::kRotation)
        slot.amplitude *= 0.017453292f;
    slot.frequency = curve.fFreq + curve.fFreqRand * VintraMath::RandomFloatSigned();
    const float total = curve.fAttackTime + curve.fSustainTime + curve.fReleaseTime;
    float f = 1.0f;
    // One draw scales all three times, which keeps their proportions. With a total of 2, fTimeRand
    // 0.5 and a draw of -1, f is 0.75 and an attack of 0.4 becomes 0.3.
    if (total > kEpsilon)
        f = std::fmax(1.0f + curve.fTimeRand * VintraMath::RandomFloatSigned() / total, kEpsilon);
    slot.attackTime = curve.fAttackTime * f;
    slot.sustainTime = curve.fSustainTime * f;
    slot.releaseTime = curve.fReleaseTime * f;
    slot.attackShape = curve.eAttackShape;
    slot.releaseShape = curve.eReleaseShape;
    slot.waveform = curve.eWaveForm;
}

bool GameCamera::EvaluateShakeSlot(CameraShakeSlot& slot, float dt)
{
    slot.elapsed += dt;
    const float a = slot.attackTime;
    float v;
    if (slot.elapsed < a) {
        v = ShakeTimeShape(slot.attackShape, slot.elapsed / a);
    } else if (slot.handle != 0) {
        // Moving the end of the attack along with elapsed makes sustain start from the last held
        // frame, however long the hold was.
        slot.attackTime = slot.elapsed;   // held at the top until the handle is released
        v = 1.0f;
    } else {
        const float s = slot.elapsed - a;
        if (s < slot.sustainTime) {
            v = 1.0f;
        } else {
            const float q = s - slot.sustainTime;
            // Negated so that a NaN also ends the curve; a release time of 0 ends here, before the
            // division below.
            if (!(q < slot.releaseTime))
                return false;
            v = ShakeTimeShape(slot.releaseShape, 1.0f - q / slot.releaseTime);
        }
    }
    // Frequency counts full waves per unit of dt: at frequency 5, an elapsed time of 0.05 is a
    // quarter wave and the sine is 1. Other waveforms leave the bare envelope.
    const float w = slot.waveform == kShakeSine ? std::sin(slot.elapsed * slot.frequency * kTwoPi) : 1.0f;
    const float x = v * slot.amplitude * w;
    switch (slot.channel) {
    case CameraShakeSlot::kTranslation:
        mShakeOffset.x += x * slot.direction.x, mShakeOffset.y += x * slot.direction.y, mShakeOffset.z += x * slot.direction.z;
        break;
    case CameraShakeSlot::kRotation:
        mShakeRotation.x += x * slot.direction.x, mShakeRotation.y += x * slot.direction.y,
            mShakeRotation.z += x * slot.direction.z;
        break;
    case CameraShakeSlot::kFov: mfShakeFov += x; break;
    default: break;
    }
    return true;
}

void GameCamera::UpdateShakes(float dt)
{
    mShakeOffset = VintraMath::Vec4(0, 0, 0, 0);
    mShakeRotation = VintraMath::Vec4(0, 0, 0, 0);
    mfShakeFov = 0.0f;
    int i = 0;
    while (i < miShakeCount) {
        if (EvaluateShakeSlot(mShakes[i], dt))
            ++i;
        else
            mShakes[i] = mShakes[--miShakeCount];   // evaluated in its new place in this same pass
    }
    // The limits apply to the sums, so many shakes at once still stay within 1.3 and 0.4. The
    // field of view follows the same formula and keeps its sign: 30 becomes 15.
    SoftLimit(mShakeOffset, 1.3f);
    SoftLimit(mShakeRotation, 0.4f);
    mfShakeFov = mfShakeFov * 30.0f / (std::fabs(mfShakeFov) + 30.0f);
}

} // namespace Morvek
