/*
 * Lets the user pick an installed application and, on going forward, makes symbolic links to it.
 * Entering the pane loads the definitions and starts a metadata query; its notifications rebuild
 * queryApps_, the table shows those records, and the chosen row becomes selectedApp_, which
 * enables Next. Leaving forward checks that copy's data file and makes the links through
 * LinkGuard. The table knows rows by number, so after queryApps_ changes it has to be reloaded and
 * the record selected again by its path.
 */
#include "installer/LocateSoftwarePane.h"

#include "installer/LinkGuard.h"

#include <AppKit/NSWorkspace.h>
#include <Foundation/NSFileManager.h>

#include "sdk/macos/src/LinuxApplications.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kDefinitionsFile = "TessaryDefinitions.plist";
// Matches application bundles in general; _appMatchesSearchCriteria narrows the results to the
// wanted identifier or name.
constexpr const char* kApplicationBundlePredicate = "kMDItemContentTypeTree = 'com.apple.application-bundle'";

// The pane's own kind of view for the list's backdrop: the transparent
// table shows it between its rows.
class PaneListBackdrop : public NSView {
public:
    using NSView::NSView;
    void drawRect(NSRect bounds) override
    {
        NSRectFill(bounds, NSColor::whiteColor());
        NSFrameRect(bounds, {0.62f, 0.62f, 0.62f, 1});
    }
};

// The sort is stable so that copies with the same display name keep their order. _updateResults
// puts the preferred copy in first, so it stays ahead of others that share its name.
void SortByDisplayName(std::vector<std::shared_ptr<AppInfo>>& apps)
{
    std::stable_sort(apps.begin(), apps.end(),
                     [](const std::shared_ptr<AppInfo>& a, const std::shared_ptr<AppInfo>& b) { return a->displayNameCompare(*b) < 0; });
}

// Stops the process, because row numbers from another table would be meaningless as indexes into
// queryApps_.
[[noreturn]] void UnexpectedTableView()
{
    std::fprintf(stderr, "assertion failure: unexpected table view\n");
    std::abort();
}

} // namespace

std::string stringByResolvingAliasesInPathAllowingUserInterface(const std::string& path, bool) { return path; }

std::unique_ptr<LocateSoftwarePane> LocateSoftwarePane::initWithSection(std::shared_ptr<InstallerSection> section)
{
    if (!section)
        return nullptr;
    return std::make_unique<LocateSoftwarePane>(std::move(section));
}

LocateSoftwarePane::LocateSoftwarePane(std::shared_ptr<InstallerSection> section) : InstallerPane(std::move(section))
{
    loadInterface();
}

// The observer's callback captures this, so it is removed before the query is stopped; a
// notification sent while stopping then finds no receiver. The table holds plain pointers to the
// pane and is cleared in case a shared reference keeps it alive longer.
LocateSoftwarePane::~LocateSoftwarePane()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (query_)
        query_->stopQuery();
    uiTableView_->setDataSource(nullptr);
    uiTableView_->setDelegate(nullptr);
}

