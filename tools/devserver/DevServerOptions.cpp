/*
 * Turns the command line into DevServerOptions using QCommandLineParser. It returns a Refusal
 * instead of options for a parse error, a help request or a value that fails its check. The checks
 * run in this order: parse, help, stray positional arguments, then port, data file and callback
 * scheme. The first problem found is therefore the one reported.
 */
#include "DevServerOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString DevServerOptions::defaultDataFile()
{
    // GenericDataLocation is the per-user data folder; the file goes into a subfolder of its own
    // there.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/quillet-devserver/data.json"_s;
}

std::expected<DevServerOptions, DevServerOptions::Refusal>
DevServerOptions::parse(const QStringList &arguments)
{
    const auto refuse = [](Refusal::Kind kind, QString text) {
        return std::unexpected(Refusal{kind, std::move(text)});
    };
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Answers Quillet's server API on 127.0.0.1 for development and tests."_s);
    const QCommandLineOption helpOption({u"h"_s, u"help"_s}, u"Show this help."_s);
    const QCommandLineOption portOption(
        u"port"_s, u"Port to listen on; 0 picks a free one (default %1)."_s.arg(defaultPort),
        u"N"_s, QString::number(defaultPort));
    const QCommandLineOption dataOption(
        u"data"_s, u"The JSON file that keeps the data (default %1)."_s.arg(defaultDataFile()),
        u"FILE"_s, defaultDataFile());
    const QCommandLineOption schemeOption(
        u"callback-scheme"_s,
        u"The application's callback URL scheme (default %1)."_s.arg(defaultCallbackScheme), u"S"_s,
        defaultCallbackScheme);
    parser.addOptions({helpOption, portOption, dataOption, schemeOption});

    if (!parser.parse(arguments))
        return refuse(Refusal::Kind::Invalid, parser.errorText());
    // Help is checked only after a successful parse, so an unknown option given alongside --help
    // reports the error rather than the usage.
    if (parser.isSet(helpOption))
        return refuse(Refusal::Kind::Help, parser.helpText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(Refusal::Kind::Invalid,
                      u"unexpected argument \"%1\""_s.arg(parser.positionalArguments().first()));

    DevServerOptions options;
    bool isNumber = false;
    // "80x" fails as not a number, while "70000" parses but exceeds 65535 and is refused on range.
    const uint port = parser.value(portOption).toUInt(&isNumber);
    if (!isNumber || port > 65535)
        return refuse(
            Refusal::Kind::Invalid,
            u"--port wants a number from 0 to 65535, not \"%1\""_s.arg(parser.value(portOption)));
    options.port = static_cast<quint16>(port);

    options.dataFile = parser.value(dataOption);
    // Only an explicit empty value such as --data "" reaches this check; the default applies only
    // when the option is absent.
    if (options.dataFile.isEmpty())
        return refuse(Refusal::Kind::Invalid, u"--data wants a file name"_s);

    // A URL scheme is a letter followed by letters, digits, '+', '-' or '.': "my-app" passes,
    // while "2app" and "my_app" fail.
    static const QRegularExpression schemePattern(u"^[A-Za-z][A-Za-z0-9+.-]*$"_s);
    options.callbackScheme = parser.value(schemeOption);
    if (!schemePattern.match(options.callbackScheme).hasMatch())
        return refuse(
            Refusal::Kind::Invalid,
            u"--callback-scheme wants a URL scheme, not \"%1\""_s.arg(options.callbackScheme));
    return options;
}
