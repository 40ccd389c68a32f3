/*
 * Draws HUD quads and text once a frame: the player panels with the multiplayer texts first, then
 * the enemy bars and the target brackets. InitPostWorldLoad looks up the textures that
 * DrawOverlays later hands to the UI, and WorldUnLoad drops them again. The drawing code reads the
 * world through Scene() and draws through Draw(), which fall back to the game's own when SetScene
 * gave none. Panel and text positions are laid out on an 800 by 600 grid and scaled to the screen.
 */
#include "game/powers/TargetingManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <algorithm>
#include <cstdio>

namespace Morvek {

TargetingManager* gpTargetingManager = nullptr;
bool ShowEnemyStatusBars = true;
bool ShowTargetBrackets = true;

namespace {

constexpr uint32_t kHudTextLayer = 0x10000;

// A name whose CRC is 0 gives null without a catalog lookup.
AssetCatalogItem* HudTexture(const char* name)
{
    const uint32_t crc = AssetCatalog::AssetNameCrc(name, false);
    return crc ? AssetCatalog::GetAsset(crc, ASSET_TYPE_TEXTURE, true) : nullptr;
}

// HudDraw's own bodies already draw with the renderer, so this type adds nothing to them.
class RendererHudDraw final : public HudDraw {};

} // namespace

void HudDraw::Quad(const char* label, AssetCatalogItem* texture, const VintraMath::Vec4 corners[4],
                   const D3DXVECTOR2 uv[4], const VintraMath::Vec4& colour, uint32_t flags, uint32_t layer,
                   float sortOffset)
{
    if (gpMorvekGfx)
        gpMorvekGfx->DrawMaterialQuad(label, texture, corners, uv, colour, flags, layer, sortOffset);
}

void HudDraw::SetTextColour(const VintraMath::Vec4& colour) { Font::SetFontColor(colour.x, colour.y, colour.z, colour.w); }

void HudDraw::Text(const char* label, const char* text, float x, float y, uint32_t alignment, uint32_t layer)
{
    DrawScreenText(label, text, x, y, alignment, layer);
}

// The size is read from the locked resource and copied out before the unlock. Width and height are
// written only when the answer is true, so callers start them at a value of their own.
bool HudDraw::TextureSize(AssetCatalogItem* texture, float& width, float& height)
{
    if (!texture || texture->mAssetType != ASSET_TYPE_TEXTURE)
        return false;
    auto* resource = static_cast<TextureResource*>(AssetCatalog::LockAsset(texture));
    if (!resource)
        return false;
    width = float(resource->width);
    height = float(resource->height);
    AssetCatalog::UnlockAsset(texture);
    return true;
}

HudDraw& DefaultHudDraw()
{
    static RendererHudDraw draw;
    return draw;
}

TargetingManager::TargetingManager() = default;
TargetingManager::~TargetingManager() = default;

HudScene& TargetingManager::Scene() const { return mScene ? *mScene : GameHudScene(); }
HudDraw& TargetingManager::Draw() const { return mDraw ? *mDraw : DefaultHudDraw(); }

void TargetingManager::InitPostWorldLoad()
{
    // This may still be 0 here; DrawPlayerStatus asks again on each call until a first player
    // exists.
    mPlayer = Scene().PlayerRen(0);
    mTextures.statusBarFill = HudTexture("statusbar_upper_green");
    mTextures.statusBarOverlay = HudTexture("statusbar_overlay");
    mTextures.bracket = HudTexture("VFX_Misc_TargetingSmoke_02");
    mTextures.bracketSmoke = HudTexture("VFX_Misc_TargetingSmoke_Back");
    // These are only loaded ahead of use; no pointer to them is kept here.
    for (const char* name : {"bar_health.dds", "bar_manna.dds", "bar_momentum.dds", "reticle_dot.dds",
                             "in-game_pressX_01.dds"})
        AssetCatalog::PreloadAssetByName(name);
    HudTexture("QVIngameMenuArrow");
}

void TargetingManager::WorldUnLoad()
{
    mPlayer = 0;
    mTextures = HudTextures();
}

void TargetingManager::DrawOverlays()
{
    DrawPlayerStatus();
    DrawSetMatrixIdentity();
    HudScene& scene = Scene();
    HudDraw& draw = Draw();
    // A switch that is off skips the whole update call of its part, not just its drawing.
    if (ShowEnemyStatusBars)
        mUI.UpdateEnemyStatusBars(scene, mTextures, draw);
    if (ShowTargetBrackets)
        mUI.UpdateTargetBrackets(scene, mTextures, draw);
    DrawFlush();
}

void TargetingManager::DrawPlayerStatus()
{
    HudScene& scene = Scene();
    HudDraw& draw = Draw();
    if (!mPlayer)
        mPlayer = scene.PlayerRen(0);
    // Without a first player that has a game component nothing below is drawn, the score and
    // status texts included.
    if (!mPlayer || !scene.HasGameComp(mPlayer))
        return;
    float w = 0.0f, h = 0.0f;
    scene.ScreenSize(w, h);
    float panelWidth = w, panelHeight = h;
    // With several players a panel is a quarter of the width and half of the height. On a 1280 by
    // 720 screen four present players get their panels at (0, 0), (960, 0), (0, 360) and (960,
    // 360).
    if (scene.PlayerCount() > 1)
        panelWidth = w / 4.0f, panelHeight = h / 2.0f;
    const float sx = w / 800.0f, sy = h / 600.0f;
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < scene.PlayerCount(); ++i) {
        // Only the four controllers have panels; a player gone meanwhile is skipped.
        if (i > 3)
            break;
        const RenID ren = scene.PlayerRen(i);
        if (!ren || !scene.IsLive(ren) || !scene.IsLocalPlayer(ren))
            continue;
        DrawPlayerPanel(i, ren, x, y, sx, sy);
        x = 3.0f * panelWidth;
        if (i & 1) {
            y += panelHeight;
            x = 0.0f;
        }
    }
    if (!scene.Multiplayer())
        return;
    draw.SetTextColour(VintraMath::Vec4(1, 1, 1, 1));
    char text[256];
    // The scene ends the list by answering false. The lines stand 20 pixels apart whatever the
    // screen size, as only the first line's place is scaled.
    for (int n = 0; scene.ScoreString(n, text, sizeof text); ++n)
        draw.Text("GamerulesScore", text, 650.0f * sx, 500.0f * sy + 20.0f * float(n), kTextCentreY, kHudTextLayer);
    if (scene.StatusString(text, sizeof text))
        draw.Text("GamerulesStatus", text, 360.0f * sx, 580.0f * sy, kTextCentreX | kTextCentreY, kHudTextLayer);
}

