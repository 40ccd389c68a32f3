// postfxwrite: writes the renderer's shader-coded materials and their shader
// variation packs under a data root ("Shared/ShaderCoded/*.material",
// "Shared/Shaders/*", the packs named as the materials name them less ".fx"),
// and touches a stamp file when done.
//   postfxwrite <data root> <stamp file>
#include "tools/shaderpack/PostShaders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Written beside the file and renamed over it.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << bytes;
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: postfxwrite <data root> <stamp file>\n");
        return 2;
    }
    std::vector<shaderpack::MaterialFile> files;
    std::string error;
    if (!shaderpack::BuildShaderCodedMaterials(&files, &error)) {
        std::fprintf(stderr, "postfxwrite: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path root = argv[1];
    for (const shaderpack::MaterialFile& f : files) {
        if (!WriteFile(root / f.materialPath, f.materialText) || !WriteFile(root / f.packPath, f.packBytes)) {
            std::fprintf(stderr, "postfxwrite: cannot write %s\n", f.materialPath.c_str());
            return 1;
        }
    }
    std::ofstream(argv[2]) << files.size() << " materials\n";
    return 0;
}
