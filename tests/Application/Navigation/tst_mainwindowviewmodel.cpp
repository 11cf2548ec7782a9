/*
 * Tests MainWindowViewModel only through its public calls, with a Recorder standing in for the
 * application work the model triggers: session hand-over, reminder sync and telemetry. Each test
 * builds a fresh Recorder and model, drives the model, then checks selection, feedback-button
 * geometry, signal counts, the posted notice's timing and how many times each action ran. The
 * data-driven cases pair a `_data` slot, which fills named columns, with a slot of the same name
 * that reads them back with QFETCH.
 */
#include "MainWindowViewModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Section = MainWindowViewModel::Section;

namespace {
// Counts what the view model asks of the rest of the application.
struct Recorder {
    // Raised by the first action; counts the session hand-overs the model asks for.
    int sessionHandOvers = 0;
    // Raised by the second action; counts reminder syncs.
    int reminderSyncs = 0;
    QList<AppTelemetryEvent> events;

    // The lambdas capture `this`, so the Recorder must outlive the model; each test declares it
    // first so it is destroyed last. The braced list follows Actions' member order: hand-over,
    // reminder sync, then telemetry.
    MainWindowViewModel::Actions actions()
    {
        return {[this] { ++sessionHandOvers; }, [this] { ++reminderSyncs; },
                [this](AppTelemetryEvent event, const QMap<QString, QString> &) {
                    // The property map is ignored; the tests compare only the kinds of events and
                    // their order.
                    events.append(event);
                }};
    }
};
} // namespace

class TestMainWindowViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsInTheEditorWithNothingShown()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        QCOMPARE(model.selection(), Section::Editor);
        QVERIFY(!model.showsFeedback());
        QVERIFY(!model.showsPostToast());
        QVERIFY(!model.hasFeedbackButtonPosition());

        // sections() is static, so the rows do not depend on any model's state; each row is a
        // variant map keyed "label", "symbol" and "section", in sidebar order.
        const auto sections = MainWindowViewModel::sections();
        QStringList labels, symbols;
        for (const auto &row : sections) {
            labels << row.toMap().value(u"label"_s).toString();
            symbols << row.toMap().value(u"symbol"_s).toString();
        }
        QCOMPARE(labels, (QStringList{u"Insights"_s, u"Drafts"_s, u"Editor"_s, u"Settings"_s}));
        QCOMPARE(symbols, (QStringList{u"chart.line.uptrend.xyaxis"_s, u"doc.text"_s,
                                       u"square.and.pencil"_s, u"gearshape"_s}));
        QCOMPARE(sections.at(0).toMap().value(u"section"_s).value<Section>(), Section::Insights);
    }

    // Steps: "open" opens a draft from the list, "back" is the editor's back button,
    // "posted" a successful publish, anything else a sidebar choice. (What the editor holds
    // meanwhile is the draft store's: the container's test follows it.)
    void selectionRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Section>("selection");

        QTest::newRow("sidebar choices")
            << QStringList{u"Insights"_s, u"Drafts"_s, u"Settings"_s} << Section::Settings;
        QTest::newRow("an opened draft shows the editor")
            << QStringList{u"Drafts"_s, u"open"_s} << Section::Editor;
        // With no earlier step, "back" still lands on Drafts, so showDrafts does not depend on the
        // previous selection.
        QTest::newRow("back button shows the drafts") << QStringList{u"back"_s} << Section::Drafts;
        QTest::newRow("a publish shows the insights")
            << QStringList{u"back"_s, u"posted"_s} << Section::Insights;
    }
    void selectionRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(Section, selection);

        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        // Maps sidebar step names to sections for the steps that are not "open", "back" or
        // "posted".
        const QHash<QString, Section> sidebar{{u"Insights"_s, Section::Insights},
                                              {u"Drafts"_s, Section::Drafts},
                                              {u"Editor"_s, Section::Editor},
                                              {u"Settings"_s, Section::Settings}};
        for (const auto &step : steps) {
            if (step == "open"_L1)
                model.openDraftInEditor();
            else if (step == "back"_L1)
                model.showDrafts();
            else if (step == "posted"_L1)
                model.showPostedToast();
            else
                model.selectSection(sidebar.value(step));
        }
        QCOMPARE(model.selection(), selection);
    }

    void clampsTheFeedbackButton_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("clamped");

        // The clamp keeps the point 34 from every edge: in 900×650, (2000, 649) becomes (900−34,
        // 650−34) = (866, 616), and (−50, 10) becomes (34, 34).
        const QSizeF window(900, 650);
        QTest::newRow("inside stays") << QPointF(300, 200) << window << QPointF(300, 200);
        QTest::newRow("past the left and top") << QPointF(-50, 10) << window << QPointF(34, 34);
        QTest::newRow("past the right and bottom")
            << QPointF(2000, 649) << window << QPointF(866, 616);
        QTest::newRow("exactly on the inset") << QPointF(34, 616) << window << QPointF(34, 616);
        // With a width of 60 the range [34, 26] is empty, and the far edge wins: x = 60−34 = 26
        // and y = 50−34 = 16, not 34.
        QTest::newRow("narrower than two insets ends at width - 34")
            << QPointF(20, 20) << QSizeF(60, 50) << QPointF(26, 16);
    }
    void clampsTheFeedbackButton()
    {
        QFETCH(QPointF, point);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, clamped);
        QCOMPARE(MainWindowViewModel::clampedFeedbackButtonPosition(point, size), clamped);
    }

    void defaultFeedbackButtonPosition_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("position");
        // In a 900×650 window the default place is (44, 533); x stays 44 in both rows.
        QTest::newRow("window") << QSizeF(900, 650) << QPointF(44, 533);
        // A 100-high window would put y above 92, so y is held at 92.
        QTest::newRow("never above 92") << QSizeF(300, 100) << QPointF(44, 92);
    }
    void defaultFeedbackButtonPosition()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, position);
        QCOMPARE(MainWindowViewModel::defaultFeedbackButtonPosition(size), position);
    }

    void dragMovesFromWhereTheDragBegan()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        QSignalSpy moved(&model, &MainWindowViewModel::feedbackButtonPositionChanged);
        const QSizeF size(900, 650);

        // Translations are cumulative within one drag, starting at the default place.
        model.dragFeedbackButton({20, -30}, size);
        QVERIFY(model.isDraggingFeedbackButton());
        // Each translation is measured from where the drag began, not added to the last one: (44,
        // 533) + (100, −100) = (144, 433).
        model.dragFeedbackButton({100, -100}, size);
        QCOMPARE(model.feedbackButtonPosition(), QPointF(144, 433));
        model.endFeedbackButtonDrag();
        QVERIFY(!model.isDraggingFeedbackButton());

        // The next drag starts at the dragged-to place and stops 34 points from the edge.
        model.dragFeedbackButton({-500, 1000}, size);
        // The drag starts at (144, 433); adding (−500, 1000) gives (−356, 1433), which is clamped
        // to (34, 616).
        QCOMPARE(model.feedbackButtonPosition(), QPointF(34, 616));
        model.endFeedbackButtonDrag();
        QVERIFY(model.hasFeedbackButtonPosition());
        // Every drag call emits once, and there are three of them; ending a drag emits nothing.
        QCOMPARE(moved.count(), 3);
        QVERIFY(!model.showsFeedback());
        // Moving the button records no telemetry.
        QVERIFY(recorder.events.isEmpty());
    }

    void aResizedWindowKeepsTheButtonInside()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        // Before any drag the button follows the content by its default place.
        model.fitFeedbackButton({720, 500});
        // Fitting before any drag stores no position.
        QVERIFY(!model.hasFeedbackButtonPosition());

        model.dragFeedbackButton({2000, 2000}, {900, 650});
        model.endFeedbackButtonDrag();
        // (44+2000, 533+2000) is clamped to (866, 616).
        QCOMPARE(model.feedbackButtonPosition(), QPointF(866, 616));
        // The spy is created only now, so it counts the moves from fitting alone.
        QSignalSpy moved(&model, &MainWindowViewModel::feedbackButtonPositionChanged);
        model.fitFeedbackButton({720, 500});
        // The shrink pulls the button back inside: 720−34 = 686 and 500−34 = 466.
        QCOMPARE(model.feedbackButtonPosition(), QPointF(686, 466));
        // A larger window leaves it where it is.
        model.fitFeedbackButton({900, 650});
        QCOMPARE(model.feedbackButtonPosition(), QPointF(686, 466));
        // Only the shrink emitted; the larger window caused no change.
        QCOMPARE(moved.count(), 1);
    }

    void feedbackOpensAndRecordsOnce()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        model.openFeedback();
        QVERIFY(model.showsFeedback());
        // Opening records feedbackOpened once; closing adds nothing, as the next check shows.
        QCOMPARE(recorder.events, QList{AppTelemetryEvent::feedbackOpened});
        model.closeFeedback();
        QVERIFY(!model.showsFeedback());
        QCOMPARE(recorder.events.size(), 1);

        // Without telemetry the sheet still opens.
        MainWindowViewModel untracked(MainWindowViewModel::Actions{});
        untracked.openFeedback();
        QVERIFY(untracked.showsFeedback());
    }

    void postedNoticeShowsForItsDuration()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        QSignalSpy toast(&model, &MainWindowViewModel::showsPostToastChanged);
        QElapsedTimer clock;
        clock.start();
        // A publish also switches the selection to Insights.
        model.showPostedToast();
        QCOMPARE(model.selection(), Section::Insights);
        QVERIFY(model.showsPostToast());
        // QTRY keeps the event loop running so the notice's timer can fire; 5000 ms is only a
        // ceiling.
        QTRY_VERIFY_WITH_TIMEOUT(!model.showsPostToast(), 5000);
        // Timers may fire a little early; the notice must not leave noticeably sooner.
        QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
        // Two changes: the notice turning on, then off.
        QCOMPARE(toast.count(), 2);
    }

    void aSecondPublishRestartsTheNotice()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        QElapsedTimer clock;
        clock.start();
        model.showPostedToast();
        // A second publish half-way through the first notice.
        QTimer::singleShot(800, &model, &MainWindowViewModel::showPostedToast);
        QTRY_VERIFY_WITH_TIMEOUT(!model.showsPostToast(), 6000);
        // Ending no earlier than 800+1500 ms shows that the second publish restarts the full
        // duration rather than keeping the first one's end.
        QVERIFY2(clock.elapsed() >= 800 + 1500, qPrintable(QString::number(clock.elapsed())));
    }

    void startUpWorkOnShowingAndOnEveryTokenChange()
    {
        Recorder recorder;
        MainWindowViewModel model(recorder.actions());
        // The stored token arriving before the first frame waits for it: the content hands
        // over whatever token is current when it is shown.
        model.sessionTokenChanged();
        // Before the content is shown, a token change triggers neither action.
        QCOMPARE(recorder.sessionHandOvers, 0);
        QCOMPARE(recorder.reminderSyncs, 0);
        model.contentShown();
        // Showing the content runs one hand-over and one sync, covering the token that arrived
        // earlier.
        QCOMPARE(recorder.sessionHandOvers, 1);
        QCOMPARE(recorder.reminderSyncs, 1);
        model.sessionTokenChanged();
        model.sessionTokenChanged();
        // Once the content is shown, every token change runs both actions: 1 + 2 = 3.
        QCOMPARE(recorder.sessionHandOvers, 3);
        QCOMPARE(recorder.reminderSyncs, 3);
    }
};

// Runs without a GUI; timers and QSignalSpy still work through the core event loop, and the moc
// include is needed for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestMainWindowViewModel)
#include "tst_mainwindowviewmodel.moc"
