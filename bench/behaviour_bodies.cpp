// Eight characters, each a sixty-bone skeleton whose eleven volumes are the
// parts of the kit's test body, all holding a pose in the kit. Every
// iteration is one frame: for each character the glue captures the animated
// parts, writes the kit's parts back into the skeleton with the other bones
// posed by their expressions, watches the body's links for stretch and hands
// the kit its incoming transforms (body_us, per body); the kit's and the
// world's steps run between, untimed.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/ChoreManager.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "sdk/vurizize/tests/KitTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Eight characters share one skeleton and one body definition but have their own chore manager and
// body. The bone count must stay above the number of parts, because MakeSkeleton puts the parts
// first and hangs the rest from them.
constexpr int kCharacters = 8;
constexpr int kBones = 60;
constexpr float kStep = 1.0f / 60.0f;

// The test body's parts: name, parent part, place relative to the parent.
struct BodyBone {
    // Used as the volume's name, as its bone attribute and, through NameCrc, as the skeleton's
    // bone id, so the definition and the skeleton agree by construction.
    const char* name;
    int parent;
    float x, y, z;
};
// A parent is an index into this table and must come before its children. Offsets add up along the
// chain: lForearm lies at x = 0.3 + 0.15 = 0.45 and z = 0.27 + 0.28 = 0.55 from the hips.
const BodyBone kParts[] = {
    {"hips", -1, 0, 0, 0},           {"spine", 0, 0.3f, 0, 0},       {"head", 1, 0.3f, 0, 0},
    {"lUpperArm", 1, 0.15f, 0, 0.27f}, {"lForearm", 3, 0, 0, 0.28f}, {"rUpperArm", 1, 0.15f, 0, -0.27f},
    {"rForearm", 5, 0, 0, -0.28f},   {"lThigh", 0, -0.3f, 0, 0.1f},  {"lShin", 7, -0.45f, 0, 0},
    {"rThigh", 0, -0.3f, 0, -0.1f},  {"rShin", 9, -0.45f, 0, 0},
};
constexpr int kPartCount = int(std::size(kParts));

// Owns the text that catalogue items point into. A std::map does not move its elements when others
// are added, so those pointers stay good as files are registered.
std::map<std::string, std::pair<std::string, uint32_t>>& Files()
{
    static std::map<std::string, std::pair<std::string, uint32_t>> files;
    return files;
}

// Stores the text first, then points the item at the stored copy. Adding a name again with the
// same type reuses its item and refreshes the pointer and size, which the assignment may have made
// stale.
void AddFile(const std::string& name, const std::string& text, uint32_t type = ASSET_TYPE_XML)
{
    auto& stored = Files()[name];
    stored = {text, type};
    const uint32_t key = AssetCatalog::AssetNameCrc(name.c_str(), false);
    AssetCatalogItem* item = AssetCatalog::FindItem(key, type);
    if (!item)
        item = AssetCatalog::AddItem(key, type, 0, name.c_str(), nullptr, nullptr);
    item->mData = stored.first.data();
    item->mSize = uint32_t(stored.first.size());
}

// The files refer to one another by name: the asset list names Bench/Body.xml and Bench/body.art,
// and the body definition names Bench/Macros. Renaming one means changing the text that points to
// it.
void AddBehaviourFiles()
{
    AddFile("Plenk/Assets/Vurizize/BehaviorAssets.xml",
            R"(<BehaviorAssets><Asset definition="Bench/Body.xml" vurizizeAssetPC="Bench/body.art"/></BehaviorAssets>)");
    // The volume count is written out as 11 and must equal kPartCount, since the loop below writes
    // one volume for each part.
    std::string definition = "<Asset name=\"BenchBody\" numVolumes=\"11\" vurizizeAssetID=\"22\">";
    for (const BodyBone& part : kParts)
        definition += std::string("<Volume name=\"") + part.name + "\" bone=\"" + part.name + "\"" +
                      (part.parent < 0 ? " hierarchyRoot=\"true\"" : "") + "/>";
    definition += "<MacroBehaviors name=\"Bench/Macros\"/></Asset>";
    AddFile("Bench/Body.xml", definition);
    AddFile("Bench/Macros.xml", R"(<MacroBehaviors><MacroBehavior name="Hold" continuousBufferedData="true">
        <VurizizeBehavior Name="hold pose"><Parameter name="strength" type="float" value="0.8 to 1"/></VurizizeBehavior>
      </MacroBehavior></MacroBehaviors>)");
    AddFile("Bench/body.art", kittest::bodyRig(), ASSET_TYPE_VURIZIZE_BIN_PC);
}

// The body's eleven bones first, then 49 more (fingers, toes, twist and
// face bones) hanging from them, none of which the kit simulates.
std::unique_ptr<Morvek::Animation::Skeleton> MakeSkeleton()
{
    int parents[kBones];
    uint32_t crcs[kBones];
    VintraMath::TQPair bind[kBones];
    for (int b = 0; b < kBones; ++b) {
        if (b < kPartCount) {
            parents[b] = kParts[b].parent;
            crcs[b] = NameCrc(kParts[b].name);
            bind[b] = VintraMath::TQPair(VintraMath::Vec4(kParts[b].x, kParts[b].y, kParts[b].z, 0), VintraMath::Quat());
        } else {
            // Each extra bone hangs from the one eleven places before it: bone 11 from the hips,
            // bone 21 from rShin, bone 22 from bone 11. Parents therefore always precede their
            // children, and the extras form chains.
            parents[b] = b - kPartCount;
            crcs[b] = NameCrc(("extra" + std::to_string(b)).c_str());
            bind[b] = VintraMath::TQPair(VintraMath::Vec4(0.0f, 0.02f, 0.01f, 0), VintraMath::Quat());
        }
    }
    return std::make_unique<Morvek::Animation::Skeleton>(parents, crcs, bind, kBones, nullptr, nullptr, nullptr, nullptr,
                                                         0, nullptr);
}

