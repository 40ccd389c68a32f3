// seekpane-host: plays the installer's part for one pane. It opens the pane
// bundle's library, makes the pane for a section holding the target path,
// shows the page in its own window with Back, Next and Cancel, and calls
// the pane's entry and exit operations as the installer would.
//
//   seekpane-host <target> [<pane bundle> [<strings table> [<staging folder>]]]
//
// Exit status: 0 after a forward exit (the pane made its links), 1 for Back
// or Cancel (or closing the window), 2 when the pane cannot be loaded.
// QEL_DIALOG_SCRIPT names a scripted session (lines "installer: click Next",
// "installer: click 120 150" (a point of the window, through the display's
// mouse events when there is one), "installer: choose table 2", "open: choose list \"Games\"", "installer: key
// down", "answer OK"); QEL_DIALOG_SNAPSHOT a folder for frame snapshots
// (installer.bmp). The page is printed whenever it changes. Without a
// display alerts print with their default answers; without a display, or
// once a scripted session has run out, the page's default is taken: Next
// when enabled, else Cancel.
#include <AppKit/NSOpenPanel.h>
#include <AppKit/NSTableView.h>
#include <CoreFoundation/CFRunLoop.h>
#include <Foundation/NSMetadata.h>
#include <InstallerPlugins/InstallerPane.h>

#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/CocoaScreenWindow.h"
#include "sdk/macos/src/DialogScriptLine.h"
#include "sdk/macos/src/StringsTable.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

namespace {

enum ExitCode { kForward = 0, kBackOrCancel = 1, kFailure = 2 };

std::deque<MacStandIn::DialogScriptLine> gScript;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LoadScript()
{
    const char* path = std::getenv("QEL_DIALOG_SCRIPT");
    if (!path || !*path)
        return;
    std::istringstream lines(ReadText(path));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        MacStandIn::DialogScriptLine parsed;
        if (MacStandIn::ParseDialogScriptLine(line, number, &parsed))
            gScript.push_back(std::move(parsed));
    }
}

void DropScript(const MacStandIn::DialogScriptLine& line, const std::string& problem)
{
    std::fprintf(stderr, "installer script, line %d: %s; the rest of the script is dropped\n", line.line, problem.c_str());
    gScript.clear();
}

int AnswerAlert(const MacStandIn::AlertBox& alert)
{
    if (gScript.empty() || gScript.front().verb != "answer" || !gScript.front().window.empty() || gScript.front().words.size() != 1)
        return 0;
    const std::string answer = gScript.front().words[0];
    gScript.pop_front();
    if (answer == "OK")
        return 1;
    if (answer == "Cancel")
        return alert.cancelButton.empty() ? 0 : 2;
    return std::atoi(answer.c_str());
}

// The page: the pane's title, its view, and the installer's buttons.
class InstallerPage {
public:
    InstallerPage(InstallerPane& pane, const std::map<std::string, std::string>& strings)
        : pane_(pane), strings_(strings), window_({kInstallerPaneContentSize.width + 60, kInstallerPaneContentSize.height + 130})
    {
        const float w = window_.size().width, h = window_.size().height;
        title_ = std::make_shared<NSTextField>(NSMakeRect(30, 18, w - 60, 24));
        title_->setFontSize(16);
        window_.contentView().addSubview(title_);
        if (pane.contentView()) {
            pane.contentView()->setFrame(NSMakeRect(30, 56, kInstallerPaneContentSize.width, kInstallerPaneContentSize.height));
            window_.contentView().addSubview(pane.contentView());
        }
        cancel_ = Button(Text("Cancel"), 30, h - 52, [this] { result_ = kBackOrCancel; });
        back_ = Button(Text("Back"), w - 250, h - 52, [this] { goBack(); });
        next_ = Button(Text("Next"), w - 130, h - 52, [this] { goNext(); });
        next_->setDefault(true);
    }

