/*
 * Turns a filter expression into an SQL condition for one table, with its values bound as
 * parameters. tokenize splits the text into tokens and always ends the list with an End token.
 * Parser reads those tokens by recursive descent, from OR down through AND and NOT to single
 * comparisons. It resolves each field against the TableInfo and converts each literal to the type
 * of the column it meets. Each level reports how deeply the SQL it wrote is nested, and text that
 * is too deep is refused with DbError. The server flag switches text comparisons and LIKE to the
 * server's tr_key, tr_like and regular-expression forms.
 */
#include "data/FilterExpression.h"
#include "data/Database.h"
#include "data/PgBackend.h"
#include "platform/Money.h"
#include "platform/Errors.h"
#include "platform/Regional.h"
#include <QDateTime>
#include <algorithm>

namespace {

// End marks the end of the input; run and the parsing methods stop on it instead of reading past
// the list.
enum class Tok { End, Field, Ident, String, Date, Number, Op, LParen, RParen, And, Or, Not, Like, Is, Null, True, False };

struct Token {
    Tok kind;
    QString text;
};

// The reason comes first and the whole expression after it, e.g. "kapanmayan tırnak" for the text
// 'abc.
QString err(const QString& expr, const QString& why)
{
    return QStringLiteral("Süzgeç ifadesi anlaşılamadı (%1): %2").arg(why, expr);
}

QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) { ++i; continue; }
        // A bracketed field name runs to the next ] and is trimmed, so [ Ad ] names the field
        // "Ad"; brackets do not nest.
        if (c == u'[') {
            const int j = s.indexOf(u']', i + 1);
            if (j < 0) throw DbError(err(s, QStringLiteral("kapanmayan [")));
            out.append({Tok::Field, s.mid(i + 1, j - i - 1).trimmed()});
            i = j + 1;
            continue;
        }
        // Inside quotes a doubled quote stands for one, so 'O''Neil' gives O'Neil; j stops on the
        // closing quote and i steps past it.
        if (c == u'\'') {
            QString v;
            int j = i + 1;
            for (;;) {
                if (j >= n) throw DbError(err(s, QStringLiteral("kapanmayan tırnak")));
                if (s.at(j) == u'\'') {
                    if (j + 1 < n && s.at(j + 1) == u'\'') { v += u'\''; j += 2; continue; }
                    break;
                }
                v += s.at(j++);
            }
            out.append({Tok::String, v});
            i = j + 1;
            continue;
        }
        // The date between # signs is kept as raw text; it is parsed only in convert, against the
        // column it is compared with.
        if (c == u'#') {
            const int j = s.indexOf(u'#', i + 1);
            if (j < 0) throw DbError(err(s, QStringLiteral("kapanmayan #")));
            out.append({Tok::Date, s.mid(i + 1, j - i - 1).trimmed()});
            i = j + 1;
            continue;
        }
        if (c == u'(') { out.append({Tok::LParen, QStringLiteral("(")}); ++i; continue; }
        if (c == u')') { out.append({Tok::RParen, QStringLiteral(")")}); ++i; continue; }
        // The second character is taken only when it is '=' or is '>' after '<'; "<>5" gives the
        // op "<>" and i moves on by 2, while a lone ! is refused.
        if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            QString op(c);
            if (i + 1 < n && (s.at(i + 1) == u'=' || (c == u'<' && s.at(i + 1) == u'>'))) op += s.at(i + 1);
            if (op == QLatin1String("!")) throw DbError(err(s, QStringLiteral("beklenmeyen !")));
            out.append({Tok::Op, op});
            i += op.size();
            continue;
        }
        // A sign starts a number only where an operand is expected: "[Tutar]>-3" gives Op ">" then
        // Number "-3", while in "[a]-3" the '-' is refused as an unexpected character.
        const bool signedNumber = (c == u'-' || c == u'+') && i + 1 < n && s.at(i + 1).isDigit() &&
                                  (out.isEmpty() || out.last().kind == Tok::Op || out.last().kind == Tok::LParen ||
                                   out.last().kind == Tok::And || out.last().kind == Tok::Or || out.last().kind == Tok::Not);
        // Digits and dots are taken greedily, so "1.2.3" becomes one Number token; whether it is
        // valid is decided in convert.
        if (c.isDigit() || signedNumber) {
            int j = i + 1;
            while (j < n && (s.at(j).isDigit() || s.at(j) == u'.')) ++j;
            out.append({Tok::Number, s.mid(i, j - i)});
            i = j;
            continue;
        }
        // Keywords match in any case; any other word becomes an Ident that keeps its spelling and
        // is later looked up as a bare field name.
        if (c.isLetter() || c == u'_') {
            int j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_')) ++j;
            const QString w = s.mid(i, j - i);
            const QString l = w.toLower();
            Tok k = Tok::Ident;
            if (l == QLatin1String("and")) k = Tok::And;
            else if (l == QLatin1String("or")) k = Tok::Or;
            else if (l == QLatin1String("not")) k = Tok::Not;
            else if (l == QLatin1String("like")) k = Tok::Like;
            else if (l == QLatin1String("is")) k = Tok::Is;
            else if (l == QLatin1String("null")) k = Tok::Null;
            else if (l == QLatin1String("true")) k = Tok::True;
            else if (l == QLatin1String("false")) k = Tok::False;
            out.append({k, w});
            i = j;
            continue;
        }
        throw DbError(err(s, QStringLiteral("beklenmeyen karakter '%1'").arg(c)));
    }
    out.append({Tok::End, QString()});
    return out;
}