// The interface: the list (over its backdrop), the nothing-found text, the
// Other button and the progress wheel, in the pane's content view.
void LocateSoftwarePane::loadInterface()
{
    const float w = kInstallerPaneContentSize.width, h = kInstallerPaneContentSize.height;
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, w, h));
    auto prompt = std::make_shared<NSTextField>(NSMakeRect(0, 0, w, 20));
    prompt->setTitle(_localizedStringForKey("Select the installed copy of the game that this update is for:"));
    content->addSubview(prompt);
    // The prompt takes 0 to 20, the list starts at 26 and ends at h - 44, and the button starts at
    // h - 34, which leaves a gap of 10 between list and button.
    const NSRect listFrame = NSMakeRect(0, 26, w, h - 70);
    content->addSubview(std::make_shared<PaneListBackdrop>(listFrame));
    // One unit smaller than the backdrop on each side, so the frame the backdrop draws stays
    // visible around the table. The table is added after the backdrop in order to lie over it.
    uiTableView_ = std::make_shared<TransparentTableView>(NSMakeRect(listFrame.origin.x + 1, listFrame.origin.y + 1, w - 2, listFrame.size.height - 2));
    uiTableView_->addTableColumn(std::make_shared<NSTableColumn>("app"));
    uiTableView_->setRowHeight(40);
    content->addSubview(uiTableView_);
    uiNothingFound_ = std::make_shared<NSTextField>(NSMakeRect(20, listFrame.origin.y + listFrame.size.height / 2 - 18, w - 40, 40));
    uiNothingFound_->setTitle(_localizedStringForKey("No installed copy of the game was found. Click Other... to locate it yourself."));
    uiNothingFound_->setHidden(true);
    content->addSubview(uiNothingFound_);
    uiOtherButton_ = std::make_shared<NSButton>(NSMakeRect(0, h - 34, 110, 28));
    uiOtherButton_->setTitle(_localizedStringForKey("Other..."));
    uiOtherButton_->setAction([this] { otherPressed(); });
    content->addSubview(uiOtherButton_);
    uiProgresIndicator_ = std::make_shared<NSProgressIndicator>(NSMakeRect(w - 26, h - 30, 20, 20));
    content->addSubview(uiProgresIndicator_);
    setContentView(content);
    // Comes last because awakeFromNib uses the table and its first column, which must exist by
    // then.
    awakeFromNib();
}

void LocateSoftwarePane::awakeFromNib()
{
    // The cell's constructor sets clipping; this replaces it with cutting in the middle, so that a
    // long folder path keeps its start and its end. drawWithFrame uses the mode for both lines.
    auto cell = ImageTextCell::initTextCell(std::string());
    cell->setLineBreakMode(NSLineBreakByTruncatingMiddle);
    // The pane owns the table that owns the cell: the cell's reference to
    // its delegate does not keep the pane alive.
    cell->setDataDelegate(std::shared_ptr<ImageTextCellDataDelegate>(std::shared_ptr<void>(), this));
    uiTableView_->tableColumns().front()->setDataCell(cell);
    uiTableView_->setDataSource(this);
    uiTableView_->setDelegate(this);
}

// Without a bundle the key itself is shown, which is why most keys here are full English
// sentences.
std::string LocateSoftwarePane::_localizedStringForKey(const std::string& key) const
{
    const auto& bundle = section() ? section()->bundle() : nullptr;
    return bundle ? bundle->localizedStringForKey(key, std::string(), std::string()) : key;
}

std::string LocateSoftwarePane::title() const { return _localizedStringForKey("Title"); }

std::string LocateSoftwarePane::targetPath() const
{
    return section() && section()->installerState() ? section()->installerState()->targetPath() : std::string();
}

// "/Volumes/Disk/Games/X.app" gives "Disk" and "/Volumes" alone gives "". Other absolute paths
// give their mount point, relative ones "". The result serves as the search scope and to tell
// whether the preferred copy is on the target's volume.
std::string LocateSoftwarePane::_pathVolume(const std::string& path)
{
    const std::vector<std::string> parts = NSPath::pathComponents(path);
    if (parts.size() >= 2 && parts[0] == "/" && parts[1] == "Volumes")
        return parts.size() >= 3 ? parts[2] : std::string();
    if (!path.empty() && path[0] == '/')
        return MacStandIn::MountPointOf(path);
    return std::string();
}

std::string LocateSoftwarePane::settingsPath() const
{
    const auto& bundle = section() ? section()->bundle() : nullptr;
    if (!bundle)
        return kDefinitionsFile;
    // Links are resolved first, since the four steps up must climb the real folders. A resource
    // path of "/A/B/C/D/E/F" becomes "/A/B", and the file is then sought in "/A/B/Resources".
    std::vector<std::string> parts = NSPath::pathComponents(NSPath::stringByResolvingSymlinksInPath(bundle->resourcePath()));
    for (int i = 0; i < 4 && !parts.empty(); ++i)
        parts.pop_back();
    parts.push_back("Resources");
    parts.push_back(kDefinitionsFile);
    return NSPath::pathWithComponents(parts);
}

void LocateSoftwarePane::alert(const std::string&, const std::string& title, const std::string& message)
{
    NSRunAlertPanel(title, message, std::string(), std::string(), std::string());
}

