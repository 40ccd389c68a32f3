// A table view that draws no background of its own, so that the page
// behind it shows between and under the rows.
#pragma once

#include <AppKit/NSTableView.h>

class TransparentTableView : public NSTableView {
public:
    using NSTableView::NSTableView;
    void drawBackgroundInClipRect(NSRect) override {}
};
