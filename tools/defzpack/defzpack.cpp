// defzpack: packs a definition schema (XML) into the ".z" container the
// schema reader opens; --check reads a container back through the reader.
//
//   defzpack <schema.xml> <out.z> [--store]
//     --store: keep the text uncompressed (only inverted)
//   defzpack --check <name>      reads "<name>.z" and reports the first error

#include "JovTech/Core/LibJOV/defs/DefSchema.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: defzpack <schema.xml> <out.z> [--store]\n       defzpack --check <name>\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        if (!Def::ReadDefSchemaFile(argv[2]))
            return 1;  // the reader has printed its error
        std::printf("%s.z reads\n", argv[2]);
        return 0;
    }
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--store") == 0))
        return Usage();
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "defzpack: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<unsigned char> packed = Def::DefSchemaPackContainer(text.data(), text.size(), 0, argc == 3);
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
        out.close();  // the last bytes reach the file here: check this too
        if (!out) {
            std::fprintf(stderr, "defzpack: cannot write %s\n", tmp.c_str());
            std::remove(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "defzpack: cannot replace %s\n", argv[2]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
