// The feedback screen rendered offscreen over a real view model: what is shown and enabled in
// each state of the form, with a screenshot of each under the build folder.

#include "FeedbackHarness.h"
#include "MakerLinks.h"
#include "ScreenView.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_FeedbackPlugin)

using namespace Qt::StringLiterals;
using namespace FeedbackFixture;

namespace {

// Holds the feedback screen in a QQuickView and reads its state back by objectName, so the checks
// see what the QML bindings show rather than the view model's getters.
struct Screen {
    // Loads the screen at 520 by 760 with the view model's address, so each test declares its
    // Harness before its Screen, and C++ destroys the Screen first.
    explicit Screen(FeedbackViewModel &viewModel)
    {
        loadScreen(view, u"qrc:/Quillet/Feedback/UI/FeedbackView.qml"_s, &viewModel, {520, 760});
    }

    // Searches the whole item tree under the root for the first QQuickItem with that objectName;
    // names are taken as Latin-1 so plain C string literals work.
    [[nodiscard]] QQuickItem *item(const char *name) const
    {
        return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // Reads the QML text property through the meta-object, so buttons, fields and labels work
    // alike; an item with no such property reads as an empty string.
    [[nodiscard]] QString text(const char *name) const
    {
        return item(name)->property("text").toString();
    }
    // isVisible is the effective visibility: false when the item or any of its ancestors is
    // hidden.
    [[nodiscard]] bool visible(const char *name) const { return item(name)->isVisible(); }
    [[nodiscard]] bool enabled(const char *name) const { return item(name)->isEnabled(); }
    // Invokes the clicked signal directly instead of sending mouse events, so the view need not be
    // shown; returns false when the item has no member of that name.
    bool click(const char *name) { return QMetaObject::invokeMethod(item(name), "clicked"); }

    // grabWindow renders the view offscreen and the image is saved as feedback-<name>.png beside
    // the test binary. A failing QVERIFY here returns only from this helper: the test is marked
    // failed but its caller carries on.
    void screenshot(const QString &name)
    {
        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QCoreApplication::applicationDirPath() + u"/feedback-"_s + name +
                           u".png"_s));
    }

    QQuickView view;
};

