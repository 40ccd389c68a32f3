// Views, controls, cells and tables drawn through the drawing sink that the
// showing program installs (CocoaDrawingSink.h); alerts through the
// stand-in's alert box (SDL message boxes, or printed without a display).
#include "AppKit/NSTableView.h"

#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/CocoaDrawingSink.h"

#include <algorithm>
#include <cmath>

namespace {

// Null until a sink is installed, and the drawing calls below then do nothing. The pointer is
// borrowed, so the sink must stay alive until another, or null, replaces it.
const MacStandIn::CocoaDrawingSink* gSink = nullptr;

// Maps two opposite corners through the current transform. Under a negative scale the far corner
// lands before the near one, so min picks the origin and fabs keeps the size positive.
NSRect ToWindow(NSRect rect)
{
    const NSGraphicsContext& context = NSGraphicsContext::currentContext();
    const NSPoint a = context.apply(rect.origin);
    const NSPoint b = context.apply({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height});
    return NSMakeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// Code points of UTF-8 text as byte ranges, so truncation never splits one.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        // Bytes of the form 10xxxxxx continue the previous character: "é" is C3 A9, so n grows to
        // 2 and both bytes stay together. A stray continuation byte at the start still becomes one
        // entry, so the loop always advances.
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Joins the half-open range from..to; equal ends give an empty string.
std::string Joined(const std::vector<std::string>& chars, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += chars[i];
    return out;
}

} // namespace

namespace MacStandIn {

void SetCocoaDrawingSink(const CocoaDrawingSink* sink) { gSink = sink; }
const CocoaDrawingSink* CocoaDrawing() { return gSink; }

} // namespace MacStandIn

// ---- graphics -------------------------------------------------------------

NSGraphicsContext& NSGraphicsContext::currentContext()
{
    // One context is shared by the whole program, so a transform left unbalanced in one view would
    // shift whatever is drawn next.
    static NSGraphicsContext context;
    return context;
}

void NSGraphicsContext::saveGraphicsState() { saved_.push_back({tx_, ty_, sx_, sy_, interpolation_}); }

void NSGraphicsContext::restoreGraphicsState()
{
    // An unmatched restore is ignored and leaves the transform as it is.
    if (saved_.empty())
        return;
    const State s = saved_.back();
    saved_.pop_back();
    tx_ = s.tx, ty_ = s.ty, sx_ = s.sx, sy_ = s.sy, interpolation_ = s.interpolation;
}

void NSGraphicsContext::translate(float x, float y)
{
    // The offset is given in the current scaled units: after scale(2, 2), translate(10, 0) moves
    // the origin by 20 window units. Translating and then scaling therefore gives a different
    // result from scaling first.
    tx_ += x * sx_;
    ty_ += y * sy_;
}

void NSGraphicsContext::scale(float x, float y)
{
    sx_ *= x;
    sy_ *= y;
}

void NSGraphicsContext::reset()
{
    tx_ = ty_ = 0;
    sx_ = sy_ = 1;
    interpolation_ = NSImageInterpolationDefault;
    // Saved states go too, so a save left open in one frame cannot be restored in the next.
    saved_.clear();
}

void NSImage::drawInRect(NSRect rect, NSRect from, NSCompositingOperation, float fraction) const
{
    // A flipped view (all of ours) shows an image upside down unless the
    // context flips it back, as Cocoa does.
    if (gSink)
        gSink->drawImage(gSink->data, *this, ToWindow(rect), from, !NSGraphicsContext::currentContext().flipsY(), fraction);
}

float NSStringWidth(const std::string& text, float fontSize)
{
    if (gSink)
        return gSink->textWidth(gSink->data, text, fontSize);
    // Without a sink the width is an estimate of 7 units per code point at size 13: four
    // characters give 28 at size 13 and 56 at size 26. Layout code thus gets usable numbers with
    // no display.
    return static_cast<float>(Characters(text).size()) * 7.0f * fontSize / 13.0f;
}

// Shortens text by trying ever fewer characters beside the dots and measuring each candidate.
// Modes ordered before the truncating ones return the text whole, even when it is too wide.
std::string NSStringFittedToWidth(const std::string& text, float width, float fontSize, NSLineBreakMode mode)
{
    if (mode < NSLineBreakByTruncatingHead || NSStringWidth(text, fontSize) <= width)
        return text;
    const std::vector<std::string> chars = Characters(text);
    const std::string dots = "...";
    // The longest kept part that fits with the dots.
    for (size_t keep = chars.size(); keep-- > 0;) {
        std::string candidate;
        if (mode == NSLineBreakByTruncatingHead)
            candidate = dots + Joined(chars, chars.size() - keep, chars.size());
        else if (mode == NSLineBreakByTruncatingTail)
            candidate = Joined(chars, 0, keep) + dots;
        else
            candidate = Joined(chars, 0, (keep + 1) / 2) + dots + Joined(chars, chars.size() - keep / 2, chars.size());
        if (NSStringWidth(candidate, fontSize) <= width || keep == 0)
            return candidate;
    }
    return dots;
}

void NSStringDrawInRect(const std::string& text, NSRect rect, const NSStringAttributes& attributes)
{
    if (!gSink || text.empty())
        return;
    // Fitting uses the width in the view's own units, before ToWindow applies the transform.
    const std::string shown = NSStringFittedToWidth(text, rect.size.width, attributes.fontSize, attributes.lineBreakMode);
    gSink->drawText(gSink->data, shown, ToWindow(rect), attributes.fontSize, attributes.colour);
}

void NSRectFill(NSRect rect, NSColor colour)
{
    if (gSink)
        gSink->fillRect(gSink->data, ToWindow(rect), colour);
}

void NSFrameRect(NSRect rect, NSColor colour)
{
    if (gSink)
        gSink->frameRect(gSink->data, ToWindow(rect), colour);
}

// ---- views and windows ----------------------------------------------------

NSPoint NSView::convertPointFromWindow(NSPoint point) const
{
    // Takes off the frame origin of this view and of its ancestors up to the root, the reverse of
    // the translations that display() stacks up.
    for (const NSView* v = this; v; v = v->superview_)
        point = {point.x - v->frame_.origin.x, point.y - v->frame_.origin.y};
    return point;
}

// The parent shares ownership of the child, while the child keeps a plain pointer back. The view
// must not be null, and it takes over the parent's window at once, along with its own subviews.
void NSView::addSubview(std::shared_ptr<NSView> view)
{
    view->superview_ = this;
    view->setWindow(window_);
    subviews_.push_back(std::move(view));
}

void NSView::setWindow(NSWindow* window)
{
    window_ = window;
    for (const auto& sub : subviews_)
        sub->setWindow(window);
}

// Draws the view first and then its subviews in the order they were added, so later ones cover
// earlier ones. A hidden view hides its whole subtree.
void NSView::display()
{
    if (hidden_)
        return;
    NSGraphicsContext& context = NSGraphicsContext::currentContext();
    context.saveGraphicsState();
    // Moves the origin to this view's corner, so drawRect and the subviews work in local
    // coordinates. The matching restore keeps the move from reaching the siblings.
    context.translate(frame_.origin.x, frame_.origin.y);
    drawRect(bounds());
    for (const auto& sub : subviews_)
        sub->display();
    context.restoreGraphicsState();
}

// Takes the point in the parent's coordinates and returns the deepest visible view under it. A
// child that sticks out of its parent's frame gets no hits there.
NSView* NSView::hitTest(NSPoint point)
{
    if (hidden_ || !NSPointInRect(point, frame_))
        return nullptr;
    const NSPoint local {point.x - frame_.origin.x, point.y - frame_.origin.y};
    // Goes from last to first, the reverse of drawing order, so the view seen on top gets the
    // click.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (NSView* hit = (*it)->hitTest(local))
            return hit;
    return this;
}

NSWindow::NSWindow(NSSize size) : size_(size), content_(std::make_shared<NSView>(NSMakeRect(0, 0, size.width, size.height)))
{
    // Views keep this raw address, so the window object must stay at the same place while its
    // views are in use.
    content_->setWindow(this);
}

bool NSWindow::makeFirstResponder(NSView* view)
{
    // A refusal leaves the old first responder in place; null clears it without asking a view.
    if (view && !view->acceptsFirstResponder())
        return false;
    firstResponder_ = view;
    return true;
}

void NSWindow::display()
{
    // Starts the frame from the identity transform, whatever an earlier drawing left behind.
    NSGraphicsContext::currentContext().reset();
    NSRectFill(NSMakeRect(0, 0, size_.width, size_.height), {0.93f, 0.93f, 0.93f, 1});
    content_->display();
    if (sheet_) {
        // The dimming goes over the finished content and under the sheet, so the order of these
        // calls matters.
        NSRectFill(NSMakeRect(0, 0, size_.width, size_.height), {0, 0, 0, 0.25f});
        sheet_->display();
    }
}

void NSWindow::sendMouseDown(NSPoint point, int clickCount)
{
    // While a sheet is up it is the root for clicks, so the content below gets none and a click
    // beside the sheet hits nothing. The shared pointer copy keeps the root alive if the handler
    // ends the sheet.
    const std::shared_ptr<NSView> root = sheet_ ? sheet_ : content_;
    NSView* hit = root->hitTest(point);
    if (!hit)
        return;
    // Focus moves before the click is delivered, so the handler already sees its view as first
    // responder. Views that decline focus still get the click.
    if (hit->acceptsFirstResponder())
        makeFirstResponder(hit);
    hit->mouseDown(hit->convertPointFromWindow(point), clickCount);
}

void NSWindow::sendKeyDown(const std::string& key)
{
    // The sheet itself gets the key, not the first responder, which may still be a view in the
    // content underneath.
    if (sheet_) {
        sheet_->keyDown(key);
        return;
    }
    if (firstResponder_)
        firstResponder_->keyDown(key);
}

void NSWindow::beginSheet(std::shared_ptr<NSView> sheet)
{
    sheet_ = std::move(sheet);
    sheet_->setWindow(this);
}

void NSWindow::endSheet()
{
    // Views of the sheet may outlive it through other owners, so their window pointers are cleared
    // before the sheet is let go.
    if (sheet_)
        sheet_->setWindow(nullptr);
    sheet_.reset();
}

void NSControl::performClick()
{
    if (enabled_ && action_) {
        // Without the copy, an action that assigns a new one would destroy the function object
        // while it runs.
        const auto action = action_; // the action may replace itself
        action();
    }
}

void NSButton::drawRect(NSRect bounds)
{
    const bool blue = default_ && isEnabled();
    NSRectFill(bounds, blue ? NSColor {0.20f, 0.45f, 0.85f, 1} : NSColor {0.98f, 0.98f, 0.98f, 1});
    NSFrameRect(bounds, {0.55f, 0.55f, 0.55f, 1});
    const float width = NSStringWidth(title(), 13);
    const NSColor text = !isEnabled() ? NSColor::disabledControlTextColor() : blue ? NSColor::whiteColor() : NSColor::textColor();
    // Centres the title, but starts it no further left than 2 units. In a button 100 wide a 60
    // wide title starts at 20, and a 120 wide one at 2, shortened in the middle to fit 96.
    NSStringDrawInRect(title(), NSMakeRect(std::max(2.0f, (bounds.size.width - width) / 2), (bounds.size.height - 13) / 2,
                                           bounds.size.width - 4, 16),
                       {13, text, NSLineBreakByTruncatingMiddle});
}

void NSTextField::drawRect(NSRect bounds)
{
    // Word-wrapped lines from the top.
    std::vector<std::string> lines;
    std::string line, word;
    // Moves the pending word to the current line, or starts a new line when the two together would
    // be too wide. A single word wider than the field keeps its own line and is not broken. Since
    // empty words are skipped, runs of spaces shrink to one.
    const auto flushWord = [&]() {
        if (word.empty())
            return;
        const std::string tried = line.empty() ? word : line + " " + word;
        if (!line.empty() && NSStringWidth(tried, fontSize_) > bounds.size.width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tried;
        }
        word.clear();
    };
    for (char c : title()) {
        if (c == ' ' || c == '\n') {
            flushWord();
            if (c == '\n') {
                // The line is pushed even when empty, so two newlines in a row leave a blank line.
                lines.push_back(line);
                line.clear();
            }
        } else {
            word += c;
        }
    }
    flushWord();
    if (!line.empty())
        lines.push_back(line);
    const float lineHeight = fontSize_ + 4;
    for (size_t i = 0; i < lines.size(); ++i)
        NSStringDrawInRect(lines[i], NSMakeRect(0, static_cast<float>(i) * lineHeight, bounds.size.width, lineHeight),
                           {fontSize_, isEnabled() ? NSColor::textColor() : NSColor::disabledControlTextColor(), NSLineBreakByClipping});
}

void NSProgressIndicator::drawRect(NSRect bounds)
{
    if (!animating_)
        return;
    // Counts draws, not time, and is shared by the animating indicators, so two on screen advance
    // it twice per frame.
    static unsigned frame = 0;
    ++frame;
    const float cx = bounds.size.width / 2, cy = bounds.size.height / 2, r = std::min(cx, cy) - 2;
    for (int spoke = 0; spoke < 8; ++spoke) {
        const float angle = static_cast<float>(spoke) * 0.785398f;
        // The shade runs from 0 to 0.7 around the eight spokes and shifts by one spoke every four
        // counts. With frame 8, spoke 0 gets (2 + 0) % 8 / 10 = 0.2.
        const float shade = ((frame / 4 + static_cast<unsigned>(spoke)) % 8) / 10.0f;
        NSRectFill(NSMakeRect(cx + std::cos(angle) * r * 0.7f - 1.5f, cy + std::sin(angle) * r * 0.7f - 1.5f, 3, 3),
                   {shade, shade, shade, 1});
    }
}

int NSRunAlertPanel(const std::string& title, const std::string& message, const std::string& defaultButton,
                    const std::string& alternateButton, const std::string& otherButton)
{
    MacStandIn::AlertBox alert;
    alert.type = 2;
    alert.title = title;
    alert.text = message;
    alert.defaultButton = defaultButton;
    alert.cancelButton = alternateButton;
    alert.otherButton = otherButton;
    const int item = MacStandIn::RunAlertBox(alert);
    // Turns the box's item numbers into the panel's results: item 1, the default button, gives 1;
    // item 2, the alternate, gives 0; whatever else comes back gives -1.
    return item == 1 ? 1 : item == 2 ? 0 : -1;
}

// ---- cells and tables -----------------------------------------------------

void NSTextFieldCell::drawWithFrame(NSRect frame, NSView*)
{
    std::string text = text_;
    if (objectValue()) {
        // The object's description replaces the cell's own text for this drawing. If the result is
        // not a string, the cell's own text is shown.
        const NSKeyValue value = objectValue()->valueForKeyPath("description");
        if (const auto* s = std::get_if<std::string>(&value))
            text = *s;
    }
    NSStringDrawInRect(text, NSMakeRect(frame.origin.x + 4, frame.origin.y + (frame.size.height - 14) / 2, frame.size.width - 8, 16),
                       {13, isHighlighted() ? NSColor::alternateSelectedControlTextColor() : textColour_, lineBreakMode()});
}

NSTableView::NSTableView(NSRect frame) : NSView(frame) {}

// Asks for the row count again and brings the selection and scroll position back into range. The
// selection is kept by index, not by content, and a negative count is treated as 0.
void NSTableView::reloadData()
{
    rows_ = dataSource_ ? std::max(0, dataSource_->numberOfRowsInTableView(this)) : 0;
    if (selected_ >= rows_)
        setSelection(-1);
    // The furthest scroll puts the last row at the bottom edge: 10 rows of 20 in a height of 150
    // allow 50. When the rows fit, it is 0.
    const float most = std::max(0.0f, static_cast<float>(rows_) * rowHeight_ - frame().size.height);
    scroll_ = std::clamp(scroll_, 0.0f, most);
}

void NSTableView::noteNumberOfRowsChanged() { reloadData(); }

void NSTableView::setSelection(int row)
{
    // Selecting the same row again does not notify the delegate, so a delegate that repeats the
    // selection in its handler causes no endless recursion.
    if (row == selected_)
        return;
    selected_ = row;
    if (delegate_)
        delegate_->tableViewSelectionDidChange(this);
}

void NSTableView::selectRow(int row, bool)
{
    // Out-of-range rows are ignored and do not clear the selection; deselectAll does that.
    if (row >= 0 && row < rows_)
        setSelection(row);
}

void NSTableView::deselectAll() { setSelection(-1); }

NSRect NSTableView::rectOfRow(int row) const
{
    return NSMakeRect(0, static_cast<float>(row) * rowHeight_ - scroll_, frame().size.width, rowHeight_);
}

int NSTableView::rowAtPoint(NSPoint point) const
{
    if (point.x < 0 || point.x >= frame().size.width || point.y < 0 || point.y >= frame().size.height)
        return -1;
    // Adds the scroll offset before dividing: with rows of 20 and a scroll of 30, a click at y 15
    // is at 45 and gives row 2. Points below the last row give -1.
    const int row = static_cast<int>(std::floor((point.y + scroll_) / rowHeight_));
    return row >= 0 && row < rows_ ? row : -1;
}

void NSTableView::scrollRowToVisible(int row)
{
    if (row < 0 || row >= rows_)
        return;
    const float top = static_cast<float>(row) * rowHeight_, height = frame().size.height;
    // Scrolls by the smallest amount that shows the row: up until its top meets the upper edge, or
    // down until its bottom meets the lower one. A row already in full view moves nothing.
    if (top < scroll_)
        scroll_ = top;
    else if (top + rowHeight_ > scroll_ + height)
        scroll_ = top + rowHeight_ - height;
}

std::string NSTableView::toolTipAtPoint(NSPoint point)
{
    const int row = rowAtPoint(point);
    if (row < 0 || !delegate_ || columns_.empty())
        return std::string();
    return delegate_->tableViewToolTip(this, columns_[0]->dataCell().get(), rectOfRow(row), columns_[0].get(), row, point);
}

void NSTableView::drawBackgroundInClipRect(NSRect clip) { NSRectFill(clip, NSColor::whiteColor()); }

void NSTableView::drawRect(NSRect bounds)
{
    drawBackgroundInClipRect(bounds);
    if (!dataSource_ || columns_.empty())
        return;
    const bool active = window() && window()->isKeyWindow() && window()->firstResponder() == this;
    for (int row = 0; row < rows_; ++row) {
        const NSRect rect = rectOfRow(row);
        // Rows cut by the upper or lower edge are left out whole, as nothing here clips them. The
        // half unit keeps a last row that misses the edge by a rounding error.
        if (rect.origin.y < 0 || rect.origin.y + rect.size.height > bounds.size.height + 0.5f)
            continue;
        const bool selected = row == selected_;
        if (selected)
            NSRectFill(rect, active ? NSColor::selectedRowBackgroundColor() : NSColor::secondarySelectedRowColor());
        NSTableColumn* column = columns_[0].get();
        NSCell* cell = column->dataCell().get();
        // One cell draws all rows in turn, so its value and highlight are set anew per row.
        // Clearing the value afterwards keeps the cell from holding on to the last row's object.
        cell->setObjectValue(dataSource_->tableViewObjectValue(this, column, row));
        cell->setHighlighted(selected);
        cell->drawWithFrame(rect, this);
        cell->setObjectValue(nullptr);
    }
}

void NSTableView::mouseDown(NSPoint point, int clickCount)
{
    const int row = rowAtPoint(point);
    if (row < 0) {
        // A click in the table's empty area clears the selection and does not count as a double
        // click.
        deselectAll();
        return;
    }
    selectRow(row, false);
    // The row is selected first, so the double-click action can read it from the table. The action
    // is copied because it may replace itself.
    if (clickCount >= 2 && doubleAction_) {
        const auto action = doubleAction_;
        action();
    }
}

bool NSTableView::keyDown(const std::string& key)
{
    if (rows_ == 0 || (key != "up" && key != "down"))
        return false;
    // With nothing selected (-1), both keys go to row 0. At the ends the row stays put, and the
    // key still counts as handled.
    const int row = key == "down" ? (selected_ < 0 ? 0 : std::min(selected_ + 1, rows_ - 1)) : std::max(selected_ - 1, 0);
    selectRow(row, false);
    scrollRowToVisible(row);
    return true;
}
