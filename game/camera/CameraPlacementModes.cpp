// The modes that place the camera from the request's data: fixed, framing
// and scripted, and the saved camera position that cuts to a scripted view.
#include "game/camera/GameCamera.h"

#include "game/camera/FramingDataMap.h"

#include "animation/gamelayer/SplineAnimManager.h"

#include "engine/base/EngineAccess.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/JovFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

// The Ren's aim position, or false when it is not live.
bool AimPositionOf(RenID ren, VintraMath::Vec4& out)
{
    // Needs both a record and a position before asking for the aim position. On false, out is left
    // untouched, and both scripted functions below depend on that for their fallback values.
    const Ren* record = RenGetRecord(ren);
    if (!record || !RenGetPosition(ren))
        return false;
    RenGetAimPosition(record, out, nullptr, nullptr);
    return true;
}

} // namespace

// Each frame of a spline camera: the view-0 camera takes the eye track's
// point and the look-at track's (or keeps its own for a track without a
// spline) as a manual view, with a 0.4 s blend.
void BindCameraServices()
{
    // The lambda captures nothing and asks for the active camera on each call, so it holds no
    // pointer to a camera that may be replaced. With no active camera the request is dropped.
    GetSplineAnimServices().cameraRequest = [](const VintraMath::Vec4* eye, const VintraMath::Vec4* target) {
        if (GameCamera* camera = Engine().ActiveCamera())
            camera->SetupCamera(GameCamera::PosParams::Manual(kImmediate, 0.4f, eye, target));
    };
}

// Packs the arguments into the request's untyped words. The three vectors are stored as addresses,
// not values, so they must outlive the use of the request; a null pointer stays recognisable as
// such.
GameCamera::PosParams GameCamera::PosParams::Gravity(int interp, float seconds, float maxRot,
                                                     const VintraMath::Vec4* gravityInitRot,
                                                     const VintraMath::Vec4* camInitRot,
                                                     const VintraMath::Vec4* camInitPos)
{
    PosParams p(interp, seconds, kGravity);
    // Keeps the float's exact bits instead of converting its value: 1.0f is stored as 0x3F800000,
    // not as 1. The reader has to cast the bits back.
    p.words[0] = std::bit_cast<uint32_t>(maxRot);
    p.words[1] = reinterpret_cast<uintptr_t>(gravityInitRot);
    p.words[2] = reinterpret_cast<uintptr_t>(camInitRot);
    p.words[3] = reinterpret_cast<uintptr_t>(camInitPos);
    return p;
}

// Stores only the address of the list, so the vector must stay alive until the camera has taken
// the request; SetupFramingCamera then makes its own copy.
GameCamera::PosParams GameCamera::PosParams::Framing(int interp, float seconds, const std::vector<RenID>* rens)
{
    PosParams p(interp, seconds, kCineCamera);
    p.words[0] = reinterpret_cast<uintptr_t>(rens);
    return p;
}

// A null argument freezes the camera's present eye or target at the time of the call, so passing
// neither holds the current view.
void GameCamera::SetupFixedCamera(const VintraMath::Vec4* eye, const VintraMath::Vec4* target)
{
    mFixedState.mEye = eye ? *eye : mEye;
    mFixedState.mTarget = target ? *target : mTarget;
}

void GameCamera::UpdatePM_Fixed(VintraMath::Vec4& eye) const
{
    CopyXYZ(eye, mFixedState.mEye);
}

void GameCamera::SetupFramingCamera(const std::vector<RenID>* rens)
{
    // The old list is cleared first, so a null or empty request ends framing: both update
    // functions then find no Ren and write nothing. The stored offsets are left alone in that
    // case, as nothing reads them.
    CameraFramingState& framing = mFramingRens;
    framing.mRens.clear();
    if (rens)
        framing.mRens = *rens;
    if (framing.mRens.empty())
        return;
    // Only the first Ren is framed; the others are stored but do not affect the offsets or the two
    // updates.
    const RenID first = framing.mRens.front();
    GetFramingPosOffset(first, framing.mEyeOffset);
    GetFramingLookAtOffset(first, framing.mTargetOffset);
}

// A framed Ren that is gone leaves the view where it was.
void GameCamera::UpdateFramingTarget(VintraMath::Vec4& target) const
{
    // The offset is added to the Ren's present position on each call, so the view moves with it. A
    // Ren at (10, 0, 5) with an offset of (0, 1.5, 0) gives a target of (10, 1.5, 5).
    const VintraMath::Vec4* p = mFramingRens.mRens.empty() ? nullptr : RenGetPosition(mFramingRens.mRens.front());
    if (p)
        VintraMath::Vec3Add(target, *p, mFramingRens.mTargetOffset);
}

void GameCamera::UpdateFramingEye(VintraMath::Vec4& eye) const
{
    const VintraMath::Vec4* p = mFramingRens.mRens.empty() ? nullptr : RenGetPosition(mFramingRens.mRens.front());
    if (p)
        VintraMath::Vec3Add(eye, *p, mFramingRens.mEyeOffset);
}