QString q(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

// Exactly one of the two is used: a non-null column for a field, otherwise the literal token.
struct Operand {
    const ColumnInfo* column = nullptr;   // a field
    Token literal{Tok::End, QString()};
};

class Parser {
public:
    Parser(const TableInfo& t, const QString& e, bool server) : m_table(t), m_expr(e), m_toks(tokenize(e)), m_server(server) {}

    // An empty or all-blank expression compiles to an empty CompiledFilter with no SQL and no
    // parameters. Tokens left after a complete expression, as in "[a]=1 2", are refused.
    CompiledFilter run()
    {
        if (peek().kind == Tok::End) return {};
        const Sql sql = orExpr();
        if (peek().kind != Tok::End) fail(QStringLiteral("fazla ifade '%1'").arg(peek().text));
        return {sql.text, m_params};
    }

private:
    const Token& peek() const { return m_toks[m_pos]; }
    Token take() { return m_toks[m_pos++]; }
    [[noreturn]] void fail(const QString& why) const { throw DbError(err(m_expr, why)); }

    // The engine refuses SQL nested some thirty levels deep ("parser stack overflow": the view
    // adds levels of its own around a filter); a window writes a few. Deeper text is refused
    // here with its own text, and it never nests deep enough to overflow the program's stack.
    static constexpr int kMaxDepth = 24;      // parentheses and NOT, one inside the other
    static constexpr int kMaxSqlDepth = 24;   // levels of the SQL written

    // depth counts the parenthesis levels of text and is what nested checks against kMaxSqlDepth.
    struct Sql {
        QString text;
        int depth = 1;
    };

    // A run of terms joined by one operator, grouped as a balanced tree: the SQL nests by the
    // logarithm of their number, so a long list of alternatives stays within the engine's limits.
    Sql joined(const QList<Sql>& terms, int from, int to, const QString& op) const
    {
        // Five terms a to e split at 2 into ((a OR b) OR (c OR (d OR e))). With each comparison at
        // depth 3 the result has depth 6: one level per split plus the deeper side.
        if (to - from == 1) return terms[from];
        const int mid = from + (to - from) / 2;
        const Sql a = joined(terms, from, mid, op), b = joined(terms, mid, to, op);
        return nested(QStringLiteral("(%1 %2 %3)").arg(a.text, op, b.text), std::max(a.depth, b.depth));
    }
    Sql nested(const QString& text, int innerDepth) const
    {
        // Text already at depth 24 cannot be wrapped again; the whole expression is refused.
        if (innerDepth + 1 > kMaxSqlDepth) fail(QStringLiteral("ifade çok karmaşık"));
        return {text, innerDepth + 1};
    }

    Sql orExpr()
    {
        // OR binds more loosely than AND, and AND more loosely than NOT, so a OR b AND c groups as
        // a OR (b AND c).
        QList<Sql> terms{andExpr()};
        while (peek().kind == Tok::Or) { take(); terms << andExpr(); }
        return joined(terms, 0, int(terms.size()), QStringLiteral("OR"));
    }
    Sql andExpr()
    {
        QList<Sql> terms{notExpr()};
        while (peek().kind == Tok::And) { take(); terms << notExpr(); }
        return joined(terms, 0, int(terms.size()), QStringLiteral("AND"));
    }
    Sql notExpr()
    {
        // a comparison nests at most three levels (a pattern on an indexed column)
        if (peek().kind != Tok::Not && peek().kind != Tok::LParen) return {comparison(), 3};
        // m_depth holds only the current run of open NOTs and parentheses and is lowered again
        // below; a failure throws, so it is never left raised for a later parse.
        if (++m_depth > kMaxDepth) fail(QStringLiteral("iç içe çok fazla parantez ya da NOT"));
        Sql s;
        if (take().kind == Tok::Not) {
            const Sql inner = notExpr();
            s = nested(QStringLiteral("(NOT %1)").arg(inner.text), inner.depth);
        } else {
            // a parenthesised condition, or a parenthesised operand of a comparison
            const Sql inner = orExpr();
            if (take().kind != Tok::RParen) fail(QStringLiteral("kapanmayan parantez"));
            s = nested(QStringLiteral("(%1)").arg(inner.text), inner.depth);
        }
        --m_depth;
        return s;
    }

    Operand operand()
    {
        Token t = take();
        Operand o;
        // A bracketed and a bare name are looked up the same way; an unknown name is refused with
        // the missing-field message.
        if (t.kind == Tok::Field || t.kind == Tok::Ident) {
            o.column = m_table.column(t.text);
            if (!o.column) fail(QStringLiteral("'%1' alanı yok").arg(t.text));
            return o;
        }
        if (t.kind == Tok::String || t.kind == Tok::Date || t.kind == Tok::Number || t.kind == Tok::True ||
            t.kind == Tok::False || t.kind == Tok::Null) {
            o.literal = t;
            return o;
        }
        fail(t.kind == Tok::End ? QStringLiteral("ifade eksik") : QStringLiteral("beklenmeyen '%1'").arg(t.text));
    }

    // A literal as the value the column holds (bound parameter).
    QVariant convert(const Token& lit, const ColumnInfo* col)
    {
        // A NULL literal binds as a null value whatever the column.
        if (lit.kind == Tok::Null) return QVariant();
        const QString v = lit.text;
        // With no column to match, a number containing a dot becomes a double and one without a
        // dot an integer, e.g. "-3" gives -3. True and false become 1 and 0; strings and dates
        // stay text.
        if (!col) {
            if (lit.kind == Tok::Number) return v.contains(u'.') ? QVariant(v.toDouble()) : QVariant(v.toLongLong());
            if (lit.kind == Tok::True) return QVariant(qint64(1));
            if (lit.kind == Tok::False) return QVariant(qint64(0));
            return v;
        }
        switch (col->type) {
        case ColType::Text:
        case ColType::Memo:
            // Text columns receive booleans as the words True and False, and dates in their
            // regional text form.
            if (lit.kind == Tok::True) return QStringLiteral("True");
            if (lit.kind == Tok::False) return QStringLiteral("False");
            if (lit.kind == Tok::Date) {
                QDateTime dt;
                if (!Regional::tryDateTime(v, &dt)) fail(QStringLiteral("geçersiz tarih '%1'").arg(v));
                return Regional::dateTimeText(dt);
            }
            return v;
        case ColType::AutoNumber:
        case ColType::Integer:
        case ColType::YesNo: {
            if (lit.kind == Tok::True) return qint64(1);
            if (lit.kind == Tok::False) return qint64(0);
            // Yes/no columns also accept quoted 'true' or 'false' in any case, and any other
            // nonzero integer becomes 1, e.g. '5' gives 1. A value that is not an integer is read
            // as a double: a bare number with a dot, a quoted one in the regional form, e.g.
            // '12,5' gives 12.5.
            if (col->type == ColType::YesNo && lit.kind == Tok::String) {
                if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return qint64(1);
                if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return qint64(0);
            }
            bool ok = false;
            qint64 n = v.trimmed().toLongLong(&ok);
            if (ok) return (col->type == ColType::YesNo && n != 0) ? qint64(1) : n;
            double d = 0;
            if (lit.kind == Tok::Number ? (d = v.toDouble(&ok), ok) : Regional::tryNumber(v, &d)) return d;
            fail(QStringLiteral("'%1' alanı için geçersiz sayı '%2'").arg(col->name, v));
        }
        case ColType::Money: {
            // exact: a bare number carries a decimal point, a quoted one the regional comma
            QString text = v;
            if (lit.kind == Tok::Number) text.replace(QLatin1Char('.'), QLatin1Char(','));
            Money m;
            // The value is bound as the stored integer units, the scale columnValueSql divides by
            // 10000.
            if (Money::tryParse(text, &m)) return m.units();
            fail(QStringLiteral("'%1' alanı için geçersiz tutar '%2'").arg(col->name, v));
        }
        case ColType::DateTime: {
            // A bare number is refused for a date column. Quoted or #...# text is bound as
            // StoredMoment text, so it compares with the stored sortable form.
            if (lit.kind == Tok::Number) fail(QStringLiteral("'%1' alanı için geçersiz tarih '%2'").arg(col->name, v));
            QDateTime dt;
            if (!Regional::tryDateTime(v, &dt)) fail(QStringLiteral("'%1' alanı için geçersiz tarih '%2'").arg(col->name, v));
            return StoredMoment::text(dt);
        }
        }
        return v;
    }

    // A column gives its quoted name, wrapped in ifnull(...,'') when compared with an empty string
    // so that NULL counts as empty. A literal adds a parameter converted to the other side's
    // column and yields ?.
    QString side(const Operand& o, const ColumnInfo* other, bool emptyText)
    {
        if (o.column) {
            if (emptyText && o.column->isText()) return QStringLiteral("ifnull(%1,'')").arg(q(o.column->name));
            return q(o.column->name);
        }
        m_params << convert(o.literal, other);
        return QStringLiteral("?");
    }

    QString comparison()
    {
        Operand a = operand();
        // IS [NOT] NULL needs a field on its left; a literal there is refused.
        if (peek().kind == Tok::Is) {
            take();
            bool neg = false;
            if (peek().kind == Tok::Not) { take(); neg = true; }
            if (take().kind != Tok::Null) fail(QStringLiteral("IS sonrası NULL bekleniyor"));
            if (!a.column) fail(QStringLiteral("IS NULL bir alan ister"));
            return QStringLiteral("(%1 IS %2NULL)").arg(q(a.column->name), neg ? QStringLiteral("NOT ") : QString());
        }
        bool negLike = false;
        // NOT after the first operand is accepted only as part of NOT LIKE.
        if (peek().kind == Tok::Not) { take(); negLike = true; if (peek().kind != Tok::Like) fail(QStringLiteral("NOT sonrası LIKE bekleniyor")); }
        if (peek().kind == Tok::Like) {
            take();
            Operand b = operand();
            QString lhs;
            // A money column is matched by its decimal value and any non-text column as text, so a
            // pattern matches the digits rather than the stored units.
            if (a.column) {
                lhs = a.column->type == ColType::Money ? FilterExpression::columnValueSql(*a.column)
                                                       : q(a.column->name);
                if (!a.column->isText()) lhs = QStringLiteral("CAST(%1 AS TEXT)").arg(lhs);
            } else {
                m_params << convert(a.literal, nullptr);
                lhs = QStringLiteral("?");
            }
            QString rhs;
            if (b.column) rhs = q(b.column->name);
            else { m_params << (b.literal.kind == Tok::Null ? QVariant() : QVariant(b.literal.text)); rhs = QStringLiteral("?"); }
            if (m_server) {
                // the server matches the folded value against the pattern made a regular expression
                QString cond;
                if (b.column) {
                    cond = QStringLiteral("tr_like(%1, %2)").arg(lhs, rhs);
                } else {
                    QVariant& pat = m_params.last();
                    // The pattern is the last parameter added; only a non-null one is turned into
                    // a regular expression.
                    if (!pat.isNull()) pat = PgSql::likeRegex(pat.toString());
                    cond = PgSql::foldedMatch(lhs);
                }
                return QStringLiteral("(%1(%2))").arg(negLike ? QStringLiteral("NOT ") : QString(), cond);
            }
            // Customers' names are nearly all distinct: there the grouping saves nothing and costs
            // a second pass, so the match runs on each row as it is read in order.
            const bool valuesRepeat = m_table.name.compare(QLatin1String("Musteriler"), Qt::CaseInsensitive) != 0;
            // The grouped form is used only for a positive LIKE with a literal pattern on a text
            // column that leads some index, outside the Musteriler table.
            if (!negLike && valuesRepeat && a.column && a.column->isText() && !b.column && leadsAnIndex(*a.column)) {
                // A pattern on an indexed text column is matched once per distinct stored value
                // (one walk of the index, grouped), then the rows are taken by equality through
                // the same index. Values equal under the Turkish collation fold to the same
                // letters, so each group matches or fails as a whole: the same rows as tr_like
                // on every row. A NULL value forms a group that never matches, as before.
                const QString c = q(a.column->name);
                return QStringLiteral("(%1 IN (SELECT min(%1) FROM %2 GROUP BY %1 HAVING tr_like(min(%1), %3)))")
                    .arg(c, q(m_table.name), rhs);
            }
            return QStringLiteral("(%1tr_like(%2, %3))").arg(negLike ? QStringLiteral("NOT ") : QString(), lhs, rhs);
        }
        Token op = take();
        if (op.kind != Tok::Op) fail(op.kind == Tok::End ? QStringLiteral("karşılaştırma eksik") : QStringLiteral("beklenmeyen '%1'").arg(op.text));
        QString sqlOp = op.text == QLatin1String("!=") ? QStringLiteral("<>") : op.text;
        Operand b = operand();
        if (!a.column && !b.column) {
            // constant comparison, e.g. 1=1
            m_params << convert(a.literal, nullptr) << convert(b.literal, nullptr);
            return QStringLiteral("(? %1 ?)").arg(sqlOp);
        }
        // When the right side is the literal '', the left column is wrapped in ifnull, so [Ad]=''
        // also matches rows where Ad is NULL; emptyB does the same the other way round.
        const bool emptyA = !b.column && b.literal.kind == Tok::String && b.literal.text.isEmpty();
        const bool emptyB = !a.column && a.literal.kind == Tok::String && a.literal.text.isEmpty();
        // = NULL and <> NULL become IS NULL and IS NOT NULL on whichever side is a field, e.g.
        // [a]<>null gives ("a" IS NOT NULL). Other operators bind NULL as a parameter.
        if ((a.literal.kind == Tok::Null || b.literal.kind == Tok::Null) && (sqlOp == QLatin1String("=") || sqlOp == QLatin1String("<>"))) {
            const ColumnInfo* c = a.column ? a.column : b.column;
            return QStringLiteral("(%1 IS %2NULL)").arg(q(c->name), sqlOp == QLatin1String("<>") ? QStringLiteral("NOT ") : QString());
        }
        QString l = side(a, b.column, emptyA);
        QString r = side(b, a.column, emptyB);
        // If either side is a text column, both sides are wrapped in tr_key, the literal's ? as
        // well.
        if (m_server && ((a.column && a.column->isText()) || (b.column && b.column->isText()))) {
            // texts compare the Turkish way: folded letters, Ç after C
            l = QStringLiteral("tr_key(%1)").arg(l);
            r = QStringLiteral("tr_key(%1)").arg(r);
        }
        return QStringLiteral("(%1 %2 %3)").arg(l, sqlOp, r);
    }

    const TableInfo& m_table;
    // True when the first column of some index is this column, compared without regard to case.
    bool leadsAnIndex(const ColumnInfo& c) const
    {
        for (const auto& idx : m_table.indexes)
            if (!idx.isEmpty() && idx.front().compare(c.name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    QString m_expr;
    QList<Token> m_toks;
    int m_pos = 0;
    int m_depth = 0;
    QVariantList m_params;
    bool m_server = false;
};

} // namespace

namespace FilterExpression {

// Each call builds a fresh parser, so no parameters or depth carry over between calls; any refusal
// throws DbError.
CompiledFilter compile(const TableInfo& table, const QString& expression, bool server)
{
    Parser p(table, expression, server);
    return p.run();
}

QString columnValueSql(const ColumnInfo& c)
{
    const QString n = QLatin1Char('"') + c.name + QLatin1Char('"');
    // Money is stored as integer units, so dividing by 10000.0 gives the decimal value, e.g.
    // 125000 gives 12.5.
    if (c.type == ColType::Money) return QStringLiteral("(%1/10000.0)").arg(n);
    return n;
}

QString columnDoubleSql(const ColumnInfo& c, bool server)
{
    if (!server) return columnValueSql(c);
    // The cast to double comes before the division, so the /10000 is a floating division rather
    // than an integer one.
    const QString n = QStringLiteral("CAST(\"%1\" AS double precision)").arg(c.name);
    return c.type == ColType::Money ? QStringLiteral("(%1/10000)").arg(n) : n;
}

} // namespace FilterExpression
