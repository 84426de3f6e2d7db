#pragma once
#include "platform/report/ReportLayout.h"
#include <QFont>
#include <QImage>
#include <QVector>

// How a prepared text looks; one per layout item, shared by every copy of it.
struct PreparedStyle {
    QString itemName;
    QFont font;
    QColor textColor = Qt::black;
    QColor fill;                    // invalid: none
    ReportFrame frame;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Center;
    bool wordWrap = true;
    double lineWidth = ReportDefaults::frameWidth;
    QImage picture;
    bool operator==(const PreparedStyle&) const = default;
};

// One positioned thing on a page. Rectangles are millimetres from the page's top-left corner
// (margins included). A line runs from rect.topLeft() to rect.bottomRight().
struct PreparedItem {
    ItemKind kind = ItemKind::Text;
    int style = 0;                  // index into PreparedReport::styles
    QRectF rect;
    QString text;
    bool operator==(const PreparedItem&) const = default;
};

struct PreparedPage {
    QVector<PreparedItem> items;    // in painting order
    bool operator==(const PreparedPage&) const = default;
};

// pages of a long list hold a million items: grown by moving memory, not item by item
Q_DECLARE_TYPEINFO(PreparedItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(PreparedPage, Q_RELOCATABLE_TYPE);

// The result of preparing a report: pages of positioned texts, lines, fills and pictures.
struct PreparedReport {
    QString name;
    QString documentName;           // the layout's document name, filled in
    double pageWidth = 210;
    double pageHeight = 297;
    QVector<PreparedStyle> styles;
    QVector<PreparedPage> pages;

    int pageCount() const { return pages.size(); }
    bool isEmpty() const { return pages.isEmpty(); }
    const PreparedStyle& styleOf(const PreparedItem& item) const { return styles[item.style]; }
    // Texts of one page (all pages when page is -1), in painting order.
    QVector<PreparedItem> texts(int page = -1) const;
    // Texts printed by the layout item of that name, on one page or all.
    QVector<PreparedItem> textsOf(const QString& itemName, int page = -1) const;
    QStringList allTexts(int page = -1) const;
    bool operator==(const PreparedReport&) const = default;
};
