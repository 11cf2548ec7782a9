#pragma once

#include <QString>

#include <expected>
#include <utility>

// What the development server's fallible steps return: the value, or a sentence saying what
// is wrong, which the server puts in its error envelope or prints.
template<typename T> using DevResult = std::expected<T, QString>;

[[nodiscard]] inline std::unexpected<QString> failure(QString description)
{
    return std::unexpected<QString>(std::move(description));
}
