/*
 * Connects by names looked up at run time through the meta-objects, so a misspelt property or
 * method shows up as a false return and not as a compile error.
 */
#include "ui/thread/CoreBinding.h"

#include "diagnostics/Log.h"

#include <QMetaMethod>
#include <QMetaProperty>

bool CoreBinding::connectNotify(QObject *core, const char *property, QObject *receiver, const char *method)
{
    const QMetaObject *meta = core->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || !meta->property(index).hasNotifySignal()) {
        Log::error(QStringLiteral("The core has no notifying property ") + QLatin1String(property), QStringLiteral("ThreadView"));
        return false;
    }
    // SIGNAL() and SLOT() prefix the signature with a digit that names the kind of method.
    const QByteArray signature = QMetaObject::normalizedSignature(method + 1);
    const QMetaObject *receiverMeta = receiver->metaObject();
    // SIGNAL(changed()) arrives as "2changed()": the leading 2 selects the signal lookup, and the
    // signature without it is what the lookup needs.
    const int target = method[0] == '2' ? receiverMeta->indexOfSignal(signature) : receiverMeta->indexOfSlot(signature);
    if (target < 0)
        return false;
    return bool(QObject::connect(core, meta->property(index).notifySignal(), receiver, receiverMeta->method(target)));
}
