/*
 * Tests the feedback view model without a screen. Each test builds a Harness that bundles the view
 * model, a test server answering the feedback POST, a session whose token decides which identity
 * fields are sent, a folder of sample files, and the lists of opened links and telemetry events. A
 * send starts with sendFeedback and is judged by isSending, statusMessage, the body the server
 * recorded and the events list. Images go in through h.attach, checked on the spot, or through
 * bare attachImages calls, which are followed by settleImageReads before anything is read back.
 */
#include "FeedbackHarness.h"
#include "FeedbackImageLoader.h"
#include "MakerLinks.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;
using namespace FeedbackFixture;

using Events = QList<AppTelemetryEvent>;
using Email = std::optional<QString>;

namespace {

// The expected status after an accepted send, taken from the view model's own constant so that the
// rows follow its wording.
const QString sent(FeedbackViewModel::sentMessage);

// Builds the attachments array the request body should carry: entry i pairs filenames[i] with the
// harness's base64 of sample file files[i], so files must be at least as long as filenames. For
// example ({feedback-1.jpg}, {a.png}) gives one object whose content is the encoded a.png,
// although the source is a PNG.
QJsonArray attachmentsJson(const Harness &h, const QStringList &filenames, const QStringList &files)
{
    QJsonArray array;
    for (qsizetype i = 0; i < filenames.size(); ++i)
        array.append(
            QJsonObject{{u"filename"_s, filenames.at(i)}, {u"content"_s, h.base64Of(files.at(i))}});
    return array;
}

// Lets every image read that was started finish and report back.
void settleImageReads()
{
    // Blocks until every task in the global pool has ended, so each read has posted its result
    // before the events are handled.
    QThreadPool::globalInstance()->waitForDone();
    // Several rounds, so that events posted while an earlier round is handled are delivered too.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

} // namespace

class TestFeedbackViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row runs one send from a form titled "  Crash " with a.png and b.jpg attached, and
    // states what the server answers, whether a token is set, the message typed and what should
    // follow.
    void sendOutcome_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<Email>("email");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status"); // a null string: any non-empty text
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("requests");

