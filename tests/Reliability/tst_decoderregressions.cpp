// Inputs that once crashed or hung a decoder of outside data (most found by the fuzz
// targets in fuzz/). Each file under data/<decoder>/ goes through that decoder again, which
// must return, with a clean error or a sound value.

#include "AppConfiguration.h"
#include "AppJson.h"
#include "DraftSnapshot.h"
#include "DraftSyncMutation.h"
#include "ErrorEnvelope.h"
#include "LinkedInToken.h"
#include "NaturalizeService.h"
#include "ResultEnvelope.h"
#include "StartResponse.h"
#include "SyncedDraftsService.h"
#include "TextFormatting.h"
#include "TodayConsistencyResponse.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each decoder by the name of its folder; true when the outcome is sound.
const QMap<QString, std::function<bool(const QByteArray &)>> decoders{
    {u"appconfiguration"_s,
     [](const QByteArray &bytes) {
         const auto configuration = AppConfiguration::decode(bytes);
         // A decoded configuration counts as sound only when its API base URL is valid, and a
         // rejected one must carry a non-empty error description.
         return configuration ? configuration->api.baseURL.isValid()
                              : !configuration.error().description.isEmpty();
     }},
    {u"draftsnapshot"_s,
     [](const QByteArray &bytes) {
         // The same bytes go through the object, array and whole-document readers, since an input
         // here may reach any of them; the first two results are dropped because returning is all
         // they must do.
         if (const auto object = AppJson::decodeObject(bytes))
             (void)DraftSnapshot::fromJson(JsonReader(*object));
         if (const auto array = AppJson::decodeArray(bytes))
             (void)DraftSnapshot::draftsFromJson(*array);
         // The reader is given a cap of 15, so the check holds that no more than 15 drafts come
         // back whatever the input lists.
         const auto read = DraftSnapshot::read(QJsonDocument::fromJson(bytes), std::nullopt,
                                               QDateTime::currentDateTimeUtc(), 15);
         return read.snapshot.drafts.size() <= 15;
     }},
    {u"syncqueue"_s,
     [](const QByteArray &bytes) {
         if (const auto array = AppJson::decodeArray(bytes)) {
             (void)DraftSyncMutation::queueFromJson(*array);
             (void)DraftSyncMutation::readQueue(*array);
         }
         // Reaching this line without a crash or hang is the whole test for the queue readers.
         return true;
     }},
    {u"linkedintoken"_s,
     [](const QByteArray &bytes) {
         const auto token = LinkedInToken::decode(bytes);
         // A token that decodes must survive a round trip: encoding it and decoding again gives an
         // equal token.
         return !token || LinkedInToken::decode(token->encoded()) == token;
     }},
    {u"errorenvelope"_s,
     [](const QByteArray &bytes) {
         // Both message readers must yield a non-null string for any bytes, falling back rather
         // than returning nothing.
         return !ErrorEnvelope::message(bytes, u"fallback"_s).isNull() &&
                !NaturalizeService::failureMessage(bytes).isNull();
     }},
    {u"draftsanswers"_s,
     [](const QByteArray &bytes) {
         (void)SyncedDraftsService::decodeDraftList(bytes);
         return true;
     }},
    {u"linkedinflow"_s,
     [](const QByteArray &bytes) {
         if (const auto object = AppJson::decodeObject(bytes)) {
             (void)StartResponse::fromJson(JsonReader(*object));
             (void)ResultEnvelope::fromJson(JsonReader(*object));
         }
         return true;
     }},
    // A command byte, the selection's location and length (two bytes each, signed), then
    // the text as UTF-16, as the fuzz target reads them.
    {u"textformatting"_s,
     [](const QByteArray &bytes) {
         // Fewer than five bytes leave no complete header, so there is nothing to apply.
         if (bytes.size() < 5)
             return true;
         const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
         // Each pair is little-endian and cast through qint16, so the bytes 0xFF 0xFF give -1 and
         // negative locations and lengths reach apply.
         const TextSelection selection{qsizetype(qint16(data[1] | data[2] << 8)),
                                       qsizetype(qint16(data[3] | data[4] << 8))};
         // An odd trailing byte is dropped by the halving, and the raw UTF-16 may hold unpaired
         // surrogates.
         const QString text(reinterpret_cast<const QChar *>(data + 5), (bytes.size() - 5) / 2);
         // The modulo maps any command byte onto the eight values 0 to 7.
         const auto result =
             TextFormatting::apply(EditorFormatCommand(data[0] % 8), text, selection);
         // Formatting must not turn valid UTF-16 into invalid, and the returned selection must lie
         // inside the returned text.
         return QStringView(result.text).isValidUtf16() == QStringView(text).isValidUtf16() &&
                result.selection.location >= 0 && result.selection.end() <= result.text.size();
     }},
    {u"todayreminder"_s,
     [](const QByteArray &bytes) {
         (void)TodayConsistencyResponse::decode(bytes);
         return true;
     }},
    {u"naturalizeanswer"_s,
     [](const QByteArray &bytes) {
         const auto rewrite = NaturalizeService::decodeRewrite(bytes);
         // A rewrite that decodes must not be empty.
         return !rewrite || !rewrite->isEmpty();
     }},
};

} // namespace

class TestDecoderRegressions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodersSurviveOnceFatalInputs_data()
    {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("file");

        // Every file below the data folder becomes a row, and its parent folder's name picks the
        // decoder, so data/syncqueue/x goes to the syncqueue entry.
        QDirIterator it(QStringLiteral(QUILLET_TEST_DATA_DIR), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            const QString decoder = file.dir().dirName();
            QTest::addRow("%s/%s", qPrintable(decoder), qPrintable(file.fileName()))
                << decoder << file.filePath();
        }
    }
    void decodersSurviveOnceFatalInputs()
    {
        QFETCH(QString, decoder);
        QFETCH(QString, file);

        // A folder with no matching entry in the map fails the row instead of being skipped.
        QVERIFY2(decoders.contains(decoder), qPrintable(u"no decoder named "_s + decoder));
        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        // The file's bytes go in unchanged, and the decoder's own check decides whether the row
        // passes.
        QVERIFY(decoders.value(decoder)(input.readAll()));
    }
};

QTEST_GUILESS_MAIN(TestDecoderRegressions)
#include "tst_decoderregressions.moc"
