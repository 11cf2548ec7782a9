// Spell checking on the editor screen, driven as a user drives it: the screen over the real
// editor view model and the real spell-check service (Enchant with the installed American
// English dictionary), misspelt words found by their underlines in the editor's document,
// the menu opened with right clicks and its items chosen with the mouse.

#include "DraftStore.h"
#include "EditorSpellCheck.h"
#include "EditorStores.h"
#include "EditorViewModel.h"
#include "EnchantSpellCheckBackend.h"
#include "LinkedInPostService.h"
#include "NaturalizeService.h"
#include "ScreenView.h"
#include "ScriptedSignIn.h"
#include "SpellCheckService.h"
#include "SpellCheckSettings.h"
#include "TextFormatting.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_EditorPlugin)

using namespace Qt::StringLiterals;

namespace {

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

struct Harness : EditorStores {
    Harness()
    {
        store = std::make_unique<DraftStore>(repository, nullptr, AppTelemetry::Function{});
        viewModel = std::make_unique<EditorViewModel>(*store, session, signIn, postService,
                                                      naturalizeService, aiSettings,
                                                      AppTelemetry::Function{});
    }

    bool show(const QString &text)
    {
        viewModel->setEditorText(text);
        view = std::make_unique<QQuickView>();
        loadScreen(*view, u"qrc:/Quillet/Editor/UI/EditorView.qml"_s, viewModel.get(), {560, 900});
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return false;
        }
        view->rootObject()->setProperty("spellCheck", QVariant::fromValue(&service));
        view->show();
        view->requestActivate();
        return QTest::qWaitForWindowActive(view.get());
    }

    [[nodiscard]] QQuickItem *textArea() const
    {
        return view->rootObject()
            ->findChild<QQuickItem *>(u"editor"_s)
            ->property("textArea")
            .value<QQuickItem *>();
    }
    [[nodiscard]] QTextDocument *document() const
    {
        return textArea()->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    }

    // Gives the text area the keyboard, puts the caret at the end and types `keys` (plain
    // Latin-1 characters) as key presses; false when the text area did not take the focus.
    [[nodiscard]] bool typeAtEnd(const QString &keys) const
    {
        textArea()->forceActiveFocus();
        if (!QTest::qWaitFor([this] { return textArea()->hasActiveFocus(); }))
            return false;
        textArea()->setProperty("cursorPosition", textArea()->property("length"));
        for (const QChar key : keys)
            QTest::keyClick(view.get(), key.toLatin1());
        return true;
    }

    // The ranges of the document underlined as misspelt, as the text they cover.
    [[nodiscard]] QStringList underlined() const
    {
        QStringList words;
        const QString wave = EditorSpellCheck::misspeltFormat().underlineColor().name();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (const auto &range : block.layout()->formats()) {
                if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                    range.format.underlineColor().name() == wave)
                    words << block.text().mid(range.start, range.length);
            }
        }
        return words;
    }

    // How many wavy stretches the screen draws: the text area draws none of its own.
    [[nodiscard]] int drawn() const
    {
        return view->rootObject()
            ->findChild<QQuickItem *>(u"spellingUnderlines"_s)
            ->property("count")
            .toInt();
    }

    // Clicks with `button` in the middle of the text area's characters from `start` on.
    void clickText(int start, Qt::MouseButton button) const
    {
        QRectF rect;
        QMetaObject::invokeMethod(textArea(), "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, start + 1));
        QTest::mouseClick(view.get(), button, {}, textArea()->mapToScene(rect.center()).toPoint());
    }

    // The visible menu item showing `text`.
    [[nodiscard]] QQuickItem *menuItem(const QString &text, QQuickItem *under = nullptr) const
    {
        if (!under)
            under = view->contentItem();
        for (auto *child : under->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->inherits("QQuickMenuItem") && child->property("text").toString() == text)
                return child;
            if (auto *found = menuItem(text, child))
                return found;
        }
        return nullptr;
    }

    ScriptedSignIn signIn;
    LinkedInPostService postService{QUrl(u"http://127.0.0.1:9"_s)};
    NaturalizeService naturalizeService{QUrl(u"http://127.0.0.1:9/chat"_s)};
    std::unique_ptr<DraftStore> store;
    std::unique_ptr<EditorViewModel> viewModel;
    SpellCheckSettings settings{defaults};
    SpellCheckService service{settings, std::make_unique<EnchantSpellCheckBackend>(), {u"en-US"_s}};
    std::unique_ptr<QQuickView> view;
};

} // namespace

class TestEditorSpellCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QDir(configFolder() + u"/enchant"_s).removeRecursively(); }

    // A right click on a misspelt word offers what it may have meant; choosing a suggestion
    // replaces the word in its own style as one undo step, "Add to dictionary" and "Ignore"
    // take its underline away. Styled words are checked like plain ones.
    void rightClickMenuActsOnTheWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("misspelt"); // as the document shows it
        QTest::addColumn<QString>("choice");   // a suggestion, or a menu item
        QTest::addColumn<QString>("result");   // the editor text afterwards

        const QString bold = TextFormatting::bold(u"helo"_s);
        const QString struck =
            TextFormatting::combine(u"wrold"_s, TextFormatting::strikethroughMark);
        QTest::newRow("plain suggestion")
            << u"This is a tset of it"_s << u"tset"_s << u"test"_s << u"This is a test of it"_s;
        QTest::newRow("bold word keeps its bold")
            << u"Say "_s + bold + u" to all"_s << bold << u"hello"_s
            << u"Say "_s + TextFormatting::bold(u"hello"_s) + u" to all"_s;
        QTest::newRow("struck-through word keeps its marks")
            << u"Hello "_s + struck << struck << u"world"_s
            << u"Hello "_s + TextFormatting::combine(u"world"_s, TextFormatting::strikethroughMark);
        QTest::newRow("add to dictionary") << u"Meet Quilletish today"_s << u"Quilletish"_s
                                           << u"Add to dictionary"_s << u"Meet Quilletish today"_s;
        QTest::newRow("ignore") << u"Meet Northwickian today"_s << u"Northwickian"_s << u"Ignore"_s
                                << u"Meet Northwickian today"_s;
    }
    void rightClickMenuActsOnTheWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, misspelt);
        QFETCH(QString, choice);
        QFETCH(QString, result);
        Harness h;
        QVERIFY(h.show(text));

        // Only the misspelt word is underlined, once the dictionary has answered.
        QTRY_COMPARE_WITH_TIMEOUT(h.underlined(), QStringList{misspelt}, 20000);
        QTRY_COMPARE(h.drawn(), 1);
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QDir().mkpath(folder);
        h.view->grabWindow().save(folder + u"/spellcheck-"_s +
                                  QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                                  u".png"_s);

        // A right click on a word spelt right opens nothing.
        h.clickText(0, Qt::RightButton);
        QTest::qWait(200);
        QVERIFY(!h.menuItem(u"Ignore"_s));

        h.clickText(int(text.indexOf(misspelt)), Qt::RightButton);
        QTRY_VERIFY(h.menuItem(choice));
        QVERIFY(h.menuItem(u"Add to dictionary"_s));
        QVERIFY(h.menuItem(u"Ignore"_s));
        h.view->grabWindow().save(folder + u"/spellcheck-menu-"_s +
                                  QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                                  u".png"_s);
        QQuickItem *item = h.menuItem(choice);
        QTest::mouseClick(h.view.get(), Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());

        QTRY_COMPARE(h.store->editorText(), result);
        QTRY_VERIFY(h.underlined().isEmpty());
        QTRY_COMPARE(h.drawn(), 0);
        QTRY_VERIFY(!h.menuItem(u"Ignore"_s));
        if (result != text) {
            // One undo step takes the replacement back.
            h.textArea()->forceActiveFocus();
            QTRY_VERIFY(h.textArea()->hasActiveFocus());
            QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(h.store->editorText(), text);
        }
    }

    // Each wave is an item only as large as its word, so typing draws again only the waves it
    // moved: a key press in another paragraph leaves the wave as it was, one before the word on
    // its line moves it along.
    void eachWaveIsDrawnByAnItemOfItsOwn()
    {
        Harness h;
        QVERIFY(h.show(u"A tset\nSecond line"_s));
        QTRY_COMPARE_WITH_TIMEOUT(h.drawn(), 1, 20000);
        auto *underlines = h.view->rootObject()->findChild<QQuickItem *>(u"spellingUnderlines"_s);
        const auto waves = [underlines] { return underlines->childItems(); };
        QCOMPARE(waves().size(), 1);
        QQuickItem *wave = waves().constFirst();
        QRectF word;
        QMetaObject::invokeMethod(h.textArea(), "positionToRectangle", Q_RETURN_ARG(QRectF, word),
                                  Q_ARG(int, 2));
        const QRectF end = [&] {
            QRectF rect;
            QMetaObject::invokeMethod(h.textArea(), "positionToRectangle",
                                      Q_RETURN_ARG(QRectF, rect), Q_ARG(int, 6));
            return rect;
        }();
        const QRectF covered(wave->position(), wave->size());
        QVERIFY2(covered.left() < word.left() && covered.right() > end.left() &&
                     covered.width() < end.left() - word.left() + 12 && covered.height() <= 10 &&
                     covered.top() > word.top() && covered.top() < word.bottom(),
                 qPrintable(u"wave %1,%2 %3x%4"_s.arg(covered.x())
                                .arg(covered.y())
                                .arg(covered.width())
                                .arg(covered.height())));

        QVERIFY(h.typeAtEnd(u"s"_s));
        QTRY_COMPARE(h.store->editorText(), u"A tset\nSecond lines"_s);
        QTest::qWait(100);
        QCOMPARE(waves(), QList<QQuickItem *>{wave});
        QCOMPARE(QRectF(wave->position(), wave->size()), covered);

        h.textArea()->setProperty("cursorPosition", 1);
        QTest::keyClick(h.view.get(), 'B');
        QTRY_COMPARE(h.store->editorText(), u"AB tset\nSecond lines"_s);
        QTRY_VERIFY(wave->x() > covered.x());
        QCOMPARE(h.drawn(), 1);
        QCOMPARE(waves().size(), 1);
    }

    // The word being typed is not underlined while the caret stays where the typing left it,
    // however misspelt it is on the way; it is judged once the writer leaves it: a space, an
    // arrow key, a click elsewhere, an edit in another paragraph, the focus going to a button,
    // or a pause in typing.
    void theWordBeingTypedIsJudgedOnceLeft_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::addColumn<QString>("text"); // the editor text afterwards
        QTest::newRow("space") << u"space"_s << u"A tset\nSecond wrds "_s;
        QTest::newRow("arrow key") << u"left"_s << u"A tset\nSecond wrds"_s;
        QTest::newRow("click") << u"click"_s << u"A tset\nSecond wrds"_s;
        QTest::newRow("edit elsewhere") << u"edit above"_s << u"An tset\nSecond wrds"_s;
        QTest::newRow("focus leaves") << u"focus"_s << u"A tset\nSecond wrds"_s;
        QTest::newRow("pause") << u"pause"_s << u"A tset\nSecond wrds"_s;
    }
    void theWordBeingTypedIsJudgedOnceLeft()
    {
        QFETCH(QString, leaveBy);
        QFETCH(QString, text);
        Harness h;
        QVERIFY(h.show(u"A tset\nSecond"_s));
        QTRY_COMPARE_WITH_TIMEOUT(h.underlined(), QStringList{u"tset"_s}, 20000);
        QVERIFY(h.typeAtEnd(u" wrds"_s));
        QTRY_COMPARE(h.store->editorText(), u"A tset\nSecond wrds"_s);
        QTest::qWait(300);
        QCOMPARE(h.underlined(), QStringList{u"tset"_s});
        QCOMPARE(h.drawn(), 1);

        if (leaveBy == u"space")
            QTest::keyClick(h.view.get(), Qt::Key_Space);
        else if (leaveBy == u"left")
            QTest::keyClick(h.view.get(), Qt::Key_Left);
        else if (leaveBy == u"click")
            h.clickText(2, Qt::LeftButton);
        else if (leaveBy == u"focus")
            h.view->rootObject()->findChild<QQuickItem *>(u"saveButton"_s)->forceActiveFocus();
        else if (leaveBy == u"edit above") {
            QTextCursor cursor(h.document());
            cursor.setPosition(1);
            cursor.insertText(u"n"_s);
        }
        // A pause needs nothing done.
        QTRY_COMPARE(h.store->editorText(), text);
        QTRY_COMPARE_WITH_TIMEOUT(h.underlined(), (QStringList{u"tset"_s, u"wrds"_s}), 20000);
        QTRY_COMPARE(h.drawn(), 2);
    }

    // The word being typed is looked up though not underlined: its spelling menu opens at once.
    void theMenuOpensOnTheWordBeingTyped()
    {
        Harness h;
        QVERIFY(h.show(u"Second"_s));
        QVERIFY(h.typeAtEnd(u" wrds"_s));
        QTRY_COMPARE(h.store->editorText(), u"Second wrds"_s);
        QTRY_VERIFY_WITH_TIMEOUT(h.service.isCorrect(u"wrds"_s).has_value(), 20000);
        QVERIFY(h.underlined().isEmpty());
        h.clickText(8, Qt::RightButton);
        QTRY_VERIFY(h.menuItem(u"Ignore"_s));
    }

    // Edits the caret did not type are judged at once: a short misspelt word made bold keeps
    // its underline (the bold letters replace it and are left selected), and a word typed over
    // a selection is typing like any other.
    void editsThatAreNotTypingAreJudgedAtOnce()
    {
        Harness h;
        QVERIFY(h.show(u"Hello xq there\nwrds Second"_s));
        QTRY_COMPARE_WITH_TIMEOUT(h.underlined(), (QStringList{u"xq"_s, u"wrds"_s}), 20000);
        h.textArea()->forceActiveFocus();
        QTRY_VERIFY(h.textArea()->hasActiveFocus());
        QMetaObject::invokeMethod(h.textArea(), "select", Q_ARG(int, 6), Q_ARG(int, 8));
        QTest::keyClick(h.view.get(), Qt::Key_B, Qt::ControlModifier);
        const QString bold = TextFormatting::bold(u"xq"_s);
        QTRY_COMPARE(h.store->editorText(), u"Hello "_s + bold + u" there\nwrds Second"_s);
        QTRY_COMPARE(h.underlined(), (QStringList{bold, u"wrds"_s}));

        // " Second" selected and typed over with one letter: "wrdsx" is being typed.
        const int second = int(h.store->editorText().indexOf(u" Second"_s));
        QMetaObject::invokeMethod(h.textArea(), "select", Q_ARG(int, second),
                                  Q_ARG(int, second + 7));
        QTest::keyClick(h.view.get(), 'x');
        QTRY_COMPARE(h.store->editorText(), u"Hello "_s + bold + u" there\nwrdsx"_s);
        QTest::qWait(300);
        QCOMPARE(h.underlined(), QStringList{bold});
        QTest::keyClick(h.view.get(), Qt::Key_Left);
        QTRY_COMPARE_WITH_TIMEOUT(h.underlined(), (QStringList{bold, u"wrdsx"_s}), 20000);
    }

    // Switched off, nothing is underlined; switched on again, the underlines come back.
    void switchingOffTakesTheUnderlinesAway()
    {
        Harness h;
        QVERIFY(h.show(u"A tset"_s));
        QTRY_COMPARE_WITH_TIMEOUT(h.underlined(), QStringList{u"tset"_s}, 20000);
        h.service.setEnabled(false);
        QTRY_VERIFY(h.underlined().isEmpty());
        QTRY_COMPARE(h.drawn(), 0);
        h.clickText(2, Qt::RightButton);
        QTest::qWait(200);
        QVERIFY(!h.menuItem(u"Ignore"_s));
        h.service.setEnabled(true);
        QTRY_COMPARE(h.underlined(), QStringList{u"tset"_s});
        QTRY_COMPARE(h.drawn(), 1);
    }
};

QTEST_MAIN(TestEditorSpellCheck)
#include "tst_editorspellcheck.moc"