    NSWindow& window() { return window_; }
    // Where a scripted click goes: the window itself, or the display's event queue.
    void setPointer(std::function<void(NSPoint)> pointer) { pointer_ = std::move(pointer); }
    int result() const { return result_; }
    bool finished() const { return result_ >= 0; }

    void enter()
    {
        title_->setTitle(pane_.title());
        pane_.willEnterPane(InstallerDirectionForward);
        pane_.didEnterPane(InstallerDirectionForward);
    }
    void refresh()
    {
        next_->setEnabled(pane_.nextEnabled());
        back_->setEnabled(pane_.previousEnabled());
    }
    void goNext()
    {
        refresh();
        if (!next_->isEnabled() || !pane_.shouldExitPane(InstallerDirectionForward))
            return;
        pane_.willExitPane(InstallerDirectionForward);
        pane_.didExitPane(InstallerDirectionForward);
        result_ = kForward;
    }
    void goBack()
    {
        if (!pane_.shouldExitPane(InstallerDirectionBackward))
            return;
        pane_.willExitPane(InstallerDirectionBackward);
        pane_.didExitPane(InstallerDirectionBackward);
        result_ = kBackOrCancel; // there is no page before this one
    }
    bool key(const std::string& key)
    {
        if (key == "return")
            goNext();
        else if (key == "escape")
            result_ = kBackOrCancel;
        else
            return false;
        return true;
    }
    // The default button of a page nobody answers.
    void takeDefault()
    {
        refresh();
        if (next_->isEnabled())
            goNext();
        if (!finished())
            result_ = kBackOrCancel;
    }

    // The page as text, whenever it changes.
    void print()
    {
        std::ostringstream text;
        text << "page: " << pane_.title() << "\n";
        if (NSTableView* table = FindTable(window_.contentView())) {
            for (int row = 0; table->isHidden() ? false : row < table->numberOfRows(); ++row)
                text << (row == table->selectedRow() ? "* " : "  ") << "row " << row + 1 << ": " << RowText(*table, row) << "\n";
        }
        PrintShownText(window_.contentView(), text);
        text << "next: " << (pane_.nextEnabled() ? "enabled" : "disabled") << "\n";
        if (text.str() != printed_) {
            printed_ = text.str();
            std::fputs(printed_.c_str(), stdout);
            std::fflush(stdout);
        }
    }

