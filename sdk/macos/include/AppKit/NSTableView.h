// Table views: rows of one or more columns, each drawn by its column's cell
// with the row's object from the data source; one row selected at a time.
#pragma once

#include "AppKit/NSCell.h"

#include <memory>
#include <string>
#include <vector>

class NSTableView;

class NSTableColumn {
public:
    explicit NSTableColumn(std::string identifier) : identifier_(std::move(identifier)) {}
    const std::string& identifier() const { return identifier_; }
    const std::shared_ptr<NSCell>& dataCell() const { return dataCell_; }
    void setDataCell(std::shared_ptr<NSCell> cell) { dataCell_ = std::move(cell); }

private:
    std::string identifier_;
    std::shared_ptr<NSCell> dataCell_ = std::make_shared<NSTextFieldCell>();
};

class NSTableDataSource {
public:
    virtual ~NSTableDataSource() = default;
    virtual int numberOfRowsInTableView(NSTableView* table) = 0;
    virtual std::shared_ptr<NSObject> tableViewObjectValue(NSTableView* table, NSTableColumn* column, int row) = 0;
};

class NSTableViewDelegate {
public:
    virtual ~NSTableViewDelegate() = default;
    virtual void tableViewSelectionDidChange(NSTableView*) {}
    // tableView:toolTipForCell:rect:tableColumn:row:mouseLocation:; "" for none.
    virtual std::string tableViewToolTip(NSTableView*, NSCell*, NSRect, NSTableColumn*, int, NSPoint) { return std::string(); }
};

class NSTableView : public NSView {
public:
    explicit NSTableView(NSRect frame);
    void addTableColumn(std::shared_ptr<NSTableColumn> column) { columns_.push_back(std::move(column)); }
    const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return columns_; }
    void setDataSource(NSTableDataSource* source) { dataSource_ = source; }
    NSTableDataSource* dataSource() const { return dataSource_; }
    void setDelegate(NSTableViewDelegate* delegate) { delegate_ = delegate; }
    float rowHeight() const { return rowHeight_; }
    void setRowHeight(float height) { rowHeight_ = height; }

    int numberOfRows() const { return rows_; }
    void reloadData();                   // asks the data source again
    void noteNumberOfRowsChanged();      // the same; a selection past the end is dropped
    int selectedRow() const { return selected_; } // -1: none
    void selectRow(int row, bool byExtendingSelection); // tells the delegate when it changes
    void deselectAll();
    void scrollRowToVisible(int row);
    int rowAtPoint(NSPoint point) const; // own coordinates; -1 outside the rows
    NSRect rectOfRow(int row) const;     // own coordinates, scrolled
    std::string toolTipAtPoint(NSPoint point); // the delegate's tool tip for the row under the point

    void drawRect(NSRect) override;
    virtual void drawBackgroundInClipRect(NSRect clip); // white
    void mouseDown(NSPoint point, int clickCount) override;
    bool keyDown(const std::string& key) override; // up and down move the selection
    bool acceptsFirstResponder() const override { return true; }
    void setDoubleAction(std::function<void()> action) { doubleAction_ = std::move(action); }

private:
    void setSelection(int row);
    std::vector<std::shared_ptr<NSTableColumn>> columns_;
    NSTableDataSource* dataSource_ = nullptr;
    NSTableViewDelegate* delegate_ = nullptr;
    float rowHeight_ = 17;
    float scroll_ = 0;
    int rows_ = 0;
    int selected_ = -1;
    std::function<void()> doubleAction_;
};
