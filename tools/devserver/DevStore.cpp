/*
 * Holds the loaded DevData with its file path and rewrites the whole file on every change. open
 * reads and validates the file, starting empty when there is none. It then moves any base64
 * attachment content out into files of their own. update applies a change to a copy and adopts the
 * copy only after write commits it through QSaveFile, so a failed write leaves both the file and
 * memory unchanged. Attachment paths are stored relative to the data file's folder.
 */
#include "DevStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The attachments of "data.json" go to "data.attachments" beside it.
QString attachmentFolder(const QString &dataPath)
{
    // completeBaseName drops only the last suffix: "my.data.json" gives "my.data.attachments". The
    // result is relative to the data file's folder.
    return QFileInfo(dataPath).completeBaseName() + u".attachments"_s;
}

} // namespace

DevStore::DevStore(QString path, DevData data)
    : m_path(std::move(path))
    , m_data(std::move(data))
{}

DevResult<DevStore> DevStore::open(const QString &path)
{
    QFile file(path);
    // A missing file gives a fresh, empty store rather than an error; nothing is written until the
    // first update.
    if (!file.exists())
        return DevStore(path, DevData{});
    if (!file.open(QIODevice::ReadOnly))
        return failure(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    const auto json = Wire::decodeObject(file.readAll());
    if (!json)
        return failure(u"%1: %2"_s.arg(path, json.error()));
    auto data = DevData::fromJson(*json);
    if (!data)
        return failure(u"%1: %2"_s.arg(path, data.error()));
    DevStore store(path, std::move(*data));
    // Inline content is moved out before the store is returned, so callers only see records that
    // point at files.
    if (auto moved = store.moveInlineAttachments(); !moved)
        return failure(u"%1: %2"_s.arg(path, moved.error()));
    return store;
}

DevResult<void> DevStore::update(const std::function<void(DevData &)> &change)
{
    // The change is applied to a copy, so a failed write never leaves a half-applied change in
    // m_data.
    DevData next = m_data;
    change(next);
    if (auto written = write(next); !written) {
        // The error is printed to standard error as well as returned.
        std::fprintf(stderr, "%s\n", qUtf8Printable(written.error()));
        return written;
    }
    m_data = std::move(next);
    return {};
}

DevResult<void> DevStore::write(const DevData &data) const
{
    const auto cannotWrite = [this](const QString &reason) {
        return failure(u"cannot write %1: %2"_s.arg(m_path, reason));
    };
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return cannotWrite(u"cannot create its folder"_s);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(file.errorString());
    // The file holds profiles and e-mail addresses: readable by its owner only.
    file.setPermissions(ownerOnly);
    file.write(QJsonDocument(data.toJson()).toJson(QJsonDocument::Indented));
    // commit replaces the target file only when all writing succeeded; otherwise the previous file
    // stays as it was.
    if (!file.commit())
        return cannotWrite(file.errorString());
    return {};
}

QString DevStore::attachmentFileName(const QString &feedbackId, qsizetype position,
                                     const QString &sentName)
{
    // An extension of 1 to 10 ASCII letters or digits is kept, lowercased. For feedback f1 at
    // position 2, "Shot.PNG" gives "f1-2.png", "a.tar.gz" gives "f1-2.gz" and "notes" gives
    // "f1-2".
    static const QRegularExpression plainExtension(u"^[A-Za-z0-9]{1,10}$"_s);
    const QString extension = QFileInfo(sentName).suffix();
    const QString name = u"%1-%2"_s.arg(feedbackId).arg(position);
    return plainExtension.match(extension).hasMatch() ? name + u'.' + extension.toLower() : name;
}

DevResult<QString> DevStore::writeAttachment(const QString &name, const QByteArray &bytes) const
{
    const QDir folder = QFileInfo(m_path).absoluteDir();
    const QString relative = attachmentFolder(m_path) + u'/' + name;
    const auto cannotWrite = [&](const QString &reason) {
        return failure(u"cannot write %1: %2"_s.arg(folder.filePath(relative), reason));
    };
    // mkpath resolves the relative folder name against the data file's folder.
    if (!folder.mkpath(attachmentFolder(m_path)))
        return cannotWrite(u"cannot create its folder"_s);
    // Images people sent: readable by the owner only, like the data file.
    QFile::setPermissions(folder.filePath(attachmentFolder(m_path)),
                          ownerOnly | QFileDevice::ExeOwner);
    QSaveFile file(folder.filePath(relative));
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(file.errorString());
    file.setPermissions(ownerOnly);
    file.write(bytes);
    if (!file.commit())
        return cannotWrite(file.errorString());
    // Returns the relative path, which is the form stored in the record's "file".
    return relative;
}

void DevStore::removeAttachments(const QStringList &paths) const
{
    const QDir folder = QFileInfo(m_path).absoluteDir();
    // Removal failures are ignored; this only undoes files just written.
    for (const QString &path : paths)
        QFile::remove(folder.filePath(path));
}

DevResult<bool> DevStore::moveInlineAttachments()
{
    QJsonArray feedback = m_data.feedback;
    QStringList written;
    for (qsizetype i = 0; i < feedback.size(); ++i) {
        QJsonObject record = feedback.at(i).toObject();
        QJsonArray attachments = record.value(u"attachments"_s).toArray();
        bool changed = false;
        // Positions count from 1, so the first attachment of feedback f1 is named f1-1.
        for (qsizetype position = 1; position <= attachments.size(); ++position) {
            QJsonObject attachment = attachments.at(position - 1).toObject();
            const auto bytes =
                QByteArray::fromBase64Encoding(attachment.value(u"content"_s).toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            // Attachments without string content, or whose content is not valid base64, are left
            // as they are; records already moved carry "file" instead and are skipped here.
            if (!attachment.value(u"content"_s).isString() || !bytes)
                continue;
            // A record without a string id is named by its 1-based index; the third record, for
            // example, becomes feedback-3.
            const QString id = record.value(u"id"_s).toString(u"feedback-%1"_s.arg(i + 1));
            const auto file = writeAttachment(
                attachmentFileName(id, position, attachment.value(u"filename"_s).toString()),
                *bytes);
            if (!file) {
                // Files written so far are removed, and m_data is untouched because only the local
                // copy was edited.
                removeAttachments(written);
                return failure(file.error());
            }
            written.append(*file);
            attachment.remove(u"content"_s);
            attachment.insert(u"size"_s, bytes.decoded.size());
            attachment.insert(u"file"_s, *file);
            attachments.replace(position - 1, attachment);
            changed = true;
        }
        if (changed) {
            record.insert(u"attachments"_s, attachments);
            feedback.replace(i, record);
        }
    }
    // When nothing needed moving, false is returned and the file is not rewritten.
    if (written.isEmpty())
        return false;
    // The data file is rewritten through update. If that fails, the new attachment files are
    // removed so that no record-less files remain.
    if (auto saved = update([&](DevData &data) { data.feedback = feedback; }); !saved) {
        removeAttachments(written);
        return failure(saved.error());
    }
    return true;
}
