// The HUD parts drawn in the 3-D scene without the UI runtime: health bars
// over the heads of characters the player targets or recently hit, and the
// animated brackets around the player's target. A fixed table of 30 bars and
// five bracket statuses; nothing is allocated per frame.
#pragma once

#include "game/ui/HudScene.h"

namespace Morvek {

// Actor attributes the bars and brackets read, by name CRC.
constexpr uint32_t kAttribHudNoStatusBar = 0x6DD28359;       // bool: never show a bar
constexpr uint32_t kAttribHudUseTargetingSizes = 0x61AB12B9; // bool: the sizes below replace the body's
constexpr uint32_t kAttribHudGenericFrame = 0x97A997DD;      // bool: square brackets even on a character
constexpr uint32_t kAttribHudTargetingHeight = 0x3F19F78C;
constexpr uint32_t kAttribHudTargetingOffset = 0x360A6FE4;
constexpr uint32_t kAttribHudTargetingWidth = 0x6DA03CD8;
constexpr int kBrainBossOverwrite = 13;                      // eBrainBossOverwrite: never a bar

// The four textures the bars and brackets draw with (the TargetingManager's).
struct HudTextures {
    AssetCatalogItem* statusBarFill = nullptr;     // "statusbar_upper_green"
    AssetCatalogItem* statusBarOverlay = nullptr;  // "statusbar_overlay"
    AssetCatalogItem* bracket = nullptr;           // "VFX_Misc_TargetingSmoke_02", a 4 x 4 atlas
    AssetCatalogItem* bracketSmoke = nullptr;      // "VFX_Misc_TargetingSmoke_Back"
};

class NonKivraUI {
public:
    static constexpr int kStatusBars = 30;
    static constexpr int kTargetStatuses = 5;

    struct EnemyStatusBar {
        float alpha = 0.0f;           // moved toward the goal by 0.05 a frame; not clamped
        float focusGoal = 0.0f;       // 1 while the player's target and not gripped
        float recentHitGoal = 0.0f;   // 1 while hit in the last minute and within 40 units
        float height = 0.0f;          // smoothed top of the character
        float targetingHeight = 0.0f;
        float targetingOffset = 0.0f;
        float hitTime = -3.4028235e38f;   // game clock of the player's last hit; lowest float for none
        RenID ren = 0;                // 0: free
        bool heightKnown = false;
        bool noBar = false;
        bool useTargetingSizes = false;
        void Clear() { *this = EnemyStatusBar(); }
    };

    struct EnemyTargetStatus {
        struct TargetBracket {
            VintraMath::Vec4 lastPosition;
            float alpha = 0.0f;       // fade x the bracket alpha scale
            float visibility = 0.0f;
            float drawnAlpha = 0.0f;
            bool placed = false;
            void Clear() { *this = TargetBracket(); }
        };
        TargetBracket brackets[4];    // top left, top right, bottom left, bottom right
        RenID ren = 0;                // 0: free
        float animationPhase = 0.0f;  // 0 to 16 over the atlas' cells
        float fade = 0.0f;            // 0 to 1
        float pulse = 0.0f;           // the strafe flash, 0 to 1
        float targetingOffset = 0.0f;
        float targetingHeight = 0.0f;
        float targetingWidth = 0.0f;
        bool useTargetingSizes = false;
        bool genericFrame = false;
        void Reset() { *this = EnemyTargetStatus(); }
    };

    struct TargetContext {
        HudCamera camera;
        VintraMath::Vec4 aimPoint;    // the player's
        RenID player = 0;
        RenID target = 0;
        bool strafing = false;
    };

    struct BracketQuads {
        VintraMath::Vec4 corners[4];
        VintraMath::Vec4 bracket[4];
        VintraMath::Vec4 smoke[4];
        VintraMath::Vec4 bracketColour, smokeColour;
    };

    NonKivraUI();

    void NotifyEnemyHit(RenID victim, const HudScene& scene);   // the player hit it
    void UpdateEnemyStatusBars(const HudScene& scene, const HudTextures& textures, HudDraw& draw);
    void UpdateTargetBrackets(const HudScene& scene, const HudTextures& textures, HudDraw& draw);
    void Reset();                                                // every bar and status free

    const EnemyStatusBar& Bar(int index) const { return mStatusBars[index]; }
    const EnemyTargetStatus& Status(int index) const { return mTargetStatuses[index]; }
    int BarsInUse() const;

    // Constants of the brackets.
    VintraMath::Vec4 targetColour{1, 0, 0, 0};
    VintraMath::Vec4 normalColour{1, 1, 1, 0};
    float fadeInTime = 0.05f;
    float fadeOutTime = 0.1f;
    float pulsePeriod = 0.5f;
    float bracketAlphaScale = 1.0f;

private:
    void DrawEnemyStatusBar(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                            const EnemyStatusBar& bar, const HudCamera& camera, const VintraMath::Vec4& anchor,
                            float alpha);
    bool GatherTargetContext(const HudScene& scene, const HudTextures& textures, TargetContext& out) const;
    void AssignTargetStatus(const HudScene& scene, RenID target);
    void UpdateTargetStatus(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                            const TargetContext& context, EnemyTargetStatus& status);
    void DrawCharacterBrackets(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                               const TargetContext& context, EnemyTargetStatus& status, BracketQuads& quads);
    bool ComputeCharacterFrame(const HudScene& scene, const EnemyTargetStatus& status, float& width,
                               float& height) const;
    void PlaceCharacterBracket(const TargetContext& context, EnemyTargetStatus& status, int corner, float size,
                               BracketQuads& quads, bool smooth, const VintraMath::Vec4& outward);
    void DrawGenericBrackets(const HudScene& scene, const HudTextures& textures, HudDraw& draw,
                             const TargetContext& context, EnemyTargetStatus& status, BracketQuads& quads);
    void DrawBracket(const HudTextures& textures, HudDraw& draw, float dt, EnemyTargetStatus& status, int corner,
                     const BracketQuads& quads);

    EnemyStatusBar mStatusBars[kStatusBars];
    EnemyTargetStatus mTargetStatuses[kTargetStatuses];
};

} // namespace Morvek
