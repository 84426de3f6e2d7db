/*
 * Turns a report layout and a set of named row sources into prepared pages of positioned items.
 * Compiler parses every text's {…} placeholders into segments and expressions, and registers each
 * dataset and sum it meets along the way. Builder runs in a fixed order: it compiles all bands,
 * fixes which row each dataset reads, and then walks the master dataset's rows. For each band it
 * fills a BandInstance (evaluated texts, shrunk styles, grown cells) and puts it on the current
 * page, starting a new page when a body band does not fit. Running sums are added row by row
 * before the master band prints, while the other sums are asked of their source once.
 */
#include "platform/report/ReportEngine.h"
#include "platform/Money.h"
#include "platform/Regional.h"
#include "platform/RowSource.h"
#include "platform/report/ReportText.h"
#include <QHash>
#include <algorithm>
#include <memory>
#include <cmath>

namespace {

// ---- placeholder expressions ------------------------------------------------------------

enum class TermKind { Field, Sum, Count, Date, Time, Now, Page, Row, Number };

// One operand of a placeholder expression. Field uses dataset, field and key; Sum and Count use
// dataset, field and sum; Number uses number; the other kinds take no operand. sign is +1 or -1
// when the terms are added.
struct Term {
    TermKind kind = TermKind::Number;
    int sign = 1;
    int dataset = -1;       // Field, Sum, Count
    QString field;
    int key = -1;           // Field: the source's number for the field, when it gives one
    int sum = -1;           // Sum, Count: accumulator index
    Money number;
};

// A single term with a positive sign keeps its own value and type; any other expression is added
// up as numbers in evaluate.
struct Expr {
    QVector<Term> terms;    // added together with their signs
};

// Either literal text (expr -1) or an expression whose formatted value takes its place.
struct Segment {
    QString literal;
    int expr = -1;          // index into Compiled::exprs, -1 for a literal
};

// fixedRow is set by resolveRows: the source's current row, else row 0, else -1 for an empty
// source. source is null when no dataset of that name was given.
struct DatasetInfo {
    QString name;           // lower case
    QPointer<RowSource> source;
    int fixedRow = -1;      // row for datasets other than the master's
};

// A sum or count of a dataset's field. Read from the source in one answer over all its rows,
// unless a band other than the summary shows it while the master's rows are printed: then it
// is kept row by row, because that band shows the value over the rows printed so far.
struct SumInfo {
    // dataset becomes -1 when forgetUnknownFields finds no such field; value then keeps its
    // starting zero.
    int dataset = -1;
    QString field;
    int key = -1;           // the source's number for the field, when it gives one
    RowSource::Total fn = RowSource::Total::Sum;
    // Only matters for the master dataset; a sum on any other dataset is read whole, because that
    // dataset's row never changes.
    bool running = false;
    QVariant value;
};

// style indexes m_out.styles and is appended at compile time. constant holds when the text
// compiled to one literal segment, so evaluate can skip the segment walk.
struct CompiledItem {
    const ReportItem* item = nullptr;
    int style = 0;
    QVector<Segment> segments;
    bool constant = true;
    QString constantText;
    std::shared_ptr<ReportText::LineMeasure> measure;   // made when first needed
    int constantStyle = -1;     // a constant text's fitting style, once measured (headings of every page)
};

// One printing of a band: its texts, sizes and styles.
struct BandInstance {
    // Never below the band's designed height; instantiate only raises it.
    double height = 0;
    QVector<QString> texts;          // per item
    QVector<double> itemHeights;     // per item
    QVector<double> shifts;          // per item: moved down below cells that grew
    QVector<int> styles;             // per item: its style, or a smaller one its text fits in
    QVector<double> growth;          // per item: how much taller than designed
};

// stretches is set when any text item in the band stretches; without it, instantiate skips the
// shift pass.
struct CompiledBand {
    const ReportBand* band = nullptr;
    QVector<CompiledItem> items;
    bool stretches = false;
    // the band's last printing, its vectors kept for the next one: a long list prints the
    // master band a hundred thousand times
    BandInstance instance;
};

// datasets, sums and exprs only grow across all compiled texts, because Term and Segment indexes
// point into them. Set inSummary before compiling each band, so that sums used outside the summary
// become running.
class Compiler {
public:
    explicit Compiler(const ReportEngine::Datasets& datasets) : m_datasets(datasets) {}

    QVector<DatasetInfo> datasets;
    QVector<SumInfo> sums;
    QVector<Expr> exprs;
    bool inSummary = false;     // the band being compiled is the summary

