// The installer page that finds the installed copies of a product on the
// target volume, lets the user pick one (or browse for one), checks that it
// is complete and, before the installer moves on, makes the symbolic links
// the package installs its payload through. What to look for and which links
// to make come from "TessaryDefinitions.plist" in the package's Resources.
#pragma once

#include "installer/AppInfo.h"
#include "installer/ImageTextCell.h"
#include "installer/TransparentTableView.h"

#include <AppKit/NSOpenPanel.h>
#include <Foundation/NSMetadata.h>
#include <InstallerPlugins/InstallerPane.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class LocateSoftwarePane : public InstallerPane,
                           public NSTableDataSource,
                           public NSTableViewDelegate,
                           public ImageTextCellDataDelegate,
                           public NSOpenPanelDelegate {
public:
    // initWithSection: (null when the base refuses the section).
    static std::unique_ptr<LocateSoftwarePane> initWithSection(std::shared_ptr<InstallerSection> section);
    explicit LocateSoftwarePane(std::shared_ptr<InstallerSection> section);
    ~LocateSoftwarePane() override;

    std::string title() const override;
    void didEnterPane(InstallerSectionDirection direction) override;
    bool shouldExitPane(InstallerSectionDirection direction) override;
    void didExitPane(InstallerSectionDirection direction) override;

    void awakeFromNib();
    void otherPressed();
    void revealSelection();
    bool validateMenuItem(const NSMenuItem& item) const;

    int numberOfRowsInTableView(NSTableView* table) override;
    std::shared_ptr<NSObject> tableViewObjectValue(NSTableView* table, NSTableColumn* column, int row) override;
    void tableViewSelectionDidChange(NSTableView* table) override;
    std::string tableViewToolTip(NSTableView* table, NSCell* cell, NSRect rect, NSTableColumn* column, int row, NSPoint mouse) override;

    std::shared_ptr<NSImage> iconForCell(ImageTextCell* cell, NSObject* data) override;
    std::optional<std::string> primaryTextForCell(ImageTextCell* cell, NSObject* data) override;
    std::optional<std::string> secondaryTextForCell(ImageTextCell* cell, NSObject* data) override;

    bool panelShouldShowFilename(NSOpenPanel* panel, const std::string& filename) override;
    void openPanelDidEnd(NSOpenPanel* panel, int returnCode);

    // The outlets and state, for the installer's page and for tests.
    TransparentTableView* uiTableView() const { return uiTableView_.get(); }
    NSButton* uiOtherButton() const { return uiOtherButton_.get(); }
    NSProgressIndicator* uiProgresIndicator() const { return uiProgresIndicator_.get(); }
    NSTextField* uiNothingFound() const { return uiNothingFound_.get(); }
    const std::vector<std::shared_ptr<AppInfo>>& queryApps() const { return queryApps_; }
    const std::shared_ptr<AppInfo>& selectedApp() const { return selectedApp_; }
    NSMetadataQuery* query() const { return query_.get(); }

    // Internal operations.
    std::string _localizedStringForKey(const std::string& key) const;
    static std::string _pathVolume(const std::string& path);
    std::string settingsPath() const;
    bool _appMatchesSearchCriteria(const std::string& path);
    std::shared_ptr<AppInfo> _addAppWithPath(const std::string& path);
    bool _isValidInstallationAtPath(const std::string& bundlePath) const;
    bool _createSymLinks();

private:
    void loadInterface();
    void _queryNotification(const NSNotification& notification);
    void _updateNextButtonState();
    void _updateViewState();
    std::shared_ptr<AppInfo> preferredApp();
    void _sortApps();
    void _reloadTable(); // reloadData and noteNumberOfRowsChanged, keeping the selected record selected
    void _selectApp(const std::shared_ptr<AppInfo>& app);
    bool _startSearching();
    void _stopSearching();
    void _updateResults();
    bool _createSymLinkAtPath(const std::string& path, const std::string& pathContent);
    bool _isAliasFileAtPath(const std::string& path) const;
    bool _isReadonlyVolumeAtPath(const std::string& path) const;
    bool _isDirectoryAtPath(const std::string& path) const;
    void alert(const std::string& titleKey, const std::string& title, const std::string& message);
    std::string targetPath() const;

    std::shared_ptr<TransparentTableView> uiTableView_;
    std::shared_ptr<NSButton> uiOtherButton_;
    std::shared_ptr<NSProgressIndicator> uiProgresIndicator_;
    std::shared_ptr<NSTextField> uiNothingFound_;
    std::vector<std::shared_ptr<AppInfo>> queryApps_;
    std::unique_ptr<NSMetadataQuery> query_;
    std::optional<std::string> searchIdentifier_, searchAppName_;
    std::shared_ptr<AppInfo> selectedApp_, previousSelectedApp_, preferredApp_;
    bool preferredComputed_ = false;
    std::shared_ptr<NSDictionary> tessaryDefinitions_;
};

// Alias resolution for paths (the QEL category on strings): no aliases exist
// here, so the path comes back unchanged.
std::string stringByResolvingAliasesInPathAllowingUserInterface(const std::string& path, bool allowUserInterface);