        // One success answer shared by the three accepted rows.
        const auto ok = TestServer::json(200, R"({"ok":true})");
        // The message is padded with blanks and newlines; the body must carry "It crashed." while
        // a failed form would keep the padding.
        QTest::newRow("accepted without an account")
            << ok << false << Email() << u"\n It crashed. \n"_s << sent << true << 1;
        QTest::newRow("accepted from an account with e-mail")
            << ok << true << Email(u"ada@example.com"_s) << u"Nice"_s << sent << true << 1;
        QTest::newRow("accepted from an account without e-mail")
            << ok << true << Email() << u"Nice"_s << sent << true << 1;
        QTest::newRow("server refuses with a description")
            << TestServer::json(422, R"({"error":"invalid","errorDescription":"Too large"})")
            << false << Email() << u"Nice"_s << u"Too large"_s << false << 1;
        QTest::newRow("server fails without an envelope")
            << TestServer::text(500, "<html>", "text/html") << false << Email() << u"Nice"_s
            << u"Feedback send failed."_s << false << 1;
        // A dropped connection has no fixed wording, so status is null and the request count only
        // has a lower bound.
        QTest::newRow("connection dropped") << TestServer::dropConnection() << true << Email()
                                            << u"Nice"_s << QString() << false << 1;
        // A message of blanks only is refused locally: no request (count 0), no event, and the
        // form is kept.
        QTest::newRow("blank message is refused before sending")
            << ok << false << Email() << u" \n\t "_s << u"Feedback message is empty."_s << false
            << 0;
    }
    void sendOutcome()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(bool, connected);
        QFETCH(Email, email);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QFETCH(bool, accepted);
        QFETCH(int, requests);

        // A fresh Harness per row, so queued answers, events and attachments never carry over
        // between rows.
        Harness h;
        h.server.setAnswer("POST", feedbackPath, answer);
        // Without a token the identity fields go out empty; with one, email follows the token's
        // profile and may be absent.
        if (connected)
            h.session.setToken(token(email));
        // The title is sent trimmed as "Crash", but after a failure the form still holds it
        // untrimmed.
        h.viewModel.setTitle(u"  Crash "_s);
        h.viewModel.setMessage(message);
        // Two picks become feedback-1.jpg and feedback-2.jpg in the body whatever their source
        // format.
        QVERIFY(h.attach({u"a.png"_s, u"b.jpg"_s}));

        h.viewModel.sendFeedback();
        // Also passes at once for the blank row, where no send ever starts.
        QTRY_VERIFY(!h.viewModel.isSending());

        if (status.isNull())
            QVERIFY(h.viewModel.hasStatusMessage());
        else
            QCOMPARE(h.viewModel.statusMessage(), status);
        // The network stack may resend by itself over a dropped connection.
        if (status.isNull())
            QVERIFY(h.server.requestCount() >= requests);
        else
            QCOMPARE(h.server.requestCount(), requests);
        // The feedbackSent event is recorded only for an accepted send, and only once.
        QCOMPARE(h.events, accepted ? Events{AppTelemetryEvent::feedbackSent} : Events{});

        // Only the blank-message row has zero requests, and it has no body to inspect.
        if (requests > 0) {
            const auto body = h.server.requests().at(0).json();
            QCOMPARE(body.value(u"name"_s).toString(), connected ? u"Ada Example"_s : QString());
            QCOMPARE(body.value(u"linkedInId"_s).toString(), connected ? u"member-1"_s : QString());
            QCOMPARE(body.value(u"email"_s).toString(),
                     connected ? email.value_or(QString()) : QString());
            QCOMPARE(body.value(u"title"_s).toString(), u"Crash"_s);
            // The message is trimmed at both ends before sending, newlines included.
            QCOMPARE(body.value(u"message"_s).toString(), message.trimmed());
            QCOMPARE(body.value(u"attachments"_s).toArray(),
                     attachmentsJson(h, {u"feedback-1.jpg"_s, u"feedback-2.jpg"_s},
                                     {u"a.png"_s, u"b.jpg"_s}));
        }

        // Success empties the form; a failure keeps every word and image.
        QCOMPARE(h.viewModel.title(), accepted ? QString() : u"  Crash "_s);
        // After a failure the message is kept exactly as typed, padding and all.
        QCOMPARE(h.viewModel.message(), accepted ? QString() : message);
        QCOMPARE(h.viewModel.attachmentCount(), accepted ? 0 : 2);
        QCOMPARE(h.viewModel.attachmentCountText(), accepted ? QString() : u"2 images attached"_s);
        // The button wording returns to the send text in every outcome, failures included.
        QCOMPARE(h.viewModel.sendButtonText(), QString(FeedbackViewModel::sendText));
    }

    void whileSending()
    {
        Harness h;
        // Two queued answers, used in order: a 503 for the first send, then a 204 held back 400 ms
        // so the second send can be watched mid-flight.
        h.server.enqueue("POST", feedbackPath, TestServer::status(503));
        h.server.enqueue("POST", feedbackPath,
                         TestServer::status(204).after(std::chrono::milliseconds(400)));
        h.viewModel.setTitle(u"Title"_s);
        h.viewModel.setMessage(u"First words"_s);
        h.viewModel.sendFeedback();
        // A 503 with no body gives the generic failure text.
        QTRY_COMPARE(h.viewModel.statusMessage(), u"Feedback send failed."_s);

        // The spy is created after the first send, so it counts only the second send's start and
        // end, 2 in all.
        QSignalSpy sending(&h.viewModel, &FeedbackViewModel::isSendingChanged);
        h.viewModel.sendFeedback();
        QVERIFY(h.viewModel.isSending());
        QCOMPARE(h.viewModel.sendButtonText(), u"Sending..."_s);
        // Starting a send clears the failure text left by the earlier one.
        QVERIFY(!h.viewModel.hasStatusMessage());
        h.viewModel.sendFeedback(); // pressed again: ignored
        // The server now holds the first and second requests; if the repeated press had sent, the
        // count checked below would be 3.
        QVERIFY(h.server.waitForRequests(2));

        // The fields stay editable; what is typed during the send is not what was sent.
        h.viewModel.setMessage(u"First words, and more"_s);
        // An image added during the send belongs to the form, not to the request already on its
        // way.
        QVERIFY(h.attach({u"b.jpg"_s}));

        QTRY_VERIFY(!h.viewModel.isSending());
        QCOMPARE(sending.count(), 2);
        QCOMPARE(h.server.requestCount(), 2);
        // After success the form is cleared only where it still holds what was sent: the title was
        // untouched and empties, while the message changed and the image added during the send
        // both remain.
        QCOMPARE(h.viewModel.statusMessage(), sent);
        QCOMPARE(h.viewModel.title(), QString());
        QCOMPARE(h.viewModel.message(), u"First words, and more"_s);
        QCOMPARE(h.viewModel.attachmentCountText(), u"1 image attached"_s);
    }

    // Rows give the files picked in one choice, the attachment names expected, the sample file
    // behind each kept attachment, and the expected notice.
    void attachingImages_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("filenames");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("notice");

        const QString a = u"a.png"_s;
        const QString b = u"b.jpg"_s;
        // Builds feedback-N.jpg names for the given positions, e.g. {2, 3} gives feedback-2.jpg
        // and feedback-3.jpg.
        const auto names = [](std::initializer_list<int> positions) {
            QStringList list;
            for (int p : positions)
                list << u"feedback-%1.jpg"_s.arg(p);
            return list;
        };

        QTest::newRow("one image") << QStringList{a} << names({1}) << QStringList{a} << QString();
        QTest::newRow("five images, any format")
            << QStringList{a, b, a, b, a} << names({1, 2, 3, 4, 5}) << QStringList{a, b, a, b, a}
            << QString();
        // Seven picks: the first five are kept in order and the notice reports the limit.
        QTest::newRow("seven images: the first five are taken")
            << QStringList{b, a, a, a, a, a, a} << names({1, 2, 3, 4, 5})
            << QStringList{b, a, a, a, a} << u"Only the first 5 images were attached."_s;
        // Within one choice a name follows the pick's position: notes.png at position 1 is
        // refused, so the next five become feedback-2 to feedback-6, and the seventh pick is past
        // the limit; both notices appear, joined by a space.
        QTest::newRow("a refused file takes no place among the five")
            << QStringList{u"notes.png"_s, a, b, a, b, a, b} << names({2, 3, 4, 5, 6})
            << QStringList{a, b, a, b, a}
            << u"\"notes.png\" is not an image. Only the first 5 images were attached."_s;
        // notes.png is text under an image's name, so it is refused by content; the images keep
        // positions 1 and 3.
        QTest::newRow("text under an image's name")
            << QStringList{a, u"notes.png"_s, b} << names({1, 3}) << QStringList{a, b}
            << u"\"notes.png\" is not an image."_s;
        // Each failure gets its own reason, in pick order, and a.png keeps its position 3.
        QTest::newRow("missing and oversized files")
            << QStringList{u"missing.png"_s, u"huge.png"_s, a} << names({3}) << QStringList{a}
            << u"\"missing.png\" could not be read. \"huge.png\" is larger than 10 MB."_s;
        // An empty choice is allowed and leaves the form empty with no notice.
        QTest::newRow("nothing chosen")
            << QStringList() << QStringList() << QStringList() << QString();
    }
    void attachingImages()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, filenames);
        QFETCH(QStringList, sources);
        QFETCH(QString, notice);

        Harness h;
        QVERIFY(h.attach(chosen));
        QStringList gotNames;
        QStringList gotContents;
        QStringList wantContents;
        for (const auto &attachment : h.viewModel.attachments()) {
            gotNames << attachment.filename;
            gotContents << attachment.content;
            // Every attachment carries a non-null id, whatever its position.
            QVERIFY(!attachment.id.isNull());
        }
        for (const auto &source : sources)
            wantContents << h.base64Of(source);
        QCOMPARE(gotNames, filenames);
        QCOMPARE(gotContents, wantContents);
        QCOMPARE(h.viewModel.attachmentNotice(), notice);
        QCOMPARE(h.viewModel.hasAttachments(), !filenames.isEmpty());
        const auto count = filenames.size();
        // The count line is empty at zero, singular at one and plural from two, e.g. 3 gives "3
        // images attached".
        QCOMPARE(h.viewModel.attachmentCountText(), count == 0 ? QString()
                                                    : count == 1
                                                        ? u"1 image attached"_s
                                                        : u"%1 images attached"_s.arg(count));
    }

    // The file chooser starts empty each time: each choice adds to the images attached so far,
    // up to five, numbered in the order they were chosen.
    void successiveChoicesAddUpToFive()
    {
        Harness h;
        QVERIFY(h.attach({u"a.png"_s}));
        QCOMPARE(h.viewModel.attachmentCountText(), u"1 image attached"_s);
        QVERIFY(h.attach({u"b.jpg"_s}));
        QCOMPARE(h.viewModel.attachmentCountText(), u"2 images attached"_s);
        QVERIFY(!h.viewModel.hasAttachmentNotice());

        // Four more picks on top of two make six; the five kept are numbered 1 to 5 across both
        // choices.
        QVERIFY(h.attach({u"a.png"_s, u"b.jpg"_s, u"a.png"_s, u"b.jpg"_s}));
        QCOMPARE(h.viewModel.attachmentCountText(), u"5 images attached"_s);
        QCOMPARE(h.viewModel.attachmentNotice(), u"Only the first 5 images were attached."_s);
        QStringList names;
        QStringList contents;
        for (const auto &attachment : h.viewModel.attachments()) {
            names << attachment.filename;
            contents << attachment.content;
        }
        QCOMPARE(names, (QStringList{u"feedback-1.jpg"_s, u"feedback-2.jpg"_s, u"feedback-3.jpg"_s,
                                     u"feedback-4.jpg"_s, u"feedback-5.jpg"_s}));
        const QString a = h.base64Of(u"a.png"_s);
        const QString b = h.base64Of(u"b.jpg"_s);
        QCOMPARE(contents, (QStringList{a, b, a, b, a}));

        // A full form takes no more; a refused file left no place behind it.
        QVERIFY(h.attach({u"b.jpg"_s}));
        // A full form refuses another pick, keeps its five and repeats the limit notice.
        QCOMPARE(h.viewModel.attachmentCount(), 5);
        QCOMPARE(h.viewModel.attachmentNotice(), u"Only the first 5 images were attached."_s);
        // Clearing resets the numbering, so the next kept image is feedback-1.jpg again.
        h.viewModel.clearAttachments();
        QVERIFY(h.attach({u"notes.png"_s}));
        // Unlike a refused pick within one choice, a refused file in an earlier choice leaves no
        // gap: a.png becomes feedback-1.jpg.
        QVERIFY(h.attach({u"a.png"_s}));
        QCOMPARE(h.viewModel.attachmentCount(), 1);
        QCOMPARE(h.viewModel.attachments().constFirst().filename, u"feedback-1.jpg"_s);
    }

    void overlappingChoicesAddUp()
    {
        Harness h;
        QVERIFY(h.attach({u"a.png"_s, u"b.jpg"_s}));

        // Choices made while earlier ones are still read all count, however the reads end.
        h.viewModel.attachImages(h.files({u"a.png"_s}));
        h.viewModel.attachImages(h.files({u"b.jpg"_s}));
        settleImageReads();
        QVERIFY(!h.viewModel.isLoadingAttachments());
        QCOMPARE(h.viewModel.attachmentCountText(), u"4 images attached"_s);

        // Removing the images while a read is running leaves none.
        h.viewModel.attachImages(h.files({u"a.png"_s, u"notes.png"_s}));
        // Clearing while a read is still running: that read's image and its refusal notice for
        // notes.png must be dropped when it ends.
        h.viewModel.clearAttachments();
        settleImageReads();
        QVERIFY(!h.viewModel.hasAttachments());
        QVERIFY(!h.viewModel.hasAttachmentNotice());
        QVERIFY(h.viewModel.attachmentCountText().isEmpty());
    }

    void resetDiscardsTheFormAndALateOutcome()
    {
        Harness h;
        h.server.setAnswer("POST", feedbackPath,
                           TestServer::status(200).after(std::chrono::milliseconds(300)));
        h.viewModel.setTitle(u"Title"_s);
        h.viewModel.setMessage(u"Message"_s);
        // notes.png is included so a notice exists before the reset.
        QVERIFY(h.attach({u"a.png"_s, u"notes.png"_s}));
        h.viewModel.sendFeedback();
        // The 200 is held back 300 ms, so the reset below happens while the request is on its way.
        QVERIFY(h.server.waitForRequests(1));

        h.viewModel.reset();
        QVERIFY(h.viewModel.title().isEmpty());
        QVERIFY(h.viewModel.message().isEmpty());
        QVERIFY(!h.viewModel.hasAttachments());
        QVERIFY(!h.viewModel.hasAttachmentNotice());
        QVERIFY(!h.viewModel.isSending());
        QVERIFY(!h.viewModel.hasStatusMessage());

        // The new form is not touched by the earlier send's outcome; the event still counts.
        h.viewModel.setMessage(u"Written after reopening"_s);
        // Waiting for the event shows the late outcome has arrived before the form is checked as
        // untouched by it.
        QTRY_COMPARE(h.events, Events{AppTelemetryEvent::feedbackSent});
        QVERIFY(!h.viewModel.hasStatusMessage());
        QCOMPARE(h.viewModel.message(), u"Written after reopening"_s);
    }

    void linksOpenTheMakersPages()
    {
        Harness h;
        QVERIFY(h.viewModel.openBookingPage());
        QVERIFY(h.viewModel.openPrivacyPolicy());
        QCOMPARE(h.opened,
                 (QList<QUrl>{MakerLinks::bookingPageURL(), MakerLinks::privacyPolicyURL()}));
        // Every link opened is a valid https address.
        for (const auto &url : h.opened)
            QVERIFY(url.isValid() && url.scheme() == u"https"_s);
    }
};

QTEST_MAIN(TestFeedbackViewModel)
#include "tst_feedbackviewmodel.moc"
