#pragma once

#include "platform/screen/ContentFilter.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class ContentSharingPicker;

enum class ContentSharingPickerMode : int {
    singleWindow = 1,
    multipleWindows = 2,
    singleApplication = 4,
    multipleApplications = 8,
    singleDisplay = 16,
};
Q_DECLARE_FLAGS(ContentSharingPickerModes, ContentSharingPickerMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(ContentSharingPickerModes)

// Which kind of content the picker opens on.
enum class ShareableContentStyle : int { none = 0, window = 1, display = 2, application = 3 };

struct ContentSharingPickerConfiguration
{
    bool allowsChangingSelectedContent = true;
    // Applications whose windows are not offered, by identifier.
    QStringList excludedBundleIDs;
    QList<uint32_t> excludedWindowIDs;
    ContentSharingPickerModes allowedPickerModes = ContentSharingPickerModes(
        int(ContentSharingPickerMode::singleWindow) | int(ContentSharingPickerMode::singleDisplay));

    bool operator==(const ContentSharingPickerConfiguration &) const = default;
};

// Receives the picker's events. Called on the GUI thread.
class ContentSharingPickerObserver
{
public:
    virtual ~ContentSharingPickerObserver() = default;
    virtual void contentSharingPickerDidUpdate(ContentSharingPicker &picker, const ContentFilter &filter) = 0;
    virtual void contentSharingPickerDidCancel(ContentSharingPicker &picker) = 0;
    virtual void contentSharingPickerStartDidFail(const QString &error) = 0;
};

// The one content-sharing picker of the process (a PlatformService): the user chooses a display
// or a window to share. Its active flag and configuration stay as the last writer left them, and
// each event reaches every observer registered at that moment.
class ContentSharingPicker
{
public:
    virtual ~ContentSharingPicker() = default;

    // Registering twice registers once; observers are not owned.
    virtual void addObserver(ContentSharingPickerObserver *observer) = 0;
    virtual void removeObserver(ContentSharingPickerObserver *observer) = 0;

    virtual bool isActive() const = 0;
    // Deactivating closes a picker that is shown, without an event.
    virtual void setActive(bool active) = 0;

    virtual std::optional<ContentSharingPickerConfiguration> configuration() const = 0;
    virtual void setConfiguration(const ContentSharingPickerConfiguration &configuration) = 0;

    // Shows the picker on `style`'s kind of content and returns at once. An inactive picker
    // reports a start failure instead.
    virtual void present(ShareableContentStyle style) = 0;
};
