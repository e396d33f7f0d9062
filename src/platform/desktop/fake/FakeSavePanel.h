#pragma once

#include "platform/desktop/SavePanel.h"

#include <QList>

// Answers with the file the test chose (nothing: cancelled) and keeps what each dialog showed.
class FakeSavePanel final : public SavePanel
{
public:
    struct Shown
    {
        QString suggestedName;
        QString message;
    };

    std::optional<QUrl> runModal(const QString &suggestedName, const QString &message) override;

    void setAnswer(std::optional<QUrl> answer) { m_answer = std::move(answer); }
    const QList<Shown> &shown() const { return m_shown; }

private:
    std::optional<QUrl> m_answer;
    QList<Shown> m_shown;
};