    // One step of a scripted session.
    void runScriptLine(const MacStandIn::DialogScriptLine& line)
    {
        NSView* sheet = window_.attachedSheet();
        const std::string front = sheet ? "open" : "installer";
        if (line.window.empty())
            return DropScript(line, "\"" + line.verb + "\" needs an alert, but the window \"" + front + "\" is in front");
        if (line.window != front)
            return DropScript(line, "the window \"" + line.window + "\" is not in front (\"" + front + "\" is)");
        std::fprintf(stderr, "installer \"%s\": %s", front.c_str(), line.verb.c_str());
        for (const std::string& word : line.words)
            std::fprintf(stderr, " %s", word.c_str());
        std::fputc('\n', stderr);
        NSView& root = sheet ? *sheet : window_.contentView();
        refresh();
        if (line.verb == "click" && line.words.size() == 2) { // a point of the window, as the person's mouse
            pointer_({static_cast<float>(std::atof(line.words[0].c_str())), static_cast<float>(std::atof(line.words[1].c_str()))});
            return;
        }
        if (line.verb == "click" && line.words.size() == 1) {
            NSControl* control = FindControl(root, line.words[0]);
            if (!control)
                return DropScript(line, "no control \"" + line.words[0] + "\"");
            if (!control->isEnabled())
                return DropScript(line, "the control \"" + line.words[0] + "\" is disabled");
            return control->performClick();
        }
        if (line.verb == "choose" && line.words.size() == 2 && (line.words[0] == "table" || line.words[0] == "list")) {
            NSTableView* table = FindTable(root);
            const int row = table ? RowOf(*table, line.words[1]) : -1;
            if (row < 0)
                return DropScript(line, "no row \"" + line.words[1] + "\"");
            window_.makeFirstResponder(table);
            table->selectRow(row, false);
            table->scrollRowToVisible(row);
            if (sheet && line.words[0] == "list")
                if (auto* panel = dynamic_cast<NSOpenPanel*>(sheet))
                    panel->openSelection();
            return;
        }
        if (line.verb == "key" && line.words.size() == 1) {
            window_.sendKeyDown(line.words[0]);
            if (!sheet)
                key(line.words[0]);
            return;
        }
        DropScript(line, "\"" + line.verb + "\" is not an action");
    }

private:
    std::string Text(const std::string& key) const
    {
        const auto it = strings_.find(key);
        return it != strings_.end() ? it->second : key;
    }
    std::shared_ptr<NSButton> Button(const std::string& title, float x, float y, std::function<void()> action)
    {
        auto button = std::make_shared<NSButton>(NSMakeRect(x, y, 100, 30));
        button->setTitle(title);
        button->setAction(std::move(action));
        window_.contentView().addSubview(button);
        return button;
    }
    static NSTableView* FindTable(NSView& view)
    {
        if (auto* table = dynamic_cast<NSTableView*>(&view))
            return table;
        for (const auto& sub : view.subviews())
            if (NSTableView* found = FindTable(*sub))
                return found;
        return nullptr;
    }
    static NSControl* FindControl(NSView& view, const std::string& title)
    {
        if (auto* control = dynamic_cast<NSButton*>(&view); control && control->title() == title && !view.isHidden())
            return control;
        for (const auto& sub : view.subviews())
            if (NSControl* found = FindControl(*sub, title))
                return found;
        return nullptr;
    }
    static std::string RowText(NSTableView& table, int row)
    {
        if (const std::shared_ptr<NSObject> value = DataSourceValue(table, row)) {
            for (const char* key : {"displayName", "description"}) {
                const NSKeyValue text = value->valueForKeyPath(key);
                if (const auto* s = std::get_if<std::string>(&text)) {
                    const NSKeyValue details = value->valueForKeyPath("details");
                    const auto* d = std::get_if<std::string>(&details);
                    return d ? *s + " (" + *d + ")" : *s;
                }
            }
        }
        return std::string();
    }
    static std::shared_ptr<NSObject> DataSourceValue(NSTableView& table, int row);
    static int RowOf(NSTableView& table, const std::string& which)
    {
        char* end = nullptr;
        const long number = std::strtol(which.c_str(), &end, 10);
        if (!which.empty() && *end == 0)
            return number >= 1 && number <= table.numberOfRows() ? static_cast<int>(number - 1) : -1;
        for (int row = 0; row < table.numberOfRows(); ++row) {
            const std::string text = RowText(table, row);
            if (text == which || text.rfind(which + " (", 0) == 0)
                return row;
        }
        return -1;
    }
    static void PrintShownText(NSView& view, std::ostringstream& out)
    {
        if (view.isHidden())
            return;
        if (auto* field = dynamic_cast<NSTextField*>(&view); field && !field->title().empty())
            out << "text: " << field->title() << "\n";
        for (const auto& sub : view.subviews())
            PrintShownText(*sub, out);
    }

    InstallerPane& pane_;
    const std::map<std::string, std::string>& strings_;
    NSWindow window_;
    std::shared_ptr<NSTextField> title_;
    std::shared_ptr<NSButton> cancel_, back_, next_;
    int result_ = -1;
    std::string printed_;
    std::function<void(NSPoint)> pointer_ = [this](NSPoint at) { window_.sendMouseDown(at, 1); };
};

std::shared_ptr<NSObject> InstallerPage::DataSourceValue(NSTableView& table, int row)
{
    if (NSTableDataSource* source = table.dataSource(); source && !table.tableColumns().empty())
        return source->tableViewObjectValue(&table, table.tableColumns()[0].get(), row);
    return nullptr;
}

