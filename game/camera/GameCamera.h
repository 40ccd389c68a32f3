// Morvek::GameCamera: the game camera's base. Once a frame it decides where
// the player's view is (eye), what it looks at (target), which way is up and
// how wide it sees, by its current position mode and the interpolation from
// the last set-up, and fills the render record the scene views draw with.
// The game derives its own camera (QVGameCamera) with its modes 12 to 32.
#pragma once

#include "game/camera/CameraModeRequest.h"
#include "game/camera/CameraModeStates.h"
#include "game/camera/CameraOrbitMode.h"
#include "game/camera/CameraShakeSlot.h"
#include "game/camera/CameraTransition.h"
#include "game/camera/FadedRens.h"
#include "game/camera/GameCameraSharedVariables.h"
#include "game/camera/GameTimer.h"
#include "game/camera/StackCamera.h"

#include "JovTech/Core/LibJOV/math/FiniteGuard.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace Morvek {

struct DefCameraParameters;
class DebugMenu;
class Sector;

class GameCamera {
public:
    // Position modes 0 to 10 are the base's; the game's camera adds 12 to 32.
    enum PosMode : int {
        kSmartFollow = 0,
        kFly = 1,
        kFixed = 2,
        kSpline = 3,
        kSplineFollowTarget = 4,
        kMaya = 5,
        kGravity = 7,
        kCineCamera = 8,
        kScripted = 9,
        kManual = 10,
    };

    // A set-up request: the head, then words whose meaning depends on the mode
    // (a Ren for smart follow, eye and target pointers for fixed and manual,
    // the set-up words of spline, gravity and framing). The game's modes 12
    // to 32 take a first and a second Ren, then their own numbers.
    struct PosParams {
        int interpolation = kImmediate;   // a PositionInterpolationMode
        float time = 0.0f;                // seconds
        int mode = kFly;
        uintptr_t words[6] = {};

        // The game's modes: first Ren (as a rule the thing looked at), second
        // Ren (as a rule the player).
        static PosParams Game(int interp, float seconds, int posMode, RenID first, RenID second)
        {
            PosParams p(interp, seconds, posMode);
            p.words[0] = first, p.words[1] = second;
            return p;
        }
        RenID FirstRen() const { return RenID(words[0]); }
        RenID SecondRen() const { return RenID(words[1]); }
        // The numbers after the two Rens (k from 0).
        void SetValue(int k, float v) { words[2 + k] = std::bit_cast<uint32_t>(v); }
        float Value(int k) const { return std::bit_cast<float>(uint32_t(words[2 + k])); }
        void SetWord(int k, uint32_t v) { words[2 + k] = v; }
        uint32_t Word(int k) const { return uint32_t(words[2 + k]); }

        PosParams() = default;
        PosParams(int interp, float seconds, int posMode) : interpolation(interp), time(seconds), mode(posMode) {}
        static PosParams Follow(int interp, float seconds, RenID ren);   // kSmartFollow
        static PosParams Manual(int interp, float seconds, const VintraMath::Vec4* eye, const VintraMath::Vec4* target);
        static PosParams Fixed(int interp, float seconds, const VintraMath::Vec4* eye, const VintraMath::Vec4* target);
        // kGravity: the largest tilt (degrees), the initial gravity and camera
        // rotations (Euler degrees) and the camera's position; null reads as zero.
        static PosParams Gravity(int interp, float seconds, float maxRot, const VintraMath::Vec4* gravityInitRot,
                                 const VintraMath::Vec4* camInitRot, const VintraMath::Vec4* camInitPos);
        // kCineCamera: the Rens to frame (the first keys the framing data); null frames none.
        static PosParams Framing(int interp, float seconds, const std::vector<RenID>* rens);
    };

    // The request of kScripted.
    struct ScriptedPosParams : PosParams {
        VintraMath::Vec4 up{0, 1, 0, 0};
        const VintraMath::Vec4* eyePosition = nullptr;
        RenID eyeRen = kNoRen;
        const VintraMath::Vec4* lookDirection = nullptr;
        const VintraMath::Vec4* targetPosition = nullptr;
        RenID targetRen = kNoRen;
        bool autoUp = true;

