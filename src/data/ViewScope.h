#pragma once
#include "data/Dataset.h"

// Narrows a shared view for the length of a handler: whatever filter or sort the handler sets
// through it, the view's filter text, filter switch, sort and current row are put back however
// the handler ends (return or exception). A narrowing that must outlive its handler does not use
// this.
class ViewScope {
public:
    explicit ViewScope(Dataset* view);
    ViewScope(Dataset* view, const QString& filter);   // the filter set and switched on
    ~ViewScope();
    ViewScope(const ViewScope&) = delete;
    ViewScope& operator=(const ViewScope&) = delete;

    void setFilter(const QString& filter);              // set and switched on
    void clearFilter();                                 // every row of the view
    void setSort(const QString& sort);
    Dataset* operator->() const { return m_view; }
    Dataset& operator*() const { return *m_view; }
    Dataset* view() const { return m_view; }

private:
    Dataset* m_view;
    QString m_filter;
    bool m_filtered;
    QString m_sort;
    qint64 m_key;
};
