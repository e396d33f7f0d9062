#include "platform/desktop/fake/FakeSavePanel.h"

std::optional<QUrl> FakeSavePanel::runModal(const QString &suggestedName, const QString &message)
{
    m_shown.append({suggestedName, message});
    return m_answer;
}
