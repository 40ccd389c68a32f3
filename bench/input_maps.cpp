// Input-map queries over maps whose conditionals name actions: one action
// whose sixteen bindings each ask for the action itself, and two actions
// that ask for each other, queried as a game asks every frame.
#include "input/MorvekInput.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/tests/PackFixtures.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds one BUTTON_MAPPING element with the same binding repeated count times, the closing tag
// included. Both strings go into the XML unescaped, so they must already be valid there; a count
// of 0 gives an element with no bindings.
std::string Mapping(const char* action, const std::string& binding, int count)
{
    std::string text = std::string("  <BUTTON_MAPPING action=\"") + action + "\">";
    for (int i = 0; i < count; ++i)
        text += binding;
    return text + "</BUTTON_MAPPING>\n";
}

// A data root with the map in its global pack, the catalog open on it and
// the map pushed on controller 0.
struct LoopingMaps {
    explicit LoopingMaps(int bindings)
    {
        // The root is opened before anything below writes or reads under it. XDG_CONFIG_HOME is
        // pointed at it as well, overwriting a value already set, so that a lookup through that
        // variable lands in the temporary tree and not in the user's own settings.
        root.Open("qo_bench_input");
        setenv("XDG_CONFIG_HOME", root.root.c_str(), 1);
        // Each of the three actions gets the full number of bindings, so 8 makes 24 in the map.
        // LOOP refers to itself, Ping and Pong to each other: following every reference without a
        // stop would never end.
        const std::string map = "<MAP>\n" +
                                Mapping("LOOP", "<BUTTON id=\"key_a\" state=\"Up\" satisfied=\"LOOP\"/>", bindings) +
                                Mapping("Ping", "<BUTTON id=\"key_a\" state=\"Up\" satisfied=\"Pong\"/>", bindings) +
                                Mapping("Pong", "<BUTTON id=\"key_a\" state=\"Up\" satisfied=\"Ping\"/>", bindings) +
                                "</MAP>\n";
        const std::vector<uint8_t> pack = BuildPack(
            "gp", {{"Plenk/runtime/inputMaps/default.inputmap.xml", ASSET_TYPE_INPUTMAP, FixtureBytes(map), 0, 0},
                   {"Shared/Scripts/none.lua", ASSET_TYPE_SCRIPT, FixtureBytes("-- none"), 0, 0}});
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the pack before the catalog starts.
        std::ofstream("LevelPacks/gp_pc.lp", std::ios::binary).write(reinterpret_cast<const char*>(pack.data()),
                                                                       std::streamsize(pack.size()));
        TempCatalogRoot::StartCatalog();
        AssetCatalog::SetLoadCallback(AssetCallbackSlot::RawData, [](AssetCatalogItem* item, uint32_t flags) {
            uint32_t size = 0;
            return AssetCatalog::ReadAssetData(item, flags, &size);
        });
        // Clearing mData after the free keeps the item from holding a dangling pointer.
        AssetCatalog::SetUnloadCallback(AssetCallbackSlot::RawData, [](AssetCatalogItem* item, uint32_t, bool) {
            AssetCatalog::FreeAssetData(item->mData);
            item->mData = nullptr;
        });
        opened = AssetCatalog::OpenGlobalPack(AssetCatalog::State());
        input.Initialize(false, false, false, false, false, nullptr);
        input.AddInputMapFolder("Plenk/runtime/inputMaps/");
        pushed = input.PushInputMap("default", 0) == kInputOk;
    }
    // Input is shut down while the catalog's files still exist; only then is the root closed.
    ~LoopingMaps()
    {
        input.Shutdown();
        root.Close();
    }
    TempCatalogRoot root;
    MorvekInput input;
    bool opened = false;
    bool pushed = false;
};

void Query(benchmark::State& state, const char* action)
{
    // The fixture is built before the timed loop, once per run, and the hash of the name is taken
    // there too, so that only GetActionState is measured.
    LoopingMaps maps(int(state.range(0)));
    if (!maps.opened || !maps.pushed) {
        state.SkipWithError("the map did not load");
        return;
    }
    const uint32_t crc = NameCrc(action);
    for (auto _ : state) {
        bool out = true;
        maps.input.GetActionState(&out, crc, 0);
        benchmark::DoNotOptimize(out);
    }
}

void BM_SelfReferringAction(benchmark::State& state) { Query(state, "LOOP"); }
void BM_MutuallyReferringActions(benchmark::State& state) { Query(state, "Ping"); }

// The argument is the number of bindings per action. Between 8 and 16 a cost linear in bindings
// doubles, while one that goes through them again for each reference grows fourfold, from 64
// visits to 256.
BENCHMARK(BM_SelfReferringAction)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MutuallyReferringActions)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
