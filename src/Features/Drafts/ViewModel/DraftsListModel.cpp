#include "DraftsListModel.h"

#include "AppJson.h"
#include "Draft.h"
#include "DraftStore.h"

using namespace Qt::StringLiterals;

namespace {

// `text` cut to at most `length` UTF-16 units from `start`, never inside a surrogate pair.
QString boundedPart(const QString &text, qsizetype start, qsizetype length)
{
    QString part = text.mid(start, length);
    if (!part.isEmpty() && part.back().isHighSurrogate())
        part.chop(1);
    return part;
}

// The longest start of a body that Draft::title() reads: the 72 characters of the title are
// at most a few hundred units, unless a character carries very many combining marks.
constexpr qsizetype titleSourceLength = 4096;

QList<QUuid> idsOf(const QList<Draft> &drafts)
{
    QList<QUuid> ids;
    ids.reserve(drafts.size());
    for (const auto &draft : drafts)
        ids.append(draft.id);
    return ids;
}

// The locale's long date format ("dddd, MMMM d, yyyy") without the weekday and its separator
// and with the month's short name ("MMM d, yyyy"). Quoted literal text is left as it is.
QString abbreviatedDateFormat(const QLocale &locale)
{
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    QString format;
    qsizetype i = 0;
    while (i < longFormat.size()) {
        const QChar c = longFormat.at(i);
        if (c == u'\'') {
            const qsizetype end = longFormat.indexOf(u'\'', i + 1);
            const qsizetype next = end < 0 ? longFormat.size() : end + 1;
            format += longFormat.mid(i, next - i);
            i = next;
            continue;
        }
        qsizetype run = 1;
        while (i + run < longFormat.size() && longFormat.at(i + run) == c)
            ++run;
        if (c == u'd' && run >= 3) {
            // The weekday, and the punctuation and spaces that part it from the date.
            i += run;
            while (i < longFormat.size() &&
                   (longFormat.at(i) == u',' || longFormat.at(i).isSpace()))
                ++i;
            continue;
        }
        format += (c == u'M' && run == 4) ? u"MMM"_s : longFormat.mid(i, run);
        i += run;
    }
    // A weekday at the end leaves the separator before it behind.
    while (!format.isEmpty() && (format.back() == u',' || format.back().isSpace()))
        format.chop(1);
    return format;
}

} // namespace

DraftsListModel::DraftsListModel(DraftStore &store, QLocale locale, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_locale(std::move(locale))
    , m_ids(idsOf(store.drafts()))
{
    connect(&m_store, &DraftStore::draftsChanged, this, &DraftsListModel::storeDraftsChanged);
}

int DraftsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant DraftsListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto draft = draftAt(index.row());
    if (!draft)
        return {};
    switch (role) {
    case IdRole:
        return AppJson::encodeUuid(draft->id);
    case Qt::DisplayRole:
    case TitleRole:
        return rowTitle(*draft);
    case PreviewRole:
        return rowPreview(*draft);
    case DateTextRole:
        return dateText(*draft);
    default:
        return {};
    }
}

QHash<int, QByteArray> DraftsListModel::roleNames() const
{
    return {
        {IdRole, "draftID"_ba},
        {TitleRole, "title"_ba},
        {PreviewRole, "preview"_ba},
        {DateTextRole, "dateText"_ba},
    };
}

std::optional<Draft> DraftsListModel::draftAt(int row) const
{
    // By id rather than position: another observer of the store may ask while this model
    // has not yet taken the store's latest list.
    if (row < 0 || row >= m_ids.size())
        return std::nullopt;
    for (const auto &draft : m_store.drafts()) {
        if (draft.id == m_ids.at(row))
            return draft;
    }
    return std::nullopt;
}

int DraftsListModel::rowOf(const QUuid &id) const
{
    return int(m_ids.indexOf(id));
}

QString DraftsListModel::rowTitle(const Draft &draft)
{
    // Empty lines before the title are skipped by the title anyway; skipping them here keeps a
    // body that starts with thousands of them from pushing its title out of the bounded part.
    qsizetype start = 0;
    while (start < draft.body.size() && draft.body.at(start) == u'\n')
        ++start;
    Draft opening = draft;
    opening.body = boundedPart(draft.body, start, titleSourceLength);
    return opening.title();
}

QString DraftsListModel::rowPreview(const Draft &draft)
{
    return boundedPart(draft.body, 0, previewLength);
}

QString DraftsListModel::dateText(const Draft &draft) const
{
    return abbreviatedDateTime(draft.updatedAt.toLocalTime(), m_locale);
}

QString DraftsListModel::abbreviatedDateTime(const QDateTime &dateTime, const QLocale &locale)
{
    return locale.toString(dateTime.date(), abbreviatedDateFormat(locale)) + u", "_s +
           locale.toString(dateTime.time(), QLocale::ShortFormat);
}

void DraftsListModel::storeDraftsChanged()
{
    auto ids = idsOf(m_store.drafts());
    if (ids == m_ids) {
        if (!m_ids.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_ids.size()) - 1));
        return;
    }
    const auto oldCount = m_ids.size();
    beginResetModel();
    m_ids = std::move(ids);
    endResetModel();
    if (m_ids.size() != oldCount)
        Q_EMIT countChanged();
}
