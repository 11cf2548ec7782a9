/*
 * Records fatal signals and main-thread hangs as report files and posts them to a crash service as
 * envelopes. installSignalHandlers() prepares in advance everything the handler needs: the JSON
 * header line listing the loaded images, the partial and final file names, and an alternate stack.
 * onFatalSignal() then only writes "key value" lines and renames the finished file.
 * sendPendingReports() removes partial and surplus files, respects a stored rate limit, and sends
 * each report through sendReport(). sendReport() parses the file with Report::parse, builds the
 * payload with Report::event() and envelope(), and deletes the file once it is accepted or
 * refused. reportHang() writes the same format from normal code, and sendStartupTransaction()
 * posts one sampled launch timing.
 */
#include "CrashClient.h"

#include "AppJson.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The signals the handler is installed for; all of them are also blocked while it runs.
constexpr int handledSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
// Room for this many return addresses; the handler skips its own frame when more than one is
// captured.
constexpr int maximumFrames = 128;
// Size of the handler's own stack, allocated once and kept in HandlerState.
constexpr size_t alternateStackSize = 64 * 1024;
// The service takes event items up to 1 MiB.
constexpr qsizetype maximumEventBytes = 1024 * 1024;
// The transfer time-out of every envelope post.
constexpr auto requestTimeout = std::chrono::seconds(30);

// Keys of the report file. The first line is a JSON object written when the handlers are
// installed (everything known before a crash); the lines after it are "key value" pairs
// written by the signal handler, closed by "end".
constexpr auto eventIDKey = "event_id"_L1;
constexpr auto releaseKey = "release"_L1;
constexpr auto environmentKey = "environment"_L1;
constexpr auto osKey = "os"_L1;
constexpr auto imagesKey = "images"_L1;
// Line prefixes. The trailing space separates key from value, and frameLine already contains "0x",
// so only hex digits follow it.
constexpr char signalLine[] = "signal ";
constexpr char hangLine[] = "hang ";
constexpr char timeLine[] = "time ";
constexpr char frameLine[] = "frame 0x";
// Ends with its line break. Report::parse compares against it with that break chopped off, because
// split('\n') removes it.
constexpr char endLine[] = "end\n";

// What the signal handler uses. Everything is prepared before the handlers are installed
// and never changed or freed afterwards, so the handler only reads plain memory.
struct HandlerState {
    // The JSON line built by reportHeader(), including its line break.
    QByteArray header;
    // reportPath plus the partial suffix; the handler writes here first and renames at the end.
    QByteArray partialPath;
    QByteArray reportPath;
    std::unique_ptr<char[]> alternateStack;
};
// Set before any handler is installed and never reset, so the handler can dereference it without a
// check.
const HandlerState *handlerState = nullptr;
// Makes installation happen at most once per process unless preparation fails.
std::atomic<bool> handlersInstalled = false;
// Claimed by the first thread that enters the handler.
std::atomic<bool> handlingSignal = false;

// --- The handler: stack memory, the prepared state above and async-signal-safe system calls
// only, plus backtrace(), whose unwinder is loaded before the handlers are installed. ---

