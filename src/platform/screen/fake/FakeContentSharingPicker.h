#pragma once

#include "platform/screen/ContentSharingPickerBase.h"

// A picker whose user is the test: it records what was presented and sends the events on demand.
class FakeContentSharingPicker : public ContentSharingPickerBase
{
public:
    // The styles of every presentation that was shown, oldest first.
    const QList<ShareableContentStyle> &presentations() const { return m_presentations; }
    bool isShown() const { return m_shown; }

    // The user's answers; each closes the picker.
    void chooseContent(const ContentFilter &filter);
    void cancel();
    void failToStart(const QString &error);
    // Leaves the picker without a configuration.
    void removeConfiguration() { clearConfiguration(); }

protected:
    void show(ShareableContentStyle style) override;
    void close() override { m_shown = false; }

private:
    QList<ShareableContentStyle> m_presentations;
    bool m_shown = false;
};
