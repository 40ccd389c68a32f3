// Plays the installer's part for the pane in tests: opens the library, makes
// the pane for a section holding the tree's package bundle and target, puts
// its view on a window and calls the entry and exit operations.
#pragma once

#include "installer/LocateSoftwarePane.h"
#include "installer/tests/SeekpaneTree.h"

#include <memory>
#include <string>
#include <vector>

namespace SeekpaneTest {

// Owns the library, the window and one pane for the length of a test. Only the constructor and
// destructor check for a missing pane; the other operations use the pointer directly, so a pane
// must have been made before they are called.
class PaneHost {
public:
    PaneHost(const Tree& tree, const std::string& bundle, const std::string& target, const std::string& staging = "")
        : window_({kInstallerPaneContentSize.width, kInstallerPaneContentSize.height})
    {
        if (!library_.create)
            return;
        auto section = std::make_shared<InstallerSection>(NSBundle::bundleWithPath(bundle), std::make_shared<InstallerState>(target, staging));
        InstallerPane* made = library_.create(&section);
        pane_ = dynamic_cast<LocateSoftwarePane*>(made);
        if (pane_)
            window_.contentView().addSubview(pane_->contentView());
        (void)tree;
    }
    // The pane goes back through the library's own release function while library and window are
    // still alive, since members are destroyed only after this body.
    ~PaneHost()
    {
        if (pane_)
            library_.release(pane_);
    }

    LocateSoftwarePane* pane() const { return pane_; }
    NSWindow& window() { return window_; }

    bool enter(InstallerSectionDirection direction = InstallerDirectionForward)
    {
        pane_->didEnterPane(direction);
        return RunUntilGathered(pane_->query());
    }
    // Calls didExitPane only when shouldExitPane agrees, so a refusal leaves the pane on its page
    // and the test can try again.
    bool next()
    {
        if (!pane_->shouldExitPane(InstallerDirectionForward))
            return false;
        pane_->didExitPane(InstallerDirectionForward);
        return true;
    }
    // Going back ignores the pane's answer and always completes the exit.
    void back()
    {
        pane_->shouldExitPane(InstallerDirectionBackward);
        pane_->didExitPane(InstallerDirectionBackward);
    }
    std::vector<std::string> listed() const
    {
        std::vector<std::string> paths;
        for (const auto& app : pane_->queryApps())
            paths.push_back(app->bundlePath());
        return paths;
    }
    std::string selected() const { return pane_->selectedApp() ? pane_->selectedApp()->bundlePath() : std::string(); }
    // Selects through the table as a click would, which relies on queryApps() having the order of
    // the table's rows. Gives false if the path is not listed.
    bool select(const std::string& bundlePath)
    {
        const auto& apps = pane_->queryApps();
        for (size_t i = 0; i < apps.size(); ++i)
            if (apps[i]->bundlePath() == bundlePath) {
                pane_->uiTableView()->selectRow(static_cast<int>(i), false);
                return true;
            }
        return false;
    }

private:
    // Declared first and so destroyed last: the library stays open until the window is gone.
    PaneLibrary library_;
    NSWindow window_;
    LocateSoftwarePane* pane_ = nullptr;
};

} // namespace SeekpaneTest
