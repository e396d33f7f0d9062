#include "platform/desktop/fake/FakeUpdater.h"

QCoro::Task<UpdateCheckResult> FakeUpdater::checkForUpdates()
{
    ++m_checkCount;
    co_return m_result;
}