void TargetingManager::DrawPlayerPanel(int index, RenID ren, float x, float y, float sx, float sy)
{
    HudScene& scene = Scene();
    HudDraw& draw = Draw();
    if (!scene.HudEnabled() || !scene.IsPlayerCharacter(ren))
        return;
    // Although called for each local player, the panel exists only in multiplayer and while the
    // encounter panel is not hidden.
    if (!scene.Multiplayer() || scene.HideEncounterPanel())
        return;
    HudScene::EncounterPanel panel;
    if (!scene.Encounter(index, panel))
        return;
    const VintraMath::Vec4 white(1, 1, 1, 1);
    const float barX = x + 40.0f * sx, barY = y + 60.0f * sy;
    AssetCatalogItem* bar = scene.EnergyBarTexture();
    float bw = 0.0f, bh = 0.0f;
    if (bar && draw.TextureSize(bar, bw, bh)) {
        // The texture corners run top left, bottom left, bottom right, top right, and the quads
        // below must list theirs in the same order.
        static const D3DXVECTOR2 kUV[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Energy 30 of 120 fills 0.25, so a bar 128 wide gets a front of 32. A maximum of 0 counts
        // as empty instead of being divided by.
        const float fill = panel.maximum > 0.0f ? std::clamp(panel.energy / panel.maximum, 0.0f, 1.0f) : 0.0f;
        const VintraMath::Vec4 back[4] = {{barX, barY, 0}, {barX, barY + bh, 0}, {barX + bw, barY + bh, 0},
                                          {barX + bw, barY, 0}};
        draw.Quad("bar_encounter_energy", bar, back, kUV, VintraMath::Vec4(0.6f, 0.6f, 0.6f, 0.8f), 0, 0, 0.0f);
        const float fw = bw * fill;
        const VintraMath::Vec4 front[4] = {{barX, barY, 0}, {barX, barY + bh, 0}, {barX + fw, barY + bh, 0},
                                           {barX + fw, barY, 0}};
        // Drawn after the grey bar so that it lies over it. It uses the full texture range, so the
        // image is squeezed into the filled width and not cut off.
        draw.Quad("bar_encounter_energy", bar, front, kUV, white, 0, 0, 0.0f);
    }
    char text[160];
    draw.SetTextColour(white);
    std::snprintf(text, sizeof text, "%d", panel.points);
    draw.Text("X PlayerEncounterPoints", text, barX + 135.0f, barY, kTextCentreY, kHudTextLayer);
    std::snprintf(text, sizeof text, "Player %d", index + 1);
    draw.Text("X PlayerNum", text, barX, y + 80.0f * sy, 0, kHudTextLayer);
    static const char* const kSlotNames[4] = {"UP:", "DN:", "LT:", "RT:"};
    for (int k = 0; k < 4; ++k) {
        // The rows start at 96 and stand 16 apart on the 600-high grid, so the third is at 128
        // before scaling.
        const float rowY = y + float(96 + 16 * k) * sy;
        draw.SetTextColour(white);
        draw.Text("X Encounter Card", kSlotNames[k], x + 45.0f * sx, rowY, kTextRight, kHudTextLayer);
        const HudScene::EncounterPanel::Slot& slot = panel.slots[k];
        // An empty slot has no name and shows as "[0]NONE", whatever its number holds.
        std::snprintf(text, sizeof text, "[%d]%s", slot.name ? slot.number : 0, slot.name ? slot.name : "NONE");
        draw.SetTextColour(slot.flag ? VintraMath::Vec4(0, 1, 0, 1) : VintraMath::Vec4(1, 0, 0, 1));
        draw.Text("X Encounter Card", text, x + 46.0f * sx, rowY, 0, kHudTextLayer);
    }
}

} // namespace Morvek
