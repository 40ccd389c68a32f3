/*
 * Stands up a small world for cloth tests and takes it down again. SetUp swaps the renderer,
 * animation and cloth globals for the fixture's own objects, then builds an owner entity with
 * display and physics components. A test calls UseMeshes so that the model holds sub-meshes, reads
 * matching definitions with Definition, hands them to Cloth to get pieces, and steps time with
 * Frame. Components, model and meshes are linked by raw pointers into fixture members, so TearDown
 * has to release them in order.
 */
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "JovTech/Core/LibJOV/Scheduler.h"

namespace cloth_test {

void ClothRoom::SetUp()
{
    DeviceTest::SetUp();
    savedGfx = Morvek::gpMorvekGfx;
    Morvek::gpMorvekGfx = &gfx;
    gfx.clothSwitch = true;
    gfx.NextFrameId();
    // The callback ignores its arguments and answers 1.0, so the tests don't depend on a
    // configuration from outside.
    Morvek::ResetClothConfiguration([](const char*, double, bool) { return 1.0; });
    Def::ClearDefSchemas();
    RegisterSchemaClothItem();
    Morvek::RenInitTable(false);
    Morvek::gpAnimationManager = &animation;
    meshes.reserve(64);  // the model points into it
    // The frame's tasks run on the scheduler's workers.
    core = std::make_unique<QEL::CoreInitialisedForTest>();
    // An earlier owner may have left a scheduler running; schedulerMade records whether this
    // fixture made it, so TearDown destroys only its own.
    if (!jov::Scheduler::IsCreated())
        schedulerMade = jov::Scheduler::Create(jov::Scheduler::kDefaultSlots);
    manager = std::make_unique<Morvek::ClothManager>();
    // The manager reads the step through this pointer, which is how Frame passes its argument on.
    manager->mFrameStep = &frameStep;
    Morvek::gpClothManager = manager.get();

    ren = Morvek::RenCreate("caped", 0);
    ASSERT_NE(ren, nullptr);
    animation.CreateAnimationComp(ren->renID, 0);
    displays = std::make_unique<Morvek::DisplayManager>();
    display = std::make_unique<Morvek::DisplayComp>(*displays, ren->renID, 0);
    ren->display = display.get();
    modelItem.mData = &model;
    display->modelAsset = &modelItem;
    body = std::make_unique<Morvek::PhysicsComp>(ren->renID, ren);
    body->bodies.push_back({});
    ren->physics = body.get();
}

void ClothRoom::TearDown()
{
    // The components go while the display, model and buffers they were built from still exist.
    if (manager)
        manager->DestroyAllComps();
    manager.reset();
    Morvek::gpClothManager = nullptr;
    if (schedulerMade)
        jov::Scheduler::Destroy();
    core.reset();
    if (display)
        display->modelInstance = nullptr;  // the test's own
    // The display component was constructed on a reference to the display manager, so it goes
    // first.
    display.reset();
    displays.reset();
    instance.reset();
    for (Morvek::VertexBuffer* b : buffers)
        Morvek::VertexBuffer::Delete(b);
    for (Morvek::IndexBuffer* b : indexBuffers)
        Morvek::IndexBuffer::Delete(b);
    // The array belongs to the meshes vector, so the model lets go of it here.
    model.meshes = nullptr;
    body.reset();
    animation.DestroyAll();
    Morvek::gpAnimationManager = nullptr;
    Morvek::RenDisposeTable();
    for (Def::Definition* d : definitions)
        Def::DefinitionDelete(d);
    Def::ClearDefSchemas();
    Morvek::ReleaseClothRings();
    Morvek::ResetClothConfiguration(nullptr);
    Morvek::ClothCinematicSwitch() = false;
    Morvek::gpMorvekGfx = savedGfx;
    DeviceTest::TearDown();
}

// Wraps the fields in a ClothItemDef element and parses it from memory; the file name is only a
// label. A failed read is reported without stopping the test, and the handle then carries null
// data. The data belongs to the record kept in definitions, so a handle is good until TearDown.
Def::BlockHandle ClothRoom::Definition(const std::string& fields, const std::string& subMesh)
{
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_CLOTHITEM");
    const std::string text = "<ClothItemDef>" + subMesh + fields + "</ClothItemDef>";
    Def::Definition* record = nullptr;
    Def::DefAssetNames names;
    EXPECT_TRUE(Def::DefXMLReadFile(&record, type, "test.clothitem.xml", &names, text.c_str(), text.size(), true))
        << Def::DefXMLLastError();
    if (record)
        definitions.push_back(record);
    return Def::BlockHandle{type, record ? record->mData : nullptr};
}

// Meshes add up over calls: a second call appends to the model and drops nothing.
void ClothRoom::UseMeshes(const std::vector<ClothMesh>& list)
{
    using namespace Morvek;
    // Stream 0 is 12 + 12 + 8 = 32 bytes a vertex, stream 1 is 4 + 4 = 8; the element offsets and
    // the copies below must agree with this.
    constexpr uint32_t kStride0 = 32, kStride1 = 8;
    for (const ClothMesh& source : list) {
        ModelMesh& mesh = meshes.emplace_back();
        const VertexElement elements[5] = {{0, 0, kElementFloat3, 0, kUsagePosition, 0, 12},
                                           {0, 12, kElementFloat3, 0, kUsageNormal, 0, 12},
                                           {0, 24, kElementFloat2, 0, kUsageColourAlt, 0, 8},
                                           {1, 0, kElementUByte4N, 0, kUsageBlendWeight, 0, 4},
                                           {1, 4, kElementUByte4, 0, kUsageBlendIndices, 0, 4}};
        auto& format = formats.emplace_back(std::make_unique<VertexFormat>());
        format->CreateFromElements(9, elements, 5);
        const uint32_t count = uint32_t(source.vertices.size());
        VertexBuffer* s0 = VertexBuffer::Create(count, kStride0, 0, false);
        VertexBuffer* s1 = VertexBuffer::Create(count, kStride1, 0, false);
        ASSERT_TRUE(s0 && s1);
        buffers.push_back(s0);
        buffers.push_back(s1);
        void* bytes0 = nullptr;
        void* bytes1 = nullptr;
        ASSERT_TRUE(s0->Lock(0, 0, &bytes0, 0));
        ASSERT_TRUE(s1->Lock(0, 0, &bytes1, 0));
        for (uint32_t v = 0; v < count; ++v) {
            const Vertex& in = source.vertices[v];
            auto* a = static_cast<uint8_t*>(bytes0) + v * kStride0;
            std::memcpy(a, in.position, 12);
            std::memcpy(a + 12, in.normal, 12);
            std::memcpy(a + 24, &in.binding, 4);
            std::memcpy(a + 28, &in.vertexFlags, 4);
            auto* b = static_cast<uint8_t*>(bytes1) + v * kStride1;
            std::memcpy(b, in.weights, 4);
            std::memcpy(b + 4, in.bones, 4);
        }
        s0->Unlock();
        s1->Unlock();
        auto& streams = streamLists.emplace_back(new VertexBuffer*[2]{s0, s1});
        IndexBuffer* indices = source.strip.empty() ? nullptr
                                                    : IndexBuffer::Create(uint32_t(source.strip.size()), 0, count, 0,
                                                                          source.strip.data(), nullptr, 0, false);
        if (indices)
            indexBuffers.push_back(indices);
        // The spare byte keeps the allocation non-empty for an empty palette; boneCount leaves it
        // out.
        auto& palette = palettes.emplace_back(new uint8_t[source.palette.size() + 1]);
        std::memcpy(palette.get(), source.palette.data(), source.palette.size());
        mesh.vertexElements = format->elements;
        mesh.vertexElementCount = int(format->count);
        mesh.vertexDeclaration = format.get();
        mesh.vertexBuffers = streams.get();
        mesh.vertexBufferCount = 2;
        mesh.vertexCount = int(count);
        mesh.indexBuffer = indices;
        mesh.primitiveType = 5;
        mesh.bonePalette = palette.get();
        mesh.boneCount = int(source.palette.size());
        mesh.submeshNameCrc = NameCrc(source.name.c_str());
        // The size already counts this mesh, so two meshes of one name get crc ^ 1 and crc ^ 2 and
        // stay distinct.
        mesh.uniqueSubmeshNameCrc = mesh.submeshNameCrc ^ uint32_t(meshes.size());
        mesh.clothRender = 1;
    }
    // Set again on each call, as the count grows and the vector's storage could move.
    model.meshes = meshes.data();
    model.meshCount = int(meshes.size());
    if (!instance) {
        instance = std::make_unique<ModelInstance>();
        instance->lodModels[0] = &model;
        display->modelInstance = instance.get();
    }
}

Morvek::ClothComp* ClothRoom::Cloth(const std::vector<Def::BlockHandle>& list)
{
    Morvek::ClothComp* comp = manager->CreateComp(ren->renID);
    for (const Def::BlockHandle& definition : list)
        comp->AddClothItem(definition);
    manager->CreatePieces(ren->renID);
    return comp;
}

// Null without a component or past its last entity, so a test can ask before anything is made.
Morvek::ClothPiece* ClothRoom::Piece(size_t i) const
{
    Morvek::ClothComp* comp = manager->FindComp(ren->renID);
    return comp && i < comp->mEntities.size() ? comp->mEntities[i]->mPiece : nullptr;
}

void ClothRoom::Frame(float step)
{
    // Stored before the calls, since the manager reads it through mFrameStep.
    frameStep = step;
    manager->Submit(0);
    manager->Submit(1);
    manager->Submit(2);
}

} // namespace cloth_test
