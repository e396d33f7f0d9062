#include "concurrency/DetachedTask.h"

#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

QCoro::Task<void> runLoggingEscapes(std::function<QCoro::Task<void>()> makeTask, QString category)
{
    try {
        co_await makeTask();
    } catch (...) {
        Log::error(QStringLiteral("Detached task ended with ") + describeError(std::current_exception()), category);
    }
}

} // namespace

void startDetachedTask(std::function<QCoro::Task<void>()> makeTask, const QString &category)
{
    runLoggingEscapes(std::move(makeTask), category);
}

void startDetachedTaskOnMainThread(std::function<QCoro::Task<void>()> makeTask, const QString &category)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [makeTask = std::move(makeTask), category] { startDetachedTask(makeTask, category); }, Qt::QueuedConnection);
}
