#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <functional>
#include <optional>

// The per-user key-value store: one INI file that the whole process shares (the draft
// repository and the reminder marks). Values are byte blobs or booleans.
//
// The file holds the user's drafts, so it is private to its user: it is created with mode
// 0600, and an existing file that others may read is tightened to 0600 when the store opens.
//
// Every write that returns a result reaches the disk before it returns: QSettings replaces the file
// through a temporary file that is flushed to disk and renamed over the old one, and the folder is
// then flushed too, so a crash or power cut leaves either the old or the new file. Each write says
// whether it reached the disk. One that did not (a full disk, no permission, a file where the
// folder should be) stays in memory, where reads see it, and goes out again with the next
// write: it is lost only if the process ends before a write succeeds.
//
// QSettings does not notice a short write: on a full disk it renames a truncated file over the
// good one. So every write also stores a fresh mark that sorts after every key, and the new
// file counts as written only when it holds that mark; a file without it is replaced by the
// previous one again, which was kept under a second name (a hard link) meanwhile.
//
// The file is written by a thread of its own, which alone touches it after the store opens;
// reads come from a copy of the values in memory, so they never wait for a write. A write
// that a caller must see on disk (setData(), remove(), endWrites()...) waits for it; a write
// that nothing waits for (setBool(), endWritesInBackground()) leaves the event loop free
// meanwhile. Writes reach the disk in the order they were made.
//
// Keys are taken verbatim: any non-empty text, '/', '%', spaces and case included, names its
// own value. The empty key holds nothing; writing or removing it does nothing.
class UserDefaults {
public:
    // The store kept in `filePath`; the file and its folder are created on the first write.
    explicit UserDefaults(const QString &filePath);
    // Waits for the writes under way, then makes one more attempt at any change that has not
    // reached the disk yet.
    ~UserDefaults();

    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The user's store: "northwick.com/Quillet.conf" in the configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config).
    [[nodiscard]] static QString standardFilePath();

    [[nodiscard]] QString filePath() const;

    // The bytes stored under `key`, or nothing when the key holds no value. A value that a
    // hand-edited file holds in another form (a list, when it has a comma outside quotes) gives
    // its text, or no bytes: it is there all the same.
    [[nodiscard]] std::optional<QByteArray> data(const QString &key) const;
    // False when the change did not reach the disk (inside a write group: always true; the
    // group's endWrites() tells).
    [[nodiscard]] bool setData(const QString &key, const QByteArray &value);

    // False when the key holds no value.
    [[nodiscard]] bool boolValue(const QString &key) const;
    // A mark that is lost when its write fails is only set again; nothing to report.
    void setBool(const QString &key, bool value);

    [[nodiscard]] bool contains(const QString &key) const;
    // Every key that holds a value, in no particular order.
    [[nodiscard]] QStringList keys() const;
    // Removing a key that holds nothing writes nothing and succeeds.
    [[nodiscard]] bool remove(const QString &key);

    // Copies the value of `key` to its first free backup key ("<key>.backup", then
    // "<key>.backup.2", ...) before the caller replaces a value it cannot read. A value that
    // is already kept aside is not copied again. False when the copy did not reach the disk.
    [[nodiscard]] bool keepAside(const QString &key);
    // The backup keys of `key` that hold a value, in order.
    [[nodiscard]] QStringList keysKeptAside(const QString &key) const;
    // Removes every backup of `key`, for when the user deletes what it belonged to.
    [[nodiscard]] bool discardKeptAside(const QString &key);

    // Changes made until the matching endWrites() stay in memory (reads see them) and then
    // reach the disk in one write, so a crash leaves all of them or none. Pairs nest; the
    // outermost endWrites() says whether the group reached the disk.
    void beginWrites();
    [[nodiscard]] bool endWrites();
    // endWrites() without waiting: the group goes to the disk on the writer thread, and
    // `done`, if given, runs on this thread afterwards, told whether every change of the group
    // is on disk by then. Until then reads see the changes, and a later write that waits takes
    // them along. Nothing is lost when the write fails: the changes stay in memory and go out
    // with the next write, as with endWrites().
    void endWritesInBackground(std::function<void(bool)> done = {});

private:
    // QSettings that writes only when asked: left alone it would also write from the event
    // loop and when it is destroyed, where nothing checks that the write is whole.
    class ExplicitSettings final : public QSettings {
    public:
        using QSettings::QSettings;

    protected:
        bool event(QEvent *event) override;
    };
    // A change not yet confirmed on disk: a stored key with its new value, or nothing when it
    // was removed, numbered in the order the changes were made.
    struct Change {
        QString storedKey;
        std::optional<QVariant> value;
        quint64 number = 0;
    };

    // QSettings gives '/' (groups), leading and doubled slashes and some names special
    // meaning, so every key is stored percent-encoded: the stored name has only letters,
    // digits and "-._~%", and distinct keys stay distinct.
    [[nodiscard]] static QString storedKey(const QString &key);
    [[nodiscard]] static QString backupKey(const QString &key, int number);
    void record(const QString &storedKey, std::optional<QVariant> value);
    [[nodiscard]] bool writeThrough();
    // Hands every unconfirmed change to the writer thread and, back on this thread, confirms
    // what reached the disk; `done`, if given, is then told whether every change made so far
    // is on disk.
    void writeInBackground(std::function<void(bool)> done);
    // Applies `changes` and replaces the file: on the writer thread, or on this one while the
    // writer is idle.
    [[nodiscard]] bool write(const QList<Change> &changes);
    // The changes numbered up to `number` are on disk.
    void confirm(quint64 number);
    [[nodiscard]] bool isConfirmed(quint64 number) const;

    QString m_filePath;
    int m_writeGroupDepth = 0;
    bool m_hasGroupedWrites = false;
    QList<Change> m_unconfirmed;
    quint64 m_changeNumber = 0;
    // What the store holds, as the settings object would read it; only this thread uses it.
    QHash<QString, QVariant> m_values;

    // After the constructor, only the writer thread (or the destructor, once it is idle)
    // touches the settings object.
    ExplicitSettings m_settings;
    QThreadPool m_writer;
    // Where the results of background writes come back to this thread; gone with the store.
    QObject m_resultContext;
};
