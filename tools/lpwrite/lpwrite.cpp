// lpwrite: packs loose files into a version-5 level pack.
//
//   lpwrite --name <pack name> --root <folder> --out <file.lp> [--list <list>]
//
// Without a list every file under the folder is packed, in path order. The
// list's words are those LevelPackSources.h describes. The engine's pack
// build gathers its files through the same code.

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/LevelPackSources.h"
#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"

#include <iostream>
#include <string>

namespace {

struct Options {
    std::string name;
    std::string root;
    std::string out;
    std::string list;
};

int Usage()
{
    std::cerr << "usage: lpwrite --name <pack name> --root <folder> --out <file.lp> [--list <list>]\n";
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--name")
            o.name = value;
        else if (key == "--root")
            o.root = value;
        else if (key == "--out")
            o.out = value;
        else if (key == "--list")
            o.list = value;
        else
            return false;
    }
    return argc % 2 == 1 && !o.name.empty() && !o.root.empty() && !o.out.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o))
        return Usage();
    RegisterBuiltinAssetTypes();

    std::string error;
    LevelPackWriter writer(o.name);
    if (!AddLevelPackSources(o.root, o.list, writer, error) || !writer.WriteFile(o.out, error)) {
        std::cerr << "lpwrite: " << error << "\n";
        return 1;
    }
    return 0;
}
