// The meshes the kit's tests build: a unit cube of 8 nodes and 5 tets, a
// column of four such cubes stacked along y that share their faces (20 tets,
// 20 nodes), and two cubes side by side that share no node.
#pragma once

#include "DMMBuild.h"
#include "DMMKit.h"

#include <vector>

namespace dmmtest {

struct Mesh {
    std::vector<float> positions;  // 3 per node
    std::vector<int32_t> indices;  // 4 per tet
    uint32_t NodeCount() const { return uint32_t(positions.size() / 3); }
    uint32_t TetCount() const { return uint32_t(indices.size() / 4); }
};

// Five tets of a cube whose corner c sits at (c & 1, (c >> 1) & 1, (c >> 2) & 1):
// the corner tets around 0, 3, 5, 6 and the middle one, or the mirrored
// split, so that stacked cubes of alternate parity share face diagonals.
inline void AppendCubeTets(Mesh& mesh, const int32_t corner[8], bool mirrored)
{
    static const int32_t kEven[5][4] = {{0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}, {1, 2, 4, 7}};
    static const int32_t kOdd[5][4] = {{1, 0, 3, 5}, {2, 0, 3, 6}, {4, 0, 5, 6}, {7, 3, 5, 6}, {0, 3, 5, 6}};
    for (const auto& tet : mirrored ? kOdd : kEven)
        for (int32_t c : tet)
            mesh.indices.push_back(corner[c]);
}

inline Mesh Cube(float x = 0.0f)
{
    Mesh mesh;
    int32_t corner[8];
    for (int c = 0; c < 8; ++c) {
        mesh.positions.insert(mesh.positions.end(), {x + float(c & 1), float((c >> 1) & 1), float((c >> 2) & 1)});
        corner[c] = c;
    }
    AppendCubeTets(mesh, corner, false);
    return mesh;
}

// Node (x, level, z) is x + 2z + 4 level; cube k spans levels k and k + 1.
inline Mesh Column()
{
    Mesh mesh;
    for (int level = 0; level < 5; ++level)
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x)
                mesh.positions.insert(mesh.positions.end(), {float(x), float(level), float(z)});
    for (int k = 0; k < 4; ++k) {
        int32_t corner[8];
        for (int c = 0; c < 8; ++c)
            corner[c] = (c & 1) + 2 * ((c >> 2) & 1) + 4 * (k + ((c >> 1) & 1));
        AppendCubeTets(mesh, corner, k % 2 == 1);
    }
    return mesh;
}

inline Mesh TwoCubes()
{
    Mesh mesh = Cube(0.0f);
    const Mesh second = Cube(3.0f);
    mesh.positions.insert(mesh.positions.end(), second.positions.begin(), second.positions.end());
    for (int32_t i : second.indices)
        mesh.indices.push_back(i + 8);
    return mesh;
}

inline Pixelux::Object* Build(Pixelux::Scene* scene, const Mesh& mesh, uint32_t allowance = 0)
{
    return dmm::BuildObject(scene, mesh.positions.data(), mesh.NodeCount(), mesh.indices.data(), mesh.TetCount(),
                            allowance);
}

inline Pixelux::DMM* Kit() { return Pixelux::GetDMM(Pixelux::kDMMVersion, false, 0); }

}  // namespace dmmtest
