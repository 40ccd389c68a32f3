/*
 * Draws a list row as two lines of text beside a square icon. For a row, drawWithFrame takes the
 * cell's object value and asks the data delegate for both texts and the icon; with no delegate
 * set, the cell answers itself by looking up its key paths in that object. In that case a missing
 * key path, a missing object or a value of another type leaves that part of the row undrawn.
 */
#include "installer/ImageTextCell.h"

std::shared_ptr<ImageTextCell> ImageTextCell::initTextCell(const std::string& text) { return std::make_shared<ImageTextCell>(text); }

ImageTextCell::ImageTextCell(const std::string& text) : NSTextFieldCell(text) { setLineBreakMode(NSLineBreakByClipping); }

std::shared_ptr<NSCell> ImageTextCell::copyWithZone() const { return std::make_shared<ImageTextCell>(*this); }

// The test looks at the stored pointer, not the use count, so a delegate held by a non-owning
// shared_ptr still counts as set.
ImageTextCellDataDelegate* ImageTextCell::dataDelegate() { return delegate_ ? delegate_.get() : this; }

bool ImageTextCell::isHighlightedInView(NSView* view) const
{
    const NSWindow* window = view ? view->window() : nullptr;
    return isHighlighted() && window && window->isKeyWindow() && window->firstResponder() == view;
}

std::shared_ptr<NSImage> ImageTextCell::iconForCell(ImageTextCell*, NSObject* data)
{
    if (!iconKeyPath_ || !data)
        return nullptr;
    const NSKeyValue value = data->valueForKeyPath(*iconKeyPath_);
    // get_if yields null when the variant holds another type, so a text found under the icon's key
    // path gives no icon rather than an exception.
    const auto* image = std::get_if<std::shared_ptr<NSImage>>(&value);
    return image ? *image : nullptr;
}

namespace {

std::optional<std::string> TextAtKeyPath(const std::optional<std::string>& keyPath, NSObject* data)
{
    if (!keyPath || !data)
        return std::nullopt;
    const NSKeyValue value = data->valueForKeyPath(*keyPath);
    const auto* text = std::get_if<std::string>(&value);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace

std::optional<std::string> ImageTextCell::primaryTextForCell(ImageTextCell*, NSObject* data) { return TextAtKeyPath(primaryTextKeyPath_, data); }

std::optional<std::string> ImageTextCell::secondaryTextForCell(ImageTextCell*, NSObject* data)
{
    return TextAtKeyPath(secondaryTextKeyPath_, data);
}

void ImageTextCell::drawWithFrame(NSRect frame, NSView* view)
{
    setTextColor(NSColor::blackColor());
    NSObject* data = objectValue().get();
    ImageTextCellDataDelegate* source = dataDelegate();
    const float x = frame.origin.x, y = frame.origin.y, w = frame.size.width, h = frame.size.height;
    const bool highlighted = isHighlightedInView(view);

    // With x and y 0 and a height of 40, both texts start at 50 and the second line at 20, which
    // leaves a square of the row's height for the icon.
    if (const auto primary = source->primaryTextForCell(this, data))
        NSStringDrawInRect(*primary, NSMakeRect(x + h + 10, y, w - h - 10, 16),
                           {13, highlighted ? NSColor::alternateSelectedControlTextColor() : textColor(), lineBreakMode()});
    if (const auto secondary = source->secondaryTextForCell(this, data))
        NSStringDrawInRect(*secondary, NSMakeRect(x + h + 10, y + h * 0.5f, w - h - 10, 16),
                           {10, highlighted ? NSColor::alternateSelectedControlTextColor() : NSColor::disabledControlTextColor(), lineBreakMode()});

    NSGraphicsContext& context = NSGraphicsContext::currentContext();
    context.saveGraphicsState();
    float iconY = y;
    // Mirrors the axis so the icon stands upright in a flipped view. With y and h both 40, iconY
    // is -40 and the span -37 to -3 lands on 77 to 43, inside the row's 40 to 80.
    if (view && view->isFlipped()) {
        context.translate(0, h);
        context.scale(1, -1);
        iconY = -y;
    }
    const NSImageInterpolation interpolation = context.imageInterpolation();
    context.setImageInterpolation(NSImageInterpolationHigh);
    if (const std::shared_ptr<NSImage> icon = source->iconForCell(this, data))
        icon->drawInRect(NSMakeRect(x + 5, iconY + 3, h - 6, h - 6), NSMakeRect(0, 0, icon->size().width, icon->size().height),
                         NSCompositeSourceOver, 1.0f);
    context.setImageInterpolation(interpolation);
    context.restoreGraphicsState();
}
