// gtowrite: writes the demo's data files.
//
//   gtowrite model <out.gto> [--version 2|3] [--other-order] [--plain]
//                                         the demo obelisk; by default layout 3, this
//                                         machine's byte order, gzip-compressed
//   gtowrite texture <out.dds> <AARRGGBB> a 4 x 4 A8R8G8B8 texture of one colour
//   gtowrite font <out.r2f> <out.dds>     the debug font and its glyph texture
//
// Each file is written to a temporary name and renamed over the old one.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "tools/gtowrite/DemoFont.h"
#include "tools/gtowrite/DemoModel.h"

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
                 "       gtowrite texture <out.dds> <AARRGGBB>\n"
                 "       gtowrite font <out.r2f> <out.dds>\n";
    return 2;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A DDS file: the magic, a 124-byte header and the A8R8G8B8 texels (rows
// from the top), little-endian.
std::vector<uint8_t> Dds(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    std::vector<uint8_t> out;
    Put32(out, 0x20534444);                      // "DDS "
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    Put32(out, height);
    Put32(out, width);
    Put32(out, width * 4);
    Put32(out, 0);                               // depth
    Put32(out, 1);                               // mip levels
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
    Put32(out, 0x1000);                          // a texture
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    for (uint32_t texel : texels)
        Put32(out, texel);
    return out;
}

bool MakeParent(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string what = argv[1];
    const std::string out = argv[2];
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
    } else if (what == "texture" && argc == 4) {
        char* end = nullptr;
        const unsigned long colour = std::strtoul(argv[3], &end, 16);
        if (end == argv[3] || *end != '\0')
            return Usage();
        bytes = Dds(4, 4, std::vector<uint32_t>(16, uint32_t(colour)));
    } else if (what == "font" && argc == 4) {
        const std::string texture = argv[3];
        MakeParent(texture);
        if (!GtoWrite::WriteBytes(texture, Dds(demo::kFontTextureWidth, demo::kFontTextureHeight, demo::FontTexels()))) {
            std::cerr << "gtowrite: cannot write " << texture << "\n";
            return 1;
        }
        bytes = demo::FontFile();
    } else {
        return Usage();
    }
    if (bytes.empty() || !GtoWrite::WriteBytes(out, bytes)) {
        std::cerr << "gtowrite: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
