// Morvek::FadedRens: the game camera's record of what it fades out of the
// way. Large characters and Rens marked fadeable that stand between the
// camera and the Rens it watches fade to half transparency while they block
// the view and fade back once it is clear; the player's own Ren fades when
// the camera comes very close to it. The casts that find the blockers are
// deferred: a frame reads the hits of the casts the frame before queued.
#pragma once

#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"

#include <cstdint>

namespace Morvek {

class GameCamera;

class FadedRens {
public:
    static constexpr int kMaxFades = 32;
    static constexpr int kMaxWatched = 8;
    static constexpr int kMaxHits = 32;                  // per watched Ren's cast
    static constexpr uint32_t kFadeCastFlags = 0x280087;
    static constexpr uint32_t kFadeableAttribA = 0x29EE0D47;   // two boolean marks of a Ren that fades
    static constexpr uint32_t kFadeableAttribB = 0xF32C2B44;
    static uint32_t GetFadeCastFlags() { return kFadeCastFlags; }

    struct Fade {
        RenID ren = kNoRen;
        float alpha = 1.0f;   // applied at the next step
        float rate = 0.0f;    // added per step
    };

    FadedRens() = default;
    ~FadedRens();   // pending casts are cancelled
    FadedRens(const FadedRens&) = delete;
    FadedRens& operator=(const FadedRens&) = delete;

    void BeginFrame();                 // the watched list := the first player's Ren
    void AddWatchedRen(RenID ren);     // ignored once 8 are watched
    // Fades the Ren by step (down to the minimum alpha), then by rate a frame;
    // a full list gives its first entry back its full alpha. Nothing while disabled.
    void AddFade(RenID ren, float minimumAlpha, float step, float rate);
    // Reads last frame's casts, queues this frame's, fades the player near the
    // camera (smart follow and the grip camera only) and steps every fade.
    void HandleFadedRens(const GameCamera& camera);
    // The player's Ren, when the camera's eye is within the limit (squared) of its middle.
    void FadePlayerNearCamera(RenID player, const GameCamera& camera, float limit);
    void RestoreAll();                 // every faded Ren back to full alpha; the list emptied
    void SetEnabled(bool on) { mbEnabled = on; }

    int FadeCount() const { return miFadeCount; }
    const Fade& FadeAt(int i) const { return mFades[i]; }
    int WatchedCount() const { return miWatchedCount; }
    RenID WatchedAt(int i) const { return mWatched[i]; }
    bool IsCastPending(int slot) const;

    float mfMinimumPlayerTransparency = 0.5f;   // "Minimum Player Transparency"

private:
    static bool IsFadeable(RenID ren);
    void StepFades();

    Fade mFades[kMaxFades];
    RenID mWatched[kMaxWatched] = {};
    int miWatchedCount = 0;
    int miFadeCount = 0;
    CollisionSystem::CollisionResult mHits[kMaxWatched][kMaxHits];
    CollisionSystem::QueryHandle mPending[kMaxWatched];
    bool mbEnabled = true;
};

} // namespace Morvek
