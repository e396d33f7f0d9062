/*
 * Cancels once, setting the flag before the signal goes out.
 */
#include "server/CancellationToken.h"

void CancellationToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}
