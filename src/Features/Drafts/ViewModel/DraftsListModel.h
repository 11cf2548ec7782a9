#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DraftStore;
struct Draft;

// The store's drafts as rows for the drafts list, in the store's order. Follows the store:
// a change that keeps the same drafts in the same order updates the rows in place, any other
// change rebuilds the list.
class DraftsListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The drafts list belongs to the drafts view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // "draftID" (QML reserves "id"): the id, upper case
        TitleRole,
        PreviewRole,  // the start of the body, enough for the row's three lines
        DateTextRole, // the last change: the locale's abbreviated date and short time
    };
    Q_ENUM(Role)

    // `store` must outlive the model; `locale` formats the dates.
    explicit DraftsListModel(DraftStore &store, QLocale locale = QLocale(),
                             QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    // The draft shown in `row`, if there is such a row.
    [[nodiscard]] std::optional<Draft> draftAt(int row) const;
    // The row of the draft with `id`, or -1.
    [[nodiscard]] int rowOf(const QUuid &id) const;
    // At most this many UTF-16 units of a body go into a row: three lines of the widest row
    // hold fewer. A row never lays out a whole body, which may be megabytes long.
    static constexpr qsizetype previewLength = 2000;
    // The row's title: the draft's title (Draft::title()), read from the start of the body
    // only, so a body of megabytes costs no more than a short one.
    [[nodiscard]] static QString rowTitle(const Draft &draft);
    // The row's preview: the body's first previewLength units, never ending inside a
    // surrogate pair.
    [[nodiscard]] static QString rowPreview(const Draft &draft);
    // How a draft's last change is shown, in local time.
    [[nodiscard]] QString dateText(const Draft &draft) const;
    // `dateTime` with the locale's abbreviated date and short time, as "Jan 5, 2025, 3:04 PM"
    // in American English or "5. Jan. 2025, 15:04" in German: the locale's long date without
    // the weekday and with the month's short name.
    [[nodiscard]] static QString abbreviatedDateTime(const QDateTime &dateTime,
                                                     const QLocale &locale);

Q_SIGNALS:
    void countChanged();

private:
    void storeDraftsChanged();

    DraftStore &m_store;
    QLocale m_locale;
    // The ids shown, so a change can tell an in-place update from a new list.
    QList<QUuid> m_ids;
};
