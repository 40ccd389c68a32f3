// The demo's own models: a small obelisk (a square pillar with a pyramid
// cap) and the training room's two rooms (floor slabs and walls), flat-shaded,
// meshes of position, normal and texture coordinate.
#pragma once

#include "tests/support/GtoModelFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr const char* kObeliskMaterial = "Shared/Models/obelisk.material";
constexpr const char* kFloorMaterial = "Shared/Models/floor.material";
constexpr const char* kWallMaterial = "Shared/Models/wall.material";
constexpr const char* kCrateMaterial = "Shared/Models/crate.material";
constexpr const char* kSlabMaterial = "Shared/Models/slab.material";
constexpr const char* kGlaiveMaterial = "Shared/Models/glaive.material";
constexpr const char* kColumnMaterial = "Shared/Models/column.material";
constexpr const char* kCharacterMaterial = "Shared/Models/character.material";

GtoModel::Model Obelisk(uint32_t materialCrc);

// An axis-aligned box in model space.
struct Box {
    float lo[3], hi[3];
};

// A skinned model's parts: a box following one bone, and a bone's place in
// its parent's frame (translations only; parent −1 for the root).
struct SkinnedBox {
    Box box;
    int bone;
};
struct BonePlace {
    const char* name;
    int parent;
    float x, y, z;
};

// The training room's rooms in world units (the actors stand at the origin):
// the hall spans x from -6 to 6 and z from -10 to 0, the annex x from -4 to 4
// and z from 0 to 12; walls are 3.5 high and 0.2 thick, the floors' tops at
// y = 0. The hall's wall on z = 0 is the one between the rooms, with the
// doorway, 2 wide and 3 high, in its middle. Each room is a floor mesh and a
// wall mesh; texture coordinates follow the world, one unit a half texture.
enum class Room { Hall, Annex };
GtoModel::Model RoomModel(Room room, uint32_t floorMaterialCrc, uint32_t wallMaterialCrc);

// Single boxes: the crate, 0.5 on a side and centred on its origin like
// the body in Shared/Physics/crate.hkdesc, and the floor slab it falls onto,
// 1.6 square and 0.2 high, standing on its origin; and the HUD's badge, a
// flat square of 64 UI units (pixels on the first-start screen) centred on
// its origin, 2 deep.
enum class BoxKind { Crate, Slab, Shard, Badge, Panel, Glaive };
GtoModel::Model BoxModel(BoxKind kind, uint32_t materialCrc);

// The breakable pillar, 0.6 square and 1.8 high, standing on its origin: the
// box's faces as one mesh whose vertices add a tetrahedron slot (a float at
// 32, position usage index 2) to the flat-shaded layout, and its
// tetrahedral mesh: a grid of kPillarCells cells, each cube cut into six
// tetrahedra round its diagonal from the low corner to the high one, so that
// neighbouring cells share their faces' triangles.
constexpr const char* kPillarMaterial = "Shared/Models/pillar.material";
constexpr float kPillarHalfWidth = 0.3f, kPillarHeight = 1.8f;
constexpr int kPillarCells[3] = {2, 6, 2};
GtoModel::Model PillarModel(uint32_t materialCrc);

// A skinned column of three blocks standing on its origin, on the bones
// "column_base", "column_middle" and "column_upper", each 0.8 above its
// parent, and a fourth bone "column_tip" at the top of the upper block
// (nothing is skinned to it; it follows the upper bone, so that a trail
// behind the block's top has a bone to follow): a block 0.3 square and 0.8
// high on each of the first three bones, every vertex following its
// block's bone alone. Its vertices add a blend weight (four normalised bytes)
// and a blend index (four bytes) to the flat-shaded layout.
constexpr const char* kColumnBones[4] = {"column_base", "column_middle", "column_upper", "column_tip"};
constexpr float kColumnBoneLength = 0.8f;
// The column's second sub-mesh, "banner": a cloth strip of 16 x 12 vertices
// in the x-y plane facing +z, its fixed edge of 16 (binding 1) along the
// middle block's left face from 0.9 to 1.5 and the rest sticking out level
// 0.45 to the left (binding 0), every vertex on the middle bone.
constexpr const char* kBannerMaterial = "Shared/Models/banner.material";
constexpr const char* kBannerSubMesh = "banner";
constexpr int kBannerAlong = 16, kBannerOut = 12;
std::vector<BonePlace> ColumnSkeleton();
std::vector<SkinnedBox> ColumnBlocks();
GtoModel::Model SkinnedColumn(uint32_t materialCrc);

