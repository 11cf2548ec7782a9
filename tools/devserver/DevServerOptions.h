#pragma once

#include <QString>
#include <QStringList>

#include <expected>

// The development server's command line: --port N, --data FILE, --callback-scheme S.
struct DevServerOptions {
    // The address the shipped application configuration uses.
    static constexpr quint16 defaultPort = 8787;
    // The callback scheme of the shipped application configuration.
    static constexpr QLatin1StringView defaultCallbackScheme{"quillet-desktop"};

    // Why the command line gives no options to run with.
    struct Refusal {
        enum class Kind {
            Invalid, // the text says what is wrong
            Help,    // "--help" was asked for; the text is the usage
        };
        Kind kind = Kind::Invalid;
        QString text;
    };

    quint16 port = defaultPort; // 0: any free port
    QString dataFile;
    QString callbackScheme = defaultCallbackScheme;

    // Reads `arguments` (program name first).
    [[nodiscard]] static std::expected<DevServerOptions, Refusal>
    parse(const QStringList &arguments);
    // Where the data lives when --data is not given: the user's data folder.
    [[nodiscard]] static QString defaultDataFile();
};
