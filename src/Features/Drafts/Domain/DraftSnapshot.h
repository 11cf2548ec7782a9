#pragma once

#include "Draft.h"
#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One owner's stored drafts with a little bookkeeping: the record that the draft repository
// keeps per account and for the signed-out state.
struct DraftSnapshot {
    QList<Draft> drafts;
    std::optional<QString> ownerID;
    QDateTime loadedAt;
    std::optional<QDateTime> lastSuccessfulSyncAt;
    int schemaVersion = currentSchemaVersion;

    // The format version of every snapshot this application makes; a stored snapshot with a
    // higher version is not understood.
    static constexpr int currentSchemaVersion = 1;

    // The snapshot of an owner who has nothing stored.
    [[nodiscard]] static DraftSnapshot empty(std::optional<QString> ownerID, QDateTime now);

    // Stored form: "drafts", "loadedAt", "schemaVersion", and "ownerID" and
    // "lastSuccessfulSyncAt" only when present.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static Result<DraftSnapshot> fromJson(const JsonReader &json);

    // The legacy stored form: a bare array of draft objects. One unreadable element makes the
    // whole array unreadable.
    [[nodiscard]] static QJsonArray draftsToJson(const QList<Draft> &drafts);
    [[nodiscard]] static Result<QList<Draft>> draftsFromJson(const QJsonArray &array,
                                                             const QString &path = {});

    // How much of a stored record was understood.
    enum class Readability {
        complete, // every part was read
        partial,  // some part could not be read and was left out; the stored value holds more
        newer,    // a newer version's snapshot: read as far as this version understands it
    };
    struct Read;

    // A stored snapshot (the current form, or the legacy bare array) read draft by draft:
    // every readable draft is kept in stored order, one that cannot be read is left out, and
    // a draft whose id came earlier is left out too. Of more than `maxDrafts` drafts, the
    // list's limit, the most recently edited are kept (and the read is partial, so that the
    // stored value is kept aside before it is replaced). Bookkeeping that cannot be read falls
    // back to the requested owner, `now` as `loadedAt`, no last sync and version 1, as for
    // the legacy form.
    [[nodiscard]] static Read read(const QJsonDocument &stored,
                                   const std::optional<QString> &ownerID, const QDateTime &now,
                                   qsizetype maxDrafts);

    friend bool operator==(const DraftSnapshot &, const DraftSnapshot &) = default;
};

struct DraftSnapshot::Read {
    DraftSnapshot snapshot;
    Readability readability = Readability::complete;
};
