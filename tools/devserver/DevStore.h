#pragma once

#include "DevData.h"
#include "DevResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The development server's data, its one JSON file, and the folder of feedback attachments
// beside it ("data.attachments" for "data.json"). Every change is written at once, atomically
// (a temporary file renamed over the old one), so a server stopped at any moment leaves the
// previous or the new state, never a mix.
class DevStore {
public:
    // Reads the file at `path`; a file that does not exist yet reads as no data. A file that
    // exists but cannot be read or decoded is an error: starting empty would overwrite it.
    // Attachments that an older file keeps inline are moved out into files.
    [[nodiscard]] static DevResult<DevStore> open(const QString &path);

    [[nodiscard]] const DevData &data() const { return m_data; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // Applies `change` to a copy of the data and writes the copy; only when the file is written
    // does the copy become the data. A failure leaves the data as it was.
    [[nodiscard]] DevResult<void> update(const std::function<void(DevData &)> &change);

    // Writes `bytes` as the attachment file `name` (a plain file name) and returns the path
    // that records keep: relative to the data file's folder.
    [[nodiscard]] DevResult<QString> writeAttachment(const QString &name,
                                                     const QByteArray &bytes) const;
    // Removes attachment files, by the paths writeAttachment returned, for a change that was
    // not saved.
    void removeAttachments(const QStringList &paths) const;
    // The file name of attachment `position` (from 1) of the feedback `feedbackId`: both, and
    // the extension of the name it was sent under when that is a plain one ("jpg").
    [[nodiscard]] static QString attachmentFileName(const QString &feedbackId, qsizetype position,
                                                    const QString &sentName);

private:
    DevStore(QString path, DevData data);

    [[nodiscard]] DevResult<void> write(const DevData &data) const;
    // Moves inline attachments out into files; false when there were none.
    [[nodiscard]] DevResult<bool> moveInlineAttachments();

    QString m_path;
    DevData m_data;
};
