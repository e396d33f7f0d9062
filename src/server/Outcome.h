#pragma once

#include <QString>

// Success, or failure with a text, for operations that report rather than throw.
class Outcome
{
public:
    Outcome() = default; // success
    static Outcome success() { return Outcome(); }
    static Outcome failure(QString text) { return Outcome(std::move(text)); }

    bool isSuccess() const { return !m_failed; }
    const QString &failureText() const { return m_failureText; }

    friend bool operator==(const Outcome &, const Outcome &) = default;

private:
    explicit Outcome(QString text) : m_failed(true), m_failureText(std::move(text)) {}

    bool m_failed = false;
    QString m_failureText;
};