void writeAll(int fd, const char *data, size_t length)
{
    // Retries after EINTR and after short writes. On any other error, or a zero-byte write, it
    // gives up, because a handler has nothing else it could do.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// Writes `value` in base 10 or 16, then a line break.
void writeNumberLine(int fd, unsigned long long value, unsigned base)
{
    // Digits are built backwards from the end. 24 bytes hold the 20 decimal digits of the largest
    // 64-bit value plus the line break. The do-while writes "0" for zero. Example: 26 in base 16
    // becomes "1a\n".
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    *--p = '\n';
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    writeAll(fd, p, size_t(end - p));
}

void onFatalSignal(int signalNumber, siginfo_t *, void *)
{
    // exchange() returns the previous value, so only the first thread continues.
    if (handlingSignal.exchange(true)) {
        // Another thread is writing the report; it ends the process when it is done.
        for (;;)
            ::pause();
    }
    void *frames[maximumFrames];
    // The backtrace and the time are taken before any file work.
    const int count = ::backtrace(frames, maximumFrames);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);

    const HandlerState &state = *handlerState;
    // O_TRUNC replaces any leftover partial file, and mode 0600 limits the file to its owner.
    const int fd =
        ::open(state.partialPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, state.header.constData(), size_t(state.header.size()));
        writeText(fd, signalLine);
        writeNumberLine(fd, (unsigned long long)signalNumber, 10);
        writeText(fd, timeLine);
        writeNumberLine(fd, (unsigned long long)now.tv_sec, 10);
        // The first frame is this handler itself.
        for (int i = count > 1 ? 1 : 0; i < count; ++i) {
            writeText(fd, frameLine);
            writeNumberLine(fd, (unsigned long long)(uintptr_t)frames[i], 16);
        }
        writeText(fd, endLine);
        ::close(fd);
        // Only a complete report gets the name the next launch looks for.
        ::rename(state.partialPath.constData(), state.reportPath.constData());
    }

    // Die of the same signal, as the process would have without us: the signal is blocked
    // while this handler runs, so it arrives with the default action as soon as we return.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    ::raise(signalNumber);
}

// --- Preparation, in normal context. ---

QString shortenedHome(QString path)
{
    // home.size() > 1 leaves a root home alone. Requiring the "/" after home keeps "/home/u" from
    // matching "/home/uv". Example: "/home/u/bin/app" becomes "~/bin/app".
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(home + u'/'))
        path.replace(0, home.size(), u"~"_s);
    return path;
}

// Walks a note segment as a sequence of note headers, each followed by a name and a description,
// both padded to the alignment.
QByteArray gnuBuildID(const char *notes, size_t size, size_t alignment)
{
    // Rounds up to a multiple of the alignment, a power of two. Example: 5 becomes 8 with
    // alignment 4.
    const auto aligned = [alignment](size_t n) { return (n + alignment - 1) & ~(alignment - 1); };
    const char *p = notes;
    const char *end = notes + size;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
        ElfW(Nhdr) note;
        std::memcpy(&note, p, sizeof note);
        const char *name = p + sizeof note;
        const char *desc = name + aligned(note.n_namesz);
        const char *next = desc + aligned(note.n_descsz);
        // Stops on a note that runs past the segment, or on a pointer that wrapped around and did
        // not advance.
        if (next > end || next <= p)
            break;
        // A name size of 4 covers the three letters plus the terminating NUL.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
            std::memcmp(name, "GNU", 4) == 0)
            return QByteArray(desc, qsizetype(note.n_descsz));
        p = next;
    }
    return {};
}

// The first 16 bytes of a build id as a GUID, its first three groups in little-endian order.
QString debugIDOf(QByteArray buildID)
{
    // Cut or zero-padded to 16 bytes, then the first 4, the next 2 and the next 2 bytes are
    // reversed. Example: bytes 01 02 … 08 start "04030201-0605-0807-".
    buildID = buildID.left(16);
    buildID.resize(16, '\0');
    std::reverse(buildID.begin(), buildID.begin() + 4);
    std::reverse(buildID.begin() + 4, buildID.begin() + 6);
    std::reverse(buildID.begin() + 6, buildID.begin() + 8);
    const QString hex = QString::fromLatin1(buildID.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) +
           u'-' + hex.mid(20);
}

