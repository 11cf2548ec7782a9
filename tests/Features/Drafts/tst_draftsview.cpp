// The drafts list: the view model against a real draft store on a user-defaults file, and
// the screen rendered offscreen over it.

#include "DraftFixtures.h"
#include "DraftStore.h"
#include "DraftsViewModel.h"
#include "LinkedInToken.h"
#include "ScreenView.h"
#include "ScriptedDraftSyncing.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"
#include "VisibleItems.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Registers the statically linked QML modules that the drafts screen imports, so loading
// DraftsView.qml from the resource path can resolve them.
Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_DraftsPlugin)

using namespace Qt::StringLiterals;
using namespace Fixtures;

namespace {

// Its first line gives the title "A long one", and the thirty repeated sentences are long enough
// that the rendered body wraps past three lines and shows as truncated.
const QString longBody =
    u"A long one\n"_s + u"Every line of this body goes on and on. "_s.repeated(30);

// A draft store over a user-defaults file in a fresh folder, holding `drafts` signed out, and
// with a drafts service the test answers by hand.
struct Harness {
    // Writes the drafts through a second repository on the same settings object and key before the
    // store exists, so the store reads them when it is built, as if from an earlier run. The
    // store's clock always returns at(100), so any save in a test is stamped with that instant.
    explicit Harness(const QList<Draft> &drafts = {})
    {
        UserDefaultsDraftRepository seed(key, defaults);
        // The snapshot has no owner, so the drafts are the signed-out list;
        // loadSnapshot(std::nullopt) later reads the same entry back.
        QVERIFY(seed.saveSnapshot({drafts, std::nullopt, at(0), std::nullopt}, std::nullopt));
        store = std::make_unique<DraftStore>(
            repository, &sync, AppTelemetry::Function{}, [] { return at(100); },
            [] { return 0.0; });
        // The German locale matches the one shownDate passes, so expected date texts are built the
        // same way the model builds them.
        viewModel = std::make_unique<DraftsViewModel>(*store, QLocale(QLocale::German));
        // Checks the list model's invariants on each change it signals and reports any breach as a
        // failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            viewModel->drafts(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Reads every row's TitleRole through the model, so the check covers what the view would bind
    // to rather than the store's list.
    [[nodiscard]] QStringList titles() const
    {
        QStringList titles;
        const auto *model = viewModel->drafts();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row).data(DraftsListModel::TitleRole).toString();
        return titles;
    }

    // Static, so a test can open a fresh repository on the same file and key without a harness
    // instance.
    static inline const QString key = u"drafts"_s;
    // Members are built in declaration order: the folder exists before the defaults take a path in
    // it, and the repository and sync service exist before the constructor body hands them to the
    // store. They are destroyed in reverse, so the tester, view model and store go before what
    // they reference.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    UserDefaultsDraftRepository repository{key, defaults};
    // Holds each request until a test answers it by hand, for example with succeedList, so nothing
    // reaches a network.
    ScriptedDraftSyncing sync;
    std::unique_ptr<DraftStore> store;
    std::unique_ptr<DraftsViewModel> viewModel;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The timestamps 30, 20 and 10 are already newest first. The first body's leading blank lines and
// padding test that the title is trimmed while the preview keeps the raw text.
QList<Draft> threeDrafts()
{
    return {draft(1, 30, u"\n\n  Launch day  \nWe shipped."_s), draft(2, 20, longBody),
            draft(3, 10, u"Third"_s)};
}

// How the list shows an instant: in German, in the local time zone.
QString shownDate(const QDateTime &instant)
{
    // Converts to local time first, as the list does, so the expected text does not depend on the
    // machine's time zone.
    return DraftsListModel::abbreviatedDateTime(instant.toLocalTime(), QLocale(QLocale::German));
}

// Maps the item's centre into scene coordinates, because QTest::mouseClick takes a position in the
// window.
void click(QQuickView &view, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

class DraftsViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsShowTheStoresDrafts()
    {
        Harness h(threeDrafts());
        const auto *model = h.viewModel->drafts();

        QCOMPARE(model->rowCount(), 3);
        QVERIFY(!h.viewModel->isEmpty());
        QCOMPARE(h.titles(), (QStringList{u"Launch day"_s, u"A long one"_s, u"Third"_s}));
        const auto first = model->index(0);
        // The id role shows the draft's uuid in upper case.
        QCOMPARE(first.data(DraftsListModel::IdRole).toString(),
                 u"00000000-0000-4000-8000-000000000001"_s.toUpper());
        QCOMPARE(first.data(DraftsListModel::PreviewRole).toString(),
                 u"\n\n  Launch day  \nWe shipped."_s);
        // German abbreviated date and short time, in the local time zone.
        QCOMPARE(first.data(DraftsListModel::DateTextRole).toString(), shownDate(at(30)));
        // QML delegates bind to this role by the name "dateText".
        QCOMPARE(model->roleNames().value(DraftsListModel::DateTextRole), "dateText"_ba);
    }

    // The last change in the user's locale: the abbreviated date and the short time.
    void datesUseTheAbbreviatedStyle_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("American English") << QLocale(u"en_US"_s) << u"Jan 5, 2025, 3:04 PM"_s;
        QTest::newRow("British English") << QLocale(u"en_GB"_s) << u"5 Jan 2025, 15:04"_s;
        QTest::newRow("German") << QLocale(u"de_DE"_s) << u"5. Jan. 2025, 15:04"_s;
        QTest::newRow("French") << QLocale(u"fr_FR"_s) << u"5 janv. 2025, 15:04"_s;
        QTest::newRow("Spanish") << QLocale(u"es_ES"_s) << u"5 de ene de 2025, 15:04"_s;
        QTest::newRow("Japanese") << QLocale(u"ja_JP"_s) << u"2025年1月5日, 15:04"_s;
    }
    void datesUseTheAbbreviatedStyle()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        // The 59 seconds check that the short time drops seconds rather than rounding up to 15:05.
        const QDateTime local(QDate(2025, 1, 5), QTime(15, 4, 59));
        QCOMPARE(DraftsListModel::abbreviatedDateTime(local, locale), text);
    }

