// The game camera's debug tools: the "Camera" debug menu, the per-frame
// camera report and the eye's speed behind it.
#include "game/camera/GameCamera.h"

#include "game/camera/FramingDataMap.h"

#include "engine/base/DebugMenu.h"
#include "engine/base/EngineAccess.h"

#include <cstdio>

namespace Morvek {

namespace {

// Indexed directly by the interpolation mode in DebugDraw, so the order must follow the values of
// kImmediate and kLerp.
const char* const kInterpolationNames[] = {"kImmediate", "kLerp"};

void ReportNumber(std::string& out, float value)
{
    // The longest finite float printed with %.4f takes 45 characters (sign, 39 digits, point, 4
    // decimals), so the buffer leaves ample room.
    char text[256];
    std::snprintf(text, sizeof text, "%.4f", double(value));
    out += text;
}

void ReportVector(std::string& out, const VintraMath::Vec4& v)
{
    ReportNumber(out, v.x);
    out += ", ";
    ReportNumber(out, v.y);
    out += ", ";
    ReportNumber(out, v.z);
}

void ReportLine(std::string& out, const char* label, float value)
{
    out += label;
    ReportNumber(out, value);
    out += "\n";
}

void ReportLine(std::string& out, const char* label, const VintraMath::Vec4& v)
{
    out += label;
    ReportVector(out, v);
    out += "\n";
}

} // namespace

// Registers the menu on the first call and hands back the same pointer on later ones, so repeated
// calls do not add a second "Camera" menu.
DebugMenu* GameCamera::AddDebugMenus()
{
    if (mDebugMenu)
        return mDebugMenu;
    GameCameraSharedVariables& s = mShared;
    // The entries are given the addresses of this camera's own fields, so the camera must outlive
    // the menu. The array size, the number of entries and the count passed to RegisterMenu have to
    // change together.
    auto* items = new DebugMenuDef[19]{
        DebugMenuDef::Boolean("InvertUpDownControl", &mbInvertUpDown),
        DebugMenuDef::Boolean("Debug With Witness", &mbWitnessView),
        DebugMenuDef::Boolean("Debug Draw Camera", &mbDebugDraw),
        DebugMenuDef::Boolean("Toggle Fly Cam", &mbFlyCamToggle),
        DebugMenuDef::Boolean("Toggle Fixed Cam", &mbFixedCamToggle),
        DebugMenuDef::Float("FOV", &s.mfFov, 0.0f, 90.0f, 0.05f),
        DebugMenuDef::Float("Aspect Ratio", Engine().AspectRatioValue(), 0.0f, 5.0f, 0.05f),
        DebugMenuDef::Float("Ideal distance", &s.mfIdealDistance, 0.0f, 50.0f, 0.05f),
        DebugMenuDef::Float("Position Quadratic Speed", &s.mfPositionQuadraticSpeed, 0.0f, 50.0f, 0.01f),
        DebugMenuDef::Float("Position Linear Speed", &s.mfPositionLinearSpeed, 0.0f, 50.0f, 0.01f),
        DebugMenuDef::Float("Target Quadratic Speed", &s.mfTargetQuadraticSpeed, 0.0f, 50.0f, 0.01f),
        DebugMenuDef::Float("Target Linear Speed", &s.mfTargetLinearSpeed, 0.0f, 50.0f, 0.01f),
        DebugMenuDef::Float("Target Max Speed", &s.mfMaxTargetSpeed, 0.0f, 50.0f, 0.01f),
        DebugMenuDef::Float("Target Offset X", &s.mTargetOffset.x, -20.0f, 20.0f, 0.01f),
        DebugMenuDef::Float("Target Offset Y", &s.mTargetOffset.y, -20.0f, 20.0f, 0.01f),
        DebugMenuDef::Float("Target Offset Z", &s.mTargetOffset.z, -20.0f, 20.0f, 0.01f),
        DebugMenuDef::Float("Minimum Player Transparency", &mFadedRens.mfMinimumPlayerTransparency, 0.0f, 1.0f, 0.05f),
        DebugMenuDef::Float("Auto Center Speed", &mSmartFollowState.mfRecentreRate, 0.0f, 1.0f, 0.05f),
        DebugMenuDef::Boolean("Camera Shake Enabled", &mbShakeEnabled),
    };
    mDebugMenu = DebugMenuMgr::Instance().RegisterMenu(items, 19, "Camera", 1);
    return mDebugMenu;
}

// Divides the distance between mPrevEye and mEye by the frame time: 0.5 units in 0.025 s gives 20
// units per second. mPrevEye must still hold the last frame's eye when this runs.
void GameCamera::MeasureSpeed(float dt)
{
    // Written as !(dt > 0) so that a NaN step is refused along with zero and negative ones. On an
    // early return mfSpeed keeps its last value.
    if (!mbDebugDraw || !(dt > 0.0f))
        return;   // a frame without time has no speed
    float d[3];
    VintraMath::Vec3Sub(d, mEye, mPrevEye);
    mfSpeed = VintraMath::Vec3Mag(d) / dt;
}

// Rebuilds the whole report on each call while debug drawing is on. When it is off, the text from
// the last drawn frame stays in mDebugReport.
void GameCamera::DebugDraw()
{
    if (!mbDebugDraw)
        return;
    const GameCameraSharedVariables& s = mShared;
    std::string& r = mDebugReport;
    r.clear();
    r += "Pos Mode:   \t";
    r += GetModeName(mePosMode);
    r += "\n";
    // The Rens' debug names are empty in this engine.
    r += "   ()\n   ()\n";
    ReportLine(r, "Pos:        \t", mEye);
    ReportLine(r, "LookAt:     \t", mTarget);
    VintraMath::Vec4 fwd;
    GetFwd(fwd);
    ReportLine(r, "Dir:     \t", fwd);
    // This is the camera's own field of view, not the shared s.mfFov that the "FOV" menu entry
    // edits, so the two can differ.
    ReportLine(r, "Fov:        \t", mfFov);
    ReportLine(r, "Max Targ Speed:  \t", s.mfMaxTargetSpeed);
    ReportLine(r, "mfPositionQuadraticSpeed: \t", s.mfPositionQuadraticSpeed);
    ReportLine(r, "mfPositionLinearSpeed: \t", s.mfPositionLinearSpeed);
    ReportLine(r, "mfTargetQuadraticSpeed: \t", s.mfTargetQuadraticSpeed);
    ReportLine(r, "mfTargetLinearSpeed: \t", s.mfTargetLinearSpeed);
    r += "Position Interpolation Mode: \t";
    const int mode = s.meInterpolation;
    // The test keeps the index within the two-name table; every other mode value is printed as
    // kTimeLerp.
    r += mode == kImmediate || mode == kLerp ? kInterpolationNames[mode] : "kTimeLerp";
    r += "\n";
    ReportLine(r, "Pitch: \t", s.mfPitch);
    ReportLine(r, "Orbit: \t", s.mfOrbit);
    ReportLine(r, "Distance to Target: \t", s.mfDistance);
    ReportLine(r, "Camera Speed: \t", mfSpeed);
    // The empty test must come first, because front() needs at least one element. Just the first
    // framing Ren's offsets are reported.
    if (mePosMode == kCineCamera && !mFramingRens.mRens.empty()) {
        const FramingDataMap& entry = GetFramingDataMap().FindOrAdd(mFramingRens.mRens.front());
        ReportLine(r, "PosOffset: \t", entry.positionOffset);
        ReportLine(r, "LookAtOffset: \t", entry.lookAtOffset);
    }
    // The debug text output draws nothing in this engine; the report stays
    // in mDebugReport.
}

} // namespace Morvek
