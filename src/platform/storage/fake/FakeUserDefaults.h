#pragma once

#include "platform/storage/UserDefaults.h"

#include <QHash>
#include <QMutex>
#include <QObject>

// In-memory user defaults, from any thread. Tests wait for changed() where the code under test
// changes a key later, in the event loop.
class FakeUserDefaults final : public QObject, public UserDefaults
{
    Q_OBJECT

public:
    std::optional<QString> string(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

signals:
    void changed(const QString &key);

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
};
