#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// Starts an unstructured task: `makeTask` runs now and the task goes on by itself. An exception
// that escapes it is logged under `category` rather than lost.
void startDetachedTask(std::function<QCoro::Task<void>()> makeTask, const QString &category);

// The same, started on a later turn of the GUI thread's event loop; callable from any thread.
void startDetachedTaskOnMainThread(std::function<QCoro::Task<void>()> makeTask, const QString &category);