void LocateSoftwarePane::didEnterPane(InstallerSectionDirection direction)
{
    // Loaded once and kept. When loading fails the pointer stays null, so the next entry tries
    // again and shows the alert again; until then _startSearching finds nothing to look for and
    // shouldExitPane refuses to go forward.
    if (!tessaryDefinitions_) {
        const std::string path = settingsPath();
        tessaryDefinitions_ = NSDictionary::dictionaryWithContentsOfFile(path);
        if (!tessaryDefinitions_) {
            NSLog("TessaryDefinitions.plist not found in %s", path.c_str());
            alert("internal", _localizedStringForKey("An internal error has occurred."),
                  _localizedStringForKey("You will not be able to install this software."));
        }
    }
    // A fresh search starts only on the way forward. Coming back from a later page keeps the list
    // and the selection as they were.
    if (direction == InstallerDirectionForward) {
        _stopSearching();
        queryApps_.clear();
        uiTableView_->reloadData();
        uiTableView_->noteNumberOfRowsChanged();
        if (_startSearching())
            uiProgresIndicator_->startAnimation();
    }
    if (NSWindow* window = uiTableView_->window())
        window->makeFirstResponder(uiTableView_.get());
    _updateNextButtonState();
    // Runs after _startSearching so that it sees a query that is gathering and hides the
    // nothing-found text as well as the list.
    _updateViewState();
}

bool LocateSoftwarePane::_startSearching()
{
    // The query is created once and reused, and the observer is added with it. Adding it at each
    // search would run _updateResults several times for one notification.
    if (query_) {
        query_->stopQuery();
    } else {
        query_ = std::make_unique<NSMetadataQuery>();
        NSNotificationCenter::defaultCenter().addObserver(
            this, [this](const NSNotification& n) { _queryNotification(n); }, std::string(), query_.get());
    }
    // The present flag tells a missing key from one with an empty value; a missing one stays unset
    // and is looked up again at the next search.
    if (!searchIdentifier_ && tessaryDefinitions_) {
        bool present = false;
        const std::string value = tessaryDefinitions_->stringForKey("TessaryLocateBundleIdentifier", &present);
        if (present)
            searchIdentifier_ = value;
    }
    if (!searchAppName_ && tessaryDefinitions_) {
        bool present = false;
        const std::string value = tessaryDefinitions_->stringForKey("TessaryLocateBundleName", &present);
        if (present)
            searchAppName_ = value;
    }
    if (!searchIdentifier_ && !searchAppName_) {
        NSLog("Neither TessaryLocateBundleIdentifier or TessaryLocateBundleName is specified");
        return false;
    }
    // Called for its effect: it fills preferredApp_, which _updateResults reads directly. It must
    // follow the lookup of searchIdentifier_, because the first call settles the answer for good.
    preferredApp();
    query_->setSearchScopes({_pathVolume(targetPath())});
    query_->setPredicate(kApplicationBundlePredicate);
    return query_->startQuery();
}

void LocateSoftwarePane::_stopSearching()
{
    if (query_)
        query_->stopQuery();
    uiProgresIndicator_->stopAnimation();
}

std::shared_ptr<AppInfo> LocateSoftwarePane::preferredApp()
{
    // The flag is separate from the pointer so that a failed lookup is remembered too and not
    // repeated.
    if (!preferredComputed_) {
        preferredComputed_ = true;
        if (searchIdentifier_) {
            const std::string path = NSWorkspace::sharedWorkspace().absolutePathForAppBundleWithIdentifier(*searchIdentifier_);
            if (!path.empty())
                preferredApp_ = AppInfo::initWithApplicationAtPath(path);
        }
    }
    return preferredApp_;
}

void LocateSoftwarePane::_queryNotification(const NSNotification& notification)
{
    if (notification.name == NSMetadataQueryDidFinishGatheringNotification || notification.name == NSMetadataQueryDidUpdateNotification)
        _updateResults();
}

