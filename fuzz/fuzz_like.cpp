// The Turkish case-insensitive LIKE: '%', '_' and [class] ([abc], [a-z], [!abc]).
// Input: the pattern, a newline, then the value (which may hold further newlines).
#include "FuzzSupport.h"
#include "data/Database.h"
#include "platform/Regional.h"
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

Database* g_db = nullptr;

bool hasWildcards(const QString& p)
{
    return p.contains(u'%') || p.contains(u'_') || p.contains(u'[');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // the same rule runs inside the database (tr_like), where views and filters use it
    static QTemporaryDir dir;
    static std::unique_ptr<Database> db = Database::createAndOpen(QDir(dir.path()).filePath(QStringLiteral("like.db")));
    g_db = db.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString in = fuzz::text(data, size);
    const int nl = int(in.indexOf(u'\n'));
    const QString pattern = nl < 0 ? in : in.left(nl);
    const QString value = nl < 0 ? QString() : in.mid(nl + 1);

    const bool m = TextRules::like(value, pattern);
    const QString detail = QStringLiteral("value '%1' pattern '%2'").arg(value, pattern);
    // the database and the program agree
    const QVariant sql = g_db->scalar(QStringLiteral("SELECT tr_like(?, ?)"), {value, pattern});
    FUZZ_CHECK(sql.toLongLong() == (m ? 1 : 0), detail);
    // case does not matter, in Turkish: i/İ, ı/I
    FUZZ_CHECK(TextRules::like(TurkceBuyukHarf(value), pattern) == m, detail);
    FUZZ_CHECK(TextRules::like(value, TurkceBuyukHarf(pattern)) == m, detail);
    // anything matches '%'; a pattern with a '%' around it matches at least what it matched
    FUZZ_CHECK(TextRules::like(value, QStringLiteral("%")), detail);
    if (m) {
        FUZZ_CHECK(TextRules::like(value, QLatin1Char('%') + pattern), detail);
        FUZZ_CHECK(TextRules::like(value, pattern + QLatin1Char('%')), detail);
        FUZZ_CHECK(TextRules::like(value, QLatin1Char('%') + pattern + QLatin1Char('%')), detail);
        FUZZ_CHECK(TextRules::like(QStringLiteral("x") + value, QLatin1Char('_') + pattern), detail);
    }
    // without wildcards LIKE is equality under the Turkish case rule
    if (!hasWildcards(pattern))
        FUZZ_CHECK(m == (TextRules::compare(value, pattern) == 0), detail);
    // a value matches itself once its wildcards are put in classes
    QString literal;
    for (QChar c : value) {
        if (c == u'%' || c == u'_' || c == u'[') literal += QLatin1Char('[') + c + QLatin1Char(']');
        else literal += c;
    }
    FUZZ_CHECK(TextRules::like(value, literal), QStringLiteral("value '%1' as '%2'").arg(value, literal));
    return 0;
}
