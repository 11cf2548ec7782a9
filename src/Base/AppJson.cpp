/*
 * Implements the application's JSON convention: dates and UUIDs are written and read by hand at
 * fixed positions, objects and arrays are written by a private compact writer and parsed through
 * QJsonDocument, and JsonReader gives typed access to one parsed object. Decoding runs from
 * decodeObject or decodeArray into a JsonReader, whose typed getters all go through required() or
 * isAbsent() and build error paths with pathOf(). Nested readers from object() and element() carry
 * their parent's path, so an error deep in a document names the full route to the member. Every
 * failure is a decoding error returned as a Result.
 */
#include "AppJson.h"

#include <QJsonDocument>
#include <QStringEncoder>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Wraps a present value of a Result into an optional (GCC 12's expected has no transform()).
template<typename T> Result<std::optional<T>> present(Result<T> value)
{
    // A failed read passes its error through unchanged, and any value becomes an engaged optional.
    // Only the caller's own isAbsent check produces an empty optional.
    if (!value)
        return fail(value.error());
    return std::optional<T>(std::move(*value));
}
} // namespace

namespace AppJson {

QDateTime wholeSeconds(const QDateTime &date)
{
    // Goes through whole seconds since the epoch, so milliseconds are dropped and the result is in
    // UTC whatever the input's zone.
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
}

QString encodeDate(const QDateTime &date)
{
    // With a UTC date Qt's ISO form ends in "Z" and has no fraction, which is exactly the
    // 20-character form decodeDate reads back.
    return wholeSeconds(date).toString(Qt::ISODate);
}

std::optional<QDateTime> decodeDate(QStringView text)
{
    // "YYYY-MM-DDThh:mm:ss" then "Z" or "+hh:mm"/"-hh:mm", read by position: stored queues and
    // snapshots hold many dates, and a pattern match per date dominated decoding them.
    const qsizetype length = text.size();
    // 20 characters is the "Z" form and 25 the numeric-offset form. Any other length, including
    // one with fractional seconds, fails here.
    if (length != 20 && length != 25)
        return std::nullopt;
    bool digitsOk = true;
    // Reads `count` digits starting at `at`. A non-digit clears digitsOk and yields 0, so callers
    // check digitsOk after all reads rather than trusting the returned value.
    const auto number = [&](qsizetype at, qsizetype count) {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                digitsOk = false;
                return 0;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto is = [&](qsizetype at, char16_t c) { return text[at].unicode() == c; };
    // Separators are checked before any digit is read, and a lower-case 't' is accepted here, as
    // is 'z' below.
    if (!is(4, u'-') || !is(7, u'-') || !(is(10, u'T') || is(10, u't')) || !is(13, u':') ||
        !is(16, u':'))
        return std::nullopt;
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // QDate and QTime reject out-of-range fields, so "2026-02-30" or "24:00:00" fails here, and so
    // does second 60.
    if (!digitsOk || !day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (length == 20) {
        if (!is(19, u'Z') && !is(19, u'z'))
            return std::nullopt;
    } else {
        if ((!is(19, u'+') && !is(19, u'-')) || !is(22, u':'))
            return std::nullopt;
        const int hours = number(20, 2), minutes = number(23, 2);
        if (!digitsOk || hours > 23 || minutes > 59)
            return std::nullopt;
        // Example: "2026-12-11T06:11:20+02:00" gives +7200 seconds, which the subtraction below
        // turns into 04:11:20 UTC.
        offsetSeconds = (hours * 3600 + minutes * 60) * (is(19, u'-') ? -1 : 1);
    }
    // Only instants in years 1 to 9999 in UTC can be written back in this form:
    // "9999-12-31T23:59:59-01:00" is in year 10000, which nothing could store again.
    const QDateTime instant = QDateTime(day, time, Qt::UTC).addSecs(-offsetSeconds);
    if (const int year = instant.date().year(); year < 1 || year > 9999)
        return std::nullopt;
    return instant;
}

QString encodeUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> decodeUuid(QStringView text)
{
    // 8-4-4-4-12 hexadecimal digits, checked by hand: drafts are decoded on worker threads too,
    // and this keeps the check free of shared state.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Positions 8, 13, 18 and 23 must hold hyphens and every other position a hex digit of
        // either case. Braced and 32-digit forms are therefore rejected before Qt parses the text.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    // By this point the text has the canonical shape, so QUuid::fromString only converts it.
    return QUuid::fromString(text);
}

// Compact JSON, byte for byte as QJsonDocument::toJson(Compact) writes it, several times
// faster on long strings: a run of characters that need no escape is converted to UTF-8 in one
// step instead of one character at a time. Drafts of 100,000 characters made Qt's writer hold
// the window for 10-15 ms per list.
namespace {

char hexDigit(uint digit)
{
    // Lower-case hex digit for values 0 to 15, the only range writeString passes.
    return char(digit < 10 ? '0' + digit : 'a' + digit - 10);
}

// Appends JSON text for a value tree to one growing buffer through the recursive write()
// overloads. take() hands the buffer over, so each writer serves one document.
class CompactWriter {
public:
    QByteArray take() { return std::move(m_out); }

    void write(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Object:
            return write(value.toObject());
        case QJsonValue::Array:
            return write(value.toArray());
        case QJsonValue::String:
            return writeString(value.toString());
        case QJsonValue::Bool:
            m_out.append(value.toBool() ? "true" : "false");
            return;
        case QJsonValue::Null:
            m_out.append("null");
            return;
        default: {
            // Numbers (and undefined) as Qt writes them: rare here, and Qt's forms are exact.
            const QByteArray wrapped =
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            // Qt writes the one-element array as "[1.5]". Slicing off the first and last byte
            // leaves "1.5", the number exactly as Qt writes it inside any container.
            m_out.append(wrapped.sliced(1, wrapped.size() - 2));
            return;
        }
        }
    }

    void write(const QJsonObject &object)
    {
        m_out.append('{');
        // Members are written in the object's iteration order, with a comma before every member
        // but the first and no white space.
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            if (member != object.constBegin())
                m_out.append(',');
            writeString(member.key());
            m_out.append(':');
            write(member.value());
        }
        m_out.append('}');
    }

    void write(const QJsonArray &array)
    {
        m_out.append('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            write(array.at(i));
        }
        m_out.append(']');
    }

private:
    // Control characters, '"' and '\\' are escaped as Qt escapes them; a surrogate without
    // its partner is written as a \u escape of itself, as Qt does.
    void writeString(QStringView text)
    {
        // At most 6 bytes for each UTF-16 unit (an escape), plus the quotes.
        qsizetype at = m_out.size();
        m_out.resize(at + 6 * text.size() + 2);
        char *out = m_out.data() + at;
        *out++ = '"';
        const char16_t *const units = text.utf16();
        const qsizetype size = text.size();
        qsizetype runStart = 0;
        // Converts the pending run of plain units, from runStart up to `end`, to UTF-8 in one call
        // straight into the buffer. The encoder is stateless, so runs must end on whole surrogate
        // pairs, which the loop ensures.
        const auto flushRun = [&](qsizetype end) {
            if (end > runStart)
                out = m_encoder.appendToBuffer(out, text.sliced(runStart, end - runStart));
        };
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = units[i];
            // Plain units only extend the current run; they are converted when an escape or the
            // end of the text flushes it.
            if (unit >= 0x20 && unit != u'"' && unit != u'\\' && !QChar::isSurrogate(unit))
                continue;
            // A high surrogate followed by a low one stays in the run and both units are skipped,
            // so only unpaired surrogates reach the escape below.
            if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                QChar::isLowSurrogate(units[i + 1])) {
                ++i;
                continue;
            }
            // The run ends just before the unit being escaped, and the next run starts after it.
            flushRun(i);
            runStart = i + 1;
            *out++ = '\\';
            switch (unit) {
            case u'"':
                *out++ = '"';
                break;
            case u'\\':
                *out++ = '\\';
                break;
            case u'\b':
                *out++ = 'b';
                break;
            case u'\f':
                *out++ = 'f';
                break;
            case u'\n':
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = 'r';
                break;
            case u'\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                for (int shift = 12; shift >= 0; shift -= 4)
                    *out++ = hexDigit((unit >> shift) & 0xf);
            }
        }
        flushRun(size);
        *out++ = '"';
        // Cuts the buffer back to the bytes actually written, all of which lie in the region
        // resized above.
        m_out.truncate(out - m_out.constData());
    }