void LocateSoftwarePane::_updateResults()
{
    if (!query_)
        return;
    // The order of preference is the current selection, then the one saved when the user went
    // back, then the preferred copy. The saved one is dropped after this update, so it cannot
    // override a later choice.
    std::shared_ptr<AppInfo> chosen = selectedApp_;
    if (!chosen && previousSelectedApp_)
        chosen = std::move(previousSelectedApp_);
    previousSelectedApp_.reset();
    if (!chosen)
        chosen = preferredApp_;

    queryApps_.clear();
    const std::string targetVolume = _pathVolume(targetPath());
    // Listed even if the query does not return it, provided it is on the target's volume. If the
    // query does return it, _addAppWithPath finds it by path and adds no second row.
    if (preferredApp_ && _pathVolume(preferredApp_->bundlePath()) == targetVolume)
        queryApps_.push_back(preferredApp_);

    // Holds the results still while they are read by index; an update in mid-loop could shift them
    // so that a copy is skipped or read twice.
    query_->disableUpdates();
    for (size_t i = 0; i < query_->resultCount(); ++i) {
        const std::string path = query_->resultAtIndex(i).valueForAttribute(kMDItemPath);
        if (_appMatchesSearchCriteria(path))
            _addAppWithPath(path);
    }
    query_->enableUpdates();

    SortByDisplayName(queryApps_);
    uiProgresIndicator_->stopAnimation();
    _updateViewState();
    _reloadTable();
    // Must follow the reload, because _selectApp picks a row number in the sorted list. A chosen
    // record that is no longer listed changes nothing.
    if (chosen)
        _selectApp(chosen);
}

bool LocateSoftwarePane::_appMatchesSearchCriteria(const std::string& path)
{
    if (path.empty())
        return false;
    // Looks at the folder directly around the bundle, so that copies thrown in the trash are not
    // offered.
    const std::string folder = NSPath::stringByDeletingLastPathComponent(path);
    const std::string folderName = NSPath::lastPathComponent(folder);
    if (folderName == ".Trash" || folderName == ".Trashes" || MacStandIn::IsTrashFilesFolder(folder))
        return false;
    // Either criterion is enough: a bundle with a different identifier can still match by name.
    // The name is compared with the whole last component, extension included, so "X" does not
    // match "X.app".
    if (searchIdentifier_) {
        const auto bundle = NSBundle::bundleWithPath(path);
        if (bundle && bundle->bundleIdentifier() == *searchIdentifier_)
            return true;
    }
    return searchAppName_ && *searchAppName_ == NSPath::lastPathComponent(path);
}

std::shared_ptr<AppInfo> LocateSoftwarePane::_addAppWithPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // A symbolic link leading off the search scope is not a copy on this volume.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::string scope = _pathVolume(targetPath());
        if (!MacStandIn::PathIsInside(NSPath::stringByResolvingSymlinksInPath(path), scope))
            return nullptr;
    }
    std::shared_ptr<AppInfo> app = AppInfo::initWithApplicationAtPath(path);
    if (!app)
        return nullptr;
    // For a path already listed the existing record is returned, not null, so that openPanelDidEnd
    // can select its row.
    for (const auto& listed : queryApps_)
        if (listed->isEqual(*app))
            return listed;
    queryApps_.push_back(app);
    return app;
}

void LocateSoftwarePane::_sortApps()
{
    SortByDisplayName(queryApps_);
    _reloadTable();
}

// The table keeps its selection by row number; when the rows move (sorting,
// a copy added) the selected record's row is selected again, so the row that
// shows highlighted is always the copy Next will link.
void LocateSoftwarePane::_reloadTable()
{
    // A copy of the handle is taken because selection callbacks may change selectedApp_ while the
    // table reloads.
    const std::shared_ptr<AppInfo> current = selectedApp_;
    uiTableView_->reloadData();
    uiTableView_->noteNumberOfRowsChanged();
    int row = -1;
    for (size_t i = 0; current && i < queryApps_.size(); ++i)
        if (queryApps_[i]->isEqual(*current))
            row = static_cast<int>(i);
    if (row >= 0)
        uiTableView_->selectRow(row, false);
    else
        uiTableView_->deselectAll();
    // Called directly because the row number may be the same as before while the record behind it
    // is a new object; this sets selectedApp_ and the Next button from the new list. If the record
    // is gone, both are cleared.
    tableViewSelectionDidChange(uiTableView_.get());
}

