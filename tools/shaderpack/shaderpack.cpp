// shaderpack: writes the demo materials' shader variation packs.
//
//   shaderpack <pack name> <out file>     one pack (Default, ZPass, ZOut)
//   shaderpack --list                     the names of the packs, one a line
//
// The file is written to a temporary name and renamed over the old one.

#include "tools/shaderpack/DemoShaders.h"
#include "tools/shaderpack/VariationPackWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: shaderpack <pack name> <out file>\n"
                 "       shaderpack --list\n";
    return 2;
}

bool WriteFile(const std::string& out, const std::string& bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(out);
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(bytes.data(), std::streamsize(bytes.size())))
            return false;
    }
    fs::rename(temporary, path, ec);
    if (ec)
        fs::remove(temporary, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const std::string& name : demo::ShaderPackNames())
            std::cout << name << "\n";
        return 0;
    }
    if (argc != 3)
        return Usage();
    std::vector<shaderpack::Variation> variations;
    std::string error;
    if (!demo::BuildShaderPack(argv[1], &variations, &error)) {
        std::cerr << "shaderpack: " << error << "\n";
        return 1;
    }
    if (!WriteFile(argv[2], shaderpack::WriteVariationPack(variations))) {
        std::cerr << "shaderpack: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
