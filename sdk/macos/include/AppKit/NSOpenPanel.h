// The open panel: a small folder browser shown as a sheet in the window it
// is begun on. It lists the names of one folder that its delegate lets it
// show (hidden names never), enters a folder that is not a package, and
// ends with the chosen path.
#pragma once

#include "AppKit/NSTableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSOpenPanel;

class NSOpenPanelDelegate {
public:
    virtual ~NSOpenPanelDelegate() = default;
    virtual bool panelShouldShowFilename(NSOpenPanel*, const std::string&) { return true; } // the full path
};

enum { NSCancelButton = 0, NSOKButton = 1 };

class NSOpenPanel : public NSView, private NSTableDataSource, public std::enable_shared_from_this<NSOpenPanel> {
public:
    using DidEnd = std::function<void(NSOpenPanel* panel, int returnCode)>;
    static std::shared_ptr<NSOpenPanel> openPanel();
    explicit NSOpenPanel(NSRect frame);
    ~NSOpenPanel() override;

    void setDelegate(NSOpenPanelDelegate* delegate) { delegate_ = delegate; }
    void setCanChooseFiles(bool can) { canChooseFiles_ = can; }
    void setCanChooseDirectories(bool can) { canChooseDirectories_ = can; }
    void setAllowsMultipleSelection(bool allows) { multiple_ = allows; }
    // Shows the panel on the window (when given) in the folder (the home
    // folder when empty), offering files with one of the extensions
    // (packages count as files) and folders to browse.
    void beginSheetForDirectory(const std::string& directory, const std::string& file, const std::vector<std::string>& fileTypes,
                                NSWindow* window, DidEnd didEnd);
    const std::string& directory() const { return directory_; }
    void setDirectory(const std::string& directory); // lists it again
    const std::vector<std::string>& shownNames() const { return names_; }
    const std::string& filename() const { return filename_; } // the chosen path after OK

    bool openName(const std::string& name); // a folder to browse is entered; a file to choose ends with OK
    void openSelection();                   // the same for the selected row
    void goUp();
    void cancel();

    void drawRect(NSRect) override;
    bool keyDown(const std::string& key) override; // up and down move in the list, return opens, escape cancels

private:
    int numberOfRowsInTableView(NSTableView*) override { return static_cast<int>(names_.size()); }
    std::shared_ptr<NSObject> tableViewObjectValue(NSTableView*, NSTableColumn*, int row) override;
    bool isBrowsable(const std::string& path) const;
    void end(int code);

    NSOpenPanelDelegate* delegate_ = nullptr;
    bool canChooseFiles_ = true, canChooseDirectories_ = false, multiple_ = false;
    std::vector<std::string> types_;
    std::string directory_, filename_;
    std::vector<std::string> names_;
    NSWindow* window_ = nullptr;
    DidEnd didEnd_;
    std::shared_ptr<NSTableView> list_;
    std::shared_ptr<NSTextField> where_;
};
