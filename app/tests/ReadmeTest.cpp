// The README and the docs against the program's own: the controls table's
// default keys of the keyboard-and-mouse bindings, the settings page's
// environment variables that the program's sources read, and the README's
// length, settings and links, so that neither drifts from the tree.
#include "input/KeyboardAndMouseBindingManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bindings = KeyboardAndMouseBindingManager;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A cell's text without the backticks of code.
std::string Plain(const std::string& cell)
{
    std::string out;
    for (const char c : cell)
        if (c != '`')
            out += c;
    return out;
}

// The body rows of the first table after the heading line, each as its cells.
std::vector<std::vector<std::string>> TableAfter(const std::string& text, const std::string& heading)
{
    std::vector<std::vector<std::string>> rows;
    const size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos)
        return rows;
    size_t line = text.find("\n|", at + 1);
    const size_t nextHeading = text.find("\n#", at + 1);
    if (line == std::string::npos || (nextHeading != std::string::npos && line > nextHeading))
        return rows;
    bool header = true;
    while (line != std::string::npos && line + 1 < text.size() && text[line + 1] == '|') {
        const size_t end = text.find('\n', line + 1);
        const std::string row = text.substr(line + 2, (end == std::string::npos ? text.size() : end) - line - 2);
        std::vector<std::string> cells;
        for (size_t start = 0; start < row.size();) {
            // A "\|" inside a cell is part of it.
            size_t bar = start;
            while ((bar = row.find('|', bar)) != std::string::npos && bar > 0 && row[bar - 1] == '\\')
                ++bar;
            cells.push_back(Trim(row.substr(start, (bar == std::string::npos ? row.size() : bar) - start)));
            start = bar == std::string::npos ? row.size() : bar + 1;
        }
        const bool rule = !cells.empty() && cells[0].find_first_not_of("-: ") == std::string::npos;
        if (!header && !rule)
            rows.push_back(cells);
        header = false;
        line = end;
    }
    return rows;
}

const std::string& Readme()
{
    static const std::string text = ReadText(fs::path(QO_SOURCE_DIR) / "README.md");
    return text;
}

// The binding sheet's key names of the README's spelled-out keys; a single
// capital letter is the key of that letter.
std::string KeyName(const std::string& spelled)
{
    static const std::map<std::string, std::string> names = {
        {"Space", "DIK_SPACE"},           {"Return", "DIK_RETURN"},          {"Escape", "DIK_ESCAPE"},
        {"Left Shift", "DIK_LSHIFT"},     {"Left Control", "DIK_LCONTROL"},  {"/", "DIK_SLASH"},
        {"left mouse button", "MOUSE_B0"}, {"right mouse button", "MOUSE_B1"},
    };
    if (const auto found = names.find(spelled); found != names.end())
        return found->second;
    if (spelled.size() == 1 && std::isupper(static_cast<unsigned char>(spelled[0])))
        return "DIK_" + spelled;
    return "(a key the test does not know: " + spelled + ")";
}

std::vector<uint32_t> ConfigurableActions()
{
    std::vector<uint32_t> actions;
    for (uint32_t action = 0; action <= Bindings::kMovementBack; ++action)
        actions.push_back(action);
    actions.push_back(Bindings::kAltEmberbrandAttack);
    return actions;
}

TEST(Readme, TheControlsTableGivesEveryBoundActionItsDefaultKey)
{
    const auto rows = TableAfter(Readme(), "## Controls");
    ASSERT_FALSE(rows.empty()) << "no controls table";
    std::set<std::string> listed;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 3u) << "a row of key, binding and what it does";
        const std::string key = Plain(row[0]), binding = Plain(row[1]);
        if (binding.empty())
            continue;   // the mouse's orbit is no binding of the sheet
        SCOPED_TRACE(binding);
        const Bindings::BindingInfo* info = nullptr;
        for (const uint32_t action : ConfigurableActions())
            if (Bindings::DefaultBinding(action).actionName == binding)
                info = &Bindings::DefaultBinding(action);
        ASSERT_NE(info, nullptr) << "no binding of that name";
        EXPECT_EQ(info->defaultKey, KeyName(key)) << "the README gives " << key;
        EXPECT_TRUE(listed.insert(binding).second) << "listed twice";
    }
    for (const uint32_t action : ConfigurableActions()) {
        const Bindings::BindingInfo& info = Bindings::DefaultBinding(action);
        if (info.defaultKey != "DIK_NULL") {
            EXPECT_EQ(listed.count(info.actionName), 1u) << info.actionName << " (" << info.defaultKey << ") is missing";
        }
    }
}

