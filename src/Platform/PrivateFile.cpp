/*
 * Reads, replaces, removes and sets aside a small per-user file with plain POSIX calls, and no
 * function keeps state between calls. read() opens without following links, checks type, owner,
 * write permissions and size on the open descriptor, then reads. write() goes through QSaveFile's
 * temporary file; write(), remove() and setAside() then fsync the folder so the rename or unlink
 * itself reaches the disk. Descriptor closes what read() and syncFolder() open on every return
 * path.
 */
#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace PrivateFile {

namespace {

// Only read() reports a ReadError code; the other functions pass 0.
Error failure(ReadError code, const QString &description)
{
    return Error::service(code, description);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int descriptor)
        : fd(descriptor)
    {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A rename or an unlink is on the disk only once the folder that lists it is.
bool syncFolder(const QString &folder)
{
    // O_DIRECTORY makes open fail on anything but a folder; a failed open leaves fd at -1, so
    // fsync is skipped and false returned.
    const Descriptor directory(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.fd >= 0 && ::fsync(directory.fd) == 0;
}

} // namespace

Result<std::optional<QByteArray>> read(const QString &path, qint64 maxSize)
{
    // Not following a link, and not waiting on a pipe that stands where the file should.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // ENOENT means there is no file, an empty optional rather than an error; ELOOP is what
    // O_NOFOLLOW gives when the last component is a symbolic link.
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::optional<QByteArray>();
        if (error == ELOOP)
            return fail(failure(ReadError::foreign, u"%1 is a link"_s.arg(path)));
        return fail(failure(ReadError::unreadable, systemError(error)));
    }
    struct stat status {};
    // The checks use fstat on the open descriptor, not the path, so they apply to the very file
    // that is then read.
    if (::fstat(file.fd, &status) != 0)
        return fail(failure(ReadError::unreadable, systemError(errno)));
    if (!S_ISREG(status.st_mode))
        return fail(failure(ReadError::foreign, u"%1 is not a regular file"_s.arg(path)));
    if (status.st_uid != ::geteuid())
        return fail(failure(ReadError::foreign, u"%1 belongs to another user"_s.arg(path)));
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(failure(ReadError::foreign, u"others may change %1"_s.arg(path)));
    // With maxSize 4096 and st_size 5000 this fails before a byte is read.
    if (status.st_size > maxSize)
        return fail(failure(ReadError::tooLarge, u"%1 is too large"_s.arg(path)));
    // Readable by others (restored from a backup, say): it is the user's, and private again.
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        (void)::fchmod(file.fd, S_IRUSR | S_IWUSR);

    QByteArray bytes;
    // Reads 64 KiB chunks until read returns 0; EINTR retries the same read.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(failure(ReadError::unreadable, systemError(errno)));
        if (got == 0)
            break;
        bytes.append(buffer, got);
        // st_size was a snapshot; a file that grows past maxSize fails here, after at most one
        // chunk beyond the limit.
        if (bytes.size() > maxSize) // it grew while being read
            return fail(failure(ReadError::tooLarge, u"%1 is too large"_s.arg(path)));
    }
    return std::optional<QByteArray>(std::move(bytes));
}

Result<void> write(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return fail(Error::service(0, u"cannot create %1"_s.arg(folder)));
        // Only the last folder gets 0700; folders mkpath made above it keep their default mode.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(Error::service(0, file.errorString()));
    // The temporary file, before anything is in it.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        // Discards the temporary file; the old file stays as it was.
        file.cancelWriting();
        return fail(Error::service(0, file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return fail(Error::service(0, file.errorString()));
    }
    // Flushes the temporary file to the disk before it takes the file's name.
    if (!file.commit())
        return fail(Error::service(0, file.errorString()));
    // The new content is already in place; a failed folder flush still reports failure.
    if (!syncFolder(folder))
        return fail(Error::service(0, u"cannot flush %1"_s.arg(folder)));
    return {};
}

Result<void> remove(const QString &path)
{
    // A missing file counts as removed, so a second remove succeeds, and the folder is still
    // flushed.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return fail(Error::service(0, systemError(errno)));
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(folder) && !syncFolder(folder))
        return fail(Error::service(0, u"cannot flush %1"_s.arg(folder)));
    return {};
}

Result<QString> setAside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    const QString base = path + u".set-aside"_s;
    // Number 1 takes the bare base, so the names run ".set-aside", ".set-aside.2" up to
    // ".set-aside.999".
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? base : base + u'.' + QString::number(number);
        const QByteArray to = QFile::encodeName(name);
        // Never over something kept aside before; a file system that cannot promise that
        // gets a look first.
        int moved =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // EINVAL means the file system lacks RENAME_NOREPLACE; lstat then counts even a dangling
        // link as a taken name before falling back to plain rename.
        if (moved != 0 && errno == EINVAL) {
            struct stat existing {};
            if (::lstat(to.constData(), &existing) == 0)
                continue;
            moved = ::rename(from.constData(), to.constData());
        }
        if (moved != 0) {
            // EEXIST from RENAME_NOREPLACE means the name is taken: try the next number.
            if (errno == EEXIST)
                continue;
            return fail(Error::service(0, systemError(errno)));
        }
        // The flush result is ignored: the rename has happened, so the new name is returned.
        syncFolder(QFileInfo(path).absolutePath());
        return name;
    }
    return fail(Error::service(0, u"no free name beside %1"_s.arg(path)));
}

} // namespace PrivateFile
