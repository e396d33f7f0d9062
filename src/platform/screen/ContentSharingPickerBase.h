#pragma once

#include "platform/screen/ContentSharingPicker.h"

// The bookkeeping every picker shares: observers, active flag, configuration, event fan-out.
class ContentSharingPickerBase : public ContentSharingPicker
{
public:
    void addObserver(ContentSharingPickerObserver *observer) override;
    void removeObserver(ContentSharingPickerObserver *observer) override;
    bool isActive() const override { return m_active; }
    void setActive(bool active) override;
    std::optional<ContentSharingPickerConfiguration> configuration() const override { return m_configuration; }
    void setConfiguration(const ContentSharingPickerConfiguration &configuration) override;
    void present(ShareableContentStyle style) override;

protected:
    // Shows the picker; called by present() while active.
    virtual void show(ShareableContentStyle style) = 0;
    // Closes a shown picker without an event.
    virtual void close() = 0;

    void clearConfiguration() { m_configuration.reset(); }

    // Each event goes to the observers registered when it is sent; one that unregisters during the
    // fan-out still receives it, one registered during it does not.
    void notifyDidUpdate(const ContentFilter &filter);
    void notifyDidCancel();
    void notifyStartDidFail(const QString &error);

private:
    QList<ContentSharingPickerObserver *> m_observers;
    bool m_active = false;
    std::optional<ContentSharingPickerConfiguration> m_configuration = ContentSharingPickerConfiguration();
};
