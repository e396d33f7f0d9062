#pragma once

#include <QByteArray>

// Expected JSON written readably: ' stands for ", and every / comes out escaped as \/, as the
// writer escapes it. Keeps backslash sequences out of test sources.
inline QByteArray jsonText(const char *singleQuoted)
{
    QByteArray json;
    for (const char *character = singleQuoted; *character; ++character) {
        if (*character == '\'')
            json.append('"');
        else if (*character == '/')
            json.append("\\/");
        else
            json.append(*character);
    }
    return json;
}
