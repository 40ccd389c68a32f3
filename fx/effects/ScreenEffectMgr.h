// Full-screen overlays drawn over the rendered frame: a static cover,
// timed fades to and from a colour, a closing or opening iris and four
// wipes, each in a colour and optionally with a texture stretched over the
// screen. At most one of fade, iris and wipe runs at a time; all timing
// advances in Render, once per rendered frame.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>

struct AssetCatalogItem;

class alignas(16) ScreenEffectMgr {
public:
    enum FadeState { kNoFade = 0, kFadingOut = 1, kFadingIn = 2 };
    enum IrisMode { kNoIris = 0, kIrisClosing = 1, kIrisOpening = 2 };
    enum WipeKind { kNoWipe = 0, kWipeRight = 1, kWipeLeft = 2, kUnwipeRight = 3, kUnwipeLeft = 4 };

    ScreenEffectMgr();
    virtual ~ScreenEffectMgr();
    static void* operator new(size_t size);   // 16-byte aligned from the core allocator
    static void operator delete(void* block);

    void Cover(const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void UnCover();   // a running fade, iris or wipe goes on, without texture
    // Fades from opaque to clear (in) or clear to opaque (out) in the colour;
    // its alpha is ignored.
    void FadeIn(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void FadeOut(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void IrisIn(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);    // closing
    void IrisOut(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);   // opening
    void WipeRight(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void WipeLeft(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void UnwipeRight(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void UnwipeLeft(float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);

    void Render(float dt);   // advances and draws the overlays
    // How much of the scene shows: the fade's progress while one runs, else
    // 0 covered and 1 clear. A fade of no length gives its end state.
    float GetVisibility() const;
    bool IsFading() const { return fadeState != kNoFade; }
    int GetState() const { return fadeState; }

    int cover = 0;
    VintraMath::Vec4 coverColour{0, 0, 0, 1};
    int irisMode = kNoIris;
    VintraMath::Vec4 irisColour{0, 0, 0, 1};
    float irisElapsed = 0.0f, irisDuration = 0.0f;
    int fadeState = kNoFade;
    VintraMath::Vec4 fadeColour{0, 0, 0, 1};   // alpha: the fade's current opacity
    float fadeElapsed = 0.0f;
    float fadeStepLimit = 0.0f;   // the largest step a fade takes in one frame; 0 or less: none
    float fadeDuration = 0.0f;
    AssetCatalogItem* texture = nullptr;
    int wipeKind = kNoWipe;
    VintraMath::Vec4 wipeColour{0, 0, 0, 1};
    float wipeElapsed = 0.0f, wipeDuration = 0.0f;

private:
    void StartWipe(int kind, float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void StartIris(int mode, float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    void StartFade(int state, float duration, const VintraMath::Vec4& colour, AssetCatalogItem* texture);
    bool RenderFade(float dt, AssetCatalogItem* material, int width, int height);
    void RenderIris(float dt, AssetCatalogItem* material, int width, int height);
    void RenderWipe(float dt, AssetCatalogItem* material, int width, int height);
    void RenderCover(AssetCatalogItem* material, int width, int height);
};
