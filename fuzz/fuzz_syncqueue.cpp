// A stored queue of pending server changes, read as the repository reads it (entry by entry),
// and as the strict decoder that checks each save before it is written reads it. What is read
// must be stored as a form that reads back to the same queue, in full.
#include "AppJson.h"
#include "DraftSyncMutation.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto array = AppJson::decodeArray(fuzzBytes(data, size));
    if (!array)
        return 0;
    const auto read = DraftSyncMutation::readQueue(*array);
    const auto reread = DraftSyncMutation::readQueue(
        *AppJson::decodeArray(AppJson::encode(DraftSyncMutation::queueToJson(read.queue))));
    FUZZ_CHECK(reread.isComplete && reread.queue == read.queue);

    const auto queue = DraftSyncMutation::queueFromJson(*array);
    if (!queue)
        return 0;
    const auto again = DraftSyncMutation::queueFromJson(
        *AppJson::decodeArray(AppJson::encode(DraftSyncMutation::queueToJson(*queue))));
    FUZZ_CHECK(again && *again == *queue);
    return 0;
}