// The player character: a skinned figure 1.78 high standing on its origin
// and facing +z, on a skeleton of the bones the player code names. Ten
// boxes, each following one bone: each leg a thigh on its upper leg, from
// the hip to the knee, and a shin on its foot, from the knee to the sole
// (the foot bone sits at the ankle below the knee bone "lLowerLeg[0]",
// which no box follows), the trunk's lower half on the lower spine and its
// chest on "Spine[3]", the head on the upper neck, the arms on the hands;
// on top of the head a two-bone antenna, "antenna[0]" on the upper neck and
// "antenna[1]" above it, a thin box on each that reaches 1.98; and the left
// index finger's tip "lIndex[2]" below the left hand, where the held
// lightning's arcs leave from (no box follows it). A bone comes after its
// parent. Vertices as the column's.
constexpr int kCharacterBoneCount = 19;
constexpr const char* kCharacterBones[kCharacterBoneCount] = {
    "root[0]",      "hips[0]",      "Spine[0]",     "Spine[2]",     "Spine[3]",     "neck[0]",    "neck[2]",
    "lShoulder[0]", "lHand[0]",     "rHand[0]",     "lUpperLeg[0]", "lLowerLeg[0]", "lFoot[0]",   "rUpperLeg[0]",
    "rLowerLeg[0]", "rFoot[0]",     "antenna[0]",   "antenna[1]",   "lIndex[2]"};
std::vector<BonePlace> CharacterSkeleton();
// In the order: shins, thighs, the trunk's lower half and chest, head, arms,
// then the antenna's two segments.
std::vector<SkinnedBox> CharacterBoxes();
GtoModel::Model SkinnedCharacter(uint32_t materialCrc);

// The rooms' textures, A8R8G8B8 texels from the top row: stone floor tiles
// with dark joints, and brick courses. `size` is the side in texels.
std::vector<uint32_t> FloorTiles(int size);
std::vector<uint32_t> WallBricks(int size);
// The particle sprite: a white disc whose alpha falls from 1 at the centre
// to 0 at the edge.
std::vector<uint32_t> ParticleSprite(int size);

// The title screen's layers, each drawn over the whole 1280 x 720 screen
// (`size` texels a side): the bottom layer's dark backdrop with the two
// squares the player picks between (left at 77-589 across, right at
// 685-1197, both from 242 down to the screen's foot), the top layer's
// title band with the rest clear, the scan lines' faint dark rows, and the
// glow laid over the picked square, white with a bright rim.
std::vector<uint32_t> TitleBottomLayer(int size);
std::vector<uint32_t> TitleTopLayer(int width, int height);
std::vector<uint32_t> TitleScanLines(int size);
std::vector<uint32_t> TitleGlow(int size);
// A square's loading picture over the whole screen (width x height texels):
// the level's card (its picture and its name) at kTitleCard*, which the
// title screen also shows inside the square, and "LOADING" over the trough
// of the loading bar; variant 0 for the left square, 1 for the right.
inline constexpr float kTitleCardLeft = 200.0f, kTitleCardTop = 120.0f, kTitleCardWidth = 512.0f, kTitleCardHeight = 448.0f;
std::vector<uint32_t> TitleLoading(int width, int height, int variant);
// The loading icon over the loading movie: its emblem (a pale diamond in a
// ring) and the light of its turning rings (three arcs of a thin ring).
std::vector<uint32_t> LoadingEmblem(int size);
std::vector<uint32_t> LoadingRingLight(int size);
// The in-game menus' arrow, pointing right.
std::vector<uint32_t> MenuArrow(int size);
// The target brackets' sixteen-cell animation (four by four cells) and the
// smoke behind each, and the enemy health bar's fill and frame.
std::vector<uint32_t> TargetBracket(int size);
std::vector<uint32_t> TargetBracketSmoke(int size);
std::vector<uint32_t> StatusBarFill(int width, int height);
std::vector<uint32_t> StatusBarOverlay(int width, int height);

}  // namespace demo
