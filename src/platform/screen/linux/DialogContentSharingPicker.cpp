/*
 * Builds and runs the picker dialog. Showing takes a snapshot of the shareable content, sorts out
 * excluded applications and windows, turns the rest into choices that each carry a ready content
 * filter, and opens the dialog. Its finish comes back as an update or a cancel notification, while
 * a failed snapshot or an empty offer is reported as a failed start. At most one dialog is
 * current, held by a guarded pointer that turns null when the dialog is deleted.
 */
#include "platform/screen/linux/DialogContentSharingPicker.h"

#include "BuildConfig.h"
#include "diagnostics/DescribedError.h"

#include <unistd.h>

namespace {

// The process id matches this process even if its identifier differs; the identifier also catches
// other processes of the same application.
bool isOwnApplication(const RunningApplication &application)
{
    return application.processID == getpid() || application.applicationIdentifier == QLatin1String(BuildConfig::applicationId);
}

} // namespace

DialogContentSharingPicker::DialogContentSharingPicker(ShareableContent &content, ContentSharingPickerDialog::Thumbnail thumbnail)
    : m_content(content), m_thumbnail(std::move(thumbnail))
{
}

DialogContentSharingPicker::~DialogContentSharingPicker()
{
    delete m_dialog;
}

void DialogContentSharingPicker::show(ShareableContentStyle style)
{
    // A dialog still open is replaced silently, without a cancel event.
    close();
    const ContentSharingPickerConfiguration configuration = this->configuration().value_or(ContentSharingPickerConfiguration());
    ShareableContentSnapshot snapshot;
    try {
        snapshot = m_content.current({.excludeDesktopWindows = true, .onScreenWindowsOnly = true});
    } catch (const DescribedError &error) {
        notifyStartDidFail(error.description());
        return;
    }

    QList<RunningApplication> excludedApplications;
    for (const RunningApplication &application : snapshot.applications) {
        if (isOwnApplication(application) || configuration.excludedBundleIDs.contains(application.applicationIdentifier))
            excludedApplications.append(application);
    }
    QList<ShareableWindow> excludedWindows;
    QList<ContentSharingPickerDialog::Choice> windowChoices;
    const bool offersWindows = configuration.allowedPickerModes.testAnyFlags(
        ContentSharingPickerModes(int(ContentSharingPickerMode::singleWindow) | int(ContentSharingPickerMode::multipleWindows)));
    // Topmost first, as the user sees them.
    for (auto it = snapshot.windows.crbegin(); it != snapshot.windows.crend(); ++it) {
        const ShareableWindow &window = *it;
        const bool excludedOwner = window.owningApplication && excludedApplications.contains(*window.owningApplication);
        if (excludedOwner || configuration.excludedWindowIDs.contains(window.windowID)) {
            // Collected even when windows are not offered, because the display filters below need
            // the full list.
            excludedWindows.append(window);
            continue;
        }
        // An untitled window gets no entry, but it is not put in the excluded list either.
        if (offersWindows && window.title && !window.title->isEmpty())
            windowChoices.append({*window.title, window.owningApplication ? window.owningApplication->applicationName : QString(),
                                  ContentFilter::desktopIndependentWindow(window)});
    }
    QList<ContentSharingPickerDialog::Choice> displayChoices;
    if (configuration.allowedPickerModes.testFlag(ContentSharingPickerMode::singleDisplay)) {
        for (qsizetype i = 0; i < snapshot.displays.size(); ++i) {
            const ShareableDisplay &display = snapshot.displays[i];
            displayChoices.append({QObject::tr("Display %1").arg(i + 1),
                                   QStringLiteral("%1 × %2").arg(display.frame.width()).arg(display.frame.height()),
                                   ContentFilter::displayExcluding(display, excludedApplications, excludedWindows)});
        }
    }
    if (windowChoices.isEmpty() && displayChoices.isEmpty()) {
        notifyStartDidFail(QStringLiteral("There is no content the picker may offer"));
        return;
    }

    m_dialog = new ContentSharingPickerDialog(windowChoices, displayChoices, style, m_thumbnail);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is also the context object, so the connection ends with it.
    QObject::connect(m_dialog, &QDialog::finished, m_dialog, [this, dialog = m_dialog.data()](int result) {
        const std::optional<ContentFilter> chosen = dialog->chosenContent();
        m_dialog.clear(); // closing itself; observers may present the next one
        // Accepting without a choice counts as a cancel.
        if (result == QDialog::Accepted && chosen)
            notifyDidUpdate(*chosen);
        else
            notifyDidCancel();
    });
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void DialogContentSharingPicker::close()
{
    if (!m_dialog)
        return;
    // Closed by the application, not by the user: no event.
    QObject::disconnect(m_dialog, &QDialog::finished, nullptr, nullptr);
    m_dialog->hide();
    // Deletion waits for the event loop, so closing from within one of the dialog's own signals
    // does not destroy it in mid-call.
    m_dialog->deleteLater();
    m_dialog.clear();
}