        ScriptedPosParams() : PosParams(kTimeLerp, 0.4f, kScripted) {}
    };

    static constexpr unsigned kCameraCastFlags = 0x1004000;
    static constexpr uint32_t kCameraCastFilter = 0x11BF;

    GameCamera();
    virtual ~GameCamera();
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // The game's own operations (the derived camera supplies them).
    virtual void AddInfluence(RenID ren, bool timed, float time) = 0;
    virtual void RemoveInfluence(RenID ren) = 0;
    virtual void RemoveAllInfluences() = 0;
    virtual void SetMinFov(float degrees) = 0;
    virtual void SetMaxFov(float degrees) = 0;
    virtual void PushCamera() = 0;
    virtual void PopCamera() = 0;
    // What scripts ask of the camera; the game's modes answer them as they arrive.
    virtual void ApplyModeRequest(const CameraModeRequest& request) { mScriptRequest = request; }
    // The eye and the view direction as one line of six numbers; Load cuts
    // to it in the scripted mode. False when the file cannot be written or
    // read, or holds numbers that are not finite (the camera is unchanged).
    virtual bool Save(const char* fileName);
    virtual bool Load(const char* fileName);
    virtual void SetOrbitToLookAt(const VintraMath::Vec4& point);   // from the follow Ren toward the point
    // Shakes. TriggerShake starts every curve of the camera-shake definition
    // (its name CRC) fire and forget, scaled down with the origin's distance
    // from the eye (origin (0, 0, 0): full strength), and rumbles the pad;
    // StartShake does the same without the rumble, each curve held at its
    // top under the handle until StopShake releases it. Curves of the same
    // definition already running are scaled by its fReplaceScale first.
    virtual void TriggerShake(const VintraMath::Vec4& origin, uint32_t shakeAsset);
    virtual void StartShake(int32_t handle, const VintraMath::Vec4& origin, uint32_t shakeAsset);
    virtual void StopShake(int32_t handle);                 // handle 0 changes nothing
    static int32_t NewShakeHandle();   // the counter plus one, never 0 (after 0xFFFFFFFF comes 1)
    // One curve, scaled; origin is not used. With 32 curves running the one
    // that has run longest makes room.
    virtual void TriggerShakeCurve(const VintraMath::Vec4& origin, float scale, const CameraShakeCurve& curve,
                                   uint32_t shakeAsset, int32_t handle = 0);
    static float ShakeTimeShape(int shape, float x);        // x in [0, 1]; an unknown shape is linear
    int GetScriptMode() const { return mScriptRequest.modeId; }   // the last scripted mode asked for, 0 none
    // Registers the "Camera" debug menu (its entries built once, bound to
    // this camera) and answers it.
    virtual DebugMenu* AddDebugMenus();
    virtual void SetupCamera(const PosParams& request);   // starts the interpolation and enters the mode
    virtual const char* GetModeName(int mode) const;      // "Undefined" for a number without a mode
    // Asked while smart follow starts during an interpolation, before the mode
    // changes: they describe the mode being left.
    virtual bool ShouldInheritView() const { return mePosMode == kFixed || mePosMode == kSpline; }
    virtual bool ShouldInheritOrbit() const { return mePosMode <= kManual; }
    virtual bool ShouldInheritPitch() const { return mePosMode <= kManual; }
    virtual void PreUpdate() {}
    virtual void UpdateMode(float dt);                     // the mode's eye and target, then ApplyPosition
    virtual void ComputeUpVector(VintraMath::Vec4& up);   // from eye, target and the shared roll
    // With "Debug Draw Camera" on, composes the camera report (mode, Rens,
    // view, speeds, interpolation, angles; the framing offsets in the
    // framing mode) into mDebugReport for the debug text output.
    virtual void DebugDraw();

