/*
 * Keeps two sets of slots, status bars above enemies and brackets around the player's target, and
 * draws them as world-space quads turned to the camera. A hit or a new target claims a free slot,
 * which then fades toward its goal, is placed from the character's parts or a fallback size, and
 * is released once it has faded and no recent hit holds it. Bars fade by a fixed step per call and
 * brackets by the frame's time step. The world is read through HudScene and drawn through HudDraw,
 * so both must be supplied on each update.
 */
#include "game/ui/NonKivraUI.h"


#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kHudLowestFloat = -3.4028235e38f;
// Fade per call, not per second: a full fade takes about 20 calls of UpdateEnemyStatusBars
// whatever the frame time.
constexpr float kBarStep = 0.05f;
// A hit makes a bar wanted for this many seconds, but only while its character is within
// kRecentHitRange of the player's aim point.
constexpr float kRecentHitSeconds = 60.0f;
constexpr float kRecentHitRange = 40.0f;

// The renderer's quad flags: 1 additive, 2 world space.
constexpr uint32_t kHudWorldBlended = 2;
constexpr uint32_t kHudWorldAdditive = 3;

// These helpers set w by meaning: HudAdd and HudPoint give 1 for points, while HudSub, HudScale
// and HudNormal give 0 for directions. A point that ends in a subtraction therefore has to pass
// through HudPoint, as the lower corners below do.
Vec4 HudAdd(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
Vec4 HudSub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vec4 HudScale(const Vec4& a, float s) { return Vec4(a.x * s, a.y * s, a.z * s, 0.0f); }
float HudDot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float HudLength(const Vec4& a) { return std::sqrt(HudDot(a, a)); }
Vec4 HudNormal(const Vec4& a)
{
    const float length = HudLength(a);
    return length > 0.0f ? HudScale(a, 1.0f / length) : Vec4(0, 0, 0, 0);
}
Vec4 HudPoint(const Vec4& a) { return Vec4(a.x, a.y, a.z, 1.0f); }

// How much of the view toward the player a point blocks: 1 straight between
// the camera and the player, 0 or less beside or behind.
float HudAlignment(const HudCamera& camera, const Vec4& aimPoint, const Vec4& point)
{
    // Compares the view direction with the direction from the point to the player. With back
    // (0,0,1) and the player at the origin, a point at (0,0,2) gives 1 and one at (3,0,0) gives 0.
    return HudDot(HudNormal(HudScale(camera.back, -1.0f)), HudNormal(HudSub(aimPoint, point)));
}

} // namespace

NonKivraUI::NonKivraUI() = default;

int NonKivraUI::BarsInUse() const
{
    int n = 0;
    for (const EnemyStatusBar& bar : mStatusBars)
        n += bar.ren != 0;
    return n;
}

void NonKivraUI::Reset()
{
    for (EnemyStatusBar& bar : mStatusBars)
        bar.Clear();
    for (EnemyTargetStatus& status : mTargetStatuses)
        status.Reset();
}

// A hit either renews the victim's bar or claims a free slot for it. With all slots taken the hit
// is dropped, and no other bar is displaced.
void NonKivraUI::NotifyEnemyHit(RenID victim, const HudScene& scene)
{
    if (!victim)
        return;
    // This search has to finish before a free slot is taken, or a victim held further down the
    // array would get a second bar.
    for (EnemyStatusBar& bar : mStatusBars)
        if (bar.ren == victim) {
            bar.hitTime = scene.GameClock();
            return;
        }
    for (EnemyStatusBar& bar : mStatusBars)
        if (!bar.ren) {
            // Cleared before use so that no fade, height or size of an earlier owner carries over.
            bar.Clear();
            bar.ren = victim;
            bar.hitTime = scene.GameClock();
            return;
        }
}

