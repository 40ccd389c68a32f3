// Installer pages for a plug-in: the section a pane belongs to (its plug-in
// bundle and the installer's state with the target path) and the pane base
// whose entry and exit operations the installer calls.
#pragma once

#include "AppKit/NSView.h"

#include <memory>
#include <string>

enum InstallerSectionDirection { InstallerDirectionForward = 0, InstallerDirectionBackward = 1 };

// The target path, and the folder a patch script stages links in before it
// installs through them (empty when the installer gives none).
class InstallerState {
public:
    explicit InstallerState(std::string targetPath, std::string stagingPath = std::string())
        : targetPath_(std::move(targetPath)), stagingPath_(std::move(stagingPath)) {}
    const std::string& targetPath() const { return targetPath_; }
    const std::string& stagingPath() const { return stagingPath_; }

private:
    std::string targetPath_, stagingPath_;
};

class InstallerSection {
public:
    InstallerSection(std::shared_ptr<NSBundle> bundle, std::shared_ptr<InstallerState> state)
        : bundle_(std::move(bundle)), state_(std::move(state)) {}
    const std::shared_ptr<NSBundle>& bundle() const { return bundle_; }
    const std::shared_ptr<InstallerState>& installerState() const { return state_; }

private:
    std::shared_ptr<NSBundle> bundle_;
    std::shared_ptr<InstallerState> state_;
};

// The size of a pane's content view on the installer's page.
constexpr NSSize kInstallerPaneContentSize {560, 300};

class InstallerPane : public NSObject {
public:
    explicit InstallerPane(std::shared_ptr<InstallerSection> section) : section_(std::move(section)) {}
    ~InstallerPane() override = default;
    bool initWithSection() { return section_ != nullptr; } // false without a section

    const std::shared_ptr<InstallerSection>& section() const { return section_; }
    virtual std::string title() const { return std::string(); }
    virtual void willEnterPane(InstallerSectionDirection) {}
    virtual void didEnterPane(InstallerSectionDirection) {}
    virtual bool shouldExitPane(InstallerSectionDirection) { return true; }
    virtual void willExitPane(InstallerSectionDirection) {}
    virtual void didExitPane(InstallerSectionDirection) {}
    bool nextEnabled() const { return nextEnabled_; }
    void setNextEnabled(bool enabled) { nextEnabled_ = enabled; }
    bool previousEnabled() const { return previousEnabled_; }
    void setPreviousEnabled(bool enabled) { previousEnabled_ = enabled; }
    // The pane's views, laid out in kInstallerPaneContentSize; the installer
    // places the view on its page's window.
    const std::shared_ptr<NSView>& contentView() const { return contentView_; }

protected:
    void setContentView(std::shared_ptr<NSView> view) { contentView_ = std::move(view); }

private:
    std::shared_ptr<InstallerSection> section_;
    std::shared_ptr<NSView> contentView_;
    bool nextEnabled_ = true, previousEnabled_ = true;
};

// The C entry a pane library exports: its principal pane for the section
// (null when it cannot be made). The installer deletes it with the
// matching release entry.
extern "C" {
typedef InstallerPane* (*InstallerPaneCreateFunction)(std::shared_ptr<InstallerSection>* section);
typedef void (*InstallerPaneReleaseFunction)(InstallerPane* pane);
}
