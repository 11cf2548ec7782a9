/*
 * Checks the AppJson codec and JsonReader against fixed expectations. Each `_data` slot builds
 * named rows that QTest feeds one by one to the slot of the same name without the suffix, which
 * fetches the columns and asserts. Dates must decode to exact epoch seconds or be rejected, UUIDs
 * must round-trip in one strict form, and the project's writer must match QJsonDocument's compact
 * output byte for byte. JsonReader failures must carry a Decoding error whose description names
 * the failing key by its dotted path.
 */
#include "AppJson.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

class TestAppJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesDates_data()
    {
        QTest::addColumn<QString>("text");
        // Any negative epoch means the text must be rejected, since decodesDates branches on
        // `epoch < 0`, not on -1 exactly.
        QTest::addColumn<qint64>("epoch"); // -1: rejected

        QTest::newRow("zulu") << u"2026-12-11T04:11:20Z"_s << qint64(1796962280);
        // 06:11:20 at +02:00 is 04:11:20 UTC, so this row expects the same epoch as the zulu row.
        QTest::newRow("offset is converted to UTC")
            << u"2026-12-11T06:11:20+02:00"_s << qint64(1796962280);
        // Adding five hours to 23:11:20 crosses midnight into the 11th at 04:11:20 UTC, so the
        // date part must move too.
        QTest::newRow("negative offset") << u"2026-12-10T23:11:20-05:00"_s << qint64(1796962280);
        QTest::newRow("far future parking marker")
            << u"4001-01-01T00:00:00Z"_s << qint64(64092211200);
        QTest::newRow("milliseconds are rejected") << u"2026-12-11T04:11:20.123Z"_s << qint64(-1);
        QTest::newRow("no zone") << u"2026-12-11T04:11:20"_s << qint64(-1);
        QTest::newRow("date only") << u"2026-12-11"_s << qint64(-1);
        QTest::newRow("impossible day") << u"2026-02-30T00:00:00Z"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("lower-case separators") << u"2026-12-11t04:11:20z"_s << qint64(1796962280);
        QTest::newRow("letter in a field") << u"2026-1a-11T04:11:20Z"_s << qint64(-1);
        QTest::newRow("sign in a field") << u"2026-12-11T04:+1:20Z"_s << qint64(-1);
        QTest::newRow("non-ASCII digit") << u"2026-12-11T04:11:2\u0663Z"_s << qint64(-1);
        QTest::newRow("wrong separator") << u"2026/12/11T04:11:20Z"_s << qint64(-1);
        QTest::newRow("offset without sign") << u"2026-12-11T04:11:20 02:00"_s << qint64(-1);
        QTest::newRow("offset hours out of range") << u"2026-12-11T04:11:20+24:00"_s << qint64(-1);
        QTest::newRow("offset minutes out of range")
            << u"2026-12-11T04:11:20+02:60"_s << qint64(-1);
        QTest::newRow("trailing text") << u"2026-12-11T04:11:20Zx"_s << qint64(-1);
        // Only years 1 to 9999 in UTC can be written back.
        QTest::newRow("last second of year 9999")
            << u"9999-12-31T23:59:59Z"_s << qint64(253402300799);
        // The text's own year is 9999, but 23:59:59 at -01:00 is 00:59:59 UTC on the next day, in
        // year 10000, so the offset alone pushes it out of range.
        QTest::newRow("year 10000 in UTC") << u"9999-12-31T23:59:59-01:00"_s << qint64(-1);
        // 00:30 at +01:00 is 23:30 UTC on the day before year 1, so it is rejected even though the
        // written year is valid.
        QTest::newRow("before year 1 in UTC") << u"0001-01-01T00:30:00+01:00"_s << qint64(-1);
    }
    void decodesDates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, epoch);
        const auto date = AppJson::decodeDate(text);
        // A rejected text must yield an empty result. An accepted one is compared in whole seconds
        // only.
        if (epoch < 0) {
            QVERIFY(!date);
        } else {
            QVERIFY(date);
            QCOMPARE(date->toSecsSinceEpoch(), epoch);
        }
    }

    void encodedDateReadsBackTruncatedToTheSecond()
    {
        // The instant lies 789 ms past a second and is shown at +01:00. The encoder writes it in
        // UTC with Z and no fraction, and reading that back gives the whole second, so the
        // milliseconds are dropped rather than rounded up.
        const auto instant = QDateTime::fromMSecsSinceEpoch(1796962280789, Qt::UTC);
        const QString text = AppJson::encodeDate(instant.toOffsetFromUtc(3600));
        QCOMPARE(text, u"2026-12-11T04:11:20Z"_s);
        QCOMPARE(AppJson::decodeDate(text), QDateTime::fromSecsSinceEpoch(1796962280, Qt::UTC));
    }

    void uuidsAreWrittenUpperCaseAndReadInEitherCase()
    {
        const auto id = QUuid::fromString(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s);
        QCOMPARE(AppJson::encodeUuid(id), u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s);
        QCOMPARE(AppJson::decodeUuid(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s), id);
        QCOMPARE(AppJson::decodeUuid(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s), id);
        // Only the bare hyphenated form with hex digits is accepted: braces, missing or shifted
        // hyphens, a non-hex letter, a trailing newline and an empty string all fail.
        QVERIFY(!AppJson::decodeUuid(u"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"_s));
        QVERIFY(!AppJson::decodeUuid(u"3f2504e04f8911d39a0c0305e82c3301"_s));
        QVERIFY(!AppJson::decodeUuid(u"not-a-uuid"_s));
        QVERIFY(!AppJson::decodeUuid(u"3f2504e0-4f89-11d3-9a0c-0305e82c330g"_s));
        QVERIFY(!AppJson::decodeUuid(u"3f2504e0-4f89-11d3-9a0c0-305e82c3301"_s));
        QVERIFY(!AppJson::decodeUuid(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301\n"_s));
        QVERIFY(!AppJson::decodeUuid(u""_s));
    }

    // The writer is the project's own, for speed; what it writes must stay byte for byte what
    // Qt writes, since stored records are compared by their bytes.
    void encodingWritesWhatQtWrites_data()
    {
        QTest::addColumn<QJsonValue>("value");

        // Builds a string from raw UTF-16 units, so lone or reversed surrogates can be written,
        // which the rows below need.
        const auto text = [](std::initializer_list<char16_t> units) {
            return QJsonValue(
                QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size())));
        };
        // Units 0x00 to 0x1F, every control character that JSON text must escape.
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls.append(QChar(c));
        QTest::newRow("plain") << QJsonValue(u"Hello, world"_s);
        QTest::newRow("empty") << QJsonValue(u""_s);
        QTest::newRow("quotes and backslashes") << QJsonValue(u"say \"hi\" \\ C:\\path /x"_s);
        QTest::newRow("control characters and DEL") << QJsonValue(controls + u"\u007f"_s);
        QTest::newRow("Latin-1, CJK and line separators")
            << QJsonValue(u"caf\u00e9 \u4e2d\u6587 \u2028\u2029 \ufffd"_s);
        QTest::newRow("surrogate pairs") << text({u'a', 0xD835, 0xDC00, 0xD83D, 0xDE00, u'b'});
        QTest::newRow("lone high surrogate at the end") << text({u'a', 0xD835});
        QTest::newRow("lone high surrogate before text") << text({0xD835, u'a', u'\n'});
        QTest::newRow("lone low surrogate") << text({u'a', 0xDC00, u'b'});
        QTest::newRow("pair in the wrong order") << text({0xDC00, 0xD835});
        // 2^53 and 2^53 + 1 sit on either side of the largest range in which a double holds every
        // integer exactly.
        QTest::newRow("numbers, booleans and null")
            << QJsonValue(QJsonArray{0, -1, 42, qint64(1) << 53, (qint64(1) << 53) + 1, 0.5, -1e300,
                                     1e-7, true, false, QJsonValue::Null});
        QTest::newRow("nested") << QJsonValue(QJsonObject{
            {u"b\"key\n"_s, QJsonArray{QJsonObject{}, QJsonArray{}, u"x"_s}},
            {u"a"_s, QJsonObject{{u"z"_s, 1}, {u"\u00e9"_s, u"\t"_s}}},
        });

        // Random strings drawn from the units that take each path of the writer.
        const char16_t pool[] = {u'a', u' ', u'"',   u'\\',  u'\n',  0x01,
                                 0x7f, 0xe9, 0x2028, 0xD835, 0xDC00, 0xFFFF};
        // The fixed seed makes the 40 random rows the same on every run, so a failing "random n"
        // row can be rerun by name.
        QRandomGenerator random(2026);
        for (int n = 0; n < 40; ++n) {
            QString units;
            // bounded(1, 60) excludes its upper end, so each string has 1 to 59 units.
            for (int i = 0, length = random.bounded(1, 60); i < length; ++i)
                units.append(QChar(pool[random.bounded(int(std::size(pool)))]));
            QTest::addRow("random %d", n) << QJsonValue(units);
        }
    }
    void encodingWritesWhatQtWrites()
    {
        QFETCH(QJsonValue, value);
        // The value is written inside an object and twice inside an array, so both container paths
        // of the writer are compared with Qt's compact output.
        const QJsonObject object{{u"value"_s, value}};
        QCOMPARE(AppJson::encode(object), QJsonDocument(object).toJson(QJsonDocument::Compact));
        const QJsonArray array{value, value};
        QCOMPARE(AppJson::encode(array), QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    void readerNamesTheFailingMember_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");

        // The error names the member by its path from the root, joined with a dot.
        QTest::newRow("missing") << R"({"outer":{}})"_ba << u"missing key \"outer.name\""_s;
        QTest::newRow("null counts as missing")
            << R"({"outer":{"name":null}})"_ba << u"missing key \"outer.name\""_s;
        QTest::newRow("wrong type")
            << R"({"outer":{"name":5}})"_ba << u"expected a string for key \"outer.name\""_s;
        QTest::newRow("outer wrong type")
            << R"({"outer":[]})"_ba << u"expected an object for key \"outer\""_s;
        QTest::newRow("fine, extra members ignored")
            << R"({"outer":{"name":"x","extra":1},"more":true})"_ba << QString();
    }
    void readerNamesTheFailingMember()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto object = AppJson::decodeObject(json);
        QVERIFY(object);
        const auto outer = JsonReader(*object).object(u"outer"_s);
        // When "outer" already failed, its error is passed on, so both failure depths meet the
        // same assertions below.
        const auto name = outer ? outer->string(u"name"_s) : Result<QString>(fail(outer.error()));
        if (error.isEmpty()) {
            QCOMPARE(name.value(), u"x"_s);
        } else {
            QVERIFY(!name);
            QCOMPARE(name.error().kind, Error::Kind::Decoding);
            QCOMPARE(name.error().description, error);
        }
    }

    // Outside data may hold any number where an integer belongs: only whole numbers within
    // the 64-bit range read as integers.
    void integersAreWholeAndInRange_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<std::optional<qint64>>("integer");

        QTest::newRow("whole") << "42"_ba << std::optional<qint64>(42);
        QTest::newRow("negative") << "-7"_ba << std::optional<qint64>(-7);
        // The lowest qint64 reads, while its positive counterpart in the next row is one past the
        // maximum and fails.
        QTest::newRow("lowest") << "-9223372036854775808"_ba
                                << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("fraction") << "1.5"_ba << std::optional<qint64>();
        QTest::newRow("just beyond the range")
            << "9223372036854775808"_ba << std::optional<qint64>();
        // 1e109 is a whole number, but it lies far outside the 64-bit range, so it is rejected on
        // range and not on being fractional.
        QTest::newRow("far beyond the range") << "1e109"_ba << std::optional<qint64>();
        QTest::newRow("far below the range") << "-1e300"_ba << std::optional<qint64>();
    }
    void integersAreWholeAndInRange()
    {
        QFETCH(QByteArray, number);
        QFETCH(std::optional<qint64>, integer);
        // The number's text is spliced unchanged into a one-member object, so the reader sees
        // exactly that JSON number. The dereference relies on the document decoding.
        const JsonReader reader(*AppJson::decodeObject(R"({"n":)" + number + '}'));
        const auto read = reader.integer(u"n"_s);
        if (integer) {
            QCOMPARE(read.value(), *integer);
        } else {
            QVERIFY(!read);
            QCOMPARE(read.error().description, u"expected an integer for key \"n\""_s);
        }
    }

    void optionalMembersMayBeAbsentOrNull()
    {
        const JsonReader reader(*AppJson::decodeObject(R"({"a":null,"d":"bad"})"_ba));
        // Absent and null members both succeed with nullopt. A present value that fails to parse
        // still fails, and its description names the key.
        QCOMPARE(reader.optionalString(u"a"_s).value(), std::nullopt);
        QCOMPARE(reader.optionalString(u"b"_s).value(), std::nullopt);
        QVERIFY(!reader.optionalDate(u"d"_s));
        QVERIFY(reader.optionalDate(u"d"_s).error().description.contains(u"\"d\""_s));
    }

    void rejectsBrokenDocuments()
    {
        // A truncated document fails, and so does a valid document whose top level is the wrong
        // kind for the decoder asked.
        QVERIFY(!AppJson::decodeObject("{\"a\":"));
        QVERIFY(!AppJson::decodeObject("[]"));
        QVERIFY(!AppJson::decodeArray("{}"));
        // The compact writer puts no spaces after the colon or the comma.
        QCOMPARE(AppJson::encode(QJsonObject{{u"a"_s, 1}}), R"({"a":1})"_ba);
    }
};

// The tests open no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestAppJson)
#include "tst_appjson.moc"
