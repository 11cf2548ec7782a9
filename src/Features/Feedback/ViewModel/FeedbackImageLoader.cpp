/*
 * Reads the image files a user chose and turns each into a feedback attachment carrying its bytes
 * as base64. It refuses, with a sentence naming the file, any file that is not local, cannot be
 * read, is too large or is not an image by content. The selection loader calls the single-file
 * loader in order and gathers attachments, their files and refusals side by side.
 */
#include "FeedbackImageLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace FeedbackImageLoader {

QStringList nameFilters()
{
    return {u"Images (*.png *.jpg *.jpeg *.gif *.webp *.heic *.heif *.bmp *.tif *.tiff)"_s};
}

std::expected<FeedbackImageAttachment, QString> load(const QUrl &file, qsizetype position)
{
    const QString path = file.toLocalFile();
    // A non-local URL has no local path, so its shown name comes from the URL itself.
    const QString shownName = path.isEmpty() ? file.fileName() : QFileInfo(path).fileName();
    const auto refuse = [&shownName](QLatin1StringView text) {
        return std::unexpected(QString(text).arg(shownName));
    };

    if (!file.isLocalFile())
        return refuse(Text::unreadable);
    const QFileInfo info(path);
    if (!info.isFile())
        return refuse(Text::unreadable);
    // Checked before opening, so an oversized file is never read.
    if (info.size() > maximumImageBytes)
        return refuse(Text::tooLarge);

    QFile reader(path);
    if (!reader.open(QIODevice::ReadOnly))
        return refuse(Text::unreadable);
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray bytes = reader.read(maximumImageBytes + 1);
    // An empty read counts as unreadable, so a zero-byte file is refused.
    if (reader.error() != QFileDevice::NoError || bytes.isEmpty())
        return refuse(Text::unreadable);
    if (bytes.size() > maximumImageBytes)
        return refuse(Text::tooLarge);

    // Judged by content, not by name: a renamed text file is no image.
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (!type.name().startsWith("image/"_L1))
        return refuse(Text::notAnImage);

    return FeedbackImageAttachment{
        QUuid::createUuid(),
        u"feedback-%1.jpg"_s.arg(position),
        QString::fromLatin1(bytes.toBase64()),
    };
}

Selection load(const QList<QUrl> &files)
{
    Selection selection;
    qsizetype index = 0;
    // Stops as soon as five attachments exist, and index then counts the files examined. For seven
    // files with the second refused, files one to six are read and the seventh is left.
    for (; index < files.size() && selection.attachments.size() < maximumImageCount; ++index) {
        auto attachment = load(files.at(index), index + 1);
        if (attachment) {
            selection.attachments.append(std::move(*attachment));
            selection.attachedFiles.append(files.at(index));
        } else {
            selection.problems.append(attachment.error());
        }
    }
    // Only files left unexamined add the notice; exactly five images with nothing after them add
    // none.
    if (index < files.size())
        selection.problems.append(QString(Text::tooMany));
    return selection;
}

} // namespace FeedbackImageLoader
