// The open panel as a sheet view: the folder's path, a list of its names
// and the Up, Cancel and Open buttons, over POSIX folder listings.
#include "AppKit/NSOpenPanel.h"

#include "Foundation/NSFileManager.h"
#include "AppKit/NSWorkspace.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Shows one folder at a time and reports the user's choice through a callback.
// beginSheetForDirectory stores the filter and callback and fills names_ through setDirectory; the
// table reads rows from names_, each wrapped in this small object whose "description" is the text.
// Buttons, double click and keys lead to openSelection, goUp or cancel. Choosing a name either
// moves into a folder or stores the path and calls end, which closes the sheet and runs the
// callback.
class PanelEntryName : public NSObject {
public:
    explicit PanelEntryName(std::string name) : name_(std::move(name)) {}
    NSKeyValue valueForKeyPath(const std::string& keyPath) const override
    {
        return keyPath == "description" ? NSKeyValue(name_) : NSKeyValue();
    }

private:
    std::string name_;
};

} // namespace

// The panel has to be owned by a shared_ptr, because beginning and ending the sheet call
// shared_from_this.
std::shared_ptr<NSOpenPanel> NSOpenPanel::openPanel() { return std::make_shared<NSOpenPanel>(NSMakeRect(40, 30, 540, 360)); }

NSOpenPanel::NSOpenPanel(NSRect frame) : NSView(frame)
{
    // At the default 540 by 360 the list spans y 34 to 310 and the buttons start at y 320; Cancel
    // sits at x 336 and Open at 438, which leaves 12 between them and 12 at the right edge.
    const float w = frame.size.width, h = frame.size.height;
    where_ = std::make_shared<NSTextField>(NSMakeRect(12, 10, w - 24, 18));
    addSubview(where_);
    list_ = std::make_shared<NSTableView>(NSMakeRect(12, 34, w - 24, h - 84));
    list_->addTableColumn(std::make_shared<NSTableColumn>("name"));
    list_->setRowHeight(18);
    list_->setDataSource(this);
    list_->setDoubleAction([this] { openSelection(); });
    addSubview(list_);
    const auto button = [&](const char* title, float x, std::function<void()> action, bool isDefault) {
        auto b = std::make_shared<NSButton>(NSMakeRect(x, h - 40, 90, 26));
        b->setTitle(title);
        b->setAction(std::move(action));
        b->setDefault(isDefault);
        addSubview(b);
    };
    button("Up", 12, [this] { goUp(); }, false);
    button("Cancel", w - 204, [this] { cancel(); }, false);
    button("Open", w - 102, [this] { openSelection(); }, true);
}

// The list is shared and could outlive the panel, so its pointer back is cleared.
NSOpenPanel::~NSOpenPanel() { list_->setDataSource(nullptr); }

void NSOpenPanel::beginSheetForDirectory(const std::string& directory, const std::string&, const std::vector<std::string>& fileTypes,
                                         NSWindow* window, DidEnd didEnd)
{
    // The types must be set before setDirectory, which filters by them.
    types_ = fileTypes;
    didEnd_ = std::move(didEnd);
    window_ = window;
    const char* home = std::getenv("HOME");
    // The given folder wins, then a non-empty HOME, then the root.
    setDirectory(!directory.empty() ? directory : home && *home ? std::string(home) : std::string("/"));
    if (window_) {
        window_->beginSheet(shared_from_this());
        window_->makeFirstResponder(list_.get());
    }
}

// A package such as an application bundle is a folder on disk but is treated here as a file.
bool NSOpenPanel::isBrowsable(const std::string& path) const
{
    bool folder = false;
    return NSFileManager::defaultManager().fileExistsAtPath(path, &folder) && folder && !NSWorkspace::sharedWorkspace().isFilePackageAtPath(path);
}

void NSOpenPanel::setDirectory(const std::string& directory)
{
    directory_ = directory;
    names_.clear();
    // A folder that cannot be read still becomes the current one, with an empty list.
    if (DIR* listing = opendir(directory.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                names_.emplace_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names_.begin(), names_.end());
    // With types {"txt"}, "a.txt" and a browsable folder "src" pass while "b.png" is dropped; an
    // empty type list lets everything through. The delegate is asked last and can hide folders
    // too.
    std::erase_if(names_, [this](const std::string& name) {
        const std::string path = NSPath::stringByAppendingPathComponent(directory_, name);
        if (!isBrowsable(path) && !types_.empty() && std::find(types_.begin(), types_.end(), NSPath::pathExtension(path)) == types_.end())
            return true;
        return delegate_ && !delegate_->panelShouldShowFilename(this, path);
    });
    where_->setTitle(directory_);
    // Selection is by row number, so an old one would point at an unrelated name in the new
    // listing.
    list_->deselectAll();
    list_->reloadData();
}

std::shared_ptr<NSObject> NSOpenPanel::tableViewObjectValue(NSTableView*, NSTableColumn*, int row)
{
    return row >= 0 && row < static_cast<int>(names_.size()) ? std::make_shared<PanelEntryName>(names_[static_cast<size_t>(row)]) : nullptr;
}

bool NSOpenPanel::openName(const std::string& name)
{
    // Only names now listed can be opened, so those hidden by the filter or the delegate are
    // refused.
    if (std::find(names_.begin(), names_.end(), name) == names_.end())
        return false;
    // Built before setDirectory runs: `name` may refer to an element of names_, which that call
    // clears.
    const std::string path = NSPath::stringByAppendingPathComponent(directory_, name);
    if (isBrowsable(path) && !canChooseDirectories_) {
        setDirectory(path);
        return true;
    }
    if (!canChooseFiles_)
        return false;
    // Set before end, so the callback can read the chosen path.
    filename_ = path;
    end(NSOKButton);
    return true;
}

void NSOpenPanel::openSelection()
{
    const int row = list_->selectedRow();
    // With no row selected, or one past the list, nothing happens and the sheet stays open.
    if (row >= 0 && row < static_cast<int>(names_.size()))
        openName(names_[static_cast<size_t>(row)]);
}

void NSOpenPanel::goUp() { setDirectory(NSPath::stringByDeletingLastPathComponent(directory_)); }

void NSOpenPanel::cancel() { end(NSCancelButton); }

void NSOpenPanel::end(int code)
{
    const std::shared_ptr<NSOpenPanel> keep = shared_from_this(); // the window lets go of its sheet
    if (window_)
        window_->endSheet();
    window_ = nullptr;
    // The callback is taken out and the member cleared before the call, so it runs once per sheet
    // and may itself begin a new one on this panel without its new callback being wiped.
    const DidEnd didEnd = std::move(didEnd_);
    didEnd_ = nullptr;
    if (didEnd)
        didEnd(this, code);
}

void NSOpenPanel::drawRect(NSRect bounds)
{
    NSRectFill(bounds, {0.96f, 0.96f, 0.96f, 1});
    NSFrameRect(bounds, {0.45f, 0.45f, 0.45f, 1});
}

// Return and escape count as handled even if nothing was selected; for other keys the list's
// answer is passed on.
bool NSOpenPanel::keyDown(const std::string& key)
{
    if (key == "return")
        openSelection();
    else if (key == "escape")
        cancel();
    else
        return list_->keyDown(key);
    return true;
}
