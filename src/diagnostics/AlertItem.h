#pragma once

#include <QString>
#include <QUuid>

struct AlertItem
{
    QUuid id;
    QString message;

    friend bool operator==(const AlertItem &, const AlertItem &) = default;
};