// The row of the chooser's list that shows the file `name`, if one is shown.
QQuickItem *shownFile(QQuickItem *item, const QString &name)
{
    // Depth first, skipping each hidden item with its whole subtree, so a row is found only if it
    // and its ancestors are visible; the first match in child order wins.
    for (auto *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        // Any item whose fileName property equals name counts, whatever its type; items without
        // that property read as empty.
        if (child->property("fileName").toString() == name)
            return child;
        if (auto *found = shownFile(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Each slot builds its own Harness and Screen, so no state carries over from one test to the next.
class TestFeedbackView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loads()
    {
        Harness h;
        Screen screen(h.viewModel);
        // value(0) rather than at(0), since the message argument is built even when the list is
        // empty and the check passes.
        QVERIFY2(screen.view.errors().isEmpty(),
                 qPrintable(screen.view.errors().value(0).toString()));
        QVERIFY(screen.view.rootObject());
    }

    void eachStateOfTheForm()
    {
        Harness h;
        Screen screen(h.viewModel);
        QVERIFY(screen.view.rootObject());

        // Editing, empty.
        QCOMPARE(screen.text("sendButton"), u"Send feedback"_s);
        QVERIFY(screen.enabled("sendButton"));
        // An empty form shows no attachment row, notice or status line, only the welcome text.
        QVERIFY(!screen.visible("attachmentRow"));
        QVERIFY(!screen.visible("attachmentNotice"));
        QVERIFY(!screen.visible("statusLine"));
        QVERIFY(screen.visible("welcomeText"));
        screen.screenshot(u"empty"_s);

        // Images chosen, one refused; the typed words reach the fields.
        h.viewModel.setTitle(u"Export is slow"_s);
        h.viewModel.setMessage(u"Exporting a long post takes a minute.\nSecond line."_s);
        // Four picks: notes.png is refused and a.png is picked twice, so three images count and a
        // notice appears.
        QVERIFY(h.attach({u"a.png"_s, u"notes.png"_s, u"b.jpg"_s, u"a.png"_s}));
        QCOMPARE(screen.text("titleField"), u"Export is slow"_s);
        QCOMPARE(screen.text("messageEditor"), h.viewModel.message());
        QVERIFY(screen.visible("attachmentRow"));
        QCOMPARE(screen.text("attachmentCount"), u"3 images attached"_s);
        QVERIFY(screen.visible("attachmentNotice"));
        screen.screenshot(u"attached"_s);

        // A failed send keeps everything and says why.
        h.server.enqueue(
            "POST", feedbackPath,
            TestServer::json(422, R"({"error":"invalid","errorDescription":"Too large"})"));
        // This click takes the first queued answer, the 422, whose description becomes the status
        // text.
        QVERIFY(screen.click("sendButton"));
        // The send runs asynchronously, so the check retries until the status line appears.
        QTRY_VERIFY(screen.visible("statusLine"));
        QCOMPARE(screen.text("statusLine"), u"Too large"_s);
        // A failed send keeps the title and the three images on screen.
        QCOMPARE(screen.text("titleField"), u"Export is slow"_s);
        QCOMPARE(screen.text("attachmentCount"), u"3 images attached"_s);
        screen.screenshot(u"failed"_s);

        // Sending: the button reads "Sending..." and is disabled; the fields stay editable.
        h.server.enqueue("POST", feedbackPath,
                         TestServer::status(204).after(std::chrono::milliseconds(400)));
        // This click takes the 204 held back 400 ms, long enough to inspect the sending state.
        QVERIFY(screen.click("sendButton"));
        // The second request having arrived proves the send has begun; the checks below must
        // finish before the held answer is sent.
        QVERIFY(h.server.waitForRequests(2));
        QCOMPARE(screen.text("sendButton"), u"Sending..."_s);
        QVERIFY(!screen.enabled("sendButton"));
        QVERIFY(screen.enabled("titleField"));
        QVERIFY(screen.enabled("messageEditor"));
        QVERIFY(screen.enabled("attachButton"));
        QVERIFY(screen.enabled("closeButton"));
        // Starting the send hides the failure text shown before.
        QVERIFY(!screen.visible("statusLine"));
        screen.screenshot(u"sending"_s);

        // Sent: the form is empty and the confirmation shows.
        QTRY_VERIFY(screen.enabled("sendButton"));
        QCOMPARE(screen.text("statusLine"), u"Sent. Confirmation was emailed to you."_s);
        QVERIFY(screen.text("titleField").isEmpty());
        QVERIFY(screen.text("messageEditor").isEmpty());
        QVERIFY(!screen.visible("attachmentRow"));
        QVERIFY(!screen.visible("attachmentNotice"));
        screen.screenshot(u"sent"_s);
    }

    void removingTheImagesHidesTheCountLine()
    {
        Harness h;
        Screen screen(h.viewModel);
        QVERIFY(h.attach({u"a.png"_s}));
        QCOMPARE(screen.text("attachmentCount"), u"1 image attached"_s);
        // Invoked without mouse events; both the screen and the view model must show no images
        // afterwards.
        QVERIFY(screen.click("removeImagesButton"));
        QVERIFY(!screen.visible("attachmentRow"));
        QVERIFY(!h.viewModel.hasAttachments());
    }

    void closeLinksAndChooser()
    {
        Harness h;
        Screen screen(h.viewModel);
        // The root object is a QML type, so the signal is named by its SIGNAL string.
        QSignalSpy closeRequested(screen.view.rootObject(), SIGNAL(closeRequested()));
        QVERIFY(screen.click("closeButton"));
        QCOMPARE(closeRequested.count(), 1);

        // Both links go through the harness's opener, which records each address in order.
        QVERIFY(screen.click("bookingLink"));
        QVERIFY(screen.click("privacyLink"));
        QCOMPARE(h.opened,
                 (QList<QUrl>{MakerLinks::bookingPageURL(), MakerLinks::privacyPolicyURL()}));

        // The chooser takes several image files at once.
        auto *chooser = screen.view.rootObject()->findChild<QObject *>(u"imageChooser"_s);
        QVERIFY(chooser);
        // The chooser's filters must equal the view model's list, so the two cannot drift apart.
        QCOMPARE(chooser->property("nameFilters").toStringList(),
                 FeedbackViewModel::imageNameFilters());
        QCOMPARE(chooser->property("fileMode").toInt(), 1); // FileDialog.OpenFiles
    }

    // Qt's own chooser, shown where the desktop offers none, takes one file at a time: each
    // choice adds to the earlier ones, up to five.
    void eachChoiceOfTheChooserAdds()
    {
        Harness h;
        Screen screen(h.viewModel);
        // Unlike the other tests, the window is shown and exposed, since real mouse and key events
        // drive the chooser.
        screen.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen.view));
        auto *chooser = screen.view.rootObject()->findChild<QObject *>(u"imageChooser"_s);
        // Points the chooser at the harness's sample folder so that its files are listed.
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(h.folder.path()));
        auto *content = screen.view.contentItem();
        // Clicks the item's center, mapped to scene coordinates, with the left button.
        const auto click = [&](QQuickItem *item) {
            QTest::mouseClick(&screen.view, Qt::LeftButton, {},
                              item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        };
        // One full choice: open the chooser by clicking attachButton, wait until the file's row is
        // listed, click it, accept with Return, then wait for the chooser to close.
        const auto choose = [&](const QString &name) {
            click(screen.item("attachButton"));
            QTRY_VERIFY(chooser->property("visible").toBool());
            QQuickItem *file = nullptr;
            // The doubled parentheses allow the assignment; the search is retried until the row is
            // laid out and visible.
            QTRY_VERIFY((file = shownFile(content, name)));
            click(file);
            QTest::keyClick(&screen.view, Qt::Key_Return);
            QTRY_VERIFY(!chooser->property("visible").toBool());
        };

        choose(u"a.png"_s);
        QTRY_COMPARE(screen.text("attachmentCount"), u"1 image attached"_s);
        choose(u"b.jpg"_s);
        QTRY_COMPARE(screen.text("attachmentCount"), u"2 images attached"_s);
        // Two images picked one at a time: under the limit, so no notice.
        QVERIFY(!screen.visible("attachmentNotice"));
        // Four more picks make six, one more than the five allowed, so the count stops at 5 and
        // the notice appears.
        for (int more = 0; more < 4; ++more)
            choose(u"a.png"_s);
        QTRY_COMPARE(screen.text("attachmentCount"), u"5 images attached"_s);
        QTRY_VERIFY(screen.visible("attachmentNotice"));
        QCOMPARE(screen.text("attachmentNotice"), u"Only the first 5 images were attached."_s);
        screen.screenshot(u"five-chosen"_s);
    }

    // Each row gives an item's objectName and the accessible name it must carry.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::newRow("close") << u"closeButton"_s << u"Close"_s;
        QTest::newRow("title") << u"titleField"_s << u"Title"_s;
        QTest::newRow("message") << u"messageEditor"_s << u"Message"_s;
        QTest::newRow("attach") << u"attachButton"_s << u"Attach images"_s;
        QTest::newRow("remove images") << u"removeImagesButton"_s << u"Remove images"_s;
        QTest::newRow("send") << u"sendButton"_s << u"Send feedback"_s;
        QTest::newRow("booking") << u"bookingLink"_s << u"Talk instead"_s;
        QTest::newRow("privacy") << u"privacyLink"_s << u"Privacy policy"_s;
    }
    void accessibleNames()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        Harness h;
        Screen screen(h.viewModel);
        // item takes a C string, so the name is converted to Latin-1 first.
        auto *item = screen.item(objectName.toLatin1().constData());
        QVERIFY(item);
        // Accessible.name is an attached property, which QObject::property cannot read, so
        // QQmlProperty resolves it in the item's QML context.
        const QQmlProperty accessibleName(item, u"Accessible.name"_s, qmlContext(item));
        // Fails when the name does not resolve to a property in that context.
        QVERIFY(accessibleName.isValid());
        QCOMPARE(accessibleName.read().toString(), name);
    }
};

QTEST_MAIN(TestFeedbackView)
#include "tst_feedbackview.moc"