std::string Absolute(const std::string& path)
{
    char real[PATH_MAX];
    if (realpath(path.c_str(), real))
        return real;
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

std::string ProgramFolder(const char* argv0)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : Absolute(argv0);
    return NSPath::stringByDeletingLastPathComponent(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s <target> [<pane bundle> [<strings table> [<staging folder>]]]\n", argv[0]);
        return kFailure;
    }
    const std::string target = Absolute(argv[1]);
    const std::string bundlePath = argc > 2 && *argv[2] ? Absolute(argv[2]) : ProgramFolder(argv[0]) + "/Seekpane.bundle";
    std::map<std::string, std::string> strings;
    if (argc > 3 && *argv[3]) {
        std::string error;
        if (!MacStandIn::ParseStringsTable(ReadText(argv[3]), argv[3], &strings, &error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    const std::string staging = argc > 4 && *argv[4] ? Absolute(argv[4]) : std::string();

    const std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(bundlePath);
    if (!bundle) {
        std::fprintf(stderr, "seekpane-host: no pane bundle at %s\n", bundlePath.c_str());
        return kFailure;
    }
    std::string executable = bundle->objectForInfoDictionaryKey("CFBundleExecutable");
    std::string principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass");
    const std::string library = bundlePath + "/Contents/MacOS/" + executable;
    void* handle = executable.empty() ? nullptr : dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto create = handle ? reinterpret_cast<InstallerPaneCreateFunction>(dlsym(handle, (principal + "_create").c_str())) : nullptr;
    const auto release = handle ? reinterpret_cast<InstallerPaneReleaseFunction>(dlsym(handle, (principal + "_release").c_str())) : nullptr;
    if (!create || !release) {
        std::fprintf(stderr, "seekpane-host: %s has no pane \"%s\" (%s)\n", library.c_str(), principal.c_str(), handle ? "no entry" : dlerror());
        return kFailure;
    }
    auto section = std::make_shared<InstallerSection>(bundle, std::make_shared<InstallerState>(target, staging));
    InstallerPane* pane = create(&section);
    if (!pane) {
        std::fprintf(stderr, "seekpane-host: the pane refused its section\n");
        return kFailure;
    }

    LoadScript();
    const bool scripted = !gScript.empty();
    MacStandIn::SetAlertAnswerHook(&AnswerAlert);
    const bool onDisplay = !MacStandIn::IsNonInteractive() && SDL_Init(SDL_INIT_VIDEO) == 0;
    int result = kFailure;
    {
        InstallerPage page(*pane, strings);
        std::unique_ptr<MacStandIn::CocoaScreenWindow> screen;
        if (onDisplay) {
            screen = std::make_unique<MacStandIn::CocoaScreenWindow>(page.window(), pane->title(), "installer");
            if (!screen->isOpen())
                screen.reset();
            else
                page.setPointer([&screen](NSPoint at) { screen->pushClick(at); });
        }
        page.enter();
        while (!page.finished()) {
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, screen ? 0.0 : 0.002, true);
            page.refresh();
            const bool idle = NSMetadataQuery::gatheringCount() == 0;
            if (screen) {
                if (!screen->handleEvents([&page](const std::string& key) { return page.key(key); }))
                    break;
                screen->draw();
                SDL_Delay(10);
            }
            if (!idle || page.finished())
                continue;
            page.print();
            if (!gScript.empty()) {
                const MacStandIn::DialogScriptLine line = gScript.front();
                gScript.pop_front();
                page.runScriptLine(line);
                if (screen)
                    screen->draw(); // the step's result is on the screen (and in the snapshot) before the next
            } else if (!screen || scripted) {
                page.takeDefault();
            }
        }
        result = page.finished() ? page.result() : kBackOrCancel;
    }
    MacStandIn::SetAlertAnswerHook(nullptr);
    release(pane);
    // SDL is left up until the process ends: quitting it unloads the GL driver, whose
    // one-time allocations then show as leaks from a module the leak checker cannot name.
    std::printf("result: %d\n", result);
    return result;
}
