// worldwrite: writes a world's definition files (the world, its regions and
// marker sets) from a description, through the world writer.
//
//   worldwrite --root <folder> <description>
//
// The description is read line by line; '#' starts a comment. Blocks:
//   world <file>                          the world definition, written to <root>/<file>
//   region <file>                         a region
//   markerset <file>                      a marker set
//   prefab <file>                         a prefab: markers placed together, as a breakable's pieces
//   edl <file>                            a cinematic's edit-decision list
// Inside the world:
//   place <name> <region file> [x y z [rx ry rz]]     a region placement (radians)
//   sector <name>                         a sector definition; field lines after it belong to it
// Inside a region:
//   place <name> <marker-set file> [x y z [rx ry rz]] a marker-set placement
//   enabled <0|1>
// Inside a marker set or a prefab:
//   marker <DT_TYPE> <name> [x y z [rx ry rz [sx sy sz]]]   a marker (degrees)
//   nested <DT_TYPE> <name> [...]         a marker nested in the last marker
//   type <symbol>                         the last marker's marker type
//   relationship <subject> <predicate words...> <object>
// Inside an edit-decision list:
//   track <name>                          a track
//   block <name> <start> <in> <out>       a block of the last track (seconds)
//   clip <type> [<name>=<value>...]       a clip of the last block with its attributes
// Anywhere a block or marker is open:
//   field <name> <value...>               a field's text; "field@ <name> <markup>" for nested markup
//   attrib <GROUP> <tag> <value>          an attribute
// A file is written whole or not at all: each goes through a temporary file.

#include "game/schemas/SpawnerSchema.h"
#include "tests/support/WorldWriter.h"

#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;

struct Output {
    enum Kind { kWorld, kRegion, kMarkerSet, kPrefab, kEdl } kind;
    std::string file;
    WW::World world;
    WW::Edl edl;
    WW::Region region;
    WW::MarkerSet set;
};

int Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "worldwrite: %s: %s\n", where.c_str(), what.c_str());
    return 1;
}

std::vector<float> Numbers(std::istringstream& in)
{
    std::vector<float> values;
    float v;
    while (in >> v)
        values.push_back(v);
    return values;
}

WW::Vec3 At(const std::vector<float>& v, size_t i, WW::Vec3 fallback)
{
    return v.size() >= i + 3 ? WW::Vec3{v[i], v[i + 1], v[i + 2]} : fallback;
}

