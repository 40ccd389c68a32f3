/*
 * Rewrites a linked pair of GLSL texts by matching text, with no GLSL parser behind it. The pixel
 * text is first read twice, once to collect its vec4 uniforms and once to record which elements
 * its code reads and whether a use rules a uniform out. A uniform then moves whole or not at all,
 * within the varying budget. The same list of moves drives the declarations added to both texts,
 * the copies at the top of the vertex main and the renamed uses in the pixel code.
 */
#include "platform/d3d9/FlatUniforms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace QEL {

namespace {

// The flat qualifier needs this extension in older GLSL, so both texts get the line; require makes
// a compile fail where the driver lacks it.
constexpr const char* kExtension = "#extension GL_EXT_gpu_shader4 : require\n";

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct Declared {
    std::string line; // the declaration as the pixel side has it
    int elements = 0; // 0: a single vec4
    // Cleared by a single use that has no constant element, and not set again.
    bool movable = true;
    std::set<int> used; // elements read (0 for a single vec4)
};

// "uniform vec4 NAME;" or "uniform vec4 NAME[N];": the name and the element count (0 for one).
bool ParseDeclaration(const std::string& line, std::string* name, int* elements)
{
    // The match is exact, so a leading space, another type or a trailing comment makes the line an
    // ordinary one. For "uniform vec4 c[8];" rest is "c[8]", the name "c" and the count "8".
    static const std::string kPrefix = "uniform vec4 ";
    if (line.compare(0, kPrefix.size(), kPrefix) != 0 || line.empty() || line.back() != ';')
        return false;
    const std::string rest = line.substr(kPrefix.size(), line.size() - kPrefix.size() - 1);
    const size_t bracket = rest.find('[');
    *name = rest.substr(0, bracket);
    if (name->empty() || !std::all_of(name->begin(), name->end(), IdentifierChar))
        return false;
    *elements = 0;
    if (bracket != std::string::npos) {
        if (rest.back() != ']')
            return false;
        const std::string count = rest.substr(bracket + 1, rest.size() - bracket - 2);
        if (count.empty() || !std::all_of(count.begin(), count.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        *elements = std::atoi(count.c_str());
        // An array of zero must not pass, since 0 elements stands for a single vec4.
        if (*elements < 1)
            return false;
    }
    return true;
}

// Both shaders take the name from here, as varyings link by name: element 3 of an array c becomes
// qelU_c_3, a single vec4 c becomes qelU_c.
std::string VaryingName(const std::string& name, int element, bool array)
{
    return array ? "qelU_" + name + "_" + std::to_string(element) : "qelU_" + name;
}

// Walks the identifiers of a line; for each one that names a declared
// uniform, calls use(name, position, end of its use, element or -1 when the
// use is not a whole vec4 or a constant element).
template <typename Use>
void WalkUses(const std::string& line, const std::map<std::string, Declared>& declared, Use use)
{
    for (size_t i = 0; i < line.size();) {
        if (!IdentifierChar(line[i]) || (i > 0 && IdentifierChar(line[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && IdentifierChar(line[end]))
            ++end;
        const auto found = declared.find(line.substr(i, end - i));
        if (found == declared.end() || std::isdigit(static_cast<unsigned char>(line[i]))) {
            i = end;
            continue;
        }
        int element = -1;
        size_t last = end;
        // A single vec4 ends at its name, so a swizzle after it stays in the text: c.xy becomes
        // qelU_c.xy.
        if (found->second.elements == 0) {
            element = 0;
        } else if (end < line.size() && line[end] == '[') {
            // Only plain digits closed at once by a bracket are a constant element. c[3] gives 3,
            // while c[a + 3] gives -1 and leaves last at the end of the name, so the walk goes on
            // inside the brackets and finds uniforms used in the index.
            size_t digits = end + 1;
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
                ++digits;
            if (digits > end + 1 && digits < line.size() && line[digits] == ']') {
                element = std::atoi(line.c_str() + end + 1);
                last = digits + 1;
                // An index past the end, such as c[8] of eight elements, counts as not constant,
                // which keeps the uniform where it is.
                if (element >= found->second.elements)
                    element = -1;
            }
        }
        use(found->first, i, last, element);
        i = last;
    }
}

// Where declarations may go: after the text's last directive line (or at its start).
size_t AfterDirectives(const std::string& text)
{
    size_t after = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (text[at] == '#')
            after = next;
        at = next;
    }
    return after;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

bool MoveUniformsToFlatVaryings(const std::string& vertex, const std::string& pixel, int freeVaryings, std::string* vertexOut,
                                std::string* pixelOut)
{
    if (freeVaryings <= 0 || pixel.find("#extension GL_EXT_bindable_uniform") != std::string::npos ||
        vertex.find("#extension GL_EXT_bindable_uniform") != std::string::npos)
        return false;
    const size_t vertexMain = vertex.find("\nvoid main(void)\n{\n");
    if (vertexMain == std::string::npos || pixel.find("\nvoid main(void)\n{\n") == std::string::npos)
        return false;
    const std::vector<std::string> pixelLines = Lines(pixel);
    std::map<std::string, Declared> declared;
    for (const std::string& line : pixelLines) {
        std::string name;
        int elements = 0;
        if (!ParseDeclaration(line, &name, &elements))
            continue;
        // A name the vertex side has already stays the program's one uniform.
        if (vertex.find(" " + name + ";") != std::string::npos || vertex.find(" " + name + "[") != std::string::npos)
            continue;
        Declared d;
        d.line = line;
        d.elements = elements;
        declared[name] = d;
    }
    if (declared.empty())
        return false;
    for (const std::string& line : pixelLines) {
        std::string name;
        int elements = 0;
        // A declaration must not count as a use: c[8] in "uniform vec4 c[8];" would read as an
        // element out of range and pin the array.
        if (ParseDeclaration(line, &name, &elements))
            continue;
        WalkUses(line, declared, [&](const std::string& used, size_t, size_t, int element) {
            Declared& d = declared[used];
            if (element < 0)
                d.movable = false;
            else
                d.used.insert(element);
        });
    }
    // The varyings to add, uniform by uniform in name order, within the budget.
    std::map<std::string, std::set<int>> moved;
    int count = 0;
    for (const auto& [name, d] : declared) {
        // Every element a uniform uses needs its varying, because its pixel declaration goes away.
        // One that does not fit is passed over and later ones still get their chance: with a
        // budget of 4 and uniforms using 3, 2 and 1 elements, the first and the third move.
        if (!d.movable || d.used.empty() || count + static_cast<int>(d.used.size()) > freeVaryings)
            continue;
        moved[name] = d.used;
        count += static_cast<int>(d.used.size());
    }
    // The fixed pipeline's fog state the pixel side blends with is read the
    // same way: its colour, and its density, start, end and scale as one vector.
    static const struct {
        const char* member;
        const char* varying;
    } kFog[] = {{"gl_Fog.color", "qelU_gl_FogColor"}, {"gl_Fog.density", "qelU_gl_FogParams.x"}, {"gl_Fog.start", "qelU_gl_FogParams.y"},
                {"gl_Fog.end", "qelU_gl_FogParams.z"}, {"gl_Fog.scale", "qelU_gl_FogParams.w"}};
    const bool fogColour = pixel.find("gl_Fog.color") != std::string::npos;
    const bool fogParams = pixel.find("gl_Fog.density") != std::string::npos || pixel.find("gl_Fog.start") != std::string::npos ||
                           pixel.find("gl_Fog.end") != std::string::npos || pixel.find("gl_Fog.scale") != std::string::npos;
    // Fog comes after the uniforms and moves all it needs or nothing: with 7 of 8 varyings taken
    // and both vectors needed, 9 exceeds 8 and gl_Fog stays in the pixel text.
    const bool fog = (fogColour || fogParams) && count + int(fogColour) + int(fogParams) <= freeVaryings;
    if (moved.empty() && !fog)
        return false;

    std::string varyings, copies, uniforms;
    for (const auto& [name, elements] : moved) {
        const Declared& d = declared[name];
        uniforms += d.line + "\n";
        for (const int element : elements) {
            const std::string varying = VaryingName(name, element, d.elements > 0);
            varyings += "flat varying vec4 " + varying + ";\n";
            copies += varying + " = " + (d.elements > 0 ? name + "[" + std::to_string(element) + "]" : name) + ";\n";
        }
    }

    if (fog && fogColour) {
        varyings += "flat varying vec4 qelU_gl_FogColor;\n";
        copies += "qelU_gl_FogColor = gl_Fog.color;\n";
    }
    if (fog && fogParams) {
        varyings += "flat varying vec4 qelU_gl_FogParams;\n";
        // The order of the four values has to match the x, y, z and w in kFog.
        copies += "qelU_gl_FogParams = vec4(gl_Fog.density, gl_Fog.start, gl_Fog.end, gl_Fog.scale);\n";
    }

    std::string out;
    for (const std::string& line : pixelLines) {
        std::string name;
        int elements = 0;
        if (ParseDeclaration(line, &name, &elements) && moved.count(name))
            continue;
        std::string rewritten;
        size_t at = 0;
        WalkUses(line, declared, [&](const std::string& used, size_t begin, size_t end, int element) {
            // Leaving at unchanged keeps the skipped text for the next append, so uniforms that
            // stay come through as written.
            if (!moved.count(used))
                return;
            // With c moved, "r0 = c[3].xyz * c[5];" comes out as "r0 = qelU_c_3.xyz * qelU_c_5;".
            rewritten += line.substr(at, begin - at);
            rewritten += VaryingName(used, element, declared[used].elements > 0);
            at = end;
        });
        rewritten += line.substr(at);
        for (const auto& [member, varying] : kFog) {
            if (!fog)
                break;
            for (size_t found = rewritten.find(member); found != std::string::npos; found = rewritten.find(member, found)) {
                const size_t end = found + std::strlen(member);
                // A longer identifier that merely begins with the member is stepped over.
                if (end < rewritten.size() && IdentifierChar(rewritten[end])) {
                    found = end;
                    continue;
                }
                rewritten.replace(found, end - found, varying);
                found += std::strlen(varying);
            }
        }
        out += rewritten + "\n";
    }
    const size_t pixelAt = AfterDirectives(out);
    std::string pixelText = kExtension + out.substr(0, pixelAt) + varyings + out.substr(pixelAt);

    const std::string mainOpening = "\nvoid main(void)\n{\n";
    std::string vertexBody = vertex.substr(0, vertexMain) + mainOpening + copies + vertex.substr(vertexMain + mainOpening.size());
    // Only the text ahead of main is searched, so the declarations land at global scope before
    // main; the copies went in after that point and do not shift the offset.
    const size_t vertexAt = AfterDirectives(vertexBody.substr(0, vertexMain));
    std::string vertexText = kExtension + vertexBody.substr(0, vertexAt) + uniforms + varyings + vertexBody.substr(vertexAt);
    *vertexOut = std::move(vertexText);
    *pixelOut = std::move(pixelText);
    return true;
}

} // namespace QEL
