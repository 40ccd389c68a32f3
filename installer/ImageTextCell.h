// The two-line list cell with an icon: a first line, a smaller grey second
// line and the icon at the row's left, each asked of the cell's data
// delegate (the cell itself, answering from its key paths, when none is set).
#pragma once

#include <AppKit/NSCell.h>

#include <memory>
#include <optional>
#include <string>

class ImageTextCell;

class ImageTextCellDataDelegate {
public:
    virtual ~ImageTextCellDataDelegate() = default;
    virtual std::shared_ptr<NSImage> iconForCell(ImageTextCell* cell, NSObject* data) = 0;           // iconForCell:data:
    virtual std::optional<std::string> primaryTextForCell(ImageTextCell* cell, NSObject* data) = 0;   // none: no line
    virtual std::optional<std::string> secondaryTextForCell(ImageTextCell* cell, NSObject* data) = 0; // none: no line
};

class ImageTextCell : public NSTextFieldCell, public ImageTextCellDataDelegate {
public:
    static std::shared_ptr<ImageTextCell> initTextCell(const std::string& text); // line-break mode 2
    explicit ImageTextCell(const std::string& text);
    std::shared_ptr<NSCell> copyWithZone() const override; // shares the delegate and key paths

    void setIconKeyPath(std::optional<std::string> keyPath) { iconKeyPath_ = std::move(keyPath); }
    void setPrimaryTextKeyPath(std::optional<std::string> keyPath) { primaryTextKeyPath_ = std::move(keyPath); }
    void setSecondaryTextKeyPath(std::optional<std::string> keyPath) { secondaryTextKeyPath_ = std::move(keyPath); }
    const std::optional<std::string>& iconKeyPath() const { return iconKeyPath_; }
    const std::optional<std::string>& primaryTextKeyPath() const { return primaryTextKeyPath_; }
    const std::optional<std::string>& secondaryTextKeyPath() const { return secondaryTextKeyPath_; }
    void setDataDelegate(std::shared_ptr<ImageTextCellDataDelegate> delegate) { delegate_ = std::move(delegate); }
    ImageTextCellDataDelegate* dataDelegate(); // the cell itself when none is set

    // Highlighted, and the view is its window's first responder in the key window.
    bool isHighlightedInView(NSView* view) const;

    std::shared_ptr<NSImage> iconForCell(ImageTextCell* cell, NSObject* data) override;
    std::optional<std::string> primaryTextForCell(ImageTextCell* cell, NSObject* data) override;
    std::optional<std::string> secondaryTextForCell(ImageTextCell* cell, NSObject* data) override;

    void drawWithFrame(NSRect frame, NSView* view) override;

private:
    std::shared_ptr<ImageTextCellDataDelegate> delegate_;
    std::optional<std::string> iconKeyPath_, primaryTextKeyPath_, secondaryTextKeyPath_;
};
