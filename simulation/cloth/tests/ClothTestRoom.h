// A room for cloth tests: a device, an entity with an animation component
// and a display component whose model holds cloth sub-meshes built here (a
// W x H grid as a 16-bit triangle strip with degenerate joins; stream 0
// position, normal and the cloth channel, stream 1 blend weights and
// indices; a palette of two bones), cloth item definitions read from XML,
// and the cloth manager under test.
#pragma once

#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"
#include "engine/entity/Ren.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"
#include "platform/win32/ShellSupport.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cloth_test {

// One vertex of a cloth sub-mesh as written into its two streams.
struct Vertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};
    float binding = 0.0f;      // cloth channel A
    float vertexFlags = 0.0f;  // cloth channel B
    uint8_t weights[4] = {255, 0, 0, 0};
    uint8_t bones[4] = {0, 0, 0, 0};
};

// A sub-mesh in the device's buffers.
struct ClothMesh {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> strip;
    std::vector<uint8_t> palette = {1, 3};
    std::string name = "cape";
};

// A W x H grid in the x-z plane, one unit apart; row r's vertices take binding[r].
inline ClothMesh Grid(int w, int h, const std::vector<float>& bindingPerRow = {})
{
    ClothMesh mesh;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            Vertex v;
            v.position[0] = float(c);
            v.position[2] = float(r);
            v.binding = r < int(bindingPerRow.size()) ? bindingPerRow[size_t(r)] : 0.0f;
            mesh.vertices.push_back(v);
        }
    for (int r = 0; r + 1 < h; ++r) {
        if (r > 0)
            mesh.strip.push_back(uint16_t(r * w));  // the join: the next row's first vertex twice
        for (int c = 0; c < w; ++c) {
            mesh.strip.push_back(uint16_t(r * w + c));
            mesh.strip.push_back(uint16_t((r + 1) * w + c));
        }
        if (r + 2 < h)
            mesh.strip.push_back(uint16_t((r + 1) * w + w - 1));  // and the row's last vertex twice
    }
    return mesh;
}

// A four-bone skeleton on a model: root, spine, "hips[0]" and tail, bone i
// at heights[i] in its base pose; taken off the model again when it goes.
struct FourBoneSkeleton {
    FourBoneSkeleton(Morvek::Model& m, const std::array<float, 4>& heights, uint32_t modelCrc) : model(m)
    {
        for (int i = 0; i < 4; ++i)
            pose[size_t(i)].m[3][1] = heights[size_t(i)];
        skeleton.basePose = pose.data();
        skeleton.boneCrcs = crcs.data();
        skeleton.boneParents = parents.data();
        skeleton.boneCount = 4;
        model.skeleton = &skeleton;
        model.crc = modelCrc;
        model.name = name.data();
    }
    ~FourBoneSkeleton()
    {
        skeleton.basePose = nullptr, skeleton.boneCrcs = nullptr, skeleton.boneParents = nullptr;
        model.skeleton = nullptr, model.name = nullptr;
        Morvek::GameAnimModelDataRegistry::GetInstance().Clear();
    }
    Morvek::Model& model;
    std::vector<int> parents = {-1, 0, 1, 2};
    std::vector<VintraMath::Mat44> pose = std::vector<VintraMath::Mat44>(4);
    std::vector<uint32_t> crcs = {NameCrc("root"), NameCrc("spine"), NameCrc("hips[0]"), NameCrc("tail")};
    std::string name = "caped";
    Morvek::Skeleton skeleton;
};

class ClothRoom : public renderer_test::DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A definition of the sub-mesh with further fields (XML), kept for the test.
    Def::BlockHandle Definition(const std::string& fields, const std::string& subMesh = "<mSubMeshName>cape</mSubMeshName>");
    // The owner's model holds these meshes (the instance is made once, on the first call).
    void UseMeshes(const std::vector<ClothMesh>& meshes);
    // A component with one entity per definition, pieces created.
    Morvek::ClothComp* Cloth(const std::vector<Def::BlockHandle>& definitions);
    Morvek::ClothPiece* Piece(size_t i = 0) const;

    void Frame(float step);  // the engine's three calls with that frame step

    std::unique_ptr<Morvek::ClothManager> manager;
    Morvek::AnimationManager animation;
    Morvek::MorvekGfx gfx;
    Morvek::MorvekGfx* savedGfx = nullptr;
    std::unique_ptr<Morvek::DisplayManager> displays;
    std::unique_ptr<Morvek::DisplayComp> display;
    std::unique_ptr<Morvek::ModelInstance> instance;
    AssetCatalogItem modelItem;
    Morvek::Model model;
    std::vector<Morvek::ModelMesh> meshes;
    std::vector<std::unique_ptr<Morvek::VertexFormat>> formats;
    std::vector<Morvek::VertexBuffer*> buffers;
    std::vector<Morvek::IndexBuffer*> indexBuffers;
    std::vector<std::unique_ptr<Morvek::VertexBuffer*[]>> streamLists;
    std::vector<std::unique_ptr<uint8_t[]>> palettes;
    std::vector<Def::Definition*> definitions;
    Morvek::Ren* ren = nullptr;
    float frameStep = 0.0f;
    bool schedulerMade = false;
    std::unique_ptr<QEL::CoreInitialisedForTest> core;
    // The owner's body: one part without a rigid body, so a cloth sets up and collides with nothing.
    std::unique_ptr<Morvek::PhysicsComp> body;  // the platform makes threads once the shell has started
};

} // namespace cloth_test