void LocateSoftwarePane::_selectApp(const std::shared_ptr<AppInfo>& app)
{
    if (!app)
        return;
    // Compares by bundle path, so a record made before the list was rebuilt still finds its row.
    // Without a match the selection stays as it is.
    for (size_t i = 0; i < queryApps_.size(); ++i)
        if (queryApps_[i]->isEqual(*app)) {
            uiTableView_->selectRow(static_cast<int>(i), false);
            uiTableView_->scrollRowToVisible(static_cast<int>(i));
            return;
        }
}

void LocateSoftwarePane::_updateViewState()
{
    // While results are being gathered an empty list proves nothing yet, so neither the list nor
    // the nothing-found text is shown. Afterwards exactly one of them is.
    if (query_ && query_->isGathering()) {
        uiTableView_->setHidden(true);
        uiNothingFound_->setHidden(true);
        return;
    }
    uiTableView_->setHidden(queryApps_.empty());
    uiNothingFound_->setHidden(!queryApps_.empty());
}

void LocateSoftwarePane::_updateNextButtonState() { setNextEnabled(selectedApp_ != nullptr); }

// ---- the interface's calls --------------------------------------------------

void LocateSoftwarePane::otherPressed()
{
    std::shared_ptr<NSOpenPanel> panel = NSOpenPanel::openPanel();
    // As the panel's delegate the pane filters entries through panelShouldShowFilename.
    // Application bundles are packages, which the panel treats as files, so choosing them works
    // with directories switched off.
    panel->setDelegate(this);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->beginSheetForDirectory(std::string(), std::string(), {"app"}, uiProgresIndicator_->window(),
                                  [this](NSOpenPanel* p, int code) { openPanelDidEnd(p, code); });
}

void LocateSoftwarePane::revealSelection()
{
    if (selectedApp_)
        NSWorkspace::sharedWorkspace().selectFile(selectedApp_->bundlePath(), std::string());
}

bool LocateSoftwarePane::validateMenuItem(const NSMenuItem& item) const
{
    return item.action == "revealSelection:" ? selectedApp_ != nullptr : true;
}

int LocateSoftwarePane::numberOfRowsInTableView(NSTableView* table)
{
    if (table != uiTableView_.get())
        UnexpectedTableView();
    return static_cast<int>(queryApps_.size());
}

std::shared_ptr<NSObject> LocateSoftwarePane::tableViewObjectValue(NSTableView* table, NSTableColumn*, int row)
{
    if (table != uiTableView_.get())
        UnexpectedTableView();
    // A row outside the list gives null, which the cell callbacks below turn into an empty row
    // through their dynamic_cast.
    return row >= 0 && row < static_cast<int>(queryApps_.size()) ? queryApps_[static_cast<size_t>(row)] : nullptr;
}

void LocateSoftwarePane::tableViewSelectionDidChange(NSTableView* table)
{
    const int row = table->selectedRow();
    // The one place where selectedApp_ is set. A negative row, meaning no selection, or one past
    // the end clears it, and Next is disabled with it.
    selectedApp_ = row >= 0 && row < static_cast<int>(queryApps_.size()) ? queryApps_[static_cast<size_t>(row)] : nullptr;
    _updateNextButtonState();
}

std::string LocateSoftwarePane::tableViewToolTip(NSTableView*, NSCell*, NSRect, NSTableColumn*, int row, NSPoint)
{
    if (row < 0 || row >= static_cast<int>(queryApps_.size()))
        return std::string();
    const AppInfo& app = *queryApps_[static_cast<size_t>(row)];
    return NSStringWithFormat("%@\nVersion: %@\nWhere: %@", {app.displayName(), app.appVersion(), app.bundlePath()});
}

std::shared_ptr<NSImage> LocateSoftwarePane::iconForCell(ImageTextCell*, NSObject* data)
{
    // The pane answers for the cell here, so the cell's key paths are not used. The cast gives
    // null for a null object or one of another type.
    const auto* app = dynamic_cast<const AppInfo*>(data);
    return app ? app->icon() : nullptr;
}

std::optional<std::string> LocateSoftwarePane::primaryTextForCell(ImageTextCell*, NSObject* data)
{
    const auto* app = dynamic_cast<const AppInfo*>(data);
    return app ? std::optional<std::string>(app->displayName()) : std::nullopt;
}

