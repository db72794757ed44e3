// The bulk readers' pool of repeated texts: every text comes back as it was read, and a
// repeated one shares the first copy's data.

#include "core/text_pool.h"

#include <QtTest>

class TestTextPool : public QObject {
    Q_OBJECT

private slots:
    void textsComeBackAsRead();
    void manyTextsAndTheLimit();
};

namespace {

QString pooled(corvane::TextPool& pool, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return pool.text(utf8.constData(), utf8.size());
}

} // namespace

void TestTextPool::textsComeBackAsRead()
{
    corvane::TextPool pool;
    // Prefixes of one another, one byte apart, non-ASCII, a run of one text, and texts
    // around the length kept beside each entry.
    const QStringList texts{QStringLiteral("张伟"),
                            QStringLiteral("张伟伟"),
                            QStringLiteral("张"),
                            QStringLiteral("ab"),
                            QStringLiteral("abc"),
                            QStringLiteral("abd"),
                            QStringLiteral("上午"),
                            QStringLiteral("上午"),
                            QStringLiteral("下午"),
                            QStringLiteral("😀 U+1F600"),
                            QStringLiteral("研发中心第一事业部"),
                            QStringLiteral("研发中心第一事业部门"),
                            QStringLiteral("0123456789abcdef"),
                            QStringLiteral("0123456789abcdefg")};
    QList<QString> first;
    for (const QString& text : texts)
        first.append(pooled(pool, text));
    for (qsizetype at = 0; at < texts.size(); ++at) {
        QCOMPARE(first.at(at), texts.at(at));
        const QString again = pooled(pool, texts.at(at));
        QCOMPARE(again, texts.at(at));
        QCOMPARE(again.constData(), first.at(at).constData());
    }
    // An empty text stays an empty, non-null text.
    const QString empty = pool.text("", 0);
    QVERIFY(empty.isEmpty());
    QVERIFY(!empty.isNull());
}

void TestTextPool::manyTextsAndTheLimit()
{
    // Enough texts to grow the table several times; at the limit a pool that mostly finds
    // what it looks for goes on sharing what it keeps, and new texts come back right but
    // are not kept.
    corvane::TextPool repeating(1000);
    QList<QString> kept;
    for (int n = 0; n < 1000; ++n)
        kept.append(pooled(repeating, QStringLiteral("员工%1").arg(n)));
    const auto repeatAll = [&] {
        for (int n = 0; n < 1000; ++n) {
            const QString again = pooled(repeating, QStringLiteral("员工%1").arg(n));
            QCOMPARE(again, QStringLiteral("员工%1").arg(n));
            QCOMPARE(again.constData(), kept.at(n).constData());
        }
    };
    repeatAll();
    repeatAll();
    const QString past = pooled(repeating, QStringLiteral("员工1000"));
    QCOMPARE(past, QStringLiteral("员工1000"));
    QVERIFY(pooled(repeating, QStringLiteral("员工1000")).constData() != past.constData());
    repeatAll();

    // A pool of unique texts stops looking at the limit; what it gives stays right.
    corvane::TextPool unique(100);
    for (int n = 0; n < 300; ++n)
        QCOMPARE(pooled(unique, QStringLiteral("2024-04-01T08:01:%1").arg(n)),
                 QStringLiteral("2024-04-01T08:01:%1").arg(n));
    const QString first = pooled(unique, QStringLiteral("2024-04-01T08:01:0"));
    QCOMPARE(first, QStringLiteral("2024-04-01T08:01:0"));
}

QTEST_GUILESS_MAIN(TestTextPool)
#include "test_text_pool.moc"
