/*
 * Builds models, actors and entities in memory and lets the engine's catalog and tables point at
 * them, while the test or the fixture keeps ownership. AddModel and AddActor enter their records
 * under name CRCs; MakeDisplay then creates an entity, has the manager make a component for the
 * actor's key and initialises it with the model's key. Models and actors therefore have to be
 * entered before MakeDisplay is called. TearDown detaches the borrowed data from the catalog items
 * before the catalog itself is taken down.
 */
#pragma once
// What the display component tests share: a catalog holding models (by file
// name, so that levels of detail are found) and actor definitions, an entity
// table whose entities have location components, and a display manager.

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/tests/CatalogTestSupport.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayInternal.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenHooks.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace DisplayTest {

using namespace Morvek;

// A model of named meshes (submesh name CRCs and unique submesh name CRCs
// are the name CRCs of the names given), with an optional skeleton.
struct TestModel {
    // The model's mesh pointer leads into this vector, so it must not be resized after
    // construction, and a TestModel should be passed by reference rather than copied.
    std::vector<ModelMesh> meshes;
    // Holds the bytes that the meshes' bonePalette pointers refer to, one entry per mesh.
    std::vector<std::vector<uint8_t>> palettes;
    Model model;

    // Mesh i has its centre at x = i, so meshes can be told apart by bounds as well as by name.
    // Two equal names give two meshes with the same CRCs.
    explicit TestModel(const std::vector<std::string>& meshNames)
        : meshes(meshNames.size()), palettes(meshNames.size())
    {
        for (size_t i = 0; i < meshNames.size(); ++i) {
            ModelMesh& m = meshes[i];
            m.submeshNameCrc = NameCrc(meshNames[i].c_str());
            m.uniqueSubmeshNameCrc = m.submeshNameCrc;
            m.flags = 0;
            m.index = int(i);
            m.boundsCenter = VintraMath::Vec4(float(i), 0, 0, 1);
            m.boundsExtents = VintraMath::Vec4(1, 1, 1, 0);
            m.bonePalette = nullptr;
            m.boneCount = 0;
        }
        model.meshCount = int(meshes.size());
        model.meshes = meshes.data();
        model.skeleton = nullptr;
        model.boundsCenter = VintraMath::Vec4(0, 1, 0, 1);
        model.boundsExtents = VintraMath::Vec4(2, 3, 4, 0);
    }
    // Clears the pointers before the Model member is destroyed: the mesh array belongs to the
    // vector, and the skeleton has already been deleted.
    ~TestModel()
    {
        delete model.skeleton;
        model.skeleton = nullptr;
        model.meshes = nullptr;
        model.meshCount = 0;
    }

    // A skeleton of the bones, parents by index (-1 root); base pose i has translation (i, 0, 0).
    void SetSkeleton(const std::vector<std::string>& bones, const std::vector<int>& parents)
    {
        // The parents are read by bone index without a check, so there must be at least as many of
        // them as bones.
        Skeleton* s = new Skeleton;
        s->boneCount = int(bones.size());
        s->boneCrcs = new uint32_t[bones.size()];
        s->boneParents = new int[bones.size()];
        s->basePose = static_cast<VintraMath::Mat44*>(
            jov_alloc(16, bones.size() * sizeof(VintraMath::Mat44), 5, "test pose", __FILE__, __LINE__));
        for (size_t i = 0; i < bones.size(); ++i) {
            s->boneCrcs[i] = NameCrc(bones[i].c_str());
            s->boneParents[i] = parents[i];
            s->basePose[i] = VintraMath::Mat44();
            // The x translation comes from the bone's name: a CRC of 1234567 gives 567. A bone of
            // the same name thus gets the same value in any skeleton.
            s->basePose[i].m[3][0] = float(NameCrc(bones[i].c_str()) % 1000);
        }
        // Deletes the skeleton of an earlier call; on the first call the pointer is null and
        // nothing happens.
        delete model.skeleton;
        model.skeleton = s;
    }
    // Gives mesh i a bone palette.
    void SetPalette(size_t mesh, const std::vector<uint8_t>& palette)
    {
        // The palette is copied first and its address taken afterwards, because the assignment may
        // move the stored bytes. The mesh index is not checked.
        palettes[mesh] = palette;
        meshes[mesh].bonePalette = palettes[mesh].data();
        meshes[mesh].boneCount = int(palette.size());
    }
};

// Owns whatever the catalog and the entity table only point to, and keeps it until TearDown. Most
// global state is reset both before and after a test, so neither an earlier nor a later test is
// affected.
class DisplayFixture : public CatalogTest {
protected:
    void SetUp() override
    {
        Def::ClearDefSchemas();
        CatalogTest::SetUp();
        StartCatalog();
        ResetRenHooks();
        RenInitTable(false);
        InitRenderItemPool();
        ResetModelInstanceHeaders();
        ResetDisplayHooks();
        ClearLayerQueues();
        GetDisplayFrameState() = DisplayFrameState();
        ResetSectors();
        GetSectorSystem().enabled = 0;
        manager = new DisplayManager;
        gpDisplayManager = manager;
        // These steps reach the manager through the global pointer, since the lambdas capture
        // nothing. Destroying an entity then destroys its display component too.
        SetRenDestroyStep(RenDestroyStep::DisplayManager, [](RenID ren) { gpDisplayManager->DestroyComp(ren); });
        SetRenDestroyAllStep(RenDestroyAllStep::DisplayManager, [](bool) { gpDisplayManager->DestroyAllComps(); });
    }
    void TearDown() override
    {
        delete manager;
        gpDisplayManager = nullptr;
        RenDisposeTable();
        ResetRenHooks();
        ResetDisplayHooks();
        ClearLayerQueues();
        ResetModelInstanceHeaders();
        InitRenderItemPool();
        ResetSectors();
        // The data belongs to the tests or to this fixture, so the items must let go of it before
        // the catalog's own tear-down.
        for (AssetCatalogItem* item : items)
            item->mData = nullptr;
        for (void* block : actorBlocks)
            jov_free(block);
        // The attribute maps are cleared while the schemas are still registered.
        for (Actor& actor : actors)
            Def::DefAttribMapClear(actor.mAttribs);
        Def::ClearDefSchemas();
        CatalogTest::TearDown();
    }

    // Enters a model under its file name.
    AssetCatalogItem* AddModel(const char* path, TestModel& model)
    {
        AssetCatalogItem* item = AssetCatalog::AddItem(NameCrc(path), ASSET_TYPE_GTO_MODEL, 0, path, nullptr, nullptr);
        // The item borrows the caller's model, which must live as long as anything looks it up.
        item->mData = &model.model;
        model.model.crc = NameCrc(path);
        items.push_back(item);
        return item;
    }
    // An actor definition with the model, entered under the name.
    Actor& AddActor(const char* name, const char* modelPath)
    {
        actors.emplace_back();
        Actor& actor = actors.back();
        Def::DefInitAttribMap(actor.mAttribs);
        // A null path gives key 0, an actor without a model of its own.
        actor.mkeyGTOModel = modelPath ? NameCrc(modelPath) : 0;
        actor.mFadeOutDistance = 100000.0f;
        actor.mFadeOutRange = 10.0f;
        // The item's data is a block holding one pointer to the actor, so a reader follows it once
        // more to reach the fields.
        void** data = static_cast<void**>(jov_alloc(16, sizeof(void*), 14, "actor", __FILE__, __LINE__));
        *data = &actor;
        actorBlocks.push_back(data);
        items.push_back(AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_ACTOR, 0, data, sizeof(void*)));
        return actor;
    }
    // An entity placed at (x, y, z) with a location component.
    Ren* MakeEntity(const char* name, float x = 0, float y = 0, float z = 0)
    {
        Ren* ren = RenCreate(name, 0);
        // Each component is allocated separately, so the address stored in the entity stays valid
        // when the vector grows.
        locations.emplace_back(std::make_unique<LocationComp>());
        LocationComp& location = *locations.back();
        location.matrix.m[3][0] = x;
        location.matrix.m[3][1] = y;
        location.matrix.m[3][2] = z;
        location.renID = ren->renID;
        location.ren = ren;
        ren->location = &location;
        return ren;
    }
    // The component of a new entity made from the actor, with its model instance built.
    DisplayComp* MakeDisplay(const char* actorName, const char* modelPath, Ren** renOut = nullptr, float x = 0)
    {
        Ren* ren = MakeEntity("entity", x);
        DisplayComp* comp = manager->CreateComp(ren->renID, NameCrc(actorName));
        // Set between creation and InitComp, so the path given here decides the model, whatever
        // key the actor carries.
        comp->modelKey = NameCrc(modelPath);
        manager->InitComp(ren->renID);
        if (renOut)
            *renOut = ren;
        return comp;
    }

    DisplayManager* manager = nullptr;
    std::vector<AssetCatalogItem*> items;
    // A deque does not move its elements when it grows at the end, which keeps the references
    // returned by AddActor and the pointers in actorBlocks valid.
    std::deque<Actor> actors;
    std::vector<void*> actorBlocks;
    std::vector<std::unique_ptr<LocationComp>> locations;
};

} // namespace DisplayTest