    // The frame: the mode, collisions, shakes and the view output, with the
    // engine's bounded step.
    void Update(float dt);

    // Accessors. The vector forms copy x, y, z and leave out.w as it was.
    void GetEye(VintraMath::Vec4& out) const { CopyXYZ(out, mEye); }
    void GetTarget(VintraMath::Vec4& out) const { CopyXYZ(out, mTarget); }
    void GetUp(VintraMath::Vec4& out) const { CopyXYZ(out, mUp); }
    void GetFwd(VintraMath::Vec4& out) const;    // unit eye-to-target; (0, 0, 1) when they coincide
    void GetSide(VintraMath::Vec4& out) const;   // fwd × up, normalised
    VintraMath::V4 GetEye() const { return VintraMath::V4(mEye.x, mEye.y, mEye.z, 1.0f); }
    VintraMath::V4 GetTarget() const { return VintraMath::V4(mTarget.x, mTarget.y, mTarget.z, 1.0f); }
    VintraMath::V4 GetUp() const { return VintraMath::V4(mUp.x, mUp.y, mUp.z, 0.0f); }
    VintraMath::V4 GetFwd() const;
    VintraMath::Vec4* GetEyePtr() { return &mEye; }
    VintraMath::Vec4* GetTargetPtr() { return &mTarget; }
    VintraMath::Vec4* GetUpPtr() { return &mUp; }
    unsigned GetCameraCastFlags() const { return kCameraCastFlags; }
    void GetLookAtMatrix(VintraMath::Mat44& out) const;
    int GetModeType() const { return mePosMode; }
    float GetFov() const { return mfFov; }              // the frame's final field of view
    GameCameraSharedVariables& Shared() { return mShared; }
    const GameCameraSharedVariables& Shared() const { return mShared; }
    RenID GetLocator() const { return mLocatorRen; }
    int GetPlayerIndex() const { return miPlayerIndex; }

    // Direct placement, for callers that move the camera themselves.
    void SetEye(const VintraMath::Vec4& eye) { CopyXYZ(mEye, eye); }
    void SetTarget(const VintraMath::Vec4& target) { CopyXYZ(mTarget, target); }
    void SetFov(float degrees) { mfFov = degrees; }
    void SetModeType(int mode) { mePosMode = mode; }
    void SetPlayerIndex(int index) { miPlayerIndex = index; }
    void SetModeLocked(bool locked) { mbModeLocked = locked; }

    void SetAutoUp(bool on) { mbAutoUp = on; }
    void SetProjectionMode(int mode) { meProjection = mode; }   // 0 perspective, 1 orthographic
    void SetFocusRen(RenID ren) { mFocusRen = ren; }
    void SetCollisionRadius(float radius) { mfCollisionRadius = radius; }
    void SetResolveCollisions(bool on) { mbResolveCollisions = on; }
    void SetShakeEnabled(bool on) { mbShakeEnabled = on; }
    void SetMinimumPlayerTransparency(const DefCameraParameters* def);
    // Copies the camera-parameters definition of that asset name into the
    // fly and smart-follow states and the presets; false, changing nothing,
    // when neither the definition nor its failure asset is there.
    bool ApplyCameraParameters(const unsigned* assetNameCrc);
    void SetFlyFlag(bool on, const VintraMath::Vec4* offset);   // offset: target := eye + offset
    void SetFlyMoveSpeed(float speed);                          // the analog axes' speed
    void NotifyTeleported(RenID ren);                           // the follow Ren makes the camera cut
    void FocusFit() {}
    void ResetForWorldUnload();                                 // mode 1, shared variables reset; eye and target kept

