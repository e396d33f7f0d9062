#include "diagnostics/AlertManager.h"

#include "diagnostics/AlertPresenter.h"
#include "diagnostics/AlertText.h"
#include "base/PlatformService.h"

#include <QCoreApplication>
#include <QThread>

Q_GLOBAL_STATIC(AlertManager, sharedAlertManager)

AlertManager::AlertManager()
{
    // The first use may come from any thread; the alerts belong to the GUI thread.
    if (const QCoreApplication *application = QCoreApplication::instance())
        moveToThread(application->thread());
}

AlertManager &AlertManager::shared()
{
    return *sharedAlertManager;
}

bool AlertManager::sharedExists()
{
    return sharedAlertManager.exists();
}

void AlertManager::setAlert(const std::optional<AlertItem> &alert)
{
    m_alert = alert;
    emit alertChanged();
}

void AlertManager::showAlert(const QString &message)
{
    QMetaObject::invokeMethod(this, [this, message] { showErrorAlert(message); }, Qt::QueuedConnection);
}

void AlertManager::showErrorAlert(const QString &message)
{
    AlertPresenter *presenter = PlatformService<AlertPresenter>::get();
    if (!presenter)
        return;
    presenter->runModal({QStringLiteral("Error"), AlertText::fitted(message), {QStringLiteral("OK")},
                         AlertContent::Style::Warning});
}