    // A row reads only the start of a body: its title and preview cost the same for a body of
    // megabytes, and say the same as the whole body would.
    void rowsReadOnlyTheStartOfTheBody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preview");

        // Four million units, so a row that read the whole body would be noticeably slow.
        const QString huge = QString(4'000'000, u'x');
        const qsizetype bound = DraftsListModel::previewLength;
        QTest::newRow("short") << u"Hello\nthere"_s << u"Hello"_s << u"Hello\nthere"_s;
        QTest::newRow("one huge line")
            << huge << QString(Draft::titleLength, u'x') << QString(bound, u'x');
        // The title is found after ten thousand empty lines, while the preview is only the first
        // previewLength units, which here are all newlines.
        QTest::newRow("title after thousands of empty lines")
            << QString(10'000, u'\n') + u"Late title\n"_s + huge << u"Late title"_s
            << QString(bound, u'\n');
        // The title keeps titleLength characters, the "x" and titleLength minus one bold letters,
        // so it counts code points. The preview counts UTF-16 units and drops a pair that would
        // not fit whole. For example, with a bound of 200 units, "x" plus 99 bold letters is 199
        // units, and the 100th letter would end at 201.
        const QString bold = u"\U0001D5EE"_s; // a bold letter: two UTF-16 units
        QTest::newRow("no half character at the cut")
            << u"x"_s + bold.repeated(bound) << u"x"_s + bold.repeated(Draft::titleLength - 1)
            << u"x"_s + bold.repeated(bound / 2 - 1);
        // With no non-empty line the title falls back to "Untitled draft", while the preview is
        // still the first previewLength newlines.
        QTest::newRow("no line at all")
            << QString(5000, u'\n') << u"Untitled draft"_s << QString(bound, u'\n');
    }
    void rowsReadOnlyTheStartOfTheBody()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        QFETCH(QString, preview);
        const Draft draft{uuid(1), body, at(0), at(0)};
        QCOMPARE(DraftsListModel::rowTitle(draft), title);
        QCOMPARE(DraftsListModel::rowPreview(draft), preview);
    }

    void openLoadsTheDraftThenAnnouncesIt_data()
    {
        QTest::addColumn<bool>("byRow");
        QTest::newRow("by id") << false;
        QTest::newRow("by row") << true;
    }
    // Row 1 holds draft 2, the long body, in both cases.
    void openLoadsTheDraftThenAnnouncesIt()
    {
        QFETCH(bool, byRow);
        Harness h(threeDrafts());
        QString textWhenAnnounced;
        // Connected before the spy and run when the signal fires, so it records the editor text at
        // that moment. This shows the draft is loaded before it is announced.
        connect(h.viewModel.get(), &DraftsViewModel::draftOpened, this,
                [&] { textWhenAnnounced = h.store->editorText(); });
        QSignalSpy opened(h.viewModel.get(), &DraftsViewModel::draftOpened);

        // Opening must leave the list as it was, three rows, as the last check confirms.
        QVERIFY(byRow ? h.viewModel->openDraftAt(1)
                      : h.viewModel->openDraft(AppJson::encodeUuid(uuid(2))));

        QCOMPARE(opened.size(), 1);
        QCOMPARE(textWhenAnnounced, longBody);
        QCOMPARE(h.store->editingDraftID(), std::optional(uuid(2)));
        QCOMPARE(h.viewModel->drafts()->rowCount(), 3);
    }

    void staleRowsAndIdsDoNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("row");
        // uuid(9) is not among the three drafts, and row 3 is one past the end.
        QTest::newRow("unknown id, row past the end") << AppJson::encodeUuid(uuid(9)) << 3;
        QTest::newRow("malformed id, negative row") << u"not-an-id"_s << -1;
    }
    void staleRowsAndIdsDoNothing()
    {
        QFETCH(QString, id);
        QFETCH(int, row);
        Harness h(threeDrafts());
        QSignalSpy opened(h.viewModel.get(), &DraftsViewModel::draftOpened);
        QSignalSpy changed(h.viewModel.get(), &DraftsViewModel::changed);

        // Each call must return false and change nothing: no signal, no deletion and no draft
        // opened for editing.
        QVERIFY(!h.viewModel->openDraft(id));
        QVERIFY(!h.viewModel->openDraftAt(row));
        QVERIFY(!h.viewModel->deleteDraft(id));
        QVERIFY(!h.viewModel->deleteDraftAt(row));

        QCOMPARE(opened.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(h.store->drafts(), threeDrafts());
        QVERIFY(!h.store->isEditingDraft());
    }

    void deleteRemovesAtOnceDownToTheEmptyState()
    {
        Harness h(threeDrafts());
        QSignalSpy draftsChanged(h.viewModel.get(), &DraftsViewModel::draftsChanged);

        // A single deletion must emit draftsChanged exactly once and remove the row at once.
        QVERIFY(h.viewModel->deleteDraft(AppJson::encodeUuid(uuid(2))));
        QCOMPARE(h.titles(), (QStringList{u"Launch day"_s, u"Third"_s}));
        QCOMPARE(draftsChanged.size(), 1);
        // Written through: a new repository on the same file reads the shorter list.
        UserDefaults reread(h.folder.filePath(u"defaults.json"_s));
        // A fresh repository on a fresh settings object over the same file proves the deletion was
        // written to disk and not only kept in memory.
        QCOMPARE(UserDefaultsDraftRepository(Harness::key, reread)
                     .loadSnapshot(std::nullopt)
                     .drafts.size(),
                 2);

        // The rows are now "Launch day" and "Third", so these two calls remove "Third" and then
        // "Launch day".
        QVERIFY(h.viewModel->deleteDraftAt(1));
        QVERIFY(h.viewModel->deleteDraftAt(0));
        QVERIFY(h.viewModel->isEmpty());
        QCOMPARE(h.viewModel->drafts()->rowCount(), 0);
    }

    void savingAnOpenDraftKeepsItsRowInPlace()
    {
        Harness h(threeDrafts());
        // Opens row 2, "Third", the oldest draft.
        QVERIFY(h.viewModel->openDraftAt(2));
        QSignalSpy reset(h.viewModel->drafts(), &QAbstractItemModel::modelReset);
        QSignalSpy dataChanged(h.viewModel->drafts(), &QAbstractItemModel::dataChanged);

        h.store->setEditorText(u"Third, revised"_s);
        h.store->saveCurrentDraft();

        // The save stamps at(100), newer than every other draft, yet the row stays last and is
        // updated through dataChanged rather than a model reset.
        QCOMPARE(h.titles(), (QStringList{u"Launch day"_s, u"A long one"_s, u"Third, revised"_s}));
        QCOMPARE(reset.size(), 0);
        QVERIFY(dataChanged.size() >= 1);
        QCOMPARE(h.viewModel->drafts()->index(2).data(DraftsListModel::DateTextRole).toString(),
                 shownDate(at(100)));
    }

    void statusLineAndChangesFollowTheStore()
    {
        Harness h;
        QVERIFY(h.viewModel->isEmpty());
        // With no session and no queue, the status reads "Saved locally".
        QCOMPARE(h.viewModel->syncStatusMessage(), u"Saved locally"_s);
        QSignalSpy changed(h.viewModel.get(), &DraftsViewModel::changed);
        QSignalSpy statusChanged(h.viewModel.get(), &DraftsViewModel::syncStatusChanged);

        h.store->setEditorText(u"Typed"_s);
        QCOMPARE(changed.size(), 1);

        // Signed in without a server: the saved draft waits in the queue.
        LinkedInToken token;
        token.accessToken = u"access"_s;
        token.profile.memberID = u"member-1"_s;
        token.connectedAt = at(0);
        // The scripted service never answers here, so the save stays queued and the status becomes
        // "Sync pending".
        h.store->setSession(token);
        h.store->setEditorText(u"Hello"_s);
        h.store->saveCurrentDraft();

        QVERIFY(statusChanged.size() >= 1);
        QCOMPARE(h.viewModel->syncStatusMessage(), h.store->syncStatusMessage());
        QCOMPARE(h.viewModel->syncStatusMessage(), u"Sync pending"_s);
        QCOMPARE(h.titles(), QStringList{u"Hello"_s});
    }

    void viewShowsTheEmptyState()
    {
        Harness h;
        auto view = load(h);
        QVERIFY(view);
        auto *root = view->rootObject();

        // Each element is looked up by its object name among the visible items, so a hidden item
        // fails the check as a missing one would.
        QCOMPARE(visibleItem(root, u"statusLine"_s)->property("text").toString(),
                 u"Saved locally"_s);
        QCOMPARE(visibleItem(root, u"heading"_s)->property("text").toString(), u"Drafts"_s);
        QVERIFY(visibleItem(root, u"emptyState"_s));
        QCOMPARE(visibleItem(root, u"emptyTitle"_s)->property("text").toString(), u"No drafts"_s);
        QCOMPARE(visibleItem(root, u"emptyDescription"_s)->property("text").toString(),
                 u"Saved drafts will appear here."_s);
        QVERIFY(visibleItems(root, u"draftsPanel"_s).isEmpty());
        // Written next to the test binary for a visual check. A failure to grab or save fails the
        // test.
        saveScreenshot(*view, u"draftsview-empty.png"_s);
    }

    void viewShowsRowsWithDividersBetweenThem()
    {
        Harness h(threeDrafts());
        auto view = load(h);
        QVERIFY(view);
        auto *root = view->rootObject();

        QVERIFY(!visibleItem(root, u"emptyState"_s));
        const auto rows = visibleItems(root, u"draftRow"_s);
        QCOMPARE(rows.size(), 3);
        // Dividers sit only between rows, so three rows give two, and the last row has none.
        QCOMPARE(visibleItems(root, u"divider"_s).size(), 2);
        QVERIFY(visibleItems(rows.last(), u"divider"_s).isEmpty());

        const auto bodies = visibleItems(root, u"draftBody"_s);
        QCOMPARE(bodies.size(), 3);
        // The long body is clamped to three lines and marked truncated, while the short third body
        // is not.
        QCOMPARE(bodies.at(1)->property("lineCount").toInt(), 3);
        QVERIFY(bodies.at(1)->property("truncated").toBool());
        QVERIFY(!bodies.at(2)->property("truncated").toBool());
        QCOMPARE(visibleItem(rows.first(), u"draftTitle"_s)->property("text").toString(),
                 u"Launch day"_s);
        QCOMPARE(visibleItem(rows.first(), u"draftDate"_s)->property("text").toString(),
                 shownDate(at(30)));
        QVERIFY(visibleItem(rows.first(), u"deleteDraftButton"_s));
        saveScreenshot(*view, u"draftsview-three.png"_s);
    }

    void oneDraftIsOneRowWithoutADivider()
    {
        Harness h({draft(1, 30, u"Only one"_s)});
        auto view = load(h);
        QVERIFY(view);
        QCOMPARE(visibleItems(view->rootObject(), u"draftRow"_s).size(), 1);
        QVERIFY(visibleItems(view->rootObject(), u"divider"_s).isEmpty());
    }

    // The rows follow the list that a sync run merged, newest change first.
    void rowsFollowTheMergedListAfterASync()
    {
        // These drafts are saved signed out, so after sign-in they are not among the account's
        // rows.
        Harness h({draft(1, 30, u"Local newest"_s), draft(2, 20, u"Local older"_s)});
        auto view = load(h);
        QVERIFY(view);
        LinkedInToken token;
        token.accessToken = u"access"_s;
        token.profile.memberID = u"member-1"_s;
        token.connectedAt = at(0);
        // The signed-in account's own drafts come from the server.
        h.store->setSession(token);
        // Signing in starts exactly one request, the fetch of the account's drafts.
        QCOMPARE(h.sync.pendingCount(), 1);
        h.sync.succeedList({draft(3, 10, u"Server old"_s), draft(4, 50, u"Server newest"_s),
                            draft(5, 40, u"Server middle"_s)});

        // Server drafts stamped 10, 50 and 40 are shown newest first: 50, 40, 10.
        const QStringList merged{u"Server newest"_s, u"Server middle"_s, u"Server old"_s};
        QCOMPARE(h.titles(), merged);
        QStringList shown;
        for (auto *title : visibleItems(view->rootObject(), u"draftTitle"_s))
            shown << title->property("text").toString();
        QCOMPARE(shown, merged);
        QCOMPARE(visibleItems(view->rootObject(), u"divider"_s).size(), 2);
    }

    void viewOpensAndDeletesRows()
    {
        Harness h(threeDrafts());
        auto view = load(h);
        QVERIFY(view);
        auto *root = view->rootObject();
        QString textWhenOpened;
        // The string form of the signal is used because openDraft is declared on the QML root
        // object and has no C++ member to point to.
        QSignalSpy opened(root, SIGNAL(openDraft()));
        // Records the editor text when the editing id changes, proving the text is already loaded
        // by then.
        connect(h.store.get(), &DraftStore::editingDraftIDChanged, this,
                [&] { textWhenOpened = h.store->editorText(); });

        auto rows = visibleItems(root, u"draftRow"_s);
        auto *openButton = visibleItem(rows.at(2), u"openDraftButton"_s);
        // Assistive technology sees the title and can press the row.
        auto *row = QAccessible::queryAccessibleInterface(openButton);
        QVERIFY(row && row->actionInterface());
        QCOMPARE(row->text(QAccessible::Name), u"Third"_s);
        // Pressing through the accessibility action opens the draft the same way a tap would, and
        // must emit openDraft once.
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(h.store->editorText(), u"Third"_s);
        QCOMPARE(textWhenOpened, u"Third"_s);

        auto *deleteButton = visibleItem(rows.at(0), u"deleteDraftButton"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(deleteButton)->text(QAccessible::Name),
                 u"Delete draft"_s);
        click(*view, deleteButton);
        // QTRY because the view may drop the delegate only after further event processing.
        QTRY_COMPARE(visibleItems(root, u"draftRow"_s).size(), 2);
        QCOMPARE(h.titles(), (QStringList{u"A long one"_s, u"Third"_s}));
        QCOMPARE(visibleItems(root, u"divider"_s).size(), 1);

        // Always deletes the top row until the list is empty.
        for (int left = 2; left > 0; --left) {
            rows = visibleItems(root, u"draftRow"_s);
            click(*view, visibleItem(rows.first(), u"deleteDraftButton"_s));
            QTRY_COMPARE(visibleItems(root, u"draftRow"_s).size(), left - 1);
        }
        QVERIFY(visibleItem(root, u"emptyState"_s));
        QVERIFY(visibleItems(root, u"draftsPanel"_s).isEmpty());
        // Deleting never opens a draft, so the one open from the press stays the only one.
        QCOMPARE(opened.size(), 1);
    }

private:
    // Returns null after printing the QML errors, so the caller's QVERIFY fails instead of
    // dereferencing a broken view. It also waits until the window is exposed, because grabbing or
    // clicking an unexposed window does not work.
    static std::unique_ptr<QQuickView> load(Harness &h)
    {
        auto view = std::make_unique<QQuickView>();
        loadScreen(*view, u"qrc:/Quillet/Drafts/UI/DraftsView.qml"_s, h.viewModel.get(),
                   {480, 560});
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return nullptr;
        }
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

    static void saveScreenshot(QQuickView &view, const QString &name)
    {
        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QCoreApplication::applicationDirPath() + u'/' + name));
    }
};

// A GUI application object is needed here because the tests create QQuickView windows.
QTEST_MAIN(DraftsViewTest)
#include "tst_draftsview.moc"
