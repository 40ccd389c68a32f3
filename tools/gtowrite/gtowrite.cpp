// gtowrite: writes the demo's data files.
//
//   gtowrite model <out.gto> [--version 2|3] [--other-order] [--plain]
//                                         the demo obelisk; by default layout 3, this
//                                         machine's byte order, gzip-compressed
//   gtowrite room <hall|annex> <out.gto>  one of the training room's rooms (layout 3, gzip-compressed)
//   gtowrite box <crate|slab|shard|hudbadge|hudpanel|glaive> <out.gto>   the falling crate, the floor slab it lands on, the HUD badge, the pause panel, the player's blade, or a piece of the
//                                         breakable crate (layout 3, gzip-compressed)
//   gtowrite skinned <out.gto>            the swinging column: three bones, a block on each (layout 3, gzip-compressed)
//   gtowrite character <out.gto>          the player character: boxes on the player's skeleton (layout 3, gzip-compressed)
//   gtowrite pillar <out.gto>             the breakable pillar: a box and its tetrahedral mesh (layout 3, gzip-compressed)
//   gtowrite texture <out.dds> <AARRGGBB> a 4 x 4 A8R8G8B8 texture of one colour
//   gtowrite pattern <tiles|bricks|sprite|titlebottom|titletop|scanlines|glow|museumloading|towerloading|emblem|ringlight|arrow|bracket|bracketsmoke|statusfill|statusoverlay> <out.dds>
//                                         a room's 128 x 128 texture with its mip levels, the
//                                         particle sprite, a layer of the title screen, a square's loading picture or the loading icon's
//   gtowrite font <out.r2f> <out.dds>     the debug font and its glyph texture
//   gtowrite uifont <out.a2f> <out.dds>   the same glyphs as the UI's font
//
// Each file is written to a temporary name and renamed over the old one.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "tools/gtowrite/DemoFont.h"
#include "tools/gtowrite/DemoModel.h"
#include "tools/gtowrite/DemoRig.h"

#include "tests/support/GtoWriter.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: gtowrite model <out.gto> [--version 2|3] [--other-order] [--plain]\n"
                 "       gtowrite room <hall|annex> <out.gto>\n"
                 "       gtowrite box <crate|slab|shard|hudbadge|hudpanel|glaive> <out.gto>\n"
                 "       gtowrite skinned <out.gto>\n"
                 "       gtowrite character <out.gto>\n"
                 "       gtowrite pillar <out.gto>\n"
                 "       gtowrite rig <column|character> <out.art>\n"
                 "       gtowrite texture <out.dds> <AARRGGBB>\n"
                 "       gtowrite pattern <tiles|bricks|sprite|titlebottom|titletop|scanlines|glow|museumloading|towerloading|emblem|ringlight|arrow|bracket|bracketsmoke|statusfill|statusoverlay> <out.dds>\n"
                 "       gtowrite font <out.r2f> <out.dds>\n"
                 "       gtowrite uifont <out.a2f> <out.dds>\n";
    return 2;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The next mip level of a square A8R8G8B8 image: each texel the mean of four.
std::vector<uint32_t> HalfSize(const std::vector<uint32_t>& texels, uint32_t side)
{
    const uint32_t half = side / 2;
    std::vector<uint32_t> out(size_t(half) * half);
    for (uint32_t y = 0; y < half; ++y)
        for (uint32_t x = 0; x < half; ++x) {
            uint32_t texel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        sum += (texels[size_t(2 * y + dy) * side + 2 * x + dx] >> shift) & 0xFF;
                texel |= ((sum + 2) / 4) << shift;
            }
            out[size_t(y) * half + x] = texel;
        }
    return out;
}

