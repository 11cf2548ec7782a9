/*
 * Pure rules for the local draft list, newest first. Saving either changes the edited draft in
 * place or puts a new draft at the front, then prunes the list to its cap. A changed draft's
 * updatedAt always moves forward.
 */
#include "DraftPolicy.h"

#include <algorithm>

namespace DraftPolicy {

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Bodies count as equal when they are identical or have the same canonical decomposition, so a
    // precomposed accent equals a letter followed by a combining accent.
    return a == b ||
           a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

SaveResult save(const QList<Draft> &drafts, std::optional<QUuid> editingDraftID,
                const QString &body, const QDateTime &now, const QUuid &newDraftID)
{
    if (editingDraftID) {
        const auto it = std::ranges::find(drafts, *editingDraftID, &Draft::id);
        if (it != drafts.end()) {
            // An unchanged body returns the list as it is with no saved draft, so updatedAt does
            // not advance.
            if (canonicallyEqual(it->body, body))
                return {drafts, editingDraftID, std::nullopt};
            QList<Draft> updated = drafts;
            Draft &changed = updated[it - drafts.begin()];
            changed.body = body;
            changed.updatedAt = stampAfter(changed.updatedAt, now);
            const Draft result = changed;
            return {prune(updated), editingDraftID, result};
        }
    }
    // An editing id that is not in the list also ends here and creates a fresh draft under
    // newDraftID.
    const Draft created{newDraftID, body, now, now};
    QList<Draft> updated;
    updated.reserve(drafts.size() + 1);
    updated.append(created);
    updated.append(drafts);
    return {prune(updated), created.id, created};
}

QList<Draft> remove(const QList<Draft> &drafts, const QUuid &id)
{
    QList<Draft> kept;
    kept.reserve(drafts.size());
    std::ranges::copy_if(drafts, std::back_inserter(kept),
                         [&](const Draft &d) { return d.id != id; });
    return kept;
}

QDateTime stampAfter(const QDateTime &previous, const QDateTime &now)
{
    // The stored form holds years 1 to 9999 in UTC, in whole seconds.
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // Even when the clock reads at or before the previous stamp, the result is one second after it
    // in whole seconds, and it never passes the latest storable instant.
    const QDateTime after = AppJson::wholeSeconds(previous).addSecs(1);
    return std::min(std::max(now, after), latest);
}

QString trimmedBody(const QString &text)
{
    return text.trimmed();
}

QList<Draft> prune(const QList<Draft> &drafts, int maxDrafts)
{
    // Keeps the first maxDrafts entries, so the drafts at the back of the list are the ones
    // dropped.
    return drafts.size() > maxDrafts ? drafts.first(maxDrafts) : drafts;
}

} // namespace DraftPolicy