// Called by dl_iterate_phdr once per loaded object. The image spans from the lowest to the highest
// end of its loadable segments, relative to the load base dlpi_addr. The first note segment
// holding a build ID is used. Returning 0 continues the iteration.
int collectImage(dl_phdr_info *info, size_t, void *data)
{
    auto &images = *static_cast<QJsonArray *>(data);
    ElfW(Addr) low = ~ElfW(Addr)(0);
    ElfW(Addr) high = 0;
    QByteArray buildID;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            low = std::min(low, header.p_vaddr);
            high = std::max(high, header.p_vaddr + header.p_memsz);
        } else if (header.p_type == PT_NOTE && buildID.isEmpty()) {
            // Segment addresses are relative, so the loaded note lies at the load base plus
            // p_vaddr.
            buildID = gnuBuildID(reinterpret_cast<const char *>(info->dlpi_addr + header.p_vaddr),
                                 header.p_memsz, header.p_align == 8 ? 8 : 4);
        }
    }
    // An object without any loadable segment is skipped.
    if (high <= low)
        return 0;
    QString file = QString::fromLocal8Bit(info->dlpi_name);
    if (file.isEmpty()) // the program itself
        file = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    QJsonObject image{
        {u"type"_s, u"elf"_s},
        {u"code_file"_s, shortenedHome(file)},
        {u"image_addr"_s, QString(u"0x"_s + QString::number(info->dlpi_addr + low, 16))},
        {u"image_size"_s, double(high - low)},
    };
    if (!buildID.isEmpty()) {
        image.insert(u"code_id"_s, QString::fromLatin1(buildID.toHex()));
        image.insert(u"debug_id"_s, debugIDOf(buildID));
    }
    images.append(image);
    return 0;
}

QJsonArray loadedImages()
{
    QJsonArray images;
    ::dl_iterate_phdr(collectImage, &images);
    return images;
}

std::optional<qint64> parseNumber(QByteArrayView text, int base = 10)
{
    bool ok = false;
    // Empty text or any character that is not a digit of the base gives no value.
    const qint64 value = text.toByteArray().toLongLong(&ok, base);
    return ok ? std::optional(value) : std::nullopt;
}

// An envelope of one item: its header line, the item's header line, then the item itself.
QByteArray framedEnvelope(const QString &eventID, const QString &dsn, const QDateTime &sentAt,
                          const QString &itemType, const QByteArray &item)
{
    // Three lines: the envelope header, an item header with the item's length in bytes, and the
    // item itself.
    const QJsonObject header{
        {u"event_id"_s, eventID},
        {u"dsn"_s, dsn},
        {u"sent_at"_s, AppJson::encodeDate(sentAt)},
    };
    const QJsonObject itemHeader{{u"type"_s, itemType}, {u"length"_s, item.size()}};
    return AppJson::encode(header) + '\n' + AppJson::encode(itemHeader) + '\n' + item;
}

QJsonObject osContext()
{
    return QJsonObject{{u"name"_s, u"Linux"_s}, {u"version"_s, QSysInfo::kernelVersion()}};
}

QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    // Fills bytes / 4 words. Callers pass 16 and 8, whole numbers of words, and the hex text is
    // twice as long as the byte count.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(data.data()),
                                          qsizetype(bytes / sizeof(quint32)));
    return QString::fromLatin1(data.toHex());
}