// A DDS file: the magic, a 124-byte header and the A8R8G8B8 texels (rows
// from the top), little-endian; `levels` mip levels of a square texture
// follow one another, each half the size of the one before.
std::vector<uint8_t> Dds(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, uint32_t levels = 1)
{
    std::vector<uint8_t> out;
    Put32(out, 0x20534444);                      // "DDS "
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | (levels > 1 ? 0x20000 : 0));   // caps, height, width, pitch, pixel format, mip count
    Put32(out, height);
    Put32(out, width);
    Put32(out, width * 4);
    Put32(out, 0);                               // depth
    Put32(out, levels);                          // mip levels
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);                              // pixel format: its size
    Put32(out, 0x41);                            // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000 | (levels > 1 ? 0x400008 : 0));   // a texture, with mip levels
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    std::vector<uint32_t> level = texels;
    uint32_t side = width;
    for (uint32_t l = 0; l < levels; ++l) {
        for (uint32_t texel : level)
            Put32(out, texel);
        if (l + 1 < levels) {
            level = HalfSize(level, side);
            side /= 2;
        }
    }
    return out;
}

bool MakeParent(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return true;
}

int Write(const std::string& out, const std::vector<uint8_t>& bytes)
{
    MakeParent(out);
    if (bytes.empty() || !GtoWrite::WriteBytes(out, bytes)) {
        std::cerr << "gtowrite: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string what = argv[1];
    const std::string out = argv[2];
    if (what != "room" && what != "pattern" && what != "box" && what != "rig")
        MakeParent(out);
    std::vector<uint8_t> bytes;
    if (what == "model") {
        GtoWrite::Options options{3, false, true, 0x29F};
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--version" && i + 1 < argc && (std::string(argv[i + 1]) == "2" || std::string(argv[i + 1]) == "3"))
                options.version = uint32_t(std::atoi(argv[++i]));
            else if (option == "--other-order")
                options.otherByteOrder = true;
            else if (option == "--plain")
                options.gzip = false;
            else
                return Usage();
        }
        const GtoModel::Model model = demo::Obelisk(NameCrc(demo::kObeliskMaterial));
        bytes = GtoWrite::Write(GtoModel::ModelFile(model), options);
    } else if (what == "room" && argc == 4) {
        const std::string room = argv[2];
        if (room != "hall" && room != "annex")
            return Usage();
        const GtoModel::Model model = demo::RoomModel(room == "hall" ? demo::Room::Hall : demo::Room::Annex,
                                                      NameCrc(demo::kFloorMaterial), NameCrc(demo::kWallMaterial));
        return Write(argv[3], GtoWrite::Write(GtoModel::ModelFile(model), GtoWrite::Options{3, false, true, 0x29F}));
    } else if (what == "box" && argc == 4) {
        const std::string kind = argv[2];
        if (kind != "crate" && kind != "slab" && kind != "shard" && kind != "hudbadge" && kind != "hudpanel" && kind != "glaive")
            return Usage();
        // The shards are of the crate's wood; the badge draws with a UI material.
        const demo::BoxKind box = kind == "crate"   ? demo::BoxKind::Crate
                                  : kind == "slab"  ? demo::BoxKind::Slab
                                  : kind == "hudbadge" ? demo::BoxKind::Badge
                                  : kind == "hudpanel" ? demo::BoxKind::Panel
                                  : kind == "glaive"   ? demo::BoxKind::Glaive
                                                    : demo::BoxKind::Shard;
        const char* material = box == demo::BoxKind::Slab     ? demo::kSlabMaterial
                               : box == demo::BoxKind::Glaive ? demo::kGlaiveMaterial
                                                              : demo::kCrateMaterial;
        const GtoModel::Model model = demo::BoxModel(box, NameCrc(material));
        return Write(argv[3], GtoWrite::Write(GtoModel::ModelFile(model), GtoWrite::Options{3, false, true, 0x29F}));
    } else if (what == "rig" && argc == 4) {
        const std::string kind = argv[2];
        if (kind != "column" && kind != "character")
            return Usage();
        const bool column = kind == "column";
        const std::string text = column ? demo::ColumnRig() : demo::CharacterRig();
        // a rig the behaviour kit would refuse never reaches the demo
        std::string error;
        if (!demo::CheckRig(text, column ? demo::kColumnRigId : demo::kCharacterRigId, error)) {
            std::cerr << "gtowrite: the " << kind << " rig is refused: " << error << "\n";
            return 1;
        }
        return Write(argv[3], std::vector<uint8_t>(text.begin(), text.end()));
    } else if (what == "skinned" && argc == 3) {
        const GtoModel::Model model = demo::SkinnedColumn(NameCrc(demo::kColumnMaterial));
        bytes = GtoWrite::Write(GtoModel::ModelFile(model), GtoWrite::Options{3, false, true, 0x29F});
    } else if (what == "character" && argc == 3) {
        const GtoModel::Model model = demo::SkinnedCharacter(NameCrc(demo::kCharacterMaterial));
        bytes = GtoWrite::Write(GtoModel::ModelFile(model), GtoWrite::Options{3, false, true, 0x29F});
    } else if (what == "pillar" && argc == 3) {
        const GtoModel::Model model = demo::PillarModel(NameCrc(demo::kPillarMaterial));
        bytes = GtoWrite::Write(GtoModel::ModelFile(model), GtoWrite::Options{3, false, true, 0x29F});
    } else if (what == "pattern" && argc == 4) {
        const std::string pattern = argv[2];
        constexpr int kSide = 128, kLevels = 8;   // 128 down to 1
        if (pattern == "sprite")
            return Write(argv[3], Dds(32, 32, demo::ParticleSprite(32), 6));
        if (pattern == "titlebottom")
            return Write(argv[3], Dds(256, 256, demo::TitleBottomLayer(256)));
        if (pattern == "titletop")
            return Write(argv[3], Dds(1024, 512, demo::TitleTopLayer(1024, 512)));
        if (pattern == "scanlines")
            return Write(argv[3], Dds(256, 256, demo::TitleScanLines(256)));
        if (pattern == "glow")
            return Write(argv[3], Dds(64, 64, demo::TitleGlow(64)));
        if (pattern == "museumloading" || pattern == "towerloading")
            return Write(argv[3], Dds(1024, 512, demo::TitleLoading(1024, 512, pattern == "towerloading" ? 1 : 0)));
        if (pattern == "emblem")
            return Write(argv[3], Dds(128, 128, demo::LoadingEmblem(128)));
        if (pattern == "ringlight")
            return Write(argv[3], Dds(256, 256, demo::LoadingRingLight(256)));
        if (pattern == "arrow")
            return Write(argv[3], Dds(32, 32, demo::MenuArrow(32)));
        if (pattern == "bracket")
            return Write(argv[3], Dds(256, 256, demo::TargetBracket(256)));
        if (pattern == "bracketsmoke")
            return Write(argv[3], Dds(64, 64, demo::TargetBracketSmoke(64)));
        if (pattern == "statusfill")
            return Write(argv[3], Dds(64, 8, demo::StatusBarFill(64, 8)));
        if (pattern == "statusoverlay")
            return Write(argv[3], Dds(64, 8, demo::StatusBarOverlay(64, 8)));
        if (pattern != "tiles" && pattern != "bricks")
            return Usage();
        return Write(argv[3], Dds(kSide, kSide, pattern == "tiles" ? demo::FloorTiles(kSide) : demo::WallBricks(kSide), kLevels));
    } else if (what == "texture" && argc == 4) {
        char* end = nullptr;
        const unsigned long colour = std::strtoul(argv[3], &end, 16);
        if (end == argv[3] || *end != '\0')
            return Usage();
        bytes = Dds(4, 4, std::vector<uint32_t>(16, uint32_t(colour)));
    } else if ((what == "font" || what == "uifont") && argc == 4) {
        const std::string texture = argv[3];
        MakeParent(texture);
        if (!GtoWrite::WriteBytes(texture, Dds(demo::kFontTextureWidth, demo::kFontTextureHeight, demo::FontTexels()))) {
            std::cerr << "gtowrite: cannot write " << texture << "\n";
            return 1;
        }
        bytes = what == "font" ? demo::FontFile() : demo::UIFontFile();
    } else {
        return Usage();
    }
    if (bytes.empty() || !GtoWrite::WriteBytes(out, bytes)) {
        std::cerr << "gtowrite: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
