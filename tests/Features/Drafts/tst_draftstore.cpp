// The draft store's local operations: the editor, saving, deleting, sessions and account
// deletion. The scripted service answers only the fetch of a sign-in and, where a test needs
// it, an upload.

#include "DraftStoreHarness.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Fixtures;

class DraftStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshStoreShowsSignedOutDrafts()
    {
        DraftStoreHarness h;
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {{draft(1, 10), draft(2, 5)}, std::nullopt, at(0), at(7), 1});
        h.makeStore();

        QCOMPARE(h.store->editorText(), u"Write a LinkedIn post..."_s);
        QCOMPARE(h.store->drafts(), (QList{draft(1, 10), draft(2, 5)}));
        QCOMPARE(h.store->lastSuccessfulSyncAt(), std::optional(at(7)));
        QVERIFY(!h.store->hasStatusMessage());
        QVERIFY(!h.store->isEditingDraft());
        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::localOnly);
        QCOMPARE(h.store->syncStatusMessage(), u"Saved locally"_s);
        QVERIFY(h.service.calls().isEmpty());
    }

    void saveStoresTrimmedText_data()
    {
        QTest::addColumn<QString>("editorText");
        QTest::addColumn<QString>("savedBody");
        QTest::addColumn<QString>("title");

        QTest::newRow("untouched new-post text")
            << u"Write a LinkedIn post..."_s << u"Write a LinkedIn post..."_s
            << u"Write a LinkedIn post..."_s;
        QTest::newRow("leading blank lines")
            << u"\n\n  Hello world  \nsecond\n"_s << u"Hello world  \nsecond"_s << u"Hello world"_s;
    }

    void saveStoresTrimmedText()
    {
        QFETCH(QString, editorText);
        QFETCH(QString, savedBody);
        QFETCH(QString, title);
        DraftStoreHarness h;
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {{draft(1, 10)}, std::nullopt, at(0), std::nullopt, 1});
        h.makeStore();
        QSignalSpy draftsChanged(h.store.get(), &DraftStore::draftsChanged);

        h.save(editorText);

        const auto &drafts = h.store->drafts();
        QCOMPARE(drafts.size(), 2);
        QCOMPARE(drafts.at(0).body, savedBody);
        QCOMPARE(drafts.at(0).title(), title);
        QCOMPARE(drafts.at(0).createdAt, h.now);
        QCOMPARE(drafts.at(1), draft(1, 10));
        QCOMPARE(h.store->editingDraftID(), std::optional(drafts.at(0).id));
        QCOMPARE(h.store->editorText(), editorText); // the editor keeps what was typed
        QCOMPARE(h.store->statusMessage(), u"Draft saved"_s);
        QCOMPARE(h.repository.loadSnapshot(std::nullopt).drafts, drafts);
        QCOMPARE(h.tracked(AppTelemetryEvent::draftSaved).size(), 1);
        QCOMPARE(h.store->localRevision(), 1u);
        QVERIFY(draftsChanged.count() >= 1);
        // Signed out: nothing is queued.
        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::localOnly);
        QVERIFY(h.repository.queues.isEmpty());
        QVERIFY(h.service.calls().isEmpty());

        // The same text again: reported, but nothing written or counted.
        const int writes = h.repository.snapshotWrites;
        h.store->clearStatusMessage();
        h.store->saveCurrentDraft();
        QCOMPARE(h.store->statusMessage(), u"Draft saved"_s);
        QCOMPARE(h.store->drafts(), drafts);
        QCOMPARE(h.repository.snapshotWrites, writes);
        QCOMPARE(h.tracked(AppTelemetryEvent::draftSaved).size(), 1);
        QCOMPARE(h.store->localRevision(), 1u);
    }

    void saveUpdatesOpenDraftInPlace()
    {
        DraftStoreHarness h;
        h.repository.snapshots.insert(
            u"signed-out"_s, {{draft(1, 10), draft(2, 5)}, std::nullopt, at(0), std::nullopt, 1});
        h.makeStore();

        h.store->openDraft(draft(2, 5));
        QCOMPARE(h.store->editorText(), u"body 2"_s);
        QCOMPARE(h.store->editingDraftIDText(), AppJson::encodeUuid(uuid(2)));
        h.save(u"changed"_s);

        QCOMPARE(h.store->drafts().size(), 2);
        QCOMPARE(h.store->drafts().at(1).id, uuid(2));
        QCOMPARE(h.store->drafts().at(1).body, u"changed"_s);
        QCOMPARE(h.store->drafts().at(1).updatedAt, h.now);
    }

    void emptyTextIsRejected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("spaces") << u"    "_s;
        QTest::newRow("line breaks and tabs") << u"\n\t \r\n"_s;
        QTest::newRow("nothing") << QString();
    }

    void emptyTextIsRejected()
    {
        QFETCH(QString, text);
        DraftStoreHarness h;
        h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t1"_s));
        h.service.succeedList({});
        h.store->openDraft(draft(1, 10)); // not in the list; the editor points at it anyway
        const auto revision = h.store->localRevision();
        const int writes = h.repository.snapshotWrites;

        h.save(text);

        QCOMPARE(h.store->statusMessage(), u"Draft is empty"_s);
        QVERIFY(h.store->drafts().isEmpty());
        QCOMPARE(h.store->editingDraftID(), std::optional(uuid(1)));
        QCOMPARE(h.repository.snapshotWrites, writes);
        QCOMPARE(h.store->localRevision(), revision);
        QVERIFY(h.queue(u"abc"_s).isEmpty());
        QVERIFY(h.tracked(AppTelemetryEvent::draftSaved).isEmpty());
    }

    void setSessionSwitchesAccounts()
    {
        DraftStoreHarness h;
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {{draft(1, 10)}, std::nullopt, at(0), std::nullopt, 1});
        h.repository.snapshots.insert(u"abc"_s, {{draft(2, 10)}, u"abc"_s, at(0), at(3), 1});
        h.makeStore();
        h.store->setEditorText(u"typed"_s);

        // No token on a signed-out store: nothing happens.
        h.store->setSession(std::nullopt);
        QCOMPARE(h.store->editorText(), u"typed"_s);
        QCOMPARE(h.store->localRevision(), 0u);

        // Connecting (on the way to publishing, say) keeps the editor's words.
        const auto token = DraftStoreHarness::token(u"abc"_s, u"t1"_s);
        h.store->setSession(token);
        QCOMPARE(h.store->ownerID(), std::optional(u"abc"_s));
        QCOMPARE(h.store->drafts(), QList{draft(2, 10)});
        QCOMPARE(h.store->lastSuccessfulSyncAt(), std::optional(at(3)));
        QCOMPARE(h.store->editorText(), u"typed"_s);
        QCOMPARE(h.store->localRevision(), 1u);
        QCOMPARE(h.service.pendingCount(), 1); // the fetch of an empty queue

        // The same token again: ignored.
        h.store->setSession(token);
        QCOMPARE(h.store->editorText(), u"typed"_s);
        QCOMPARE(h.store->localRevision(), 1u);
        QCOMPARE(h.service.calls().size(), 1);

        // A new access token for the same member reloads the list; the editor stays.
        h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t2"_s));
        QCOMPARE(h.store->editorText(), u"typed"_s);
        QCOMPARE(h.store->localRevision(), 2u);

        // Signing out brings back the signed-out drafts, and the editor still keeps its text;
        // its next save makes a draft of the signed-out list.
        h.store->setSession(std::nullopt);
        QCOMPARE(h.store->ownerID(), std::nullopt);
        QCOMPARE(h.store->drafts(), QList{draft(1, 10)});
        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::localOnly);
        QCOMPARE(h.store->editorText(), u"typed"_s);
    }

    // A draft open when the account changes stays open if the new list holds it; otherwise
    // the next save creates a draft in the new list and leaves the old account's alone.
    void openDraftAcrossASessionSwitch()
    {
        DraftStoreHarness h;
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {{draft(1, 10)}, std::nullopt, at(0), std::nullopt, 1});
        h.makeStore();
        h.store->openDraft(draft(1, 10));
        h.store->setEditorText(u"body 1, edited"_s);
        h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t1"_s));
        h.service.succeedList({});
        QCOMPARE(h.store->editorText(), u"body 1, edited"_s);
        QVERIFY(h.store->hasUnsavedText());

        h.store->saveCurrentDraft();
        QCOMPARE(h.store->drafts().size(), 1);
        QCOMPARE(h.store->drafts().at(0).body, u"body 1, edited"_s);
        QVERIFY(h.store->drafts().at(0).id != uuid(1));
        QCOMPARE(h.repository.loadSnapshot(std::nullopt).drafts, QList{draft(1, 10)});
    }

    // What the editor's commands do with text that is kept nowhere else. Steps: "type:<text>",
    // "open:<n>" (opens draft n of the list), "new" (New post), "clear" (the clear button),
    // "undo". The list starts with `listed` drafts.
    void unsavedTextIsNeverDroppedSilently_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("editorText");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<QString>("listedBody"); // a body the list holds afterwards

        const QString fresh = QString(DraftStore::newPostText);
        QTest::newRow("new post sets a new post's text aside")
            << 3 << QStringList{u"type:my words"_s, u"new"_s} << fresh << true << u"body 1"_s;
        QTest::newRow("undo brings it back")
            << 3 << QStringList{u"type:my words"_s, u"new"_s, u"undo"_s} << u"my words"_s << false
            << u"body 1"_s;
        QTest::newRow("clear sets it aside too")
            << 3 << QStringList{u"type:my words"_s, u"clear"_s} << QString() << true << u"body 1"_s;
        QTest::newRow("opening a draft sets it aside")
            << 3 << QStringList{u"type:my words"_s, u"open:2"_s} << u"body 2"_s << true
            << u"body 1"_s;
        QTest::newRow("undo after opening a draft")
            << 3 << QStringList{u"type:my words"_s, u"open:2"_s, u"undo"_s} << u"my words"_s
            << false << u"body 1"_s;
        QTest::newRow("a full list loses nothing to a new post")
            << 15 << QStringList{u"type:my words"_s, u"new"_s, u"undo"_s} << u"my words"_s << false
            << u"body 1"_s;
        QTest::newRow("an open draft's changes are saved in place, full list")
            << 15 << QStringList{u"open:15"_s, u"type:edited"_s, u"new"_s} << fresh << false
            << u"edited"_s;
        QTest::newRow("typing again withdraws the offer")
            << 3 << QStringList{u"type:my words"_s, u"new"_s, u"type:other"_s} << u"other"_s
            << false << u"body 1"_s;
        QTest::newRow("the untouched new-post text is nothing to keep")
            << 3 << QStringList{u"new"_s} << fresh << false << u"body 1"_s;
    }
    void unsavedTextIsNeverDroppedSilently()
    {
        QFETCH(int, listed);
        QFETCH(QStringList, steps);
        QFETCH(QString, editorText);
        QFETCH(bool, canUndo);
        QFETCH(QString, listedBody);
        DraftStoreHarness h;
        QList<Draft> stored;
        for (int n = 1; n <= listed; ++n)
            stored.append(draft(n, 1000 - n));
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {stored, std::nullopt, at(0), std::nullopt, 1});
        h.makeStore();

        for (const QString &step : steps) {
            if (step.startsWith(u"type:"_s))
                h.store->setEditorText(step.mid(5));
            else if (step.startsWith(u"open:"_s))
                h.store->openDraft(h.store->drafts().at(step.mid(5).toInt() - 1));
            else if (step == u"new"_s)
                h.store->startNewPost();
            else if (step == u"clear"_s)
                h.store->saveOpenedDraftAndClearEditor();
            else if (step == u"undo"_s)
                h.store->restoreSetAsideText();
        }
        QCOMPARE(h.store->editorText(), editorText);
        QCOMPARE(h.store->canRestoreSetAsideText(), canUndo);
        if (canUndo)
            QCOMPARE(h.store->statusMessage(), u"Unsaved text set aside."_s);
        QCOMPARE(h.store->draftCount(), listed);
        QVERIFY(std::ranges::find(h.store->drafts(), listedBody, &Draft::body) !=
                h.store->drafts().cend());
        // Nothing was pushed out of the list to make room.
        QCOMPARE(h.repository.loadSnapshot(std::nullopt).drafts.size(), listed);
    }

    void deletingOpenDraftDetachesEditor()
    {
        DraftStoreHarness h;
        h.save(u"first"_s);
        const Draft saved = h.store->drafts().at(0);

        h.store->deleteDraft(saved);

        QVERIFY(h.store->drafts().isEmpty());
        QVERIFY(!h.store->isEditingDraft());
        QCOMPARE(h.store->editorText(), u"first"_s);
        QVERIFY(h.repository.loadSnapshot(std::nullopt).drafts.isEmpty());
        QCOMPARE(h.store->localRevision(), 2u);

        h.store->saveCurrentDraft();
        QCOMPARE(h.store->drafts().size(), 1);
        QVERIFY(h.store->drafts().at(0).id != saved.id);
    }

    void deletePostedDraftIfSaved()
    {
        DraftStoreHarness h;
        h.store->deletePostedDraftIfSaved(); // no open draft: nothing
        QCOMPARE(h.store->localRevision(), 0u);

        h.save(u"posted"_s);
        h.save(u"posted, edited"_s);
        QCOMPARE(h.store->drafts().size(), 1);
        h.store->openDraft(draft(9, 0)); // not in the list: only detaches
        h.store->deletePostedDraftIfSaved();
        QVERIFY(!h.store->isEditingDraft());
        QCOMPARE(h.store->drafts().size(), 1);
        QCOMPARE(h.store->localRevision(), 2u);

        h.store->openDraft(h.store->drafts().at(0));
        h.store->deletePostedDraftIfSaved();
        QVERIFY(h.store->drafts().isEmpty());
        QVERIFY(!h.store->isEditingDraft());
        QVERIFY(h.repository.loadSnapshot(std::nullopt).drafts.isEmpty());
        QCOMPARE(h.store->localRevision(), 3u);
    }

    void saveOpenedDraftAndClearEditor()
    {
        DraftStoreHarness h;
        // No open draft: nothing is saved, the editor ends empty.
        h.store->saveOpenedDraftAndClearEditor();
        QVERIFY(h.store->drafts().isEmpty());
        QCOMPARE(h.store->editorText(), QString());
        QVERIFY(!h.store->hasStatusMessage());

        h.save(u"one"_s);
        h.store->setEditorText(u"one, more"_s);
        h.store->saveOpenedDraftAndClearEditor();
        QCOMPARE(h.store->drafts().size(), 1);
        QCOMPARE(h.store->drafts().at(0).body, u"one, more"_s);
        QCOMPARE(h.store->editorText(), QString());
        QVERIFY(!h.store->isEditingDraft());
        QVERIFY(!h.store->hasStatusMessage());
    }

    void deleteAccountDataWipesStorage()
    {
        DraftStoreHarness h;
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {{draft(1, 10)}, std::nullopt, at(0), std::nullopt, 1});
        h.repository.snapshots.insert(u"other"_s, {{draft(3, 1)}, u"other"_s, at(0), {}, 1});
        h.makeStore();
        h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t1"_s));
        h.service.succeedList({});
        h.save(u"mine"_s); // queued, its request pending
        QVERIFY(h.repository.snapshots.contains(u"abc"_s));
        QCOMPARE(h.queue(u"abc"_s).size(), 1);

        h.store->deleteAccountData(u"abc"_s);

        QVERIFY(h.store->drafts().isEmpty());
        QCOMPARE(h.store->ownerID(), std::nullopt);
        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::localOnly);
        QCOMPARE(h.store->editorText(), u"Write a LinkedIn post..."_s);
        QVERIFY(!h.repository.snapshots.contains(u"abc"_s));
        QVERIFY(!h.repository.snapshots.contains(u"signed-out"_s));
        QVERIFY(!h.repository.queues.contains(u"abc"_s));
        QVERIFY(h.repository.snapshots.contains(u"other"_s));

        // The upload in flight comes back: it changes nothing for the signed-out store.
        h.service.succeed();
        QVERIFY(h.store->drafts().isEmpty());
        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::localOnly);
        QVERIFY(!h.repository.queues.contains(u"abc"_s));
        QVERIFY(!h.repository.snapshots.contains(u"abc"_s));
        QVERIFY(!h.store->isDrainingSyncQueue());
    }

    // A save whose write fails is never reported as saved: the editor keeps the text, the
    // queue keeps its entry for the server, and nothing counts it as a saved draft.
    void failedWriteIsReported_data()
    {
        QTest::addColumn<bool>("clearAfterwards"); // the clear-text button, else "Save draft"
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("save, signed out") << false << false;
        QTest::newRow("save, signed in") << false << true;
        QTest::newRow("save and clear, signed out") << true << false;
        QTest::newRow("save and clear, signed in") << true << true;
    }
    void failedWriteIsReported()
    {
        QFETCH(bool, clearAfterwards);
        QFETCH(bool, signedIn);
        DraftStoreHarness h;
        if (signedIn) {
            h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t1"_s));
            h.service.succeedList({});
        }
        h.save(u"first"_s); // open, so that clearing saves it first
        h.repository.failWrites = true;

        h.store->setEditorText(u"words that must not be lost"_s);
        if (clearAfterwards)
            h.store->saveOpenedDraftAndClearEditor();
        else
            h.store->saveCurrentDraft();

        QCOMPARE(h.store->statusMessage(), u"Draft could not be saved on this computer."_s);
        QCOMPARE(h.store->editorText(), u"words that must not be lost"_s);
        QVERIFY(h.store->isEditingDraft());
        QCOMPARE(h.tracked(AppTelemetryEvent::draftSaved).size(), 1); // the first save only
        if (signedIn) {
            const auto queue = h.queue(u"abc"_s);
            QCOMPARE(queue.size(), 1);
            QCOMPARE(queue.at(0).draft->body, u"words that must not be lost"_s);
        }

        // The same text saved again is not "saved" while the disk still refuses it...
        h.store->saveCurrentDraft();
        QCOMPARE(h.store->statusMessage(), u"Draft could not be saved on this computer."_s);
        // ...and is written again once the disk takes writes.
        h.repository.failWrites = false;
        const int writes = h.repository.snapshotWrites;
        h.store->saveCurrentDraft();
        QCOMPARE(h.store->statusMessage(), u"Draft saved"_s);
        QCOMPARE(h.repository.snapshotWrites, writes + 1);
        h.store->saveCurrentDraft(); // now nothing waits: nothing is written
        QCOMPARE(h.repository.snapshotWrites, writes + 1);
    }

    // Through the real settings file: a save the disk refused is written by the next save of
    // the same text, even when the sync run in between could not write either.
    void refusedSaveIsWrittenBySavingAgain()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString folder = home.filePath(u"config"_s);
        const QString file = folder + u"/Quillet.conf"_s;
        UserDefaults defaults(file);
        UserDefaultsDraftRepository repository(u"drafts"_s, defaults);
        ScriptedDraftSyncing service;
        DraftStore store(repository, &service, {});
        store.setSession(DraftStoreHarness::token(u"abc"_s, u"t1"_s));
        service.succeedList({});
        store.setEditorText(u"first"_s);
        store.saveCurrentDraft();
        QCOMPARE(store.statusMessage(), u"Draft saved"_s);
        service.succeed();

        // A file where the folder should be.
        QVERIFY(QDir().rename(folder, folder + u".away"_s));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        store.setEditorText(u"refused at first"_s);
        store.saveCurrentDraft();
        QCOMPARE(store.statusMessage(), u"Draft could not be saved on this computer."_s);
        service.succeed(); // the run ends, and cannot write either
        // The run's write goes to the writer thread. A write that waits (and fails, the folder
        // being blocked) comes after it, so the folder is put back only once the run has tried
        // and nothing is left to write meanwhile. A write that does not wait would race the
        // folder's return: landing between the blocker's removal and the rename, it makes the
        // folder itself.
        QVERIFY(!defaults.setData(u"test.afterTheRun"_s, "1"));

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(folder + u".away"_s, folder));
        store.saveCurrentDraft();
        QCOMPARE(store.statusMessage(), u"Draft saved"_s);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("refused at first"));
    }

    // A stored list longer than the limit (written by something else) shows its first 15.
    void loadCutsTheListToTheLimit()
    {
        DraftStoreHarness h;
        QList<Draft> stored;
        for (int n = 1; n <= 40; ++n)
            stored.append(draft(n, 1000 - n));
        h.repository.snapshots.insert(u"signed-out"_s,
                                      {stored, std::nullopt, at(0), std::nullopt, 1});
        h.makeStore();
        QCOMPARE(h.store->drafts(), stored.first(15));
    }

    void signedInWithoutServiceKeepsChangesQueued()
    {
        DraftStoreHarness h(false);
        h.store->setSession(DraftStoreHarness::token(u"abc"_s, u"t1"_s));
        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::pending);

        h.save(u"waits"_s);
        h.store->deleteDraft(draft(4, 0));

        QCOMPARE(h.store->syncStatus(), DraftSyncStatus::pending);
        const auto queue = h.queue(u"abc"_s);
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue.at(0).operation, DraftSyncOperation::upsert);
        QCOMPARE(queue.at(1).operation, DraftSyncOperation::remove);
        QCOMPARE(queue.at(1).draftID, uuid(4));
        QCOMPARE(h.queueLengths(), (QList<qsizetype>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(DraftStoreTest)
#include "tst_draftstore.moc"
