// Destruction tests: a counting allocator on the kit heap, the entity table,
// and breakable entities whose display model holds a one-cube tetrahedral
// mesh (8 nodes, 5 tets, the last listed reversed).
#pragma once

#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DMMTest {

// Watches heap traffic and builds the small world that destruction tests run in: a catalog, an
// entity table and entities that all display one model owned by the fixture. Entities and catalog
// items hold raw pointers to objects the fixture owns in its members. Set-up therefore goes
// catalog, tags, entity table, mesh, and teardown clears those pointers before the objects behind
// them go. The destruction manager is built at its first use, so a test can install one of its own
// beforehand.
inline constexpr uint32_t kAttrMaterial = 0x37B9EC60;
inline constexpr uint32_t kAttrGroup = 0x704FA785;
inline constexpr uint32_t kAttrLinkGroup = 0x22F06EC1;
inline constexpr uint32_t kAttrRenderMaterial = 0xA344EC0A;
inline constexpr uint32_t kAttrWakeAtSetUp = 0x3D9EEBA7;
inline constexpr uint32_t kAttrMassFromNodes = 0x188CE00A;

// Every block of the heap allocator, by heap, with the names asked for.
struct CountingAllocator {
    std::mutex lock;
    std::map<void*, uint32_t> live;        // block -> heap
    std::vector<std::string> names;        // of the kit heap's allocations, in order
    // The observer's callbacks are static and get no context, so they find their allocator through
    // this pointer. Only one instance may live at a time.
    static CountingAllocator*& Current()
    {
        static CountingAllocator* current = nullptr;
        return current;
    }
    CountingAllocator()
    {
        // Set before the observer is installed, because Allocated and Freed use the pointer
        // without a null check. The destructor goes the opposite way for the same reason.
        Current() = this;
        jov::SetAllocObserver(&kObserver);
    }
    ~CountingAllocator()
    {
        jov::SetAllocObserver(nullptr);
        Current() = nullptr;
    }
    // Counts the blocks reported since construction and not yet freed; older blocks are unknown to
    // it.
    size_t LiveOnHeap(uint32_t heap)
    {
        std::lock_guard<std::mutex> hold(lock);
        size_t n = 0;
        for (const auto& [block, h] : live)
            n += h == heap;
        return n;
    }
    bool OnHeap(void* block, uint32_t heap)
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto it = live.find(block);
        return it != live.end() && it->second == heap;
    }
    // Names are not dropped when a block is freed, so this also finds allocations that are already
    // gone.
    bool Named(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::string& n : names)
            if (n == name)
                return true;
        return false;
    }
    static void Allocated(void* block, size_t, uint32_t heap, const char* name)
    {
        CountingAllocator* c = Current();
        std::lock_guard<std::mutex> hold(c->lock);
        // Assignment, not insertion, so an address the heap hands out again takes its new heap
        // number.
        c->live[block] = heap;
        if (heap == Morvek::kDMMKitHeap)
            c->names.emplace_back(name ? name : "");
    }
    static void Freed(void* block)
    {
        CountingAllocator* c = Current();
        std::lock_guard<std::mutex> hold(c->lock);
        // Erasing an unknown address does nothing, so freeing a block older than the observer
        // changes no count.
        c->live.erase(block);
    }
    static constexpr jov::AllocObserver kObserver{&Allocated, &Freed};
};