// Seconds since the epoch with milliseconds, as transactions carry their times (a decision
// of ours: the service takes numbers or RFC 3339 text, and text would lose the milliseconds
// in our date coding).
double epochSeconds(const QDateTime &time)
{
    // Example: 1500 ms after the epoch gives 1.5.
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// --- Dsn ---

std::optional<CrashClient::Dsn> CrashClient::Dsn::parse(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http"_L1 && url.scheme() != "https"_L1) ||
        url.userName().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString projectID = path.mid(slash + 1);
    // No slash at all, or an empty last segment, means there is no project ID.
    if (slash < 0 || projectID.isEmpty())
        return std::nullopt;

    QUrl envelopeUrl;
    envelopeUrl.setScheme(url.scheme());
    envelopeUrl.setHost(url.host());
    // port() is -1 when the text gives none, which leaves the scheme's default.
    envelopeUrl.setPort(url.port());
    envelopeUrl.setPath(path.left(slash) + u"/api/"_s + projectID + u"/envelope/"_s);
    return Dsn{text, url.userName(), projectID, envelopeUrl};
}

// --- Report ---

Result<CrashClient::Report> CrashClient::Report::parse(const QByteArray &contents)
{
    // The first line is the JSON header. Its event ID, environment, os and images are required,
    // while release may be absent.
    const QList<QByteArray> lines = contents.split('\n');
    auto header = AppJson::decodeObject(lines.first());
    if (!header)
        return fail(header.error());
    const JsonReader reader(*header);
    auto eventID = reader.string(eventIDKey);
    if (!eventID)
        return fail(eventID.error());
    auto environment = reader.string(environmentKey);
    if (!environment)
        return fail(environment.error());
    auto release = reader.optionalString(releaseKey);
    if (!release)
        return fail(release.error());
    auto os = reader.object(osKey);
    if (!os)
        return fail(os.error());
    auto images = reader.array(imagesKey);
    if (!images)
        return fail(images.error());
    Report report;
    report.eventID = *eventID;
    report.environment = *environment;
    report.release = release->value_or(QString());
    report.os = os->json();
    report.images = *images;
    // The ID must have the 32-character form that installSignalHandlers() and reportHang()
    // produce, and its first 8 characters must read as hex.
    if (report.eventID.size() != 32 || !parseNumber(report.eventID.left(8).toLatin1(), 16))
        return fail(Error::decoding(u"invalid event id"_s));

    std::optional<qint64> signal;
    std::optional<qint64> hang;
    std::optional<qint64> time;
    bool ended = false;
    // Reads key lines until "end"; anything after it is ignored. A repeated key keeps its last
    // value, and a bad frame address or any unknown non-empty line rejects the whole file.
    for (qsizetype i = 1; i < lines.size() && !ended; ++i) {
        const QByteArrayView line(lines[i]);
        if (line.startsWith(signalLine)) {
            signal = parseNumber(line.sliced(qsizetype(std::strlen(signalLine))));
        } else if (line.startsWith(hangLine)) {
            hang = parseNumber(line.sliced(qsizetype(std::strlen(hangLine))));
        } else if (line.startsWith(timeLine)) {
            time = parseNumber(line.sliced(qsizetype(std::strlen(timeLine))));
        } else if (line.startsWith(frameLine)) {
            const auto address = parseNumber(line.sliced(qsizetype(std::strlen(frameLine))), 16);
            if (!address)
                return fail(Error::decoding(u"invalid frame address"_s));
            report.frames.append(quint64(*address));
        } else if (line == QByteArrayView(endLine).chopped(1)) {
            ended = true;
        } else if (!line.isEmpty()) {
            return fail(Error::decoding(u"unknown line in crash report"_s));
        }
    }
    // Exactly one kind is allowed: a positive hang without a signal, or a signal from 1 to 64
    // without a hang. A time and the end line are also required, so a file cut off before "end" is
    // rejected.
    const bool isHang = hang && *hang > 0 && !signal;
    const bool isSignal = signal && *signal > 0 && *signal < 65 && !hang;
    if ((!isHang && !isSignal) || !time || !ended)
        return fail(Error::decoding(u"incomplete crash report"_s));
    report.signal = isSignal ? int(*signal) : 0;
    report.hangMilliseconds = isHang ? *hang : 0;
    report.time = QDateTime::fromSecsSinceEpoch(*time, Qt::UTC);
    return report;
}

QJsonObject CrashClient::Report::event() const
{
    QJsonArray frameList;
    // Frames are stored innermost first, as captured.
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) // oldest first
        frameList.append(
            QJsonObject{{u"instruction_addr"_s, QString(u"0x"_s + QString::number(*it, 16))}});
    QJsonObject exception;
    if (hangMilliseconds > 0) {
        // Decisions of ours (the format fixes fatal signal events only): a hang is an event of
        // level "error" with one exception of type "App Hanging" and mechanism "AppHang",
        // handled, whose stack trace is the main thread's when it could be taken.
        exception = QJsonObject{
            {u"type"_s, u"App Hanging"_s},
            {u"value"_s, u"The main thread did not answer for %1 ms."_s.arg(hangMilliseconds)},
            {u"mechanism"_s, QJsonObject{{u"type"_s, u"AppHang"_s}, {u"handled"_s, true}}},
        };
        // A hang carries a stack trace only when frames were given; a signal always carries one,
        // even an empty one.
        if (!frameList.isEmpty())
            exception.insert(u"stacktrace"_s, QJsonObject{{u"frames"_s, frameList}});
    } else {
        exception = QJsonObject{
            {u"type"_s, signalName(signal)},
            {u"value"_s, signalDescription(signal)},
            {u"mechanism"_s,
             QJsonObject{
                 {u"type"_s, u"signalhandler"_s},
                 {u"handled"_s, false},
                 {u"synthetic"_s, true},
                 {u"meta"_s,
                  QJsonObject{{u"signal"_s, QJsonObject{{u"number"_s, signal},
                                                        {u"name"_s, signalName(signal)}}}}},
             }},
            {u"stacktrace"_s, QJsonObject{{u"frames"_s, frameList}}},
        };
    }
    QJsonObject event{
        {u"event_id"_s, eventID},
        {u"timestamp"_s, AppJson::encodeDate(time)},
        {u"platform"_s, u"native"_s},
        {u"level"_s, hangMilliseconds > 0 ? u"error"_s : u"fatal"_s},
        {u"environment"_s, environment},
        {u"sdk"_s, QJsonObject{{u"name"_s, sdkName}, {u"version"_s, sdkVersion}}},
        {u"exception"_s, QJsonObject{{u"values"_s, QJsonArray{exception}}}},
        {u"contexts"_s, QJsonObject{{u"os"_s, os}}},
        {u"debug_meta"_s, QJsonObject{{u"images"_s, images}}},
    };
    if (!release.isEmpty())
        event.insert(u"release"_s, release);
    return event;
}