    // A case-insensitive lookup by the lower-cased name; an unknown name is added with whatever
    // map entry that key has, which may be null.
    int datasetIndex(const QString& name) {
        const QString key = name.toLower();
        for (int i = 0; i < datasets.size(); ++i)
            if (datasets[i].name == key) return i;
        DatasetInfo info;
        info.name = key;
        info.source = m_datasets.value(key);
        datasets.push_back(info);
        return datasets.size() - 1;
    }

    // Example: "Total {{x}} {sum(o.amt)} pcs" gives the literal "Total {x} ", one expression
    // segment, and the literal " pcs".
    QVector<Segment> compileText(const QString& text) {
        QVector<Segment> out;
        QString literal;
        const int n = text.size();
        for (int i = 0; i < n; ++i) {
            const QChar c = text[i];
            // A doubled brace stands for one literal brace.
            if (c == '{' && i + 1 < n && text[i + 1] == '{') { literal += '{'; ++i; continue; }
            if (c == '}' && i + 1 < n && text[i + 1] == '}') { literal += '}'; ++i; continue; }
            if (c == '{') {
                const int close = text.indexOf('}', i + 1);
                // An opening brace with no closing brace makes the rest of the text literal, the
                // brace included.
                if (close < 0) { literal += text.mid(i); break; }
                Expr e;
                if (parse(text.mid(i + 1, close - i - 1), &e)) {
                    if (!literal.isEmpty()) out.push_back(Segment{literal, -1});
                    literal.clear();
                    exprs.push_back(e);
                    out.push_back(Segment{QString(), static_cast<int>(exprs.size() - 1)});
                } else {
                    // A placeholder that does not parse is printed exactly as written, braces and
                    // all.
                    literal += text.mid(i, close - i + 1);
                }
                // The loop's ++i then steps past the closing brace.
                i = close;
                continue;
            }
            literal += c;
        }
        // Keeps at least one segment, so an empty text compiles to one empty literal and counts as
        // constant.
        if (!literal.isEmpty() || out.isEmpty()) out.push_back(Segment{literal, -1});
        return out;
    }

private:
    // expr := term (('+'|'-') term)* ; term := number | name | sum(ref) | ref ; ref := ident '.' ident
    bool parse(const QString& src, Expr* e) {
        // A leading minus applies to the first term only. Each later term must follow + or -, and
        // any other character fails the whole placeholder. Example: "a.x - 2" gives Field a.x with
        // sign +1 and Number 2 with sign -1.
        m_src = src;
        m_pos = 0;
        int sign = 1;
        skipSpace();
        if (peek() == '-') { sign = -1; ++m_pos; }
        for (;;) {
            Term t;
            if (!term(&t)) return false;
            t.sign = sign;
            e->terms.push_back(t);
            skipSpace();
            // The input ending right after a term is the only successful exit.
            if (m_pos >= m_src.size()) return true;
            const QChar op = m_src[m_pos++];
            if (op == '+') sign = 1;
            else if (op == '-') sign = -1;
            else return false;
        }
    }

    // Dots are not read as part of a number. "1.5" stops after "1", and the '.' then fails parse
    // at the operator check.
    bool term(Term* t) {
        skipSpace();
        if (m_pos >= m_src.size()) return false;
        if (m_src[m_pos].isDigit()) {
            const int start = m_pos;
            while (m_pos < m_src.size() && (m_src[m_pos].isDigit() || m_src[m_pos] == ',')) ++m_pos;
            Money v;
            if (!Money::tryParse(m_src.mid(start, m_pos - start), &v)) return false;
            t->kind = TermKind::Number;
            t->number = v;
            return true;
        }
        // An identifier followed by '.' is a dataset.field reference; the dataset is registered
        // even when no source has that name.
        const QString first = ident();
        if (first.isEmpty()) return false;
        skipSpace();
        if (peek() == '.') {
            ++m_pos;
            const QString field = ident();
            if (field.isEmpty()) return false;
            t->kind = TermKind::Field;
            t->dataset = datasetIndex(first);
            t->field = field;
            return true;
        }
        const QString word = first.toLower();
        // The argument of sum() or count() must parse as a field reference. Same dataset, same
        // function and a case-insensitively equal field share one SumInfo and so one accumulator.
        if (word == QLatin1String("sum") || word == QLatin1String("count")) {
            const auto fn = word == QLatin1String("sum") ? RowSource::Total::Sum : RowSource::Total::Count;
            skipSpace();
            if (peek() != '(') return false;
            ++m_pos;
            Term ref;
            if (!term(&ref) || ref.kind != TermKind::Field) return false;
            skipSpace();
            if (peek() != ')') return false;
            ++m_pos;
            t->kind = fn == RowSource::Total::Sum ? TermKind::Sum : TermKind::Count;
            t->dataset = ref.dataset;
            t->field = ref.field;
            for (int i = 0; i < sums.size(); ++i)
                if (sums[i].dataset == ref.dataset && sums[i].fn == fn &&
                    sums[i].field.compare(ref.field, Qt::CaseInsensitive) == 0)
                    t->sum = i;
            if (t->sum < 0) {
                SumInfo info;
                info.dataset = ref.dataset;
                info.field = ref.field;
                info.fn = fn;
                sums.push_back(info);
                t->sum = sums.size() - 1;
            }
            // Once any band other than the summary uses a sum, it stays running, even if the
            // summary uses it too.
            if (!inSummary) sums[t->sum].running = true;
            return true;
        }
        // Keywords are compared in lower case; any other bare word fails, so its placeholder stays
        // literal.
        if (word == QLatin1String("date")) t->kind = TermKind::Date;
        else if (word == QLatin1String("time")) t->kind = TermKind::Time;
        else if (word == QLatin1String("now")) t->kind = TermKind::Now;
        else if (word == QLatin1String("page")) t->kind = TermKind::Page;
        else if (word == QLatin1String("row")) t->kind = TermKind::Row;
        else return false;
        return true;
    }