// The attribute tags the destruction data schema gives (material, group, link
// group, render material, waking at the set-up, a stand-in's mass from its
// nodes).
inline void RegisterDMMTags()
{
    // The tags are registered once per process, however many fixtures are set up. The tables are
    // static so that the addresses passed on stay valid after the return.
    static bool done = false;
    if (done)
        return;
    done = true;
    static Def::AttribTagSpec tags[] = {
        {kAttrMaterial, nullptr, Def::DT_STRING, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrGroup, nullptr, Def::DT_INT, Def::DefValue(-1), Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrLinkGroup, nullptr, Def::DT_INT, Def::DefValue(-1), Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr,
         nullptr},
        {kAttrRenderMaterial, nullptr, Def::DT_STRING, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrWakeAtSetUp, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {kAttrMassFromNodes, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("dmm test tags"), "dmm test tags", "DMM", 0,
                                        {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

// A cube of side `size` at the origin: corner i at (i&1, i>>1&1, i>>2&1).
// Four corner tets and the middle one; the last is listed reversed.
inline void FillCubeMesh(Morvek::ModelDMMData& d, float size)
{
    // The first four tets each have a triple product of -1 on the unit cube, a volume of 1/6. The
    // last has +2, a volume of 1/3 with the opposite sign. Together they fill the cube: 4/6 + 2/6
    // = 1.
    static const int kTets[5][4] = {{1, 0, 2, 4}, {2, 3, 1, 7}, {1, 5, 4, 7}, {4, 6, 2, 7}, {1, 2, 4, 7}};
    d.tetVertexCount = 8;
    // TearDown gives both arrays back with jov_free, so a test that swaps in another mesh must
    // allocate it with jov_alloc.
    d.tetVertices = static_cast<float*>(jov_alloc(16, 8 * 3 * sizeof(float), 7, "test", "", 0));
    for (int i = 0; i < 8; ++i) {
        // The bits of the index pick the sides: corner 5 is binary 101 and lands at (size, 0,
        // size).
        d.tetVertices[3 * i + 0] = float(i & 1) * size;
        d.tetVertices[3 * i + 1] = float((i >> 1) & 1) * size;
        d.tetVertices[3 * i + 2] = float((i >> 2) & 1) * size;
    }
    d.tetIndexCount = 20;
    d.tetIndices = static_cast<uint32_t*>(jov_alloc(16, 20 * sizeof(uint32_t), 7, "test", "", 0));
    for (int t = 0; t < 5; ++t)
        for (int c = 0; c < 4; ++c)
            d.tetIndices[4 * t + c] = uint32_t(kTets[t][c]);
}

// A catalog with the entity table; breakables show one cube model.
class DMMFixture : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        StartCatalog(true);
        RegisterDMMTags();
        Morvek::RenInitTable(false);
        mModel.dmmData = new Morvek::ModelDMMData;
        FillCubeMesh(*mModel.dmmData, 1.0f);
        // The item points at the fixture's own mModel, so TearDown has to detach it before the
        // catalog closes.
        mModelItem = AssetCatalog::GetOrAddItem(NameCrc("Plenk/Models/cube.gto"), ASSET_TYPE_GTO_MODEL, 0, &mModel, 1);
    }
    void TearDown() override
    {
        // The manager goes first, while the entities, displays and mesh its components work on
        // still exist.
        mManager.reset();
        for (auto& [path, text] : mXml) {
            const uint32_t key = AssetCatalog::AssetNameCrc(path.c_str(), false);
            if (AssetCatalogItem* item = AssetCatalog::FindItem(key, ASSET_TYPE_XML))
                item->mData = nullptr;  // the test's own
            AssetCatalog::RemoveItem(key, ASSET_TYPE_XML);
        }
        for (auto& d : mDisplays) {
            // The record holds a raw pointer to a display that mDisplays.clear() deletes below. An
            // entity already gone has no record to clear.
            if (Morvek::Ren* ren = Morvek::RenGetRecord(d->owner))
                ren->display = nullptr;
        }
        mDisplays.clear();
        mLocations.clear();
        Morvek::RenDisposeTable();
        if (mModelItem)
            mModelItem->mData = nullptr;
        // The arrays came from jov_alloc and the struct from new, so each goes back its own way.
        jov_free(mModel.dmmData->tetVertices);
        jov_free(mModel.dmmData->tetIndices);
        delete mModel.dmmData;
        mModel.dmmData = nullptr;
        CatalogTest::TearDown();
    }
    Morvek::DMMManager& Manager()
    {
        if (!mManager)
            Use(std::make_unique<Morvek::DMMManager>(true, 0u, true));
        return *mManager;
    }
    void Use(std::unique_ptr<Morvek::DMMManager> manager)
    {
        // The assignment destroys any earlier manager, so the global pointer must be moved to the
        // new one straight after.
        mManager = std::move(manager);
        Morvek::gpDMMManager = mManager.get();
    }
    // An entity at x with the cube model; the material attribute when given.
    Morvek::RenID Breakable(const char* name, float x, const char* material = "stone")
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        // Row 3 of the matrix holds the translation; only x is set.
        location->matrix.m[3][0] = x;
        ren->location = location.get();
        mLocations.push_back(std::move(location));
        auto display = std::make_unique<Morvek::DisplayComp>(mDisplayManager, ren->renID, 0);
        display->modelAsset = mModelItem;
        ren->display = display.get();
        mDisplays.push_back(std::move(display));
        // A null material leaves the attribute unset; an empty string would still set it.
        if (material)
            Morvek::RenAttribSetString(ren->renID, kAttrMaterial, material);
        return ren->renID;
    }

    // An XML asset of the catalog holding the text.
    void AddXml(const std::string& path, const std::string& text)
    {
        // Map nodes do not move, so the text stays at its address while other paths are added.
        // Adding the same path again replaces the text, and the item is pointed at it anew below.
        std::string& kept = mXml[path] = text;
        const uint32_t key = AssetCatalog::AssetNameCrc(path.c_str(), false);
        AssetCatalogItem* item = AssetCatalog::FindItem(key, ASSET_TYPE_XML);
        if (!item)
            item = AssetCatalog::AddItem(key, ASSET_TYPE_XML, 0, path.c_str(), nullptr, nullptr);
        // ASSERT_NE leaves only this function, which must return void for it; the calling test
        // runs on after a failure.
        ASSERT_NE(item, nullptr);
        item->mData = kept.data();
        item->mSize = uint32_t(kept.size());
    }

    std::map<std::string, std::string> mXml;
    Morvek::Model mModel;
    AssetCatalogItem* mModelItem = nullptr;
    Morvek::DisplayManager mDisplayManager;
    // In order of creation, so back() is the display of the latest Breakable.
    std::vector<std::unique_ptr<Morvek::DisplayComp>> mDisplays;
    std::vector<std::unique_ptr<Morvek::LocationComp>> mLocations;
    std::unique_ptr<Morvek::DMMManager> mManager;
};

} // namespace DMMTest