// The program's sources (not its tests), and the scripts that set it up.
struct Sources {
    std::string program, scripts;
    bool Reads(const std::string& name) const
    {
        return program.find("\"" + name + "\"") != std::string::npos || scripts.find(name) != std::string::npos;
    }
};

const Sources& TreeSources()
{
    static const Sources sources = [] {
        Sources s;
        const fs::path top = QO_SOURCE_DIR;
        for (const char* folder : {"app", "engine", "game", "platform", "sdk", "JovTech", "input", "physics", "animation", "fx",
                                   "simulation", "deps", "installer", "scripts"}) {
            if (!fs::exists(top / folder))
                continue;
            for (auto it = fs::recursive_directory_iterator(top / folder); it != fs::recursive_directory_iterator(); ++it) {
                if (it->is_directory() && it->path().filename() == "tests") {
                    it.disable_recursion_pending();
                    continue;
                }
                const std::string extension = it->path().extension().string();
                if (!it->is_regular_file())
                    continue;
                if (extension == ".cpp" || extension == ".h" || extension == ".c" || extension == ".mm")
                    s.program += ReadText(it->path());
                else if (extension == ".sh" || std::string(folder) == "scripts")
                    s.scripts += ReadText(it->path());
            }
        }
        return s;
    }();
    return sources;
}

// The settings page's table holds every variable of the program's own
// families that its sources name, and nothing that nobody reads.
TEST(Readme, TheSettingsPageListsEveryVariableTheProgramReadsAndNoOther)
{
    const std::string page = ReadText(fs::path(QO_SOURCE_DIR) / "docs" / "settings.md");
    const auto rows = TableAfter("\n" + page, "# Settings and developer options");   // the heading is the first line
    ASSERT_FALSE(rows.empty()) << "no settings table in docs/settings.md";
    std::set<std::string> listed;
    for (const auto& row : rows) {
        // "`SDL_VIDEODRIVER=offscreen`" names the variable before its value.
        const std::string cell = Plain(row[0]);
        listed.insert(cell.substr(0, cell.find('=')));
    }
    const Sources& sources = TreeSources();
    ASSERT_FALSE(sources.program.empty());
    const std::regex own("\"((QO|QEL)_[A-Z0-9_]+|MORVEK_ROOT)\"");
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(sources.program.begin(), sources.program.end(), own); it != std::sregex_iterator(); ++it)
        named.insert((*it)[1].str());
    for (const std::string& name : named)
        EXPECT_EQ(listed.count(name), 1u) << name << " is read by the program but not in docs/settings.md";
    for (const std::string& name : listed)
        EXPECT_TRUE(sources.Reads(name)) << name << " is in docs/settings.md but nothing reads it";
}

// The README stays a page: at most 150 lines, every `QO_`/`QEL_` variable
// it names is one the program reads, and every file it links to or shows
// (the docs' pages, its picture) is in the tree. The docs' own links
// between their pages hold too.
TEST(Readme, StaysAPageWhoseSettingsAndLinksAreReal)
{
    const std::string& text = Readme();
    const long lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_LE(lines, 150) << "the README is a page; details go into docs/";

    const Sources& sources = TreeSources();
    const std::regex variable("\\b(QO|QEL)_[A-Z0-9_]*[A-Z0-9]\\b");
    int variables = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), variable); it != std::sregex_iterator(); ++it, ++variables)
        EXPECT_TRUE(sources.Reads((*it)[0].str())) << (*it)[0].str() << " is in the README but nothing reads it";
    EXPECT_GT(variables, 0) << "the README names the settings a player uses";

    // Markdown links and pictures: "](target)", a target in the tree
    // unless it is a web address or a place on the page.
    const fs::path top = QO_SOURCE_DIR;
    const std::regex link("\\]\\(([^)#\\s]+)[^)]*\\)");
    struct Page {
        fs::path file;
        std::string text;
    };
    std::vector<Page> pages = {{top / "README.md", text}};
    for (const auto& entry : fs::directory_iterator(top / "docs"))
        if (entry.path().extension() == ".md")
            pages.push_back({entry.path(), ReadText(entry.path())});
    int docsLinks = 0;
    for (const Page& page : pages)
        for (auto it = std::sregex_iterator(page.text.begin(), page.text.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1].str();
            if (target.find("://") != std::string::npos)
                continue;
            EXPECT_TRUE(fs::exists(page.file.parent_path() / target))
                << page.file.filename().string() << " links to " << target << ", which is not in the tree";
            docsLinks += page.file.filename() == "README.md" && target.rfind("docs/", 0) == 0;
        }
    EXPECT_GT(docsLinks, 0) << "the README links into docs/";
}

} // namespace
