#pragma once

#include <QString>

namespace AbruptExitTyping {

// What the typing child types, one character at a time: long enough for any run, with
// spaces, line breaks and letters outside ASCII, each place distinct from its neighbours.
inline QString typedText()
{
    QString text;
    for (int n = 0; text.size() < 4000; ++n)
        text += QStringLiteral("w%1 ü\n").arg(n);
    return text;
}

} // namespace AbruptExitTyping
