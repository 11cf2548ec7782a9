// A stored draft snapshot, read as the repository reads it: draft by draft, from the current
// object form or the legacy bare array. What it reads must be stored as a form that reads
// back to the same value and in full, or a later save would store something unreadable. The
// strict decoders, which check each save before it is written, must agree with themselves
// the same way.
#include "AppJson.h"
#include "DraftSnapshot.h"
#include "FuzzInput.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const auto now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const auto owner = std::optional<QString>(QStringLiteral("member-1"));
    const auto read = DraftSnapshot::read(QJsonDocument::fromJson(bytes), owner, now, 15);
    FUZZ_CHECK(read.snapshot.drafts.size() <= 15);
    if (read.readability != DraftSnapshot::Readability::newer) {
        const auto again = DraftSnapshot::read(
            QJsonDocument::fromJson(AppJson::encode(read.snapshot.toJson())), owner, now, 15);
        FUZZ_CHECK(again.readability == DraftSnapshot::Readability::complete);
        FUZZ_CHECK(again.snapshot == read.snapshot);
    }
    if (const auto object = AppJson::decodeObject(bytes)) {
        if (const auto snapshot = DraftSnapshot::fromJson(JsonReader(*object))) {
            const auto again = DraftSnapshot::fromJson(
                JsonReader(*AppJson::decodeObject(AppJson::encode(snapshot->toJson()))));
            FUZZ_CHECK(again && *again == *snapshot);
        }
    }
    if (const auto array = AppJson::decodeArray(bytes)) {
        if (const auto drafts = DraftSnapshot::draftsFromJson(*array)) {
            const auto again = DraftSnapshot::draftsFromJson(
                *AppJson::decodeArray(AppJson::encode(DraftSnapshot::draftsToJson(*drafts))));
            FUZZ_CHECK(again && *again == *drafts);
        }
    }
    return 0;
}