std::optional<std::string> LocateSoftwarePane::secondaryTextForCell(ImageTextCell*, NSObject* data)
{
    const auto* app = dynamic_cast<const AppInfo*>(data);
    return app ? std::optional<std::string>(app->details()) : std::nullopt;
}

bool LocateSoftwarePane::panelShouldShowFilename(NSOpenPanel*, const std::string& filename)
{
    // Links are resolved first so that the tests look at what the entry leads to. The order
    // matters: the read-only test precedes the folder test, so plain folders on a read-only volume
    // are hidden, while others stay visible to browse through. Packages go on to the last test,
    // which wants a writable holding folder and a match.
    const std::string path = NSPath::stringByResolvingSymlinksInPath(stringByResolvingAliasesInPathAllowingUserInterface(filename, false));
    if (_isAliasFileAtPath(path))
        return true;
    if (_isReadonlyVolumeAtPath(path))
        return false;
    if (_isDirectoryAtPath(path) && !NSWorkspace::sharedWorkspace().isFilePackageAtPath(path))
        return true;
    return NSFileManager::defaultManager().isWritableFileAtPath(NSPath::stringByDeletingLastPathComponent(path)) && _appMatchesSearchCriteria(path);
}

void LocateSoftwarePane::openPanelDidEnd(NSOpenPanel* panel, int returnCode)
{
    if (returnCode != NSOKButton)
        return;
    // May be null or a record already listed. Sorting comes before selecting because it moves the
    // rows, and the view state comes last to show a table that was hidden while the list was
    // empty.
    const std::shared_ptr<AppInfo> app = _addAppWithPath(panel->filename());
    _sortApps();
    _selectApp(app);
    _updateViewState();
}

bool LocateSoftwarePane::_isAliasFileAtPath(const std::string&) const { return false; }

