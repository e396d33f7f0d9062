#pragma once

#include <QtGlobal>

class QNetworkReply;

// Bounds what Qt's network thread takes in for `reply` before it is read, from the start of the
// request on.
void boundReadBuffer(QNetworkReply &reply, qint64 bytes);
