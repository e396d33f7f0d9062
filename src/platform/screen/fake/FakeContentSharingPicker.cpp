/*
 * Records presentations and plays the user's answers, lowering the shown flag before each
 * notification so that a presentation made from inside it leaves the flag raised.
 */
#include "platform/screen/fake/FakeContentSharingPicker.h"

void FakeContentSharingPicker::chooseContent(const ContentFilter &filter)
{
    m_shown = false;
    notifyDidUpdate(filter);
}

void FakeContentSharingPicker::cancel()
{
    m_shown = false;
    notifyDidCancel();
}

void FakeContentSharingPicker::failToStart(const QString &error)
{
    m_shown = false;
    notifyStartDidFail(error);
}

void FakeContentSharingPicker::show(ShareableContentStyle style)
{
    m_presentations.append(style);
    m_shown = true;
}
