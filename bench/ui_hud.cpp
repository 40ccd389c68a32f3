// The heads-up display's updaters of four contracts ("PlayerContract1",
// "BossContract", "TimerContract", "PositionContract") over 1,000 frames
// whose values do not change: the microseconds per frame, and the attribute
// writes per frame after the first (the cached writes should make none).
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/KivraAssetStream.h"
#include "JovTech/System/UI/UIHooks.h"
#include "game/ui/UIHudUpdatersQV.h"
#include "tests/support/BgfWriter.h"
#include "ui_runtime/kernel/ElementKinds.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using BgfWrite::Attribute;
constexpr uint32_t HudBenchId(const char* name) { return Kivra::HashAttributeName(name); }
const char* const kHudContracts[] = {"PlayerContract1", "BossContract", "TimerContract", "PositionContract"};
constexpr int kHudFrames = 1000;

class HudScene {
public:
    HudScene()
    {
        mRoot.Open("ui_hud_bench");
        TempCatalogRoot::StartCatalog();
        BgfWrite::Document d;
        d.elements.push_back({1, Kivra::Attr::Kind::Scene, {Attribute::Text(HudBenchId("name"), "root")}});
        d.root = {1, {}};
        uint64_t id = 2;
        for (const char* contract : kHudContracts) {
            d.elements.push_back({id, Kivra::Attr::Kind::Contract,
                                  {Attribute::Text(HudBenchId("name"), contract),
                                   Attribute::Text(HudBenchId("_AKContractClass"), contract)}});
            d.root.children.push_back({id++, {}});
        }
        const std::vector<uint8_t> bytes = BgfWrite::Write(d);
        void* data = jov_alloc(16, bytes.size(), 16, "hud bench", __FILE__, __LINE__);
        std::memcpy(data, bytes.data(), bytes.size());
        AssetCatalog::GetOrAddItem(AssetCatalog::AssetNameCrc("ui/hud.xni", false), Morvek::kKivraSceneAssetType, 0, data,
                                   uint32_t(bytes.size()));

        mHooks.RegisterUpdater("PlayerContract1", new Morvek::UIUpdaterPlayerQV(0));
        mHooks.RegisterUpdater("BossContract", new Morvek::UIUpdaterBossQV);
        mHooks.RegisterUpdater("TimerContract", new Morvek::UIUpdaterTimeMeterQV);
        mHooks.RegisterUpdater("PositionContract", new Morvek::UIUpdaterPositionQV);
        mUI = std::make_unique<Morvek::KivraManager>();
        Morvek::gpKivraManager = mUI.get();
        mUI->SetHooks(&mHooks);
        mUI->LoadPresentation("ui/hud");
        mUI->ThinkAll();   // the first frame files the contract elements by class
        mUI->DrawOverlays();
        for (const char* contract : kHudContracts)
            if (Kivra::CElement* element = mUI->FindContractElement(contract))
                mElements.push_back(element);
    }
    ~HudScene()
    {
        mUI->UnloadAll();
        mUI->SetHooks(nullptr);
        mUI.reset();
        Morvek::gpKivraManager = nullptr;
        mRoot.Close();
    }
    void Frame()
    {
        for (Kivra::CElement* element : mElements)
            mHooks.UpdateContract(element);
    }
    size_t Contracts() const { return mElements.size(); }

private:
    TempCatalogRoot mRoot;
    Morvek::UIHooks mHooks;
    std::unique_ptr<Morvek::KivraManager> mUI;
    std::vector<Kivra::CElement*> mElements;
};

void BM_HudUpdatersUnchangedValues(benchmark::State& state)
{
    HudScene scene;
    if (scene.Contracts() != 4) {
        state.SkipWithError("the presentation's contracts were not found");
        return;
    }
    uint64_t later = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame();   // the first frame writes what it has
        const uint64_t before = Morvek::UIUpdaterWriteCount();
        for (int i = 1; i < kHudFrames; ++i)
            scene.Frame();
        later += Morvek::UIUpdaterWriteCount() - before;
        frames += kHudFrames;
    }
    state.counters["time_per_frame"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["writes_per_later_frame"] = double(later) / double(frames - state.iterations());
}
BENCHMARK(BM_HudUpdatersUnchangedValues)->Unit(benchmark::kMillisecond);

} // namespace