QString CrashClient::signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return u"SIGSEGV"_s;
    case SIGABRT:
        return u"SIGABRT"_s;
    case SIGBUS:
        return u"SIGBUS"_s;
    case SIGILL:
        return u"SIGILL"_s;
    case SIGFPE:
        return u"SIGFPE"_s;
    default:
        // Example: 7 gives "SIG7".
        return u"SIG"_s + QString::number(signal);
    }
}

QString CrashClient::signalDescription(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return u"Segmentation fault"_s;
    case SIGABRT:
        return u"Aborted"_s;
    case SIGBUS:
        return u"Bus error"_s;
    case SIGILL:
        return u"Illegal instruction"_s;
    case SIGFPE:
        return u"Floating-point exception"_s;
    default:
        return u"Fatal signal"_s;
    }
}

// --- CrashClient ---

CrashClient::CrashClient(Options options, QString reportDirectory, QNetworkAccessManager *network,
                         QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_reportDirectory(std::move(reportDirectory))
    , m_network(network)
{}

CrashClient::~CrashClient() = default;

QByteArray CrashClient::reportHeader(const QString &eventID) const
{
    // The images are those loaded at the moment of this call.
    QJsonObject header{
        {eventIDKey, eventID},
        {environmentKey, m_options.environment},
        {osKey, osContext()},
        {imagesKey, loadedImages()},
    };
    if (!m_options.release.isEmpty())
        header.insert(releaseKey, m_options.release);
    return AppJson::encode(header) + '\n';
}

bool CrashClient::installSignalHandlers()
{
    // Only the first caller proceeds. The flag is reset when the directory cannot be made, so a
    // later call can try again.
    if (handlersInstalled.exchange(true))
        return false;
    if (!QDir().mkpath(m_reportDirectory)) {
        handlersInstalled = false;
        return false;
    }
    // Id128 gives 32 hex digits without braces or dashes, the form Report::parse checks.
    const QString eventID = QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray reportPath =
        QFile::encodeName(QDir(m_reportDirectory).absoluteFilePath(eventID + reportSuffix));
    // Never freed: the handlers may run until the very end of the process.
    auto *state = new HandlerState{reportHeader(eventID), reportPath + partialSuffix.latin1(),
                                   reportPath, std::make_unique<char[]>(alternateStackSize)};
    // Published before any sigaction(), so the handler always finds it set.
    handlerState = state;

    // The first backtrace() loads the unwinder; that must not happen inside the handler.
    void *frame = nullptr;
    ::backtrace(&frame, 1);

    // A stack of its own, so that a stack overflow can still be reported.
    stack_t stack{};
    stack.ss_sp = state->alternateStack.get();
    stack.ss_size = alternateStackSize;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While one fatal signal is handled, the others wait: a fault inside the handler then
    // ends the process instead of entering the handler again.
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

QStringList CrashClient::pendingReports() const
{
    // QDir::Time sorts newest first, so Reversed gives oldest first. Sending starts with the
    // oldest, and trimming removes the oldest.
    return QDir(m_reportDirectory)
        .entryList({u"*"_s + reportSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
}

void CrashClient::removeStaleFiles() const
{
    QDir directory(m_reportDirectory);
    // A report that was never finished cannot be read.
    for (const QString &name : directory.entryList({u"*"_s + partialSuffix}, QDir::Files))
        directory.remove(name);
    const QStringList reports = pendingReports();
    // Removes only the oldest files beyond maximumPendingReports; with that many or fewer, the
    // loop does not run.
    for (qsizetype i = 0; i < reports.size() - maximumPendingReports; ++i)
        directory.remove(reports[i]);
}

std::optional<QDateTime> CrashClient::rateLimitedUntil() const
{
    QFile file(QDir(m_reportDirectory).filePath(rateLimitFileName));
    // A missing file, or text that is not a number, means no limit.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto seconds = parseNumber(file.readAll().trimmed());
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

void CrashClient::setRateLimitedUntil(const QDateTime &until) const
{
    QDir().mkpath(m_reportDirectory);
    // The value is stored as seconds since the epoch. QSaveFile replaces the file only on commit,
    // so a reader sees either the old value or the new one.
    QSaveFile file(QDir(m_reportDirectory).filePath(rateLimitFileName));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(until.toSecsSinceEpoch()));
    file.commit();
}

QCoro::Task<> CrashClient::sendPendingReports()
{
    // A call during a running pass only sets the flag, so the running loop makes one more pass
    // instead of two loops posting at once.
    if (m_sending) {
        m_sendAgain = true;
        co_return;
    }
    m_sending = true;
    QPointer self(this);
    do {
        m_sendAgain = false;
        removeStaleFiles();
        // While a stored limit lasts, no report is sent in this pass, and the pass ends.
        if (const auto until = rateLimitedUntil();
            until && QDateTime::currentDateTimeUtc() < *until)
            break;
        Outcome outcome = Outcome::Continue;
        for (const QString &name : pendingReports()) {
            // Started outside the co_await (GCC 12 and temporaries, as elsewhere).
            auto sending = sendReport(name);
            outcome = co_await std::move(sending);
            // When the client is destroyed during a send, the loop ends without touching any
            // member, m_sending included.
            if (!self)
                co_return;
            if (outcome == Outcome::Stop)
                break;
        }
        if (outcome == Outcome::Stop)
            break;
    } while (m_sendAgain);
    m_sending = false;
}

bool CrashClient::reportHang(qint64 milliseconds, const QList<quint64> &frames,
                             const QDateTime &time)
{
    // Written whole through QSaveFile from normal code, so no partial file is needed. The time is
    // stored in whole seconds.
    if (milliseconds <= 0 || !QDir().mkpath(m_reportDirectory))
        return false;
    const QString eventID = QUuid::createUuid().toString(QUuid::Id128);
    QByteArray contents = reportHeader(eventID);
    contents += hangLine + QByteArray::number(milliseconds) + '\n';
    contents += timeLine + QByteArray::number(time.toSecsSinceEpoch()) + '\n';
    for (const quint64 frame : frames)
        contents += frameLine + QByteArray::number(frame, 16) + '\n';
    contents += endLine;
    QSaveFile file(QDir(m_reportDirectory).filePath(eventID + reportSuffix));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit())
        return false;
    // Sending starts without waiting, so true means the report was saved, not that it was sent.
    sendPendingReports();
    return true;
}

QCoro::Task<bool> CrashClient::sendStartupTransaction(QDateTime launch, QDateTime firstFrame)
{
    // sampleDraw replaces the random draw when set. A draw in [0, 1) is kept when it lies below
    // the rate, so a rate of 0 sends nothing and a rate of 1 sends every time.
    const double draw = m_options.sampleDraw ? m_options.sampleDraw()
                                             : QRandomGenerator::global()->generateDouble();
    if (!(draw < m_options.tracesSampleRate) || !launch.isValid() || !firstFrame.isValid() ||
        firstFrame < launch)
        co_return false;
    if (const auto until = rateLimitedUntil(); until && QDateTime::currentDateTimeUtc() < *until)
        co_return false;
    QPointer self(this);
    QNetworkReply *reply =
        m_network->post(envelopeRequest(), transactionEnvelope(launch, firstFrame, m_options,
                                                               QDateTime::currentDateTimeUtc()));
    co_await reply;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status nothing is recorded, and the result is false.
    if (!self || !status.isValid())
        co_return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A limit learned here is stored, so it also holds back crash reports.
    if (const qint64 limitSeconds = rateLimitSeconds(reply, now); limitSeconds > 0)
        setRateLimitedUntil(now.addSecs(limitSeconds));
    co_return status.toInt() / 100 == 2;
}

QNetworkRequest CrashClient::envelopeRequest() const
{
    // The same "name/version" text goes into the user agent and the auth header.
    const QByteArray client = QByteArray(sdkName.latin1()) + '/' + sdkVersion.latin1();
    QNetworkRequest request(m_options.dsn.envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-sentry-envelope"));
    request.setHeader(QNetworkRequest::UserAgentHeader, client);
    request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=" + client +
                                              ", sentry_key=" + m_options.dsn.publicKey.toUtf8());
    request.setTransferTimeout(int(std::chrono::milliseconds(requestTimeout).count()));
    return request;
}

QCoro::Task<CrashClient::Outcome> CrashClient::sendReport(QString fileName)
{
    const QString path = QDir(m_reportDirectory).filePath(fileName);
    QFile file(path);
    // A file that cannot be opened is left in place, and the pass moves on to the next one.
    if (!file.open(QIODevice::ReadOnly))
        co_return Outcome::Continue;
    // At most twice the event limit is read; a longer file is cut short, fails to parse and is
    // deleted below.
    const auto report = Report::parse(file.read(maximumEventBytes * 2));
    file.close();
    if (!report) {
        QFile::remove(path); // unreadable now, unreadable on every later launch
        co_return Outcome::Continue;
    }

    QPointer self(this);
    QNetworkReply *reply = m_network->post(
        envelopeRequest(), envelope(*report, m_options.dsn, QDateTime::currentDateTimeUtc()));
    co_await reply;
    reply->deleteLater();
    // The client is gone, so Stop ends the pass without touching members.
    if (!self)
        co_return Outcome::Stop;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Outcome::Stop; // the network failed: keep this and the rest for later
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 limitSeconds = rateLimitSeconds(reply, now);
    if (limitSeconds > 0)
        setRateLimitedUntil(now.addSecs(limitSeconds));
    // A 429 keeps the file for a later pass.
    if (status.toInt() == 429)
        co_return Outcome::Stop;
    // Accepted, or refused for good: either way it is not sent again.
    QFile::remove(path);
    // A limit from any other status still ends the pass, after this file is deleted.
    co_return limitSeconds > 0 ? Outcome::Stop : Outcome::Continue;
}

QByteArray CrashClient::envelope(const Report &report, const Dsn &dsn, const QDateTime &sentAt)
{
    QJsonObject event = report.event();
    QByteArray payload = AppJson::encode(event);
    // An oversized event loses only its image list and is encoded once more; nothing else is
    // removed.
    if (payload.size() > maximumEventBytes) {
        event.remove(u"debug_meta"_s);
        payload = AppJson::encode(event);
    }
    return framedEnvelope(report.eventID, dsn.text, sentAt, u"event"_s, payload);
}

QByteArray CrashClient::transactionEnvelope(const QDateTime &launch, const QDateTime &firstFrame,
                                            const Options &options, const QDateTime &sentAt)
{
    // Decisions of ours (the format above fixes crash events only): the item is of type
    // "transaction"; its payload names the transaction "app.start", carries a trace context
    // with a random trace id and root span id, operation "app.start.cold" and status "ok",
    // and one child span of the same operation for launch to first frame.
    const QString eventID = QUuid::createUuid().toString(QUuid::Id128);
    // Random IDs of 32 and 16 hex characters.
    const QString traceID = randomHex(16);
    const QString rootSpanID = randomHex(8);
    const QJsonObject span{
        {u"trace_id"_s, traceID},
        {u"span_id"_s, randomHex(8)},
        {u"parent_span_id"_s, rootSpanID},
        {u"op"_s, startupOperation},
        {u"description"_s, u"Launch to first frame"_s},
        {u"start_timestamp"_s, epochSeconds(launch)},
        {u"timestamp"_s, epochSeconds(firstFrame)},
        {u"status"_s, u"ok"_s},
    };
    QJsonObject payload{
        {u"event_id"_s, eventID},
        {u"type"_s, u"transaction"_s},
        {u"transaction"_s, startupTransactionName},
        {u"start_timestamp"_s, epochSeconds(launch)},
        {u"timestamp"_s, epochSeconds(firstFrame)},
        {u"platform"_s, u"native"_s},
        {u"environment"_s, options.environment},
        {u"sdk"_s, QJsonObject{{u"name"_s, sdkName}, {u"version"_s, sdkVersion}}},
        {u"contexts"_s,
         QJsonObject{
             {u"trace"_s, QJsonObject{{u"trace_id"_s, traceID},
                                      {u"span_id"_s, rootSpanID},
                                      {u"op"_s, startupOperation},
                                      {u"status"_s, u"ok"_s}}},
             {u"os"_s, osContext()},
         }},
        {u"spans"_s, QJsonArray{span}},
    };
    if (!options.release.isEmpty())
        payload.insert(u"release"_s, options.release);
    return framedEnvelope(eventID, options.dsn.text, sentAt, u"transaction"_s,
                          AppJson::encode(payload));
}

// Keeps the longest limit whose categories are empty or include "error", rounded up. Example:
// "2.5:error:x, 1::y" gives 3.
qint64 CrashClient::rateLimitSeconds(QNetworkReply *reply, const QDateTime &now)
{
    // "<seconds>:<categories>:<scope>[:...]" entries, comma-separated; crash events are in
    // the "error" category, and no categories means all of them.
    qint64 longest = 0;
    for (const QByteArray &entry : reply->rawHeader("X-Sentry-Rate-Limits").split(',')) {
        const QList<QByteArray> parts = entry.trimmed().split(':');
        // An entry without categories, such as a bare "60", is skipped.
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const double seconds = parts[0].trimmed().toDouble(&ok);
        const QList<QByteArray> categories = parts[1].trimmed().split(';');
        if (!ok || seconds <= 0)
            continue;
        if (parts[1].trimmed().isEmpty() || categories.contains("error"))
            longest = std::max(longest, qint64(std::ceil(seconds)));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A limit from the header wins. Otherwise only a 429 falls back to Retry-After, either as
    // seconds or as an HTTP date.
    if (longest > 0 || status != 429)
        return longest;

    const QByteArray retryAfter = reply->rawHeader("Retry-After").trimmed();
    if (const auto seconds = parseNumber(retryAfter); seconds && *seconds > 0)
        return *seconds;
    const QDateTime date = QDateTime::fromString(QString::fromLatin1(retryAfter), Qt::RFC2822Date);
    // A date that is not later than now is ignored, and the default applies.
    if (date.isValid() && now.secsTo(date) > 0)
        return now.secsTo(date);
    return defaultRateLimitSeconds;
}