    QByteArray m_out;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

} // namespace

QByteArray encode(const QJsonObject &object)
{
    CompactWriter writer;
    writer.write(object);
    return writer.take();
}

QByteArray encode(const QJsonArray &array)
{
    CompactWriter writer;
    writer.write(array);
    return writer.take();
}

namespace {
Result<QJsonDocument> parse(const QByteArray &bytes)
{
    QJsonParseError error;
    auto document = QJsonDocument::fromJson(bytes, &error);
    // Any parse error becomes a decoding error carrying Qt's message and the byte offset where
    // parsing stopped.
    if (error.error != QJsonParseError::NoError)
        return fail(Error::decoding(
            u"invalid JSON: %1 at offset %2"_s.arg(error.errorString()).arg(error.offset)));
    return document;
}
} // namespace

Result<QJsonObject> decodeObject(const QByteArray &bytes)
{
    auto document = parse(bytes);
    if (!document)
        return fail(document.error());
    // A well-formed array where an object is expected fails here instead of yielding an empty
    // object.
    if (!document->isObject())
        return fail(Error::decoding(u"expected a JSON object at the top level"_s));
    return document->object();
}

Result<QJsonArray> decodeArray(const QByteArray &bytes)
{
    auto document = parse(bytes);
    if (!document)
        return fail(document.error());
    if (!document->isArray())
        return fail(Error::decoding(u"expected a JSON array at the top level"_s));
    return document->array();
}

} // namespace AppJson

JsonReader::JsonReader(QJsonObject object, QString path)
    : m_object(std::move(object))
    , m_path(std::move(path))
{}

