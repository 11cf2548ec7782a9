// The copy of the editor's unsaved text: kept while the text is kept nowhere else, given back
// to the account it belongs to, and never trusted when the file is damaged or not the user's.

#include "DraftStoreHarness.h"
#include "EditorRecovery.h"
#include "RecoveryCopy.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Fixtures;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The copies the file holds now; none when there is no file.
QList<RecoveryCopy> copiesIn(const QString &path)
{
    const auto copies = RecoveryCopyFile::decode(readAll(path));
    return copies ? *copies : QList<RecoveryCopy>{};
}

} // namespace

class TestEditorRecovery : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_file;

private Q_SLOTS:
    void init()
    {
        m_file = m_home.filePath(u"data/editor-recovery.json"_s);
        QDir(m_home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_home.filePath(u"data"_s)));
    }

    // Typing is copied once it pauses, privately; a save, or an emptied editor, removes the
    // copy again.
    void theCopyFollowsTheEditor_data()
    {
        QTest::addColumn<QString>("ending"); // what takes the need for a copy away
        QTest::newRow("saving the draft") << u"save"_s;
        QTest::newRow("emptying the editor") << u"clear"_s;
        QTest::newRow("typing it away") << u"blank"_s;
    }
    void theCopyFollowsTheEditor()
    {
        QFETCH(QString, ending);
        DraftStoreHarness h;
        EditorRecovery recovery(*h.store, m_file);
        h.store->setEditorText(u"first words"_s);
        QVERIFY(!QFile::exists(m_file)); // not on the key press
        QTRY_COMPARE_WITH_TIMEOUT(copiesIn(m_file).size(), 1, 1000);
        const RecoveryCopy copy = copiesIn(m_file).at(0);
        QCOMPARE(copy.text, u"first words"_s);
        QCOMPARE(copy.ownerID, std::nullopt);
        QCOMPARE(copy.draftID, std::nullopt);
        QCOMPARE(QFile::permissions(m_file) &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());

        if (ending == u"save"_s)
            h.store->saveCurrentDraft();
        else if (ending == u"clear"_s)
            h.store->saveOpenedDraftAndClearEditor();
        else
            h.store->setEditorText(u"  \n"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_file), 1000);
    }

    // An open draft's changes are copied with the draft's id and come back into that draft;
    // the same text as the draft holds needs no copy.
    void anOpenDraftComesBackIntoItsDraft()
    {
        DraftStoreHarness h;
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {{draft(1, 10)}, std::nullopt, at(0), std::nullopt, 1});
        h.makeStore();
        {
            EditorRecovery recovery(*h.store, m_file);
            h.store->openDraft(draft(1, 10));
            QTest::qWait(int(EditorRecovery::typingPause.count()) * 2);
            QVERIFY(!QFile::exists(m_file));
            h.store->setEditorText(u"body 1, and more"_s);
        } // ends before its timer: the copy is written on the way out

        h.makeStore();
        EditorRecovery recovery(*h.store, m_file);
        recovery.restore();
        QCOMPARE(h.store->editorText(), u"body 1, and more"_s);
        QCOMPARE(h.store->editingDraftID(), std::optional(uuid(1)));
        QCOMPARE(h.store->statusMessage(), QString(DraftStore::recoveredTextMessage));
        // Given back, not saved: the list is as it was.
        QCOMPARE(h.store->drafts(), QList{draft(1, 10)});
    }

    // A copy written under an account waits until that account is served again; one whose
    // draft has gone comes back as a new post.
    void aCopyWaitsForItsAccount()
    {
        const QList<RecoveryCopy> copies{
            {u"abc"_s, uuid(7), u"for abc"_s, at(50)},
        };
        QVERIFY(writeFile(m_file, RecoveryCopyFile::encode(copies)));
        DraftStoreHarness h;
        EditorRecovery recovery(*h.store, m_file);
        recovery.restore(); // signed out
        QCOMPARE(h.store->editorText(), QString(DraftStore::newPostText));
        QCOMPARE(recovery.keptCopies(), copies);

        h.store->setSession(DraftStoreHarness::token(u"other"_s, u"t"_s));
        recovery.restore();
        QCOMPARE(h.store->editorText(), QString(DraftStore::newPostText));

        h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t"_s));
        recovery.restore();
        QCOMPARE(h.store->editorText(), u"for abc"_s);
        QVERIFY(!h.store->isEditingDraft()); // draft 7 is not in abc's list
        QVERIFY(recovery.keptCopies().isEmpty());
        // The file now holds the editor's copy, under abc.
        QTRY_COMPARE_WITH_TIMEOUT(copiesIn(m_file).size(), 1, 1000);
        QCOMPARE(copiesIn(m_file).at(0).ownerID, std::optional(u"abc"_s));
        QCOMPARE(copiesIn(m_file).at(0).text, u"for abc"_s);
    }

    // Unsaved text of its own in the editor is never replaced by an older copy.
    void theEditorsOwnTextComesFirst()
    {
        QVERIFY(writeFile(
            m_file, RecoveryCopyFile::encode({{std::nullopt, std::nullopt, u"older"_s, at(50)}})));
        DraftStoreHarness h;
        h.store->setEditorText(u"typed just now"_s);
        EditorRecovery recovery(*h.store, m_file);
        recovery.restore();
        QCOMPARE(h.store->editorText(), u"typed just now"_s);
        QCOMPARE(recovery.keptCopies().size(), 1);
    }

    // What stands where the file should be is read only when it is plainly the user's own
    // copy; anything else is moved aside whole, and the program starts without it.
    void aDamagedOrForeignFileIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut off") << u"cut"_s;
        QTest::newRow("not JSON") << u"garbage"_s;
        QTest::newRow("a newer version") << u"newer"_s;
        QTest::newRow("a member of the wrong type") << u"wrongType"_s;
        QTest::newRow("a link") << u"link"_s;
        QTest::newRow("writable by others") << u"shared"_s;
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("too large") << u"large"_s;
    }
    void aDamagedOrForeignFileIsSetAside()
    {
        QFETCH(QString, kind);
        const QByteArray good =
            RecoveryCopyFile::encode({{std::nullopt, std::nullopt, u"mine"_s, at(5)}});
        QByteArray bytes;
        if (kind == u"cut"_s)
            bytes = good.left(good.size() / 2);
        else if (kind == u"garbage"_s)
            bytes = QByteArray("\x00\xff not json", 11);
        else if (kind == u"newer"_s)
            bytes = R"({"version":2,"copies":[]})";
        else if (kind == u"wrongType"_s)
            bytes = R"({"version":1,"copies":[{"text":7,"savedAt":"2024-01-01T00:00:00Z"}]})";
        else if (kind == u"large"_s)
            bytes = QByteArray(RecoveryCopyFile::maxSize + 1, ' ');
        else
            bytes = good;

        if (kind == u"link"_s) {
            const QString target = m_home.filePath(u"elsewhere.json"_s);
            QVERIFY(writeFile(target, bytes));
            QVERIFY(QFile::link(target, m_file));
        } else if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(m_file));
        } else {
            QVERIFY(writeFile(m_file, bytes));
            if (kind == u"shared"_s)
                QVERIFY(
                    QFile::setPermissions(m_file, QFile::permissions(m_file) | QFile::WriteOther));
        }

        DraftStoreHarness h;
        auto recovery = std::make_unique<EditorRecovery>(*h.store, m_file);
        recovery->restore();
        QCOMPARE(h.store->editorText(), QString(DraftStore::newPostText));
        QVERIFY(!h.store->hasStatusMessage());
        QVERIFY(recovery->keptCopies().isEmpty());
        QCOMPARE(recovery->setAsidePath(), m_file + u".set-aside"_s);
        // Kept whole, under its new name; the old name is free for this run's copy.
        QVERIFY(QFileInfo(m_file + u".set-aside"_s).isSymLink() ||
                QFileInfo::exists(m_file + u".set-aside"_s));
        if (kind != u"link"_s && kind != u"folder"_s)
            QCOMPARE(readAll(m_file + u".set-aside"_s), bytes);
        QVERIFY(!QFileInfo::exists(m_file) && !QFileInfo(m_file).isSymLink());

        h.store->setEditorText(u"new words"_s);
        QTRY_COMPARE_WITH_TIMEOUT(copiesIn(m_file).size(), 1, 1000);
        recovery.reset();
        // A second damaged file does not replace the first one set aside.
        QVERIFY(writeFile(m_file, "damaged again"));
        EditorRecovery again(*h.store, m_file);
        QCOMPARE(again.setAsidePath(), m_file + u".set-aside.2"_s);
    }
};

QTEST_GUILESS_MAIN(TestEditorRecovery)
#include "tst_editorrecovery.moc"