std::string Rest(std::istringstream& in)
{
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

bool WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[1]) != "--root") {
        std::fputs("usage: worldwrite --root <folder> <description>\n", stderr);
        return 2;
    }
    const std::filesystem::path root = argv[2];
    std::ifstream description(argv[3]);
    if (!description)
        return Fail(argv[3], "cannot be read");
    // The game's spawn markers and visual-effect markers are written under their own element names.
    EngineSchemaSteps steps;
    steps.mGameLayer = [] {
        Morvek::RegisterSpawnerSchema();
        RegisterSchemaCharcterVfx();
    };
    RegisterEngineSchemas(steps);

    std::vector<Output> outputs;
    std::vector<WW::Field>* fields = nullptr;
    std::vector<WW::Attrib>* attribs = nullptr;
    WW::Marker* lastMarker = nullptr;
    std::string line;
    for (int number = 1; std::getline(description, line); ++number) {
        const std::string where = std::string(argv[3]) + ":" + std::to_string(number);
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        Output* current = outputs.empty() ? nullptr : &outputs.back();
        if (word == "world" || word == "region" || word == "markerset" || word == "prefab" || word == "edl") {
            Output o;
            o.kind = word == "world"       ? Output::kWorld
                     : word == "region"    ? Output::kRegion
                     : word == "markerset" ? Output::kMarkerSet
                     : word == "edl"       ? Output::kEdl
                                           : Output::kPrefab;
            if (!(in >> o.file))
                return Fail(where, "a file name is missing");
            o.edl.fileName = o.file;
            outputs.push_back(o);
            current = &outputs.back();
            fields = current->kind == Output::kWorld ? &current->world.fields : nullptr;
            attribs = current->kind == Output::kWorld ? &current->world.attribs : nullptr;
            lastMarker = nullptr;
        } else if (!current) {
            return Fail(where, "\"" + word + "\" before any world, region or marker set");
        } else if (word == "place" && (current->kind == Output::kWorld || current->kind == Output::kRegion)) {
            WW::Placement p;
            if (!(in >> p.name >> p.asset))
                return Fail(where, "a placement needs a name and a file");
            const std::vector<float> v = Numbers(in);
            p.position = At(v, 0, {});
            p.orientation = At(v, 3, {});
            (current->kind == Output::kWorld ? current->world.regions : current->region.markerSets).push_back(p);
        } else if (word == "sector" && current->kind == Output::kWorld) {
            current->world.sectors.push_back(WW::Sector{Rest(in), {}});
            fields = &current->world.sectors.back().fields;
            attribs = nullptr;
        } else if (word == "enabled" && current->kind == Output::kRegion) {
            int on = 1;
            in >> on;
            current->region.enabled = on != 0;
        } else if ((word == "marker" || word == "nested") &&
                   (current->kind == Output::kMarkerSet || current->kind == Output::kPrefab)) {
            WW::Marker m;
            if (!(in >> m.type >> m.name))
                return Fail(where, "a marker needs a definition type and a name");
            const std::vector<float> v = Numbers(in);
            m.position = At(v, 0, {});
            m.orientation = At(v, 3, {});
            m.scale = At(v, 6, {1, 1, 1});
            if (word == "nested") {
                if (!lastMarker)
                    return Fail(where, "a nested marker needs a marker before it");
                lastMarker->nested.push_back(m);
                fields = &lastMarker->nested.back().fields;
                attribs = &lastMarker->nested.back().attribs;
            } else {
                current->set.markers.push_back(m);
                lastMarker = &current->set.markers.back();
                fields = &lastMarker->fields;
                attribs = &lastMarker->attribs;
            }
        } else if (word == "track" && current->kind == Output::kEdl) {
            current->edl.tracks.push_back({Rest(in), {}});
        } else if (word == "block" && current->kind == Output::kEdl) {
            if (current->edl.tracks.empty())
                return Fail(where, "a block needs a track before it");
            WW::EdlBlock b;
            if (!(in >> b.name >> b.start >> b.in >> b.out))
                return Fail(where, "a block needs a name, a start, an in and an out");
            current->edl.tracks.back().blocks.push_back(b);
        } else if (word == "clip" && current->kind == Output::kEdl) {
            if (current->edl.tracks.empty() || current->edl.tracks.back().blocks.empty())
                return Fail(where, "a clip needs a block before it");
            WW::EdlClip c;
            if (!(in >> c.type))
                return Fail(where, "a clip needs a type");
            for (std::string pair; in >> pair;) {
                const size_t equals = pair.find('=');
                if (equals == std::string::npos || equals == 0)
                    return Fail(where, "\"" + pair + "\" is not <name>=<value>");
                c.attributes.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            }
            current->edl.tracks.back().blocks.back().clips.push_back(c);
        } else if (word == "type" && lastMarker) {
            lastMarker->markerType = Rest(in);
        } else if (word == "relationship" && current->kind == Output::kMarkerSet) {
            std::vector<std::string> words;
            for (std::string w; in >> w;)
                words.push_back(w);
            if (words.size() < 3)
                return Fail(where, "a relationship needs a subject, a predicate and an object");
            std::string predicate = words[1];
            for (size_t i = 2; i + 1 < words.size(); ++i)
                predicate += " " + words[i];
            current->set.relationships.push_back({words.front(), predicate, words.back()});
        } else if ((word == "field" || word == "field@") && fields) {
            WW::Field f;
            if (!(in >> f.name))
                return Fail(where, "a field needs a name");
            f.value = Rest(in);
            f.raw = word == "field@";
            fields->push_back(f);
        } else if (word == "attrib" && attribs) {
            WW::Attrib a;
            if (!(in >> a.group >> a.tag))
                return Fail(where, "an attribute needs a group and a tag");
            a.value = Rest(in);
            attribs->push_back(a);
        } else {
            return Fail(where, "\"" + word + "\" is not known here");
        }
    }
    for (const Output& o : outputs) {
        const std::string text = o.kind == Output::kWorld       ? WW::WorldXml(o.world)
                                 : o.kind == Output::kRegion    ? WW::RegionXml(o.region)
                                 : o.kind == Output::kMarkerSet ? WW::MarkerSetXml(o.set)
                                 : o.kind == Output::kEdl       ? WW::EdlXml(o.edl)
                                                                : WW::PrefabXml(o.set.markers);
        if (!WriteWhole(root / o.file, text))
            return Fail(o.file, "cannot be written");
    }
    return 0;
}
