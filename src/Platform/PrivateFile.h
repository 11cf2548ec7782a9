#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A small file that holds the user's words outside the settings file: readable and writable
// by its user only (0600), replaced whole, so that a crash, a kill or a power cut at any
// moment leaves either the old or the new content, never a mix or a cut-off file.
//
// What such a file holds is read only when it is plainly the user's own: a regular file (not
// a link), owned by the user, that nobody else may change, of a sane size. Anything else is
// "foreign": the caller sets it aside instead of reading it.
//
// The functions keep no state: write() and remove() may run on a worker thread, so that the
// wait for the disk never holds up the window.
namespace PrivateFile {

enum class ReadError {
    unreadable, // the file exists but could not be read
    foreign,    // not a regular file of the user's own that only the user may change
    tooLarge,   // larger than the caller allows
};

// The file's bytes; nothing when there is no file.
[[nodiscard]] Result<std::optional<QByteArray>> read(const QString &path, qint64 maxSize);

// Replaces the file with `bytes`: written to a temporary file beside it (0600), flushed to
// the disk, renamed over the old one, and the folder flushed too. The folder is created
// (0700) when missing.
[[nodiscard]] Result<void> write(const QString &path, const QByteArray &bytes);

// Removes the file (a missing file is already removed) and flushes the folder.
[[nodiscard]] Result<void> remove(const QString &path);

// Renames what stands at `path` (file, link or folder) to the first free name of
// "<path>.set-aside", "<path>.set-aside.2", ..., keeping whatever it held. The new name.
[[nodiscard]] Result<QString> setAside(const QString &path);

} // namespace PrivateFile
