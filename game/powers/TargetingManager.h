// The HUD drawn without the UI runtime: the players' status panels and the
// multiplayer rules texts, the status bars over enemies and the brackets
// around the player's target (the NonKivraUI), and the cache of the advanced
// power icons' switches pushed to the HUD presentation.
#pragma once

#include "game/ui/NonKivraUI.h"

#include <cstdint>

namespace Morvek {

class TargetingManager {
public:
    TargetingManager();
    virtual ~TargetingManager();

    void InitPostWorldLoad();       // the first player and the textures of the bars and brackets
    void WorldUnLoad();             // player and textures forgotten; the icon cache stays
    void ResetNonKivraUI() { mUI.Reset(); }
    virtual void DrawOverlays();    // once a frame in the render submission: panels, bars, brackets
    void DrawPlayerStatus();
    void ResetAdvancedPowerIcons(); // all four icon switches false on the HUD contract, and in the cache
    void NotifyEnemyHit(RenID victim) { mUI.NotifyEnemyHit(victim, Scene()); }

    // Where the HUD reads the world and draws; null: the game's own.
    void SetScene(HudScene* scene, HudDraw* draw) { mScene = scene, mDraw = draw; }
    HudScene& Scene() const;
    HudDraw& Draw() const;

    NonKivraUI& UI() { return mUI; }
    const HudTextures& Textures() const { return mTextures; }
    void SetTextures(const HudTextures& textures) { mTextures = textures; }

    RenID mPlayer = 0;
    // The last values pushed for "advVurorPowers", "bGlaiveThrow",
    // "bVurorRepulse" and "bMaelstrom", in this order.
    bool mIconFlags[4] = {};

private:
    void DrawPlayerPanel(int index, RenID ren, float x, float y, float sx, float sy);

    NonKivraUI mUI;
    HudTextures mTextures;
    HudScene* mScene = nullptr;
    HudDraw* mDraw = nullptr;
};

extern TargetingManager* gpTargetingManager; // the process-wide manager; null until the engine creates it

// Which of the HUD's NonKivraUI parts draw; both start true. The UI
// manager's HUD switches set both together.
extern bool ShowEnemyStatusBars;
extern bool ShowTargetBrackets;

// The advanced power icons of the HUD presentation while the first player
// blocks (show true on each update of the block, false when it ends).
void UIUpdatePlayerStatus(TargetingManager* manager, bool show);

// The game's scene and drawing: the managers and the renderer.
HudScene& GameHudScene();

} // namespace Morvek
