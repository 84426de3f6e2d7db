/*
 * Records a view's filter text, filter switch, sort and current key on construction, and puts back
 * whichever of them changed in the destructor, after cancelling an edit or insert left open. The
 * setters only change the view; all restoring is left to the destructor.
 */
#include "data/ViewScope.h"

// m_key is -1 when the view is closed at this point, which later tells the destructor not to move
// the row.
ViewScope::ViewScope(Dataset* view)
    : m_view(view), m_filter(view->filter()), m_filtered(view->filtered()), m_sort(view->sort()),
      m_key(view->isOpen() ? view->currentKey() : -1)
{
}

ViewScope::ViewScope(Dataset* view, const QString& filter) : ViewScope(view)
{
    setFilter(filter);
}

ViewScope::~ViewScope()
{
    try {
        // An edit or insert the handler left open is cancelled, not posted.
        if (m_view->state() == Dataset::State::Edit || m_view->state() == Dataset::State::Insert)
            m_view->cancel();
        if (m_view->filter() != m_filter) {
            // The switch goes off before the old text returns; the next step then sets it to the
            // recorded state.
            m_view->setFiltered(false);
            m_view->setFilter(m_filter);
        }
        if (m_view->filtered() != m_filtered)
            m_view->setFiltered(m_filtered);
        if (m_view->sort() != m_sort)
            m_view->setSort(m_sort);
        // The row is moved back only if the view is open now, was open at construction (m_key >=
        // 0) and now sits on another key.
        if (m_view->isOpen() && m_key >= 0 && m_view->currentKey() != m_key)
            m_view->gotoKey(m_key);
    } catch (...) {
        // a view that can't be put back is left on its first row rather than break the unwinding
        try { if (m_view->isOpen()) m_view->first(); } catch (...) {}
    }
}

void ViewScope::setFilter(const QString& filter)
{
    m_view->setFilter(filter);
    m_view->setFiltered(true);
}

void ViewScope::clearFilter()
{
    m_view->setFiltered(false);
}

void ViewScope::setSort(const QString& sort)
{
    m_view->setSort(sort);
}
