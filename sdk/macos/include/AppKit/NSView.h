// Views, windows and controls for the Installer pane, drawn through the
// graphics context below. Every view is flipped (y runs down); its frame is
// in its superview's coordinates, and it draws and takes mouse points in its
// own (bounds: origin 0, 0). The drawing itself goes to a sink
// that the program showing the window installs (Dear ImGui over OpenGL in
// the installer host); without one nothing is drawn and text is measured
// with a fixed advance.
#pragma once

#include "Foundation/Foundation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct NSColor {
    float r = 0, g = 0, b = 0, a = 1;
    static NSColor blackColor() { return {0, 0, 0, 1}; }
    static NSColor textColor() { return {0, 0, 0, 1}; }
    static NSColor whiteColor() { return {1, 1, 1, 1}; }
    static NSColor alternateSelectedControlTextColor() { return {1, 1, 1, 1}; }
    static NSColor disabledControlTextColor() { return {0.5f, 0.5f, 0.5f, 1}; }
    static NSColor selectedRowBackgroundColor() { return {0.22f, 0.46f, 0.84f, 1}; }   // key window
    static NSColor secondarySelectedRowColor() { return {0.78f, 0.78f, 0.78f, 1}; }   // not key
};

// Line-break modes, as Cocoa numbers them.
enum NSLineBreakMode { NSLineBreakByWordWrapping = 0, NSLineBreakByCharWrapping = 1, NSLineBreakByClipping = 2,
                       NSLineBreakByTruncatingHead = 3, NSLineBreakByTruncatingTail = 4, NSLineBreakByTruncatingMiddle = 5 };
enum NSCompositingOperation { NSCompositeCopy = 1, NSCompositeSourceOver = 2 };
enum NSImageInterpolation { NSImageInterpolationDefault = 0, NSImageInterpolationNone = 1, NSImageInterpolationLow = 2, NSImageInterpolationHigh = 3 };

// An RGBA image held in memory, rows top down.
class NSImage {
public:
    NSImage(int width, int height, std::vector<uint8_t> rgba) : width_(width), height_(height), rgba_(std::move(rgba)) {}
    NSSize size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    // Draws the part `from` of the image into `rect` of the current context.
    void drawInRect(NSRect rect, NSRect from, NSCompositingOperation op, float fraction) const;

private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
};

// Text attributes for drawing a string.
struct NSStringAttributes {
    float fontSize = 13; // the system font
    NSColor colour;
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
};
void NSStringDrawInRect(const std::string& text, NSRect rect, const NSStringAttributes& attributes);
// The text as it fits the width under the mode: clipped, or with "..." at the head, middle or tail.
std::string NSStringFittedToWidth(const std::string& text, float width, float fontSize, NSLineBreakMode mode);
float NSStringWidth(const std::string& text, float fontSize);
void NSRectFill(NSRect rect, NSColor colour);
void NSFrameRect(NSRect rect, NSColor colour);

// The current graphics state: a transform of a translation and a scale
// (enough for flipping a picture), and the image interpolation.
class NSGraphicsContext {
public:
    static NSGraphicsContext& currentContext();
    void saveGraphicsState();
    void restoreGraphicsState();
    void translate(float x, float y);
    void scale(float x, float y);
    NSPoint apply(NSPoint p) const { return {p.x * sx_ + tx_, p.y * sy_ + ty_}; }
    bool flipsY() const { return sy_ < 0; }
    NSImageInterpolation imageInterpolation() const { return interpolation_; }
    void setImageInterpolation(NSImageInterpolation i) { interpolation_ = i; }
    void reset();

private:
    struct State {
        float tx, ty, sx, sy;
        NSImageInterpolation interpolation;
    };
    float tx_ = 0, ty_ = 0, sx_ = 1, sy_ = 1;
    NSImageInterpolation interpolation_ = NSImageInterpolationDefault;
    std::vector<State> saved_;
};

class NSWindow;

class NSView : public NSObject {
public:
    explicit NSView(NSRect frame) : frame_(frame) {}
    ~NSView() override = default;
    NSRect frame() const { return frame_; }
    NSRect bounds() const { return NSMakeRect(0, 0, frame_.size.width, frame_.size.height); }
    void setFrame(NSRect frame) { frame_ = frame; }
    NSView* superview() const { return superview_; }
    NSPoint convertPointFromWindow(NSPoint point) const;
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    virtual bool isFlipped() const { return true; }
    NSWindow* window() const { return window_; }
    void addSubview(std::shared_ptr<NSView> view);
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }

    void display();                           // this view, then its visible subviews, each moved to its frame
    virtual void drawRect(NSRect) {}          // in bounds coordinates
    NSView* hitTest(NSPoint point);           // the deepest visible view under the point (superview coordinates)
    virtual void mouseDown(NSPoint, int) {}   // own coordinates, click count
    virtual bool keyDown(const std::string&) { return false; } // "up", "down", "return", ...; true when handled
    virtual bool acceptsFirstResponder() const { return false; }

private:
    friend class NSWindow;
    void setWindow(NSWindow* window);
    NSRect frame_;
    bool hidden_ = false;
    NSWindow* window_ = nullptr;
    NSView* superview_ = nullptr;
    std::vector<std::shared_ptr<NSView>> subviews_;
};

class NSWindow {
public:
    explicit NSWindow(NSSize size);
    NSView& contentView() { return *content_; }
    NSSize size() const { return size_; }
    bool isKeyWindow() const { return key_; }
    void setKeyWindow(bool key) { key_ = key; }
    NSView* firstResponder() const { return firstResponder_; }
    bool makeFirstResponder(NSView* view);
    void display();                                     // fills the background, draws the views and the sheet
    void sendMouseDown(NSPoint point, int clickCount);  // window coordinates; to the sheet when one is shown
    void sendKeyDown(const std::string& key);           // to the sheet, else the first responder
    void beginSheet(std::shared_ptr<NSView> sheet);     // shown over the content, taking its events
    void endSheet();
    NSView* attachedSheet() const { return sheet_.get(); }

private:
    NSSize size_;
    std::shared_ptr<NSView> content_;
    std::shared_ptr<NSView> sheet_;
    NSView* firstResponder_ = nullptr;
    bool key_ = true;
};

class NSControl : public NSView {
public:
    using NSView::NSView;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    void performClick();                       // the action, when enabled

private:
    bool enabled_ = true;
    std::string title_;
    std::function<void()> action_;
};

class NSButton : public NSControl {
public:
    using NSControl::NSControl;
    void setDefault(bool isDefault) { default_ = isDefault; }
    void drawRect(NSRect) override;
    void mouseDown(NSPoint, int) override { performClick(); }

private:
    bool default_ = false;
};

class NSTextField : public NSControl {
public:
    using NSControl::NSControl;
    void setFontSize(float size) { fontSize_ = size; }
    void drawRect(NSRect) override;

private:
    float fontSize_ = 13;
};

class NSProgressIndicator : public NSView {
public:
    using NSView::NSView;
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    void drawRect(NSRect) override; // a spinning wheel while animating

private:
    bool animating_ = false;
};

// An alert panel (over the stand-in's alert box): 1 for the default button,
// 0 for the alternate, -1 for the other (Cocoa's NSAlert return values).
int NSRunAlertPanel(const std::string& title, const std::string& message, const std::string& defaultButton,
                    const std::string& alternateButton, const std::string& otherButton);

// A menu item as validateMenuItem: sees it: its action's name.
struct NSMenuItem {
    std::string action;
};