bool LocateSoftwarePane::_isReadonlyVolumeAtPath(const std::string& path) const
{
    struct statvfs info {};
    // When statvfs fails the path counts as not read-only, and the later tests decide.
    return statvfs(path.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

bool LocateSoftwarePane::_isDirectoryAtPath(const std::string& path) const
{
    bool folder = false;
    return NSFileManager::defaultManager().fileExistsAtPath(path, &folder) && folder;
}

// ---- leaving the page -----------------------------------------------------

bool LocateSoftwarePane::shouldExitPane(InstallerSectionDirection direction)
{
    // Going back needs no checks. Forward returns true only after the links are made; any other
    // outcome keeps the user on this page.
    if (direction != InstallerDirectionForward)
        return true;
    if (!selectedApp_)
        return false;
    if (!_isValidInstallationAtPath(selectedApp_->bundlePath())) {
        const std::string name = selectedApp_->displayName();
        const std::string folder = NSPath::stringByDeletingLastPathComponent(selectedApp_->bundlePath());
        alert("invalid", NSStringWithFormat(_localizedStringForKey("%@ does not appear to be installed correctly."), {name}),
              NSStringWithFormat(_localizedStringForKey(
                                     "The installation of %@ (located in %@) appears to be incomplete. Reinstalling may fix this problem."),
                                 {name, folder}));
        return false;
    }
    // Needed on its own, because _isValidInstallationAtPath accepts a copy when there are no
    // definitions. No alert is shown here; didEnterPane has shown one.
    if (!tessaryDefinitions_)
        return false;
    if (_createSymLinks())
        return true;
    alert("unknown", _localizedStringForKey("An unknown error has occurred."), _localizedStringForKey(""));
    return false;
}

void LocateSoftwarePane::didExitPane(InstallerSectionDirection direction)
{
    if (direction != InstallerDirectionBackward)
        return;
    _stopSearching();
    // Saved before the list is emptied, since _reloadTable then finds no row and clears
    // selectedApp_. _updateResults restores the choice after the next search.
    previousSelectedApp_ = selectedApp_;
    queryApps_.clear();
    _reloadTable();
    uiProgresIndicator_->stopAnimation();
}

bool LocateSoftwarePane::_isValidInstallationAtPath(const std::string& bundlePath) const
{
    bool present = false;
    const std::string datafile = tessaryDefinitions_ ? tessaryDefinitions_->stringForKey("TessaryLocateDatafile", &present) : std::string();
    if (!present)
        return true;
    // The data file is sought beside the bundle: for "/G/X.app" and "data/a" it is "/G/data/a".
    // Definitions without this key accept the copy unchecked.
    return Seekpane::DataFileExistsInFolder(NSPath::stringByDeletingLastPathComponent(bundlePath), datafile);
}

bool LocateSoftwarePane::_createSymLinkAtPath(const std::string& path, const std::string& pathContent)
{
    const std::string staging = section() && section()->installerState() ? section()->installerState()->stagingPath() : std::string();
    // Built for each link, so it reflects the current target, staging folder and selection; an
    // empty staging path is ignored by the guard. The selected bundle is passed so that a folder
    // holding it is not removed to make room for a link.
    const Seekpane::LinkGuard guard({targetPath(), staging}, selectedApp_ ? selectedApp_->bundlePath() : std::string());
    if (!guard.isAllowedLinkPath(path)) {
        NSLog("the link path %s is not below the target or staging folder: no link is made", path.c_str());
        return false;
    }
    // The parent folders must exist before the link can, and the old entry has to go first because
    // a symbolic link cannot be created over an existing name.
    guard.createFoldersAbove(path);
    guard.removeAt(path);
    return NSFileManager::defaultManager().createSymbolicLinkAtPath(path, pathContent);
}

// Makes the bundle link, the game folder link and the additional ones in that order. A key that is
// absent skips its link; the first link that fails ends the work, and those already made stay in
// place.
bool LocateSoftwarePane::_createSymLinks()
{
    if (!selectedApp_ || !tessaryDefinitions_)
        return false;
    const std::string bundlePath = selectedApp_->bundlePath();
    bool present = false;
    const std::string bundleLink = tessaryDefinitions_->stringForKey("TessaryLocateTargetGameBundleSymlink", &present);
    if (present && !_createSymLinkAtPath(bundleLink, bundlePath))
        return false;

    bool hasDepth = false;
    long long depth = tessaryDefinitions_->integerForKey("TessaryLocateGameBundleDepth", &hasDepth);
    if (!hasDepth)
        depth = 1;
    // For "/G/bin/X.app" a depth of 1 gives "/G/bin" and 2 gives "/G"; 0 or less leaves the bundle
    // path itself. The loop stops at "/" however large the depth is.
    std::string gameFolder = bundlePath;
    for (long long i = 0; i < depth && gameFolder != "/"; ++i)
        gameFolder = NSPath::stringByDeletingLastPathComponent(gameFolder);

    const std::string folderLink = tessaryDefinitions_->stringForKey("TessaryLocateTargetGameFolderSymlink", &present);
    if (present && !_createSymLinkAtPath(folderLink, gameFolder))
        return false;

    // The data files are looked up beside the bundle whatever the depth, while the links made for
    // them point at gameFolder.
    const std::string holder = NSPath::stringByDeletingLastPathComponent(bundlePath);
    for (const auto& entry : tessaryDefinitions_->dictionariesForKey("TessaryLocateAdditionalSymlinks")) {
        bool hasData = false, hasLink = false;
        const std::string datafile = entry->stringForKey("Datafile", &hasData);
        const std::string link = entry->stringForKey("Symlink", &hasLink);
        // An entry without both keys, or whose data file is not installed, is passed over and does
        // not count as a failure.
        if (!hasData || !hasLink || !Seekpane::DataFileExistsInFolder(holder, datafile))
            continue;
        if (!_createSymLinkAtPath(link, gameFolder))
            return false;
    }
    return true;
}

// ---- the library's entry ----------------------------------------------------

extern "C" __attribute__((visibility("default"))) InstallerPane* LocateSoftwarePane_create(std::shared_ptr<InstallerSection>* section)
{
    if (!section)
        return nullptr;
    // The caller's handle is copied, not taken over. Ownership of the pane passes to the caller,
    // who gives it back through LocateSoftwarePane_release; an empty section gives null.
    return LocateSoftwarePane::initWithSection(*section).release();
}

// Keeps the delete in the same library as the matching new; a null pane is harmless.
extern "C" __attribute__((visibility("default"))) void LocateSoftwarePane_release(InstallerPane* pane) { delete pane; }