// Works in three passes: the target gets a slot, the slots are faded and drawn, and finished ones
// are freed. The early returns come before all of this, so while one applies the bars are not
// drawn and keep their alpha as it was.
void NonKivraUI::UpdateEnemyStatusBars(const HudScene& scene, const HudTextures& textures, HudDraw& draw)
{
    if (!scene.StatusBarsOption())
        return;
    const RenID player = scene.FirstPlayer();
    if (!player || !scene.IsLive(player))
        return;
    const Vec4 aim = scene.AimPoint(player);
    if (!scene.PlayerControlled() || scene.FinishingMoveRunning())
        return;
    const RenID boss = scene.BossRen();
    const float now = scene.GameClock();

    const RenID target = scene.PlayerTarget();
    // The entity on the boss meter is not given a bar as a target, and the loop below takes away a
    // bar it gained through a hit.
    if (target && scene.HasAI(target) && target != boss) {
        bool held = false;
        for (const EnemyStatusBar& bar : mStatusBars)
            held = held || bar.ren == target;
        if (!held)
            for (EnemyStatusBar& bar : mStatusBars)
                if (!bar.ren) {
                    bar.Clear();
                    bar.ren = target;
                    // The attributes are read once, when the target claims the slot, and kept with
                    // it; a later change is not noticed while the slot is held.
                    bar.noBar = scene.BoolAttribute(target, kAttribHudNoStatusBar);
                    bar.useTargetingSizes = scene.BoolAttribute(target, kAttribHudUseTargetingSizes);
                    if (bar.useTargetingSizes) {
                        bar.targetingHeight = scene.FloatAttribute(target, kAttribHudTargetingHeight);
                        bar.targetingOffset = scene.FloatAttribute(target, kAttribHudTargetingOffset);
                    }
                    break;
                }
    }

    HudCamera camera;
    // A missing camera does not end the update: the fades go on and only placing and drawing are
    // skipped.
    const bool haveCamera = scene.Camera(camera);

    for (EnemyStatusBar& bar : mStatusBars) {
        if (!bar.ren)
            continue;
        if (!scene.IsLive(bar.ren) || bar.ren == boss) {
            bar.Clear();
            continue;
        }
        Vec4 p = scene.Position(bar.ren);
        const float distance = HudLength(HudSub(p, aim));
        // A gripped target loses this goal, but its bar can still be wanted because of a recent
        // hit.
        bar.focusGoal = (target == bar.ren && target && !scene.PlayerGrips(bar.ren)) ? 1.0f : 0.0f;
        // Hit at 100 and now 150, a character 30 away gives 1 and one 45 away gives 0. The far one
        // keeps its slot, so its bar can return when it comes near.
        bar.recentHitGoal = (now - bar.hitTime < kRecentHitSeconds && distance <= kRecentHitRange) ? 1.0f : 0.0f;
        const float goal = std::max(bar.focusGoal, bar.recentHitGoal);
        // Rising stops once the gap is no more than one step, so alpha does not overshoot: 0.97
        // stays put for a goal of 1. Falling has no such stop and can end slightly below 0, which
        // is why the tests further on use <= 0.
        if (goal - bar.alpha > kBarStep)
            bar.alpha += kBarStep;
        else if (bar.alpha > goal)
            bar.alpha -= kBarStep;
        if (bar.alpha <= 0.0f || !haveCamera)
            continue;
        // The offset to the camera must point along back. With the camera at the origin and back
        // (0,0,1), a character at (0,0,-5) gives 5 and is in front.
        if (HudDot(HudSub(camera.position, p), camera.back) <= 0.0f)
            continue;   // not in front of the camera
        if (!scene.HasAnimation(bar.ren) || !scene.HasAI(bar.ren))
            continue;
        const float margin = scene.IsLargeAI(bar.ren) ? 1.6f : 0.4f;
        float h = 0.0f;
        Vec4 low, high;
        // The parts box already gives a world height, while the other two sources are sizes added
        // to the entity's y. With none of them the bar is skipped this time but keeps its slot and
        // alpha.
        if (scene.PartsBox(bar.ren, low, high))
            h = high.y;
        else if (bar.useTargetingSizes)
            h = p.y + bar.targetingHeight + bar.targetingOffset;
        else if (float boxHeight = 0.0f; scene.PhysicsBoxHeight(bar.ren, boxHeight))
            h = p.y + boxHeight;
        else
            continue;
        // Blending in only a fifth of the new height keeps moving parts from shaking the bar: a
        // height of 2.0 and a sample of 3.0 give 2.2. The first sample is taken whole because
        // there is nothing yet to blend with.
        if (bar.heightKnown)
            bar.height = 0.8f * bar.height + 0.2f * h;
        else {
            bar.height = h;
            bar.heightKnown = true;
        }
        p.y = bar.height + margin;
        const float f = HudAlignment(camera, aim, p);
        // A bar that would cover the player is thinned: alpha 1 with f 0.7 draws at 0.3. A
        // negative f is ignored, as subtracting it would raise alpha.
        const float drawn = f > 0.0f ? bar.alpha - f : bar.alpha;
        if (drawn > 0.0f)
            DrawEnemyStatusBar(scene, textures, draw, bar, camera, HudPoint(p), drawn);
    }

    // A bar lives while it shows or while a recent hit may still bring it
    // back once its character comes near.
    for (EnemyStatusBar& bar : mStatusBars) {
        if (!bar.ren)
            continue;
        // A faded bar last hit 59 seconds ago stays, and one hit 61 seconds ago is freed.
        if (!scene.IsLive(bar.ren))
            bar.Clear();
        else if (bar.alpha <= 0.0f && !(now - bar.hitTime < kRecentHitSeconds))
            bar.Clear();
    }
}

