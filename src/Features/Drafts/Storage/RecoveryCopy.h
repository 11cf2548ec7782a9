#pragma once

#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A copy of text the editor held and that was saved nowhere else, kept so that the next start
// can give it back: the account it was written under (none when signed out), the draft the
// editor had open, and when the copy was taken.
struct RecoveryCopy {
    std::optional<QString> ownerID;
    std::optional<QUuid> draftID;
    QString text;
    QDateTime savedAt;

    friend bool operator==(const RecoveryCopy &, const RecoveryCopy &) = default;
};

// The recovery file: {"version": 1, "copies": [{"ownerID", "draftID", "text", "savedAt"}]},
// "ownerID" and "draftID" left out when absent.
namespace RecoveryCopyFile {

inline constexpr int currentVersion = 1;
// A few copies of posts of at most a few thousand characters; anything larger is not ours.
inline constexpr qint64 maxSize = 4 * 1024 * 1024;

[[nodiscard]] QByteArray encode(const QList<RecoveryCopy> &copies);
// Every member checked; a file that fails any check is read as nothing at all, since a
// partly readable copy cannot be trusted. A version other than this one is refused too: a
// newer program's file is for that program.
[[nodiscard]] Result<QList<RecoveryCopy>> decode(const QByteArray &bytes);

} // namespace RecoveryCopyFile
