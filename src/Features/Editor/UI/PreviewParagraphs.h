#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The preview's text as a list of rows for a column of Text items (role "paragraph"): each
// paragraph of the post and each blank line a row, a paragraph of many lines cut further into
// runs of a few lines. Setting a new text changes only the rows whose text changed, and
// inserts or removes rows where rows came or went: a key press lays out and draws again its
// own paragraph, where a single Text would lay out and draw the whole post, and a long draft
// of many short lines needs about a quarter as many Text items as lines. Every other
// character, line separators included, stays in its row, so the Texts break their lines as
// one Text given the whole text would.
class PreviewParagraphs : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)

public:
    enum Role { ParagraphRole = Qt::UserRole + 1 };

    // The rows that turn `from` into `to`: `start` rows kept at the beginning, then `removed`
    // rows of `from` replaced by `inserted` rows of `to`; whatever follows is kept.
    struct Change {
        qsizetype start = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;

        friend bool operator==(const Change &, const Change &) = default;
    };
    [[nodiscard]] static Change change(const QStringList &from, const QStringList &to);
    // `text` cut into rows; joined by line feeds they give `text` back.
    [[nodiscard]] static QStringList rows(const QString &text);

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] QStringList paragraphs() const { return m_paragraphs; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    // Always at least one row: an empty text is one empty paragraph, a line high.
    QStringList m_paragraphs{QString()};
};