// Chooses one source in order of preference: a live Ren, then a fixed position, then a direction
// from the eye. With none of them the target stays at the camera's current one, which is why that
// is copied in first.
void GameCamera::SetupScriptedTarget(const VintraMath::Vec4* targetPos, const VintraMath::Vec4* targetDir,
                                     RenID targetRen)
{
    CameraScriptedState& state = mScriptedState;
    state.mbDirectionMode = false;
    state.mTargetRen = kNoRen;
    CopyXYZ(state.mTargetPosition, mTarget);
    if (AimPositionOf(targetRen, state.mTargetPosition)) {
        // The Ren is remembered only when it was live here. Direction mode is off at this point,
        // so if the Ren goes later, UpdateScripted falls back to its last aim position.
        state.mTargetRen = targetRen;
        return;
    }
    if (targetPos) {
        CopyXYZ(state.mTargetPosition, *targetPos);
    } else if (targetDir) {
        CopyXYZ(state.mTargetDirection, *targetDir);
        state.mbDirectionMode = true;
    }
}

// A live Ren overrides eyePos. The given position is still stored first, so it serves when the Ren
// is not live.
void GameCamera::SetupScriptedEye(const VintraMath::Vec4* eyePos, RenID eyeRen)
{
    CameraScriptedState& state = mScriptedState;
    if (eyePos)
        CopyXYZ(state.mEyePosition, *eyePos);
    state.mEyeRen = kNoRen;
    if (const VintraMath::Vec4* p = RenGetPosition(eyeRen)) {
        state.mEyeRen = eyeRen;
        CopyXYZ(state.mEyePosition, *p);
    }
}

void GameCamera::UpdateScripted(VintraMath::Vec4& eye, VintraMath::Vec4& target)
{
    CameraScriptedState& state = mScriptedState;
    if (const VintraMath::Vec4* p = RenGetPosition(state.mEyeRen))
        CopyXYZ(state.mEyePosition, *p);   // a Ren that dies leaves its last position
    // The eye is settled before the target because direction mode adds to mEyePosition. An eye at
    // (0, 2, 0) with direction (0, 0, 1) looks at (0, 2, 1), and the target moves along with the
    // eye.
    CopyXYZ(eye, state.mEyePosition);
    if (AimPositionOf(state.mTargetRen, target)) {
        CopyXYZ(state.mTargetPosition, target);
        return;
    }
    if (state.mbDirectionMode)
        VintraMath::Vec3Add(target, state.mEyePosition, state.mTargetDirection);
    else
        CopyXYZ(target, state.mTargetPosition);
}

// Writes eye position and forward direction as six numbers in text, the order Load reads. The
// distance to the target is not kept.
bool GameCamera::Save(const char* fileName)
{
    JOVOutFile file;
    if (!fileName || !file.Open(fileName, 0)) {
        std::fprintf(stderr, "camera: cannot write the camera position to %s\n", fileName ? fileName : "(no name)");
        return false;
    }
    VintraMath::Vec4 fwd;
    GetFwd(fwd);
    char text[512];
    const int length = std::snprintf(text, sizeof text, "%f %f %f %f %f %f", double(mEye.x), double(mEye.y),
                                     double(mEye.z), double(fwd.x), double(fwd.y), double(fwd.z));
    // snprintf returns the length it wanted, which can exceed the buffer, and a negative value on
    // error, so both are clamped. The largest finite float takes 47 characters with sign and six
    // decimals, so six of them with five spaces need 287 of the 512.
    const size_t size = length > 0 ? std::min(size_t(length), sizeof text - 1) : 0;
    const bool written = file.Write(text, size) == size;
    file.Close();
    return written;
}

bool GameCamera::Load(const char* fileName)
{
    JovInFile file;
    if (!fileName || !file.Open(fileName))
        return false;
    // At most 1,024 bytes, always ended, whatever the file holds.
    char text[1025];
    const size_t got = file.Read(text, sizeof text - 1);
    file.Close();
    text[got] = '\0';
    float v[6] = {};
    const int read = std::sscanf(text, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // sscanf accepts words such as "nan" and "inf" as floats, so the values are tested before the
    // camera is touched.
    for (const float x : v)
        if (!std::isfinite(x)) {
            std::fprintf(stderr, "camera: %s holds a number that is not finite; the camera is unchanged\n", fileName);
            return false;
        }
    if (read < 6)
        std::fprintf(stderr, "camera: %s holds %d of the six numbers of a camera position; the rest read as 0\n",
                     fileName, read < 0 ? 0 : read);
    const VintraMath::Vec4 eye(v[0], v[1], v[2], 1.0f);
    VintraMath::Vec4 direction(v[3], v[4], v[5], 0.0f);
    // A direction without length cannot be normalised and becomes +Z. A file holding "1 2 3" thus
    // gives an eye at (1, 2, 3) looking along +Z.
    if (!VintraMath::Vec3NormalizeSafe(direction, direction))
        VintraMath::Vec3Set(direction, 0.0f, 0.0f, 1.0f);
    ScriptedPosParams request;
    request.interpolation = kImmediate;
    request.time = 0.0f;
    // The request points at locals of this function, so it is only valid until Load returns.
    request.eyePosition = &eye;
    request.lookDirection = &direction;
    SetupCamera(request);
    return true;
}

} // namespace Morvek
