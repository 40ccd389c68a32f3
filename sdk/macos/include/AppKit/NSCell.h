// Cells: the object drawn in a table row, with its highlight and text style.
#pragma once

#include "AppKit/NSView.h"

#include <memory>
#include <string>

// Holds what a table needs to draw one entry: a shared value, a highlight flag and a line break
// mode, with drawing left to derived classes, as the base draws nothing. Code holding a base
// pointer duplicates a cell through the virtual copyWithZone, so each derived class with members
// of its own must override it. A copy is shallow: both cells point to the same value object until
// one is given another.
class NSCell : public NSObject {
public:
    NSCell() = default;
    NSCell(const NSCell&) = default;
    ~NSCell() override = default;
    virtual std::shared_ptr<NSCell> copyWithZone() const { return std::make_shared<NSCell>(*this); }

    const std::shared_ptr<NSObject>& objectValue() const { return objectValue_; }
    void setObjectValue(std::shared_ptr<NSObject> value) { objectValue_ = std::move(value); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    virtual void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }
    virtual void drawWithFrame(NSRect, NSView*) {}

private:
    std::shared_ptr<NSObject> objectValue_;
    bool highlighted_ = false;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
};

// A one-line text cell; its value's "description" key path is the text.
class NSTextFieldCell : public NSCell {
public:
    NSTextFieldCell() = default;
    explicit NSTextFieldCell(const std::string& text) : text_(text) {}
    // Without this override the base version would copy only the NSCell part, losing the text, the
    // colour and the drawing.
    std::shared_ptr<NSCell> copyWithZone() const override { return std::make_shared<NSTextFieldCell>(*this); }
    const std::string& stringValue() const { return text_; }
    void setStringValue(const std::string& text) { text_ = text; }
    NSColor textColor() const { return textColour_; }
    void setTextColor(NSColor colour) { textColour_ = colour; }
    void drawWithFrame(NSRect frame, NSView* view) override;

private:
    std::string text_;
    NSColor textColour_ = NSColor::textColor();
};
