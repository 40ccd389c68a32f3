// What the directly drawn HUD reads of the world and how it draws: the
// status bars, the target brackets and the player panels ask one HudScene
// for the player, the camera and the characters, and hand their quads and
// texts to one HudDraw. The game's own scene (GameHudScene) reads the
// managers; tests give a scene of their own.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "platform/d3d9/D3DXMath.h"

#include <cstddef>
#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

// The camera's world matrix as rows: right, up, back (it looks along minus
// back) and its position.
struct HudCamera {
    VintraMath::Vec4 right, up, back, position;
};

class HudScene {
public:
    virtual ~HudScene() = default;

    // The first player and its controller.
    virtual RenID FirstPlayer() const = 0;
    // A player-character controller, a grip component and a finishing-move
    // component; false while any is missing.
    virtual bool PlayerControlled() const = 0;
    virtual bool FinishingMoveRunning() const = 0;
    virtual RenID PlayerTarget() const = 0;          // the explicit target (not the lock-on target); 0 for none
    virtual RenID BossRen() const = 0;               // attached to the boss meter; 0 for none
    virtual bool PlayerStrafing() const = 0;
    virtual bool PlayerGrips(RenID ren) const = 0;   // the player's grip component holds it
    virtual bool StatusBarsOption() const = 0;       // the profile's enemy-status-bar option (false without profile)
    virtual float GameClock() const = 0;             // seconds
    virtual float TimeStep() const = 0;              // the frame's game step, seconds
    virtual bool Camera(HudCamera& out) const = 0;   // false without an active camera

    // Entities.
    virtual bool IsLive(RenID ren) const = 0;        // a live entity with a world matrix
    virtual bool InWorld(RenID ren) const = 0;       // entity flag 0x8
    virtual VintraMath::Vec4 Position(RenID ren) const = 0;
    virtual VintraMath::Vec4 AimPoint(RenID ren) const = 0;
    virtual float FloatAttribute(RenID ren, uint32_t nameCrc) const = 0;   // 0 when unset
    virtual bool BoolAttribute(RenID ren, uint32_t nameCrc) const = 0;

    // Components.
    virtual bool HasAI(RenID ren) const = 0;
    virtual bool IsLargeAI(RenID ren) const = 0;     // its AI radius was above 1.9 at set-up
    virtual int BrainType(RenID ren) const = 0;      // 0 without a brain
    virtual bool HasAnimation(RenID ren) const = 0;
    // The box of the world positions of its physical character's parts;
    // false when it has none.
    virtual bool PartsBox(RenID ren, VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const = 0;
    virtual bool PhysicsBoxHeight(RenID ren, float& height) const = 0;                 // false without physics
    virtual bool CharacterSize(RenID ren, float& height, float& radius) const = 0;     // false without physics
    virtual bool BoundingRadius(RenID ren, float& radius) const = 0;                   // false without physics
    virtual bool HasPlayerComp(RenID ren) const = 0;
    virtual bool HasGameComp(RenID ren) const = 0;   // the game's own kind
    virtual bool Health(RenID ren, float& value, float& maximum) const = 0;   // false without a game component
    virtual bool HasCharacterComp(RenID ren) const = 0;

    // The player panels.
    struct EncounterPanel {
        struct Slot {
            const char* name = nullptr;   // null: an empty slot
            int number = 0;
            bool flag = false;
        };
        float energy = 0.0f, maximum = 0.0f;
        int points = 0;
        Slot slots[4];
    };
    virtual int PlayerCount() const = 0;
    virtual RenID PlayerRen(int index) const = 0;
    virtual bool IsLocalPlayer(RenID ren) const = 0;      // has a local player component
    virtual bool IsPlayerCharacter(RenID ren) const = 0;  // its player component is the player-character kind
    virtual bool Multiplayer() const = 0;                 // the flag, or more than one player
    virtual bool HudEnabled() const = 0;                  // the renderer's HUD switch
    virtual bool HideEncounterPanel() const = 0;          // the start-up switch
    virtual void ScreenSize(float& width, float& height) const = 0;   // the back buffer, pixels
    virtual bool ScoreString(int index, char* out, size_t size) const = 0;   // false ends the list
    virtual bool StatusString(char* out, size_t size) const = 0;
    virtual bool Encounter(int player, EncounterPanel& out) const = 0;        // false without the manager
    virtual AssetCatalogItem* EnergyBarTexture() const = 0;                    // "bar_energy"
};

// Where the HUD's quads and texts go. The default draws them with the
// renderer's immediate-mode quads and its debug font.
class HudDraw {
public:
    virtual ~HudDraw() = default;
    // Corners and texture coordinates in drawing order; flags as the
    // renderer's quads take them (1 additive, 2 world space).
    virtual void Quad(const char* label, AssetCatalogItem* texture, const VintraMath::Vec4 corners[4],
                      const D3DXVECTOR2 uv[4], const VintraMath::Vec4& colour, uint32_t flags, uint32_t layer,
                      float sortOffset);
    // Texts with the debug font in the colour set last; alignment as the
    // debug font's flags.
    virtual void SetTextColour(const VintraMath::Vec4& colour);
    virtual void Text(const char* label, const char* text, float x, float y, uint32_t alignment, uint32_t layer);
    virtual bool TextureSize(AssetCatalogItem* texture, float& width, float& height);   // pixels; false without one
};

HudDraw& DefaultHudDraw();

} // namespace Morvek