    // The development and scripted modes' set-ups and updates. Eye and
    // target are the working values of UpdateMode, overwritten.
    void SetupFixedCamera(const VintraMath::Vec4* eye, const VintraMath::Vec4* target);
    void SetupFramingCamera(const std::vector<RenID>* rens);
    void SetupScriptedTarget(const VintraMath::Vec4* targetPos, const VintraMath::Vec4* targetDir, RenID targetRen);
    void SetupScriptedEye(const VintraMath::Vec4* eyePos, RenID eyeRen);
    void UpdatePM_Fixed(VintraMath::Vec4& eye) const;
    void UpdateFramingTarget(VintraMath::Vec4& target) const;
    void UpdateFramingEye(VintraMath::Vec4& eye) const;
    void UpdateScripted(VintraMath::Vec4& eye, VintraMath::Vec4& target);
    // Alt with a mouse button: left tumbles round the target, middle pans,
    // right dollies along the view.
    void UpdateMaya(float dt, VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void SetupGravityCamera(float maxRot, const VintraMath::Vec4* gravityInitRot, const VintraMath::Vec4* camInitRot,
                            const VintraMath::Vec4* camInitPos);
    void SetGravityCamChange(float rotX, float rotZ);   // refused beyond the tilt limit or while moving
    void SetGravityCamPOV(const VintraMath::Vec4& camPos, const VintraMath::Vec4& camRotDelta);
    void UpdateGravityCamera(float dt, VintraMath::Vec4& eye, VintraMath::Vec4& target);
    void ApplyGravityRotation() const;                  // the physics world's gravity from the frame

    // Requests and interpolation.
    void BeginBlend(int interpolation, float time);
    void ApplyPosition(const VintraMath::Vec4& eye, const VintraMath::Vec4& target, float dt);
    void SetTargetPosition(const VintraMath::Vec4& target, float dt, bool smooth);
    void SetEyePosition(const VintraMath::Vec4& eye, float dt, bool smooth);
    bool BlendPoint(GameTimer& timer, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                    VintraMath::Vec4* out) const;             // true when the timer is done (out := to)
    void OffsetBlendStart(const VintraMath::Vec4& delta);    // a running blend moves along
    void SetFromMatrix(const VintraMath::Mat44& m);           // row 3 eye, row 1 up, row 2 forward
    // Drives the transition record while the interpolation is kTransition.
    void UpdateTransition(int interpolation, float duration, const VintraMath::Vec4& eye,
                          const VintraMath::Vec4& target, float fov);

    // The view output.
    virtual void UpdateView();             // render record, locator and sector
    void UpdateCameraSector();
    virtual void UpdateLocatorEffects();
    Sector* GetCameraSector() const { return mCamera.currentSector; }   // the render record's
    void SetWitnessView(bool on) { mbWitnessView = on; }

    bool twoPlayers = false;

    // The render camera record the scene view draws with.
    Camera mCamera;

protected:
    static void CopyXYZ(VintraMath::Vec4& out, const VintraMath::Vec4& in) { out.x = in.x, out.y = in.y, out.z = in.z; }

    // Steps of Update that the game's camera or a test may watch; each does
    // its own part of the frame.
    virtual void UpdateLocatorRen();            // makes the locator Ren again when it is gone
    virtual void ReadManualInput();             // the free-camera axes of the camera's player
    virtual void UpdateFadedRensFrame() {}
    virtual void UpdateCameraStack(float dt) { mCameraStack.UpdateAll(dt); }
    virtual void MeasureSpeed(float dt);        // the eye's speed, while "Debug Draw Camera" is on
    virtual void CopyTargetAndAngles();         // the target Ren's position, the angles as previous angles
    // Pulls the eye in front of what lies between the target and it, and
    // lets it ease back out once the way is clear (prev*: the frame's start).
    virtual void ResolveCameraCollisions(float dt, const VintraMath::Vec4& prevEye, const VintraMath::Vec4& prevTarget);
    virtual void HandleFadedRens() {}
    // Advances the running curves and recomputes the three shake outputs,
    // each softly limited in length (1.3 units, 0.4 radians, 30 degrees).
    virtual void UpdateShakes(float dt);
    // Adds one curve's value to the outputs; false once it has ended.
    bool EvaluateShakeSlot(CameraShakeSlot& slot, float dt);

public:
    GameCameraSharedVariables mShared;
    CameraGravityState mGravityState;
    CameraSpeed mFlyState;
    CameraOrbitMode mSmartFollowState;
    CameraFixedState mFixedState;
    CameraSplineState mSplineState;
    CameraMayaState mMayaState;
    CameraScriptedState mScriptedState;
    CameraFramingState mFramingRens;
    CameraTransition mTransition;
    CameraReserveStack mCameraStack;
    PositionInterpolator mPositionInterpolator;
    OrbitInterpolator mOrbitInterpolator;
    ScalarInterpolator mScalarInterpolator;
    bool mbDebugDraw = false;
    bool mbInvertUpDown = false;
    bool mbFlyCamToggle = false, mbFixedCamToggle = false;
    VintraMath::Vec4 mBlendStartEye, mBlendStartTarget;
    bool mbShakeEnabled = true;
    float mfDefaultFov = 43.0f;
    VintraMath::Vec4 mEye{0, 3, 10, 1};
    VintraMath::Vec4 mTarget{0, 0, 0, 1};
    VintraMath::Vec4 mUp{0, 1, 0, 0};
    bool mbAutoUp = true;
    int mePosMode = kFly;
    bool mbModeLocked = false;
    float mfDefaultPositionQuadraticSpeed = 0.6f, mfDefaultPositionLinearSpeed = 0.0f,
          mfDefaultTargetQuadraticSpeed = 0.6f, mfDefaultTargetLinearSpeed = 0.0f, mfDefaultMaxTargetSpeed = 5.0f;
    int miPlayerIndex = 0;
    bool mbResolveCollisions = false;
    VintraMath::Vec4 mPrevEye{0, 3, 10, 1};
    float mfBlendStartFov = 43.0f;
    float mfFov = 43.0f;
    float mfSpeed = 0.0f;
    RenID mFocusRen = kNoRen;
    GameTimer mEyeBlendTimer, mTargetBlendTimer;
    int meProjection = 0;
    float mfMinFov = 5.0f;                      // the scripts' field-of-view limits, degrees
    float mfMaxFov = 175.0f;
    CameraModeRequest mScriptRequest;          // the last scripted mode request
    float mOrthoBounds[6] = {-160.0f, 160.0f, -90.0f, 90.0f, -500.0f, 500.0f};
    FadedRens mFadedRens;                       // what stands in the view, faded out of the way
    float mfCollisionRadius = 0.4f;
    static constexpr int kMaxShakes = 32;
    CameraShakeSlot mShakes[kMaxShakes];
    int miShakeCount = 0;                       // running, at the front of mShakes
    VintraMath::Vec4 mShakeOffset, mShakeRotation;   // rotation in radians about x, y, z
    float mfShakeFov = 0.0f;
    RenID mLocatorRen = kNoRen;
    // What the last view was made from: a mode or blend that hands out a
    // NaN or infinite eye, target, up or field of view gets these back.
    struct ViewValues {
        VintraMath::Vec4 eye{0, 3, 10, 1}, target{0, 0, 0, 1}, up{0, 1, 0, 0};
        float fov = 43.0f, shakeFov = 0.0f;
        VintraMath::Vec4 shakeOffset, shakeRotation;
    } mGoodView;
    VintraMath::FiniteGuard mViewGuard;
    bool mbWitnessView = false;                 // "Debug With Witness"
    VintraMath::Mat44 mLocatorEffectMatrix;     // offset of the effects hooked to the locator
    std::string mDebugReport;                   // the last report DebugDraw composed
    DebugMenu* mDebugMenu = nullptr;            // "Camera", registered on first use; goes with the camera
};

// The engine's current game camera (null before the camera system exists).
GameCamera* GetActiveGameCamera();
// The camera's start-up bindings: the spline animation's camera controller
// hands the active camera its tracks' points as a manual view.
void BindCameraServices();

// Loads the camera-shake definitions under "plenk/runtime/cameraShakes" (up
// to 256) ahead of their first shake; the number preloaded.
int PreloadCameraShakes();

} // namespace Morvek
