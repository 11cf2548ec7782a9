#pragma once

#include <QLatin1StringView>

// Why the draft repository did not store a record.
enum class DraftStorageError {
    // The settings file could not be written: no space left, no permission, a file where its
    // folder should be.
    writeFailed,
    // The stored record is a newer version's, which this version must not replace.
    newerVersion,
    // The record would not read back as written (a date the stored form cannot hold).
    unencodable,
};

namespace DraftStorageErrorMessage {
inline constexpr QLatin1StringView writeFailed{"The settings file could not be written."};
inline constexpr QLatin1StringView newerVersion{
    "These drafts were stored by a newer version of Quillet."};
inline constexpr QLatin1StringView unencodable{"The drafts could not be stored as they are."};
} // namespace DraftStorageErrorMessage