// The last filter before drawing. Refusing here rather than when the slot is claimed means the
// slot stays taken and its fade runs on, so the bar can appear as soon as the conditions are met.
void NonKivraUI::DrawEnemyStatusBar(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                                    const EnemyStatusBar& bar, const HudCamera& camera, const Vec4& anchor,
                                    float alpha)
{
    const RenID ren = bar.ren;
    if (scene.HasPlayerComp(ren) || bar.noBar)
        return;
    if (scene.HasAI(ren) && scene.BrainType(ren) == kBrainBossOverwrite)
        return;
    float value = 0.0f, maximum = 0.0f;
    // Writing the tests as !(x > 0) rejects NaN along with zero and negative values, so the
    // division below has a positive divisor.
    if (!scene.HasGameComp(ren) || !scene.Health(ren, value, maximum) || !(maximum > 0.0f) || !(value > 0.0f))
        return;
    if (!scene.HasCharacterComp(ren) || !scene.InWorld(ren))
        return;
    if (!textures.statusBarFill || !textures.statusBarOverlay)
        return;

    const float fill = std::clamp(value / maximum, 0.0f, 1.0f);
    const float grow = scene.IsLargeAI(ren) ? 3.0f : 1.0f;
    // Up and right are half extents: the bar is 0.8 wide and 0.1 high, or 2.4 by 0.3 for a large
    // AI.
    const Vec4 up = HudScale(HudNormal(camera.up), 0.05f * grow);
    const Vec4 right = HudScale(HudNormal(camera.right), 0.4f * grow);
    const Vec4 bl = HudPoint(HudSub(HudSub(anchor, right), up));
    const Vec4 tl = HudAdd(HudSub(anchor, right), up);
    const Vec4 tr = HudAdd(HudAdd(anchor, right), up);
    const Vec4 br = HudPoint(HudSub(HudAdd(anchor, right), up));
    // Right is half the width, so twice right is the full bar. At half health this reaches the
    // middle, measured from the left edge; the fill keeps the whole texture range, so its picture
    // is squeezed rather than cut.
    const Vec4 across = HudScale(right, 2.0f * fill);
    const Vec4 fillQuad[4] = {bl, tl, HudAdd(tl, across), HudAdd(bl, across)};
    const Vec4 barQuad[4] = {bl, tl, tr, br};
    static const D3DXVECTOR2 kUV[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Vec4 colour(1, 1, 1, alpha);
    draw.Quad("statusbar_upper_green.DDS", textures.statusBarFill, fillQuad, kUV, colour, kHudWorldBlended, 0, 30.0f);
    draw.Quad("statusbar_overlay.DDS", textures.statusBarOverlay, barQuad, kUV, colour, kHudWorldBlended, 0, -30.0f);
}

// --- target brackets ---------------------------------------------------------------------

void NonKivraUI::UpdateTargetBrackets(const HudScene& scene, const HudTextures& textures, HudDraw& draw)
{
    TargetContext context;
    // On failure nothing below runs, so the brackets are not drawn and their fades stand still.
    if (!GatherTargetContext(scene, textures, context))
        return;
    AssignTargetStatus(scene, context.target);
    for (EnemyTargetStatus& status : mTargetStatuses)
        UpdateTargetStatus(scene, textures, draw, context, status);
    // Comes after the updates so that a slot assigned above has had its first fade-in step before
    // it is tested.
    for (EnemyTargetStatus& status : mTargetStatuses)
        if (status.fade < 0.001f)
            status.Reset();
}

bool NonKivraUI::GatherTargetContext(const HudScene& scene, const HudTextures& textures, TargetContext& out) const
{
    if (!textures.bracket || !textures.bracketSmoke)
        return false;
    const RenID player = scene.FirstPlayer();
    if (!player || !scene.PlayerControlled())
        return false;
    RenID target = scene.PlayerTarget();
    // A target that is not live or not in the world fails the whole gathering. A gripped one or
    // one without health is instead turned into 0 below, so its brackets fade out normally.
    if (target && (!scene.IsLive(target) || !scene.InWorld(target)))
        return false;
    if (!scene.IsLive(player) || !scene.Camera(out.camera))
        return false;
    out.aimPoint = scene.AimPoint(player);
    out.player = player;
    out.strafing = scene.PlayerStrafing();
    if (target && scene.PlayerGrips(target))
        target = 0;
    float value = 0.0f, maximum = 0.0f;
    if (target && scene.HasGameComp(target) && scene.Health(target, value, maximum) && !(value > 0.0f))
        target = 0;
    out.target = target;
    return true;
}

void NonKivraUI::AssignTargetStatus(const HudScene& scene, RenID target)
{
    if (!target)
        return;
    // A target that still has a slot, even one fading out, keeps it and fades back in from where
    // it stands.
    for (const EnemyTargetStatus& status : mTargetStatuses)
        if (status.ren == target)
            return;
    for (EnemyTargetStatus& status : mTargetStatuses) {
        if (status.ren)
            continue;
        // An AI character without a game component gets no brackets.
        if (scene.HasAI(target) && !scene.HasGameComp(target))
            return;
        status.Reset();
        status.ren = target;
        status.genericFrame = scene.BoolAttribute(target, kAttribHudGenericFrame);
        status.useTargetingSizes = scene.BoolAttribute(target, kAttribHudUseTargetingSizes);
        if (status.useTargetingSizes) {
            status.targetingHeight = scene.FloatAttribute(target, kAttribHudTargetingHeight);
            status.targetingWidth = scene.FloatAttribute(target, kAttribHudTargetingWidth);
        }
        // Read whether or not targeting sizes are in use, because DrawCharacterBrackets adds the
        // offset in both cases.
        status.targetingOffset = scene.FloatAttribute(target, kAttribHudTargetingOffset);
        return;
    }
}

void NonKivraUI::UpdateTargetStatus(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                                    const TargetContext& context, EnemyTargetStatus& status)
{
    if (!status.ren)
        return;
    if (!scene.IsLive(status.ren)) {
        status.Reset();
        return;
    }
    const float dt = scene.TimeStep();
    const bool isTarget = status.ren == context.target;
    if (isTarget) {
        status.fade = std::clamp(status.fade + dt / fadeInTime, 0.0f, 1.0f);
        if (context.strafing) {
            // Subtracting 1 instead of setting 0 keeps the remainder, so 1.03 goes on from 0.03.
            // The phase rests while the player is not strafing.
            status.pulse += dt / pulsePeriod;
            if (status.pulse > 1.0f)
                status.pulse -= 1.0f;
        }
    } else
        status.fade = std::clamp(status.fade - dt / fadeOutTime, 0.0f, 1.0f);
    for (EnemyTargetStatus::TargetBracket& bracket : status.brackets)
        bracket.alpha = status.fade * bracketAlphaScale;

    BracketQuads quads;
    Vec4 colour = normalColour;
    if (isTarget && context.target && context.strafing) {
        colour = targetColour;
        // The second half of the pulse runs from red to white: 0.75 gives t 0.5 and the colour (1,
        // 0.5, 0.5). The w of 0 does not matter, as PlaceCharacterBracket sets it for each corner.
        if (status.pulse > 0.5f) {
            const float t = (status.pulse - 0.5f) * 2.0f;
            colour = Vec4(1.0f, t, t, 0.0f);
        }
    }
    quads.bracketColour = colour;
    quads.smokeColour = colour;
    if (scene.HasAI(status.ren) && !status.genericFrame)
        DrawCharacterBrackets(scene, textures, draw, context, status, quads);
    else
        DrawGenericBrackets(scene, textures, draw, context, status, quads);
}

bool NonKivraUI::ComputeCharacterFrame(const HudScene& scene, const EnemyTargetStatus& status, float& width,
                                       float& height) const
{
    if (!scene.HasAnimation(status.ren))
        return false;
    Vec4 low, high;
    if (scene.PartsBox(status.ren, low, high)) {
        const float dx = high.x - low.x, dz = high.z - low.z;
        // Width is half the diagonal of the box's floor area, while height is the full height:
        // sides of 0.6 and 0.8 give a width of 0.5. The capsule fallback below keeps to this by
        // passing its radius as the width.
        width = 0.5f * std::sqrt(dx * dx + dz * dz);
        height = high.y - low.y;
        return true;
    }
    if (status.useTargetingSizes) {
        height = status.targetingHeight;
        width = status.targetingWidth;
        return true;
    }
    return scene.IsLive(status.ren) && scene.CharacterSize(status.ren, height, width);
}

namespace {

// The bracket quad's offsets from its corner along the camera's right (x)
// and up (y) rows, e the bracket size; the smoke's offset beside them.
void HudBracketOffsets(int corner, float e, const Vec4& x, const Vec4& y, Vec4 q[4], Vec4& smoke)
{
    const Vec4 zero(0, 0, 0, 0);
    const Vec4 ex = HudScale(x, e), ey = HudScale(y, e);
    const Vec4 nex = HudScale(x, -e), ney = HudScale(y, -e);
    // Corners run top left, top right, bottom left, bottom right. One offset is zero, at the
    // corner itself, and the others reach inward, so the quad lies inside the frame.
    switch (corner) {
    case 0: q[0] = zero, q[1] = ney, q[3] = ex, q[2] = HudSub(HudAdd(q[1], q[3]), zero); break;
    case 1: q[0] = ney, q[1] = zero, q[2] = nex, q[3] = HudSub(HudAdd(q[0], q[2]), zero); break;
    case 2: q[0] = ex, q[1] = zero, q[2] = ey, q[3] = HudSub(HudAdd(q[0], q[2]), zero); break;
    default: q[0] = nex, q[2] = ey, q[3] = zero, q[1] = HudSub(HudAdd(q[2], q[0]), zero); break;
    }
    // The signs push the smoke outward, away from the middle of the frame.
    const float sx = (corner == 0 || corner == 2) ? -0.05f : 0.05f;
    const float sy = corner < 2 ? 0.05f : -0.05f;
    smoke = HudAdd(HudScale(x, sx), HudScale(y, sy));
    smoke.w = 0.0f;
}

} // namespace

void NonKivraUI::PlaceCharacterBracket(const TargetContext& context, EnemyTargetStatus& status, int corner,
                                       float size, BracketQuads& quads, bool smooth, const Vec4& outward)
{
    EnemyTargetStatus::TargetBracket& bracket = status.brackets[corner];
    Vec4 at = quads.corners[corner];
    // A bracket straight between camera and player gets 0 and vanishes. The value can reach 2 on
    // the far side, and the minimum below caps it at the fade's alpha.
    bracket.visibility = 1.0f - HudAlignment(context.camera, context.aimPoint, at);
    bracket.drawnAlpha = std::min(bracket.visibility, bracket.alpha);
    quads.bracketColour.w = bracket.drawnAlpha;
    quads.smokeColour.w = bracket.drawnAlpha;
    if (smooth) {
        // Each call covers half the remaining way to the new corner, which softens jumps from the
        // animation. The first placement has no earlier position and is taken as it is.
        if (bracket.placed)
            at = HudAdd(bracket.lastPosition, HudScale(HudSub(at, bracket.lastPosition), 0.5f));
        bracket.placed = true;
        bracket.lastPosition = at;
    }
    const Vec4 x = HudNormal(context.camera.right), y = HudNormal(context.camera.up);
    Vec4 q[4], o;
    HudBracketOffsets(corner, size, x, y, q, o);
    if (!smooth) {
        // These pick the offset diagonally opposite each corner, so subtracting a share of it
        // moves the bracket outward: size 0.45 and 0.15 give 0.0675 along both axes.
        static const int kFar[4] = {2, 3, 3, 1};
        at = HudPoint(HudSub(at, HudScale(q[kFar[corner]], outward.x)));
    }
    for (int k = 0; k < 4; ++k) {
        quads.bracket[k] = HudAdd(at, q[k]);
        quads.smoke[k] = HudAdd(HudAdd(at, HudScale(q[k], 1.5f)), o);
    }
}

void NonKivraUI::DrawCharacterBrackets(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                                       const TargetContext& context, EnemyTargetStatus& status, BracketQuads& quads)
{
    float w = 0.0f, h = 0.0f;
    if (!ComputeCharacterFrame(scene, status, w, h)) {
        status.Reset();
        return;
    }
    Vec4 p = scene.Position(status.ren);
    p.y += status.targetingOffset + h * 0.5f;
    const Vec4& eye = context.camera.position;
    // k is 0 for a level view and 1 straight from above, and r blends half the height into the
    // width by it. Height 2 and width 0.5 give r 1 when level and 0.5 from above. The centre then
    // moves toward the camera by r, which brings the brackets in front of the body.
    const float k = std::fabs(HudNormal(HudSub(p, eye)).y);
    const float r = (1.0f - k) * h * 0.5f + k * w;
    const Vec4 c = HudAdd(p, HudScale(HudNormal(HudSub(eye, p)), r));
    // Extra spread that shrinks from 0.6 to 0 as the fade rises, so the brackets close in on a new
    // target and open again when it is left.
    const float s = 0.6f * (1.0f - status.fade);
    const Vec4& x = context.camera.right;
    const Vec4& y = context.camera.up;
    const float across = w + s, high = r + s;
    quads.corners[0] = HudAdd(HudSub(c, HudScale(x, across)), HudScale(y, high));
    quads.corners[1] = HudAdd(HudAdd(c, HudScale(x, across)), HudScale(y, high));
    quads.corners[2] = HudPoint(HudSub(HudSub(c, HudScale(x, across)), HudScale(y, high)));
    quads.corners[3] = HudPoint(HudSub(HudAdd(c, HudScale(x, across)), HudScale(y, high)));
    const float size = scene.IsLargeAI(status.ren) ? 0.9f : 0.45f;
    const float dt = scene.TimeStep();
    for (int b = 0; b < 4; ++b) {
        // The quads are reused for each corner, so every bracket must be drawn before the next is
        // placed.
        PlaceCharacterBracket(context, status, b, size, quads, true, Vec4(0, 0, 0, 0));
        DrawBracket(textures, draw, dt, status, b, quads);
    }
}

void NonKivraUI::DrawGenericBrackets(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                                     const TargetContext& context, EnemyTargetStatus& status, BracketQuads& quads)
{
    float radius = 1.0f;
    if (status.useTargetingSizes)
        radius = std::max(status.targetingWidth, status.targetingHeight);
    else if (float bound = 0.0f; scene.BoundingRadius(status.ren, bound))
        radius = bound;
    const Vec4 t = scene.AimPoint(status.ren);
    const Vec4 x = HudNormal(context.camera.right), y = HudNormal(context.camera.up);
    const Vec4 c = HudAdd(t, HudScale(HudNormal(HudSub(context.camera.position, t)), radius));
    // The half size goes from 0.9 to 0.3 as the fade rises. The radius does not enter here; it
    // only moves the centre toward the camera.
    const float g = 0.3f + 0.6f * (1.0f - status.fade);
    quads.corners[0] = HudAdd(HudSub(c, HudScale(x, g)), HudScale(y, g));
    quads.corners[1] = HudAdd(HudAdd(c, HudScale(x, g)), HudScale(y, g));
    quads.corners[2] = HudPoint(HudSub(HudSub(c, HudScale(x, g)), HudScale(y, g)));
    quads.corners[3] = HudPoint(HudSub(HudAdd(c, HudScale(x, g)), HudScale(y, g)));
    const float dt = scene.TimeStep();
    for (int b = 0; b < 4; ++b) {
        PlaceCharacterBracket(context, status, b, 0.45f, quads, false, Vec4(0.15f, 0, 0, 0));
        DrawBracket(textures, draw, dt, status, b, quads);
    }
}

void NonKivraUI::DrawBracket(const HudTextures& textures, HudDraw& draw, float dt, EnemyTargetStatus& status,
                             int corner, const BracketQuads& quads)
{
    // The phase belongs to the whole set, so it advances on corner 0 alone; doing it at each
    // corner would run it four times as fast. At 24 cells a second the 16 cells repeat every two
    // thirds of a second.
    if (corner == 0) {
        status.animationPhase += 24.0f * dt;
        if (status.animationPhase >= 16.0f)
            status.animationPhase -= 16.0f;
    }
    // Each corner runs one row of four cells ahead of the one before. Phase 5.3 at corner 1 gives
    // cell 9, so u is 0.25 and v is 0.5.
    const int n = int(std::max(status.animationPhase + 4.0f * float(corner), 0.0f));
    const float u = float(n % 4) * 0.25f, v = float(n / 4) * 0.25f;
    const D3DXVECTOR2 cell[4] = {{u, v}, {u, v + 0.25f}, {u + 0.25f, v + 0.25f}, {u + 0.25f, v}};
    const D3DXVECTOR2 whole[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Each corner mirrors the cell so the bracket's open side faces in.
    static const int kPoints[4][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    static const int kCoords[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {0, 1, 2, 3}, {3, 2, 1, 0}};
    Vec4 bracketPoints[4], smokePoints[4];
    D3DXVECTOR2 bracketUV[4], smokeUV[4];
    // The bracket takes one animation cell and the smoke its whole texture, both in the same
    // corner order so that they are mirrored alike.
    for (int k = 0; k < 4; ++k) {
        bracketPoints[k] = quads.bracket[kPoints[corner][k]];
        smokePoints[k] = quads.smoke[kPoints[corner][k]];
        bracketUV[k] = cell[kCoords[corner][k]];
        smokeUV[k] = whole[kCoords[corner][k]];
    }
    draw.Quad("bracket", textures.bracket, bracketPoints, bracketUV, quads.bracketColour, kHudWorldAdditive, 0, 20.0f);
    draw.Quad("bluesmoke", textures.bracketSmoke, smokePoints, smokeUV, quads.smokeColour, kHudWorldBlended, 0,
              -30.0f);
}

} // namespace Morvek
