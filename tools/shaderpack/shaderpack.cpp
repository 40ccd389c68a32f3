// shaderpack: writes the demo materials' shader variation packs.
//
//   shaderpack <pack name> <out file>     one pack (Default, ZPass, ZOut)
//   shaderpack --list                     the names of the packs, one a line
//   shaderpack --disassemble <pack file>  each variation's listing
//
// The file is written to a temporary name and renamed over the old one.

#include "tools/shaderpack/DemoShaders.h"
#include "tools/shaderpack/VariationPackWriter.h"

#include "platform/extras/shaderasm/ShaderDisassembler.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: shaderpack <pack name> <out file>\n"
                 "       shaderpack --list\n"
                 "       shaderpack --disassemble <pack file>\n";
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

// Prints each variation's kind, flags and listing, constant tables included.
int Disassemble(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<shaderpack::Variation> variations;
    std::string error;
    if (!file.is_open() || !shaderpack::ReadVariationPack(bytes, &variations, &error)) {
        std::cerr << "shaderpack: " << path << ": " << (file.is_open() ? error : "cannot read") << "\n";
        return 1;
    }
    int status = 0;
    for (size_t i = 0; i < variations.size(); ++i) {
        const shaderpack::Variation& v = variations[i];
        std::cout << "; variation " << i << ": " << (v.kind == 'v' ? "vertex" : "pixel") << " shader, flags " << v.flags << "\n";
        ID3DXBuffer* text = nullptr;
        if (!QEL::DisassembleShader(v.tokens.data(), v.tokens.size(), &text, true)) {
            std::cout << "; (not a shader)\n";
            status = 1;
            continue;
        }
        std::cout << static_cast<const char*>(text->GetBufferPointer());
        text->Release();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--disassemble")
        return Disassemble(argv[2]);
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
