// The development server's own reading and writing of dates and ids, which must hold to the
// API's forms without help from the application's code.

#include "WireFormat.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

// Data-driven QTest cases: each _data slot fills rows that its paired slot reads back with QFETCH,
// and the paired slot runs once per row.
class TstWireFormat : public QObject {
    Q_OBJECT

private slots:
    void readsDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused

        // The first three rows name the same instant: 09:30 at +01:30 minus an hour and a half is
        // 08:00 UTC, and 21:00 at -11:00 plus eleven hours is 08:00 UTC on 1 March.
        const QDateTime eight(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
        QTest::newRow("utc") << u"2025-03-01T08:00:00Z"_s << eight;
        QTest::newRow("offset ahead") << u"2025-03-01T09:30:00+01:30"_s << eight;
        QTest::newRow("offset behind, previous day") << u"2025-02-28T21:00:00-11:00"_s << eight;
        QTest::newRow("leap day") << u"2024-02-29T23:59:59Z"_s
                                  << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
        // From here every row expects an invalid QDateTime, so readDate must return no value for
        // fractions, missing or lower-case zones, a space separator, a colonless or full-day
        // offset, impossible calendar or clock values, signed years and bare dates.
        QTest::newRow("fraction of a second") << u"2025-03-01T08:00:00.250Z"_s << QDateTime();
        QTest::newRow("no zone") << u"2025-03-01T08:00:00"_s << QDateTime();
        QTest::newRow("space for T") << u"2025-03-01 08:00:00Z"_s << QDateTime();
        QTest::newRow("lower-case z") << u"2025-03-01T08:00:00z"_s << QDateTime();
        QTest::newRow("offset without colon") << u"2025-03-01T08:00:00+0100"_s << QDateTime();
        QTest::newRow("offset of a day") << u"2025-03-01T08:00:00+24:00"_s << QDateTime();
        QTest::newRow("no such day") << u"2025-02-30T08:00:00Z"_s << QDateTime();
        QTest::newRow("hour 24") << u"2025-03-01T24:00:00Z"_s << QDateTime();
        QTest::newRow("second 60") << u"2025-03-01T08:00:60Z"_s << QDateTime();
        QTest::newRow("signed year") << u"+025-03-01T08:00:00Z"_s << QDateTime();
        QTest::newRow("date only") << u"2025-03-01"_s << QDateTime();
    }
    void readsDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);

        const auto date = Wire::readDate(text);
        // Comparing presence with validity checks refused and accepted rows alike, and QDateTime
        // equality compares instants, so an offset input matches its UTC expectation.
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
    }

    void writesDatesInUtcWholeSeconds()
    {
        // Paris is at UTC+1 on 1 March, so this is 08:30:05.999 UTC, and the expected text shows
        // the milliseconds are dropped rather than rounded up to 06.
        const QDateTime local(QDate(2025, 3, 1), QTime(9, 30, 5, 999), QTimeZone("Europe/Paris"));
        QCOMPARE(Wire::writeDate(local), u"2025-03-01T08:30:05Z"_s);
        // Reading the written text back gives exactly 08:30:05 UTC, so writeDate's output is a
        // form readDate accepts.
        QCOMPARE(Wire::readDate(Wire::writeDate(local)),
                 QDateTime(QDate(2025, 3, 1), QTime(8, 30, 5), Qt::UTC));
    }

    void readsIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");

        // Only the hyphenated 8-4-4-4-12 hexadecimal form passes, in either letter case.
        QTest::newRow("upper case") << u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s << true;
        QTest::newRow("lower case") << u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s << true;
        QTest::newRow("braces") << u"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"_s << false;
        QTest::newRow("no hyphens") << u"E621E1F8C36C495A93FC0C247A3E6E5F"_s << false;
        // Same length as a valid id, so this row checks the hyphen positions, not just the count.
        QTest::newRow("hyphen moved") << u"E621E1F-8C36C-495A-93FC-0C247A3E6E5F"_s << false;
        QTest::newRow("not hexadecimal") << u"G621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s << false;
    }
    void readsIds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);

        const auto id = Wire::readId(text);
        QCOMPARE(id.has_value(), valid);
        if (id)
            QCOMPARE(Wire::writeId(*id), text.toUpper());
    }
};

// QTEST_GUILESS_MAIN supplies main() without a GUI application, and the .moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TstWireFormat)
#include "tst_wireformat.moc"