    // Reads letters, digits and underscores; returns an empty string when none are there, which
    // the callers treat as failure.
    QString ident() {
        skipSpace();
        const int start = m_pos;
        while (m_pos < m_src.size() && (m_src[m_pos].isLetterOrNumber() || m_src[m_pos] == '_')) ++m_pos;
        return m_src.mid(start, m_pos - start);
    }
    // Gives a null QChar at the end of input, and that matches none of the characters tested
    // against it.
    QChar peek() const { return m_pos < m_src.size() ? m_src[m_pos] : QChar(); }
    void skipSpace() { while (m_pos < m_src.size() && m_src[m_pos].isSpace()) ++m_pos; }

    // Held by reference: the map passed to prepare outlives the Builder that owns this Compiler.
    const ReportEngine::Datasets& m_datasets;
    QString m_src;
    int m_pos = 0;
};

// A value in an expression: exact as Money where it can be (money, integers, number texts),
// a double otherwise.
struct Number {
    // Defaults to an exact zero, which numberOf returns for invalid and null values.
    bool exact = true;
    Money money;
    double real = 0;
    double toDouble() const { return exact ? money.toDouble() : real; }
};

// Non-text values are added onto an empty sum, so RowSource::addToSum decides which types stay
// exact Money and which become a double.
Number numberOf(const QVariant& v) {
    Number n;
    if (!v.isValid() || v.isNull()) return n;
    if (v.typeId() == QMetaType::QString) {
        Money::tryParse(v.toString().trimmed(), &n.money);   // other texts count as 0
        return n;
    }
    QVariant sum = RowSource::emptySum();
    RowSource::addToSum(sum, v);
    if (sum.typeId() == qMetaTypeId<Money>()) n.money = sum.value<Money>();
    else { n.exact = false; n.real = sum.toDouble(); }
    return n;
}

// Built-in numeric types only; Money is a custom type and is checked apart from these.
bool isNumeric(int type) {
    return type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
           type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
}

// Invalid or null values print empty. A value that a format cannot use falls back, either through
// the General rules below or to its plain string.
QString formatValue(const QVariant& v, ValueFormat format) {
    if (!v.isValid() || v.isNull()) return QString();
    const int type = v.typeId();
    const bool isMoney = type == qMetaTypeId<Money>();
    switch (format) {
    case ValueFormat::Money:
        if (isMoney) return v.value<Money>().text();
        if (isNumeric(type)) {
            const Number n = numberOf(v);
            return n.exact ? n.money.text() : Regional::grouped(n.real, 2);
        }
        if (type == QMetaType::QString) {
            Money m;
            if (Money::tryParse(v.toString().trimmed(), &m)) return m.text();
            return v.toString();
        }
        break;
    case ValueFormat::Date:
    case ValueFormat::Time:
    case ValueFormat::DateTime: {
        QDateTime dt;
        // A QDate is taken at midnight, and a string is read by Regional::tryDateTime. An
        // unreadable string, or any other type (dt stays invalid), is printed as its own string.
        if (type == QMetaType::QDateTime) dt = v.toDateTime();
        else if (type == QMetaType::QDate) dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (type == QMetaType::QString && !Regional::tryDateTime(v.toString(), &dt)) return v.toString();
        if (!dt.isValid()) return v.toString();
        if (format == ValueFormat::Date) return Regional::dateText(dt.date());
        if (format == ValueFormat::Time) return Regional::timeText(dt.time());
        return Regional::dateTimeText(dt);
    }
    case ValueFormat::General:
        break;
    }
    if (isMoney) return v.value<Money>().plainText();
    if (type == QMetaType::Double) return Regional::plain(v.toDouble());
    if (type == QMetaType::QDateTime) return Regional::dateTimeText(v.toDateTime());
    if (type == QMetaType::QDate) return Regional::dateText(v.toDate());
    if (type == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// Use once per instance: m_out, m_row, m_y and the page state all build up during run.
class Builder {
public:
    Builder(const ReportLayout& layout, const ReportEngine::Datasets& datasets, const QDateTime& now)
        : m_layout(layout), m_compiler(datasets), m_now(now) {}

    // Title prints once on the first page; the page header prints on every page, through newPage.
    // accumulate runs before placeBand, so running sums include the row being printed. The
    // document name is evaluated after the last page is finished, so {page} in it gives the page
    // count.
    PreparedReport run() {
        m_out.name = m_layout.name;
        m_out.pageWidth = m_layout.pageWidth;
        m_out.pageHeight = m_layout.pageHeight;
        compileAll();
        resolveRows();

        // The lowest y a body band may reach. Example: page 297, bottom margin 10 and a 15 mm
        // footer give 272.
        m_limit = m_layout.pageHeight - m_layout.marginBottom - (m_footer ? m_footer->band->height : 0);

        startPage();
        if (m_title) emitBand(*m_title);
        if (m_header) emitBand(*m_header);

        if (m_master) {
            // A master band with no dataset name, or one naming a missing source, prints no rows.
            RowSource* src = m_masterDataset >= 0 ? m_compiler.datasets[m_masterDataset].source.data() : nullptr;
            const int n = src ? src->rowCount() : 0;
            for (int r = 0; r < n; ++r) {
                if (r > 0 && m_master->band->pagePerRow) newPage();
                m_row = r;
                accumulate(src, r);
                placeBand(*m_master);
                m_printedRow = r;
            }
        }
        if (m_summary) placeBand(*m_summary);
        finishPage();
        if (!m_layout.documentName.isEmpty()) m_out.documentName = evaluate(m_documentName).simplified();
        return m_out;
    }

private:
    // Every item gets its own style, appended in band and item order, before fittingStyle adds any
    // shrunk ones.
    void compileAll() {
        for (const auto& band : m_layout.bands) {
            CompiledBand cb;
            cb.band = &band;
            // Sums are marked running or not by the band that first or later uses them, so this
            // flag is set before the band's texts compile.
            m_compiler.inSummary = band.type == BandType::Summary;
            for (const auto& item : band.items) {
                CompiledItem ci;
                ci.item = &item;
                ci.style = m_out.styles.size();
                m_out.styles.push_back(ReportEngine::styleFor(item));
                if (item.kind == ItemKind::Text) {
                    ci.segments = m_compiler.compileText(item.text);
                    // A text with any placeholder, even one that fails to parse, is constant only
                    // if everything ended up as one literal.
                    ci.constant = ci.segments.size() == 1 && ci.segments[0].expr < 0;
                    if (ci.constant) ci.constantText = ci.segments[0].literal;
                    if (item.stretch) cb.stretches = true;
                }
                cb.items.push_back(ci);
            }
            m_bands.push_back(cb);
        }
        // pointers into m_bands stay valid: it is not resized any more
        for (auto& cb : m_bands) {
            // The first band of each listed type fills its slot; any later band of the same type
            // is compiled but never printed.
            CompiledBand** slot = nullptr;
            switch (cb.band->type) {
            case BandType::Title: slot = &m_title; break;
            case BandType::PageHeader: slot = &m_header; break;
            case BandType::MasterData: slot = &m_master; break;
            case BandType::Summary: slot = &m_summary; break;
            case BandType::PageFooter: slot = &m_footer; break;
            }
            if (!*slot) *slot = &cb;
        }
        // Resolved through the same datasetIndex, so the master shares its entry with the fields
        // that name that dataset.
        if (m_master && !m_master->band->dataset.isEmpty())
            m_masterDataset = m_compiler.datasetIndex(m_master->band->dataset);
        // The document name compiles like an item's text; the hidden item supplies the format that
        // formatValue reads.
        m_documentNameItem.text = m_layout.documentName;
        m_documentName.item = &m_documentNameItem;
        m_documentName.segments = m_compiler.compileText(m_layout.documentName);
        m_documentName.constant = false;
        // Runs last, once every text and the master dataset have been registered.
        forgetUnknownFields();
    }

    // A field its dataset does not have (a typing slip in a template) prints empty instead of
    // failing every print.
    void forgetUnknownFields() {
        // Each dataset's field names are fetched once, on first need, and compared in lower case.
        // A missing source counts as having no fields.
        QVector<QStringList> known(m_compiler.datasets.size());
        QVector<bool> listed(m_compiler.datasets.size(), false);
        auto has = [&](int ds, const QString& field) {
            RowSource* src = m_compiler.datasets[ds].source.data();
            if (!src) return false;
            if (!listed[ds]) {
                for (const QString& f : src->fieldNames()) known[ds] << f.toLower();
                listed[ds] = true;
            }
            return known[ds].contains(field.toLower());
        };
        // Unknown fields get dataset -1, so fieldValue returns an invalid value and the text
        // prints empty.
        for (Expr& e : m_compiler.exprs)
            for (Term& t : e.terms)
                if ((t.kind == TermKind::Field || t.kind == TermKind::Sum || t.kind == TermKind::Count) && t.dataset >= 0 &&
                    !has(t.dataset, t.field))
                    t.dataset = -1;
        for (SumInfo& s : m_compiler.sums)
            if (s.dataset >= 0 && !has(s.dataset, s.field)) s.dataset = -1;
        // a source that numbers its fields is read by number, not by name, for every row
        auto keyOf = [&](int ds, const QString& field) {
            RowSource* src = ds >= 0 ? m_compiler.datasets[ds].source.data() : nullptr;
            return src ? src->fieldKey(field) : -1;
        };
        for (Expr& e : m_compiler.exprs)
            for (Term& t : e.terms)
                if (t.kind == TermKind::Field) t.key = keyOf(t.dataset, t.field);
        for (SumInfo& s : m_compiler.sums) s.key = keyOf(s.dataset, s.field);
    }

    // The master dataset's row is driven by run's loop. Starting at 0, or -1 when empty, lets the
    // title and header show the first row.
    void resolveRows() {
        for (int i = 0; i < m_compiler.datasets.size(); ++i) {
            DatasetInfo& d = m_compiler.datasets[i];
            RowSource* src = d.source.data();
            if (!src) continue;
            if (i == m_masterDataset) {
                m_row = src->rowCount() > 0 ? 0 : -1;
                continue;
            }
            // Every other dataset keeps one row for the whole report: its current row, or the
            // first when none is selected.
            int row = src->currentRow();
            if (row < 0 && src->rowCount() > 0) row = 0;
            d.fixedRow = row;
        }
        for (int i = 0; i < m_compiler.sums.size(); ++i) {
            SumInfo& s = m_compiler.sums[i];
            // Count starts as an integer 0 and Sum as an empty sum; a sum whose dataset was
            // forgotten stays at this value.
            s.value = s.fn == RowSource::Total::Count ? QVariant(qint64(0)) : RowSource::emptySum();
            RowSource* src = s.dataset >= 0 ? m_compiler.datasets[s.dataset].source.data() : nullptr;
            if (!src) continue;
            if (s.dataset == m_masterDataset && s.running) m_masterSums.push_back(i);
            else s.value = src->total(s.fn, s.field);   // all the rows, asked once
        }
    }

    // Example: amounts 5, null and 7 leave the sum at 12 and the count at 2 after the third row,
    // because null and invalid values are not counted.
    void accumulate(RowSource* src, int row) {
        for (int i : m_masterSums) {
            SumInfo& s = m_compiler.sums[i];
            const QVariant v = s.key >= 0 ? src->valueAtKey(row, s.key) : src->valueAt(row, s.field);
            if (s.fn == RowSource::Total::Sum) RowSource::addToSum(s.value, v);
            else if (v.isValid() && !v.isNull()) s.value = s.value.toLongLong() + 1;
        }
    }

    // The master dataset reads the current m_row, and every other dataset its fixedRow; a row of
    // -1 gives an invalid value.
    QVariant fieldValue(int dataset, const QString& field, int key) const {
        if (dataset < 0) return QVariant();
        const DatasetInfo& d = m_compiler.datasets[dataset];
        RowSource* src = d.source.data();
        if (!src) return QVariant();
        const int row = dataset == m_masterDataset ? m_row : d.fixedRow;
        if (row < 0) return QVariant();
        return key >= 0 ? src->valueAtKey(row, key) : src->valueAt(row, field);
    }

    // Date, Time and Now come back as already formatted text.
    QVariant termValue(const Term& t) const {
        switch (t.kind) {
        case TermKind::Field: return fieldValue(t.dataset, t.field, t.key);
        case TermKind::Sum:
        case TermKind::Count: return m_compiler.sums[t.sum].value;
        case TermKind::Date: return Regional::dateText(m_now.date());
        case TermKind::Time: return Regional::timeText(m_now.time());
        case TermKind::Now: return Regional::dateTimeText(m_now);
        // startPage has already pushed the page being filled, so this is the current page number,
        // counting from 1.
        case TermKind::Page: return qint64(m_out.pages.size());
        // Rows are shown counting from 1.
        case TermKind::Row: return qint64(m_row + 1);
        case TermKind::Number: return QVariant::fromValue(t.number);
        }
        return QVariant();
    }

    // A lone positive term is formatted with its own type. Anything else is added as numbers:
    // "-a.x" alone takes that path too, because its sign is negative.
    QString evaluate(const CompiledItem& ci) const {
        if (ci.constant) return ci.constantText;
        QString out;
        for (const Segment& s : ci.segments) {
            if (s.expr < 0) { out += s.literal; continue; }
            const Expr& e = m_compiler.exprs[s.expr];
            QVariant v;
            if (e.terms.size() == 1 && e.terms[0].sign > 0) {
                v = termValue(e.terms[0]);
            } else {
                // exact while every term is; a double term makes the whole a double
                Number total;
                // Example: Money 2.50 plus a double 0.1 gives 2.50 exact, then real 2.6 with exact
                // false, so the result is formatted as a double.
                for (const Term& t : e.terms) {
                    const Number n = numberOf(termValue(t));
                    if (total.exact && n.exact) {
                        total.money = t.sign > 0 ? total.money + n.money : total.money - n.money;
                    } else {
                        total.real = total.toDouble() + t.sign * n.toDouble();
                        total.exact = false;
                    }
                }
                v = total.exact ? QVariant::fromValue(total.money) : QVariant(total.real);
            }
            out += formatValue(v, ci.item->format);
        }
        return out;
    }

    // A text that does not fit its cell is printed smaller, never cut: the style of the item at
    // the largest size it fits in (one style per item and size, shared by every copy).
    int fittingStyle(CompiledItem& ci, const QSizeF& cell, const QString& text) {
        // A size of zero or less keeps the item's own style. A positive size reuses or creates a
        // style at that size, keyed by (style, hundredths of a point): 9.5 pt gives key (style,
        // 950).
        const int style = ci.style;
        // most texts are one line that fits: measured once, at the style's own size
        if (!ci.measure) ci.measure = std::make_shared<ReportText::LineMeasure>(m_out.styles[style]);
        double size = ci.measure->oneLineSize(cell, text);
        if (size < 0) size = ReportText::fittingPointSize(m_out.styles[style], cell, text);
        if (size <= 0) return style;
        const QPair<int, int> key(style, qRound(size * 100));
        if (const auto it = m_shrunk.constFind(key); it != m_shrunk.cend()) return *it;
        // The copy keeps itemName, so textsOf still finds texts printed in a shrunk style.
        PreparedStyle smaller = m_out.styles[style];
        smaller.font.setPointSizeF(size);
        m_out.styles.push_back(smaller);
        m_shrunk.insert(key, m_out.styles.size() - 1);
        return m_out.styles.size() - 1;
    }

    const BandInstance& instantiate(CompiledBand& cb) {
        // Reuses the band's vectors, whose capacity survives resize. shifts and growth are
        // zero-filled each time because they are read back with max; the other vectors are
        // overwritten item by item.
        BandInstance& bi = cb.instance;
        bi.height = cb.band->height;
        const int n = cb.items.size();
        bi.texts.resize(n);
        bi.itemHeights.resize(n);
        bi.shifts.fill(0.0, n);
        bi.styles.resize(n);
        bi.growth.fill(0.0, n);
        QVector<double>& growth = bi.growth;
        for (int i = 0; i < n; ++i) {
            CompiledItem& ci = cb.items[i];
            const ReportItem& it = *ci.item;
            bi.itemHeights[i] = it.rect.height();
            bi.styles[i] = ci.style;
            if (it.kind != ItemKind::Text) {
                bi.texts[i].clear();
                continue;
            }
            bi.texts[i] = evaluate(ci);
            // Stretching texts are never shrunk. A constant text fits the same way every time, so
            // its style is looked up once and cached.
            if (!it.stretch && !bi.texts[i].isEmpty()) {
                if (!ci.constant) bi.styles[i] = fittingStyle(ci, it.rect.size(), bi.texts[i]);
                else {
                    if (ci.constantStyle < 0) ci.constantStyle = fittingStyle(ci, it.rect.size(), bi.texts[i]);
                    bi.styles[i] = ci.constantStyle;
                }
            }
            // Grown from the item's base style, not a shrunk one; growth is the extra height over
            // the design.
            if (it.stretch) {
                bi.itemHeights[i] = ReportEngine::grownHeight(m_out.styles[ci.style], it.rect.size(), bi.texts[i]);
                growth[i] = bi.itemHeights[i] - it.rect.height();
            }
        }
        if (!cb.stretches) return bi;
        // what lies below a grown cell, in its columns, moves down by as much as it grew
        for (int s = 0; s < n; ++s) {
            if (growth[s] <= 0) continue;
            const QRectF& grown = cb.items[s].item->rect;
            for (int i = 0; i < n; ++i) {
                const QRectF& r = cb.items[i].item->rect;
                const bool below = r.top() >= grown.bottom() - 1e-6;
                const bool sameColumns = r.left() < grown.right() - 1e-6 && r.right() > grown.left() + 1e-6;
                if (i != s && below && sameColumns) bi.shifts[i] = std::max(bi.shifts[i], growth[s]);
            }
        }
        // The band height becomes the largest of: the designed height, every item's shifted
        // bottom, and the designed height plus the largest shift and growth.
        double shift = 0;
        for (int i = 0; i < n; ++i) {
            const ReportItem& it = *cb.items[i].item;
            shift = std::max(shift, bi.shifts[i] + growth[i]);
            bi.height = std::max(bi.height, it.rect.y() + bi.shifts[i] + bi.itemHeights[i]);
        }
        bi.height = std::max(bi.height, cb.band->height + shift);
        // fillBand items reach down to the band's final bottom, measured from their shifted top.
        for (int i = 0; i < n; ++i)
            if (cb.items[i].item->fillBand)
                bi.itemHeights[i] = std::max(bi.itemHeights[i], bi.height - cb.items[i].item->rect.y() - bi.shifts[i]);
        return bi;
    }

    // y is the band's top in mm. Each copyOffsets entry places one more copy of every item, moved
    // sideways from the left margin. Lines keep their designed height; other items use the
    // instance's height.
    void put(const CompiledBand& cb, const BandInstance& bi, double y) {
        PreparedPage& page = m_out.pages.last();
        for (double offset : m_layout.copyOffsets) {
            const double x0 = m_layout.marginLeft + offset;
            for (int i = 0; i < cb.items.size(); ++i) {
                const CompiledItem& ci = cb.items[i];
                const ReportItem& it = *ci.item;
                PreparedItem p;
                p.kind = it.kind;
                p.style = bi.styles.isEmpty() ? ci.style : bi.styles[i];
                const double shift = bi.shifts.isEmpty() ? 0.0 : bi.shifts[i];
                p.rect = QRectF(x0 + it.rect.x(), y + it.rect.y() + shift, it.rect.width(),
                                it.kind == ItemKind::Line ? it.rect.height() : bi.itemHeights[i]);
                if (it.kind == ItemKind::Text) p.text = bi.texts[i];
                page.items.push_back(std::move(p));
            }
        }
    }

    // Title and page header: at the current position, no page break.
    void emitBand(CompiledBand& cb) {
        // No fit check: a title or header taller than the room left still goes at m_y.
        const BandInstance& bi = instantiate(cb);
        put(cb, bi, m_y);
        m_y += bi.height;
    }

    // Master data and summary: on a new page when the band does not fit.
    void placeBand(CompiledBand& cb) {
        const BandInstance& bi = instantiate(cb);
        // Breaks only when body content is already on the page, so a band taller than the page
        // still prints, on a fresh page, instead of breaking again and again.
        if (m_y + bi.height > m_limit + 1e-6 && m_bodyOnPage) {
            newPage();
        }
        put(cb, bi, m_y);
        m_y += bi.height;
        m_bodyOnPage = true;
    }

    void startPage() {
        // a page takes about as many items as the one before: grown once, not step by step
        const qsizetype expected = m_out.pages.isEmpty() ? 0 : m_out.pages.last().items.size();
        m_out.pages.push_back(PreparedPage());
        m_out.pages.last().items.reserve(expected + expected / 8);
        m_y = m_layout.marginTop;
        m_bodyOnPage = false;
    }

    // The footer sits on the bottom margin, using its instance height, which can exceed the
    // designed height if its texts stretch.
    void finishPage() {
        if (!m_footer) return;
        // the footer shows the last row printed on its page, not the row that did not fit
        const int row = m_row;
        // Example: row 41 did not fit, so the footer shows row 40, the last placed, and m_row goes
        // back to 41 for the next page.
        if (m_printedRow >= 0) m_row = m_printedRow;
        const BandInstance& bi = instantiate(*m_footer);
        m_row = row;
        put(*m_footer, bi, m_layout.pageHeight - m_layout.marginBottom - bi.height);
    }

    void newPage() {
        // Finishes the old page (footer), starts the new one, and then repeats the page header.
        finishPage();
        startPage();
        if (m_header) emitBand(*m_header);
    }

    const ReportLayout& m_layout;
    Compiler m_compiler;
    ReportItem m_documentNameItem;
    CompiledItem m_documentName;
    QDateTime m_now;
    PreparedReport m_out;
    QVector<CompiledBand> m_bands;
    CompiledBand* m_title = nullptr;
    CompiledBand* m_header = nullptr;
    CompiledBand* m_master = nullptr;
    CompiledBand* m_summary = nullptr;
    CompiledBand* m_footer = nullptr;
    int m_masterDataset = -1;
    QVector<int> m_masterSums;
    // Shared by every copy and band, so a given style at a given size is added to m_out.styles
    // only once.
    QHash<QPair<int, int>, int> m_shrunk;   // (style, size in 1/100 pt) -> the smaller style
    // The master row being printed, or -1 when the master dataset has no rows.
    int m_row = -1;
    // The last master row placed on a page; -1 until the first one.
    int m_printedRow = -1;
    double m_y = 0;
    double m_limit = 0;
    // False at the top of each page until a master or summary band lands, which placeBand uses to
    // decide whether to break.
    bool m_bodyOnPage = false;
};

} // namespace

namespace ReportEngine {

QFont fontFor(const ReportItem& item) {
    QFont f(item.fontFamily);
    // An item whose size is not positive gets 10 pt.
    f.setPointSizeF(item.fontSize > 0 ? item.fontSize : 10);
    f.setBold(item.bold);
    f.setItalic(item.italic);
    f.setUnderline(item.underline);
    // the same glyph widths on screen, in PDF and on paper, so that texts wrap alike
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {
// A picture much finer than its box at print resolution is scaled down to it once here: the
// preview, the PDF and the printer then get no more pixels than paper can show.
QImage printable(const QImage& picture, const QSizeF& boxMm) {
    if (picture.isNull()) return picture;
    // Dots per millimetre at 600 dpi; dots() clamps each side to 1..20000 dots.
    constexpr double kDotsPerMm = 600 / 25.4;
    const auto dots = [](double mm) { return int(std::clamp(std::ceil(mm * kDotsPerMm), 1.0, 20000.0)); };
    const QSize fitted = picture.size().scaled(QSize(dots(boxMm.width()), dots(boxMm.height())), Qt::KeepAspectRatio);
    // Example: a 3000×2000 picture in a 50×40 mm box fits 1182×945 dots and is sized to 1182×788.
    // 2364 is under 3000, so it is scaled; 4728 is not under 3000, so the fast step is skipped.
    if (fitted.width() * 2 >= picture.width() || fitted.height() < 1) return picture;
    // a first cheap step to twice the size keeps the smooth step's cost to what it keeps
    QImage out = picture;
    if (fitted.width() * 4 < picture.width()) out = out.scaled(fitted * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The result is always ARGB32, whatever the input format.
    return out.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// Copies the item's presentation; only Picture items get a prepared picture.
PreparedStyle styleFor(const ReportItem& item) {
    PreparedStyle s;
    s.itemName = item.name;
    s.font = fontFor(item);
    s.textColor = item.textColor;
    s.fill = item.fill;
    s.frame = item.frame;
    s.hAlign = item.hAlign;
    s.vAlign = item.vAlign;
    s.wordWrap = item.wordWrap;
    s.lineWidth = item.lineWidth;
    if (item.kind == ItemKind::Picture) s.picture = printable(item.picture, item.rect.size());
    return s;
}

// Line count times line height, plus kPadY above and below.
double textHeight(const PreparedStyle& style, double widthMm, const QString& text) {
    return ReportText::lineCount(style, widthMm, text) * ReportText::lineHeightMm(style) + 2 * kPadY;
}

double grownHeight(const PreparedStyle& style, const QSizeF& cell, const QString& text) {
    // The designed height holds the first line; each further line adds one line height. Example: a
    // 5 mm cell with 3 lines of 4.2 mm gives 13.4 mm.
    if (text.isEmpty()) return cell.height();
    const int lines = ReportText::lineCount(style, cell.width(), text);
    return cell.height() + (lines - 1) * ReportText::lineHeightMm(style);
}

PreparedReport prepare(const ReportLayout& layout, const Datasets& datasets, const QDateTime& now) {
    // A fresh Builder for each call, since a Builder is used up by one run.
    Builder b(layout, datasets, now);
    return b.run();
}

} // namespace ReportEngine

// A negative page means all pages, returned in page order.
QVector<PreparedItem> PreparedReport::texts(int page) const {
    QVector<PreparedItem> out;
    for (int p = 0; p < pages.size(); ++p) {
        if (page >= 0 && p != page) continue;
        for (const auto& it : pages[p].items)
            if (it.kind == ItemKind::Text) out.push_back(it);
    }
    return out;
}

// Matched by the style's itemName, so copies side by side and texts in shrunk styles are included.
QVector<PreparedItem> PreparedReport::textsOf(const QString& itemName, int page) const {
    QVector<PreparedItem> out;
    for (const auto& it : texts(page))
        if (styles[it.style].itemName == itemName) out.push_back(it);
    return out;
}

// Only the texts, in the order texts() returns them.
QStringList PreparedReport::allTexts(int page) const {
    QStringList out;
    for (const auto& it : texts(page)) out << it.text;
    return out;
}