// An identity matrix with the position in its fourth row. Characters stand four to a row, 2 apart:
// number 5 is at x = 2, z = 2.
ART::Matrix44 Placed(int i)
{
    ART::Matrix44 w = {};
    for (int k = 0; k < 4; ++k)
        w.m[k][k] = 1.0f;
    w.m[3][0] = float(i % 4) * 2.0f, w.m[3][1] = 0.07f, w.m[3][2] = float(i / 4) * 2.0f;
    return w;
}

void BM_EightBodiesExchangeTheirPoses(benchmark::State& state)
{
    RegisterBuiltinAssetTypes();
    // Init comes before AddBehaviourFiles, which looks up and adds items in the catalogue.
    AssetCatalog::Init(nullptr, "no-such/AssetPaths.txt", "no-such-catalog.txt", false, false);
    AddBehaviourFiles();
    MorvekPhysicsWorld_Havok world;
    world.InitDefault();
    BehaviorData::Initialize(&world);
    BehaviorData::AssetPoolSizes sizes;
    sizes.Clear();
    // One pooled body for each character, so all eight can hold one at the same time.
    sizes.SetPoolSize(NameCrc("BenchBody"), kCharacters);
    BehaviorData::ApplyPoolSizes(sizes);

    // Every chore manager is given this same skeleton by raw pointer, so it is declared before
    // them and destroyed after them.
    std::unique_ptr<Morvek::Animation::Skeleton> skeleton = MakeSkeleton();
    std::vector<std::unique_ptr<Morvek::ChoreManager>> chores;
    std::vector<std::unique_ptr<BehaviorSklMgr>> characters;
    int started = 0;
    for (int i = 0; i < kCharacters; ++i) {
        chores.push_back(std::make_unique<Morvek::ChoreManager>(0, ""));
        chores.back()->SetSkeleton(skeleton.get(), nullptr);
        // Model space is computed before the capture, so the first transforms handed over come
        // from an up-to-date pose.
        chores.back()->GetController().ComputeModelSpace();
        characters.push_back(std::make_unique<BehaviorSklMgr>());
        BehaviorSklMgr& m = *characters.back();
        m.Init(NameCrc("BenchBody"), nullptr, &chores.back()->GetController(), nullptr, false);
        m.CaptureIncomingTransforms(chores.back().get(), Placed(i));
        started += m.StartMacroBehavior(NameCrc("Hold"), chores.back().get(), nullptr, uint32_t(i + 1), 0x10010, 0x813FF);
    }
    // There is no return here: once skipped, the timed loop runs no iterations and the teardown
    // below still takes place.
    if (started != kCharacters)
        state.SkipWithError("not every character took a body");

    using Clock = std::chrono::steady_clock;
    double glue = 0.0;
    for (auto _ : state) {
        BehaviorData::PreStep(kStep);
        world.Step(kStep, false);
        BehaviorData::Step(kStep);
        // Only the exchange of poses falls between the two clock readings. The benchmark's own
        // time also covers the three steps above, so body_us is the figure to compare.
        const auto t0 = Clock::now();
        for (int i = 0; i < kCharacters; ++i) {
            BehaviorSklMgr& m = *characters[size_t(i)];
            Morvek::ChoreManager* c = chores[size_t(i)].get();
            m.CaptureIncomingTransforms(c, Placed(i));
            m.ApplyKitPose(c, Placed(i));
            m.AfterPhysicsUpdate(kStep, c, Placed(i));
        }
        glue += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    // Divided by the characters here and by the iterations in the counter: 48,000 microseconds
    // over 600 frames would give 48,000 / 8 / 600 = 10.
    state.counters["body_us"] = benchmark::Counter(glue / kCharacters, benchmark::Counter::kAvgIterations);

    // Deactivate needs the character's chore manager, and each character was given a pointer to
    // that manager's controller, so the characters are cleared before the chores.
    for (int i = 0; i < kCharacters; ++i)
        characters[size_t(i)]->Deactivate(chores[size_t(i)].get());
    characters.clear();
    chores.clear();
    BehaviorData::DestroyAllBodyPools();
    BehaviorData::Shutdown(&world);
    BehaviorData::DestroyAssets();
    // The bytes belong to Files(), not to the catalogue, so each item lets go of its pointer
    // before the catalogue shuts down.
    for (auto& [name, file] : Files())
        if (AssetCatalogItem* item = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc(name.c_str(), false), file.second))
            item->mData = nullptr;
    AssetCatalog::Shutdown();
}
// The count is fixed at 600 frames, ten simulated seconds at kStep, so each run covers the same
// stretch of simulation.
BENCHMARK(BM_EightBodiesExchangeTheirPoses)->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
