#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of this application's exceptions: each carries the text that users and logs see.
class DescribedError : public std::exception
{
public:
    explicit DescribedError(QString description);

    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// The text of any caught exception, as it appears in log and alert messages.
QString describeError(const std::exception &error);
QString describeError(const std::exception_ptr &error);