QString JsonReader::pathOf(const QString &key) const
{
    // The top-level reader has an empty path, so its keys stand alone. A nested reader joins with
    // a dot: path "drafts[2]" and key "id" give "drafts[2].id".
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

Error JsonReader::missing(const QString &path)
{
    return Error::decoding(u"missing key \"%1\""_s.arg(path));
}

Error JsonReader::wrongType(const QString &path, const char *expected)
{
    return Error::decoding(u"expected %1 for key \"%2\""_s.arg(QLatin1StringView(expected), path));
}

bool JsonReader::contains(const QString &key) const
{
    // Unlike isAbsent, this is true for a member whose value is null.
    return m_object.contains(key);
}

bool JsonReader::isAbsent(const QString &key) const
{
    const auto it = m_object.constFind(key);
    // Missing, null and undefined members all count as absent. Optional getters then return an
    // empty optional, and required getters report "missing key".
    return it == m_object.constEnd() || it->isNull() || it->isUndefined();
}

Result<QJsonValue> JsonReader::required(const QString &key) const
{
    if (isAbsent(key))
        return fail(missing(pathOf(key)));
    return m_object.value(key);
}

Result<QString> JsonReader::string(const QString &key) const
{
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!value->isString())
        return fail(wrongType(pathOf(key), "a string"));
    return value->toString();
}

Result<std::optional<QString>> JsonReader::optionalString(const QString &key) const
{
    // An absent member is a successful empty optional, but a present member of the wrong type is
    // still an error.
    if (isAbsent(key))
        return std::optional<QString>();
    return present(string(key));
}

Result<double> JsonReader::number(const QString &key) const
{
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!value->isDouble())
        return fail(wrongType(pathOf(key), "a number"));
    return value->toDouble();
}

Result<std::optional<double>> JsonReader::optionalNumber(const QString &key) const
{
    if (isAbsent(key))
        return std::optional<double>();
    return present(number(key));
}

Result<qint64> JsonReader::integer(const QString &key) const
{
    // Reads the value as a number first, so a non-number reports "a number" and only a numeric
    // non-integer reports "an integer".
    auto value = number(key);
    if (!value)
        return fail(value.error());
    const double d = *value;
    // Converting a double outside qint64's range is undefined, so the range comes first.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The negated range test also rejects NaN, whose comparisons are all false. Examples: 3.5
    // fails because trunc gives 3, 1e19 fails for being at least 2^63, and -2^63 itself passes.
    if (!(d >= -limit && d < limit) || d != std::trunc(d))
        return fail(wrongType(pathOf(key), "an integer"));
    return static_cast<qint64>(d);
}

Result<bool> JsonReader::boolean(const QString &key) const
{
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!value->isBool())
        return fail(wrongType(pathOf(key), "a boolean"));
    return value->toBool();
}

Result<std::optional<bool>> JsonReader::optionalBoolean(const QString &key) const
{
    if (isAbsent(key))
        return std::optional<bool>();
    return present(boolean(key));
}

Result<QDateTime> JsonReader::date(const QString &key) const
{
    auto text = string(key);
    if (!text)
        return fail(text.error());
    // The member is read as a string first, so a non-string fails with "a string" before any date
    // format check.
    auto date = AppJson::decodeDate(*text);
    if (!date)
        return fail(Error::decoding(
            u"invalid date \"%1\" for key \"%2\": expected RFC 3339 with whole seconds"_s.arg(
                *text, pathOf(key))));
    return *date;
}

Result<std::optional<QDateTime>> JsonReader::optionalDate(const QString &key) const
{
    if (isAbsent(key))
        return std::optional<QDateTime>();
    return present(date(key));
}

Result<QUuid> JsonReader::uuid(const QString &key) const
{
    auto text = string(key);
    if (!text)
        return fail(text.error());
    auto id = AppJson::decodeUuid(*text);
    if (!id)
        return fail(
            Error::decoding(u"invalid UUID \"%1\" for key \"%2\""_s.arg(*text, pathOf(key))));
    return *id;
}

Result<JsonReader> JsonReader::object(const QString &key) const
{
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!value->isObject())
        return fail(wrongType(pathOf(key), "an object"));
    // The nested reader carries this member's full path, so its own errors name keys such as "a.b"
    // from the top.
    return JsonReader(value->toObject(), pathOf(key));
}

Result<std::optional<JsonReader>> JsonReader::optionalObject(const QString &key) const
{
    if (isAbsent(key))
        return std::optional<JsonReader>();
    return present(object(key));
}

Result<QJsonArray> JsonReader::array(const QString &key) const
{
    auto value = required(key);
    if (!value)
        return fail(value.error());
    if (!value->isArray())
        return fail(wrongType(pathOf(key), "an array"));
    return value->toArray();
}

Result<JsonReader> JsonReader::element(const QString &key, const QJsonArray &array,
                                       qsizetype index) const
{
    // Adds the index in brackets: key "drafts" and index 2 give "drafts[2]", which nested readers
    // then extend with dots.
    const auto path = u"%1[%2]"_s.arg(pathOf(key)).arg(index);
    const auto value = array.at(index);
    if (!value.isObject())
        return fail(wrongType(path, "an object"));
    return JsonReader(value.toObject(), path);
}
