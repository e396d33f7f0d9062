#include "platform/desktop/linux/PortalGlobalShortcuts.h"

#include "diagnostics/Log.h"
#include "platform/desktop/linux/ShortcutTrigger.h"
#include "platform/screen/linux/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QKeySequence>
#include <QPointer>

namespace {

const QString category = QStringLiteral("GlobalShortcuts");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr int versionTimeoutMilliseconds = 3000;
// The same in every session: KDE keeps a session's shortcuts, and the keys the user gave them, under
// the application id and this token.
const QString sessionToken = QStringLiteral("corvane_shortcuts");

// One element of the portal's a(sa{sv}) lists of shortcuts.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
}

QList<PortalShortcut> shortcutsIn(const QVariant &value)
{
    QList<PortalShortcut> shortcuts;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> shortcuts;
    return shortcuts;
}

// The keys the desktop gave a shortcut, as it describes them; empty when it gave none.
QString triggerIn(const QVariantMap &properties)
{
    return properties.value(QStringLiteral("trigger_description")).toString();
}

QString describe(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}

// The session handle comes as a text in some portal versions and as an object path in others.
QString pathIn(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection connection, QString service, QObject *parent)
    : GlobalShortcuts(parent), m_connection(std::move(connection)), m_service(std::move(service))
{
    registerTypes();
    // From any sender: the session path, which only the portal's answer names, tells ours apart.
    // (A portal that another one replaced goes on serving the sessions it made, under its own name.)
    // Whole messages: typed slots miss these signals from some portals.
    m_connection.connect(QString(), portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                         SLOT(handleActivated(QDBusMessage)));
    m_connection.connect(QString(), portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                         SLOT(handleDeactivated(QDBusMessage)));
    m_connection.connect(QString(), portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                         SLOT(handleShortcutsChanged(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    closeSession();
}

std::optional<uint> PortalGlobalShortcuts::version(const QDBusConnection &connection, const QString &service)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    const QDBusMessage reply = connection.call(get, QDBus::Block, versionTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool valid = false;
    const uint version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt(&valid);
    if (!valid || version == 0)
        return std::nullopt;
    return version;
}

bool PortalGlobalShortcuts::grab(QKeyCombination combination, const KeyboardShortcutName &name)
{
    if (m_commands)
        return m_commands->grab(combination, name);
    const std::optional<QString> trigger = ShortcutTrigger::of(combination);
    if (!trigger) {
        Log::error(QStringLiteral("grab(_:) no portal trigger for ") + describe(combination), category);
        return false;
    }
    // A desktop keeps the keys it gave an id (KDE Plasma 5.27 ignores the preferred trigger of an
    // id it knows): a combination other than the default binds under an id of its own.
    QString id = name.rawValue.isEmpty() ? *trigger : name.rawValue;
    if (combination != name.defaultShortcut && !name.rawValue.isEmpty())
        id += u'@' + *trigger;
    const Shortcut shortcut{combination, name.description.isEmpty() ? id : name.description, *trigger, {}};
    const auto held = m_shortcuts.constFind(id);
    if (held != m_shortcuts.cend() && held->combination == combination)
        return true;
    m_shortcuts.insert(id, shortcut);
    bindLater();
    return true;
}

void PortalGlobalShortcuts::ungrab(QKeyCombination combination)
{
    if (m_commands)
        return;
    const qsizetype removed = m_shortcuts.removeIf([combination](const auto &entry) { return entry.value().combination == combination; });
    if (removed > 0)
        bindLater();
}

bool PortalGlobalShortcuts::addCommandBinding(const KeyboardShortcutName &name, const QString &command, QKeyCombination combination)
{
    return m_commands && m_commands->addCommandBinding(name, command, combination);
}

// A change of the combination ungrabs the old one and grabs the new one: bind once for both.
void PortalGlobalShortcuts::bindLater()
{
    if (std::exchange(m_bindScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &PortalGlobalShortcuts::bind, Qt::QueuedConnection);
}

void PortalGlobalShortcuts::bind()
{
    m_bindScheduled = false;
    closeSession();
    const uint generation = ++m_generation;
    if (m_shortcuts.isEmpty()) {
        emit bound();
        return;
    }
    // KDE Plasma 5.27 takes the shortcuts with the session (an earlier form of the contract) and
    // ignores them in BindShortcuts; later backends ignore them here.
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), sessionToken}, {QStringLiteral("shortcuts"), portalShortcuts()}},
            &PortalGlobalShortcuts::sessionCreated, generation);
}

// Calls `method` of the portal and hands its answer to `answered`, unless this object is gone by
// then; a call that the bus fails is answered as a failure with the bus's error.
void PortalGlobalShortcuts::request(const QString &method, const QVariantList &arguments, const QVariantMap &options,
                                    Answer answered, uint generation)
{
    [](QPointer<PortalGlobalShortcuts> self, PortalAddress portal, QString method, QVariantList arguments, QVariantMap options,
       Answer answered, uint generation) -> QCoro::Task<void> {
        PortalResponse response;
        try {
            response = co_await PortalRequest::call(portal, shortcutsInterface, method, arguments, options);
        } catch (const std::exception &error) {
            response.results.insert(QStringLiteral("error"), QString::fromUtf8(error.what()));
        }
        if (self)
            (self.data()->*answered)(generation, response.code, response.results);
    }(this, PortalAddress{m_connection, m_service}, method, arguments, options, answered, generation);
}

void PortalGlobalShortcuts::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_connection.call(QDBusMessage::createMethodCall(m_service, std::exchange(m_session, QString()),
                                                     QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
                      QDBus::NoBlock);
    m_pressed.clear();
}

QVariant PortalGlobalShortcuts::portalShortcuts() const
{
    QList<PortalShortcut> shortcuts;
    for (auto shortcut = m_shortcuts.cbegin(); shortcut != m_shortcuts.cend(); ++shortcut) {
        shortcuts.append({shortcut.key(),
                          {{QStringLiteral("description"), shortcut->description},
                           {QStringLiteral("preferred_trigger"), shortcut->trigger}}});
    }
    return QVariant::fromValue(shortcuts);
}

// Shortcuts missing from `shortcuts` or listed without keys are refused with `reasonWithout`, or
// left as they are when it is empty.
void PortalGlobalShortcuts::setTriggers(const QVariant &shortcuts, const QString &reasonWithout)
{
    QHash<QString, QString> triggers;
    for (const PortalShortcut &shortcut : shortcutsIn(shortcuts))
        triggers.insert(shortcut.id, triggerIn(shortcut.properties));
    for (const QString &id : m_shortcuts.keys()) {
        const QString trigger = triggers.value(id);
        if (!trigger.isEmpty() || !reasonWithout.isEmpty())
            setTrigger(id, trigger, reasonWithout);
    }
}

void PortalGlobalShortcuts::sessionCreated(uint generation, uint code, const QVariantMap &results)
{
    const QString session = pathIn(results.value(QStringLiteral("session_handle")));
    if (generation != m_generation) {
        if (code == PortalResponse::success && !session.isEmpty())
            m_connection.call(QDBusMessage::createMethodCall(m_service, session, QStringLiteral("org.freedesktop.portal.Session"),
                                                             QStringLiteral("Close")),
                              QDBus::NoBlock);
        return;
    }
    if (code != PortalResponse::success || session.isEmpty()) {
        Log::error(QStringLiteral("the GlobalShortcuts portal made no session (response %1 %2): global shortcuts through commands "
                                  "bound in the desktop's settings")
                       .arg(code)
                       .arg(results.value(QStringLiteral("error")).toString()),
                   category);
        m_shortcuts.clear();
        m_commands = std::make_unique<CommandGlobalShortcuts>();
        emit deliveryChanged();
        emit bound();
        return;
    }
    m_session = session;
    // KDE Plasma 5.27 answers with the keys it already has; others with what they bound.
    setTriggers(results.value(QStringLiteral("shortcuts")), QString());
    request(QStringLiteral("BindShortcuts"), {QVariant::fromValue(QDBusObjectPath(session)), portalShortcuts(), QString()}, {},
            &PortalGlobalShortcuts::shortcutsBound, generation);
}

void PortalGlobalShortcuts::shortcutsBound(uint generation, uint code, const QVariantMap &results)
{
    if (generation != m_generation)
        return;
    if (code != PortalResponse::success) {
        const QString reason = QStringLiteral("the portal bound nothing (response %1 %2)")
                                   .arg(code)
                                   .arg(results.value(QStringLiteral("error")).toString());
        for (const QString &id : m_shortcuts.keys())
            setTrigger(id, QString(), reason);
        emit bound();
        return;
    }
    setTriggers(results.value(QStringLiteral("shortcuts")),
                QStringLiteral("the desktop gave it no keys: another program holds them, or they wait to be assigned in the "
                               "desktop's shortcut settings"));
    emit bound();
}

// A shortcut without keys stays in the session: the desktop may give it keys later.
void PortalGlobalShortcuts::setTrigger(const QString &id, const QString &trigger, const QString &reasonWithout)
{
    const auto shortcut = m_shortcuts.find(id);
    if (shortcut == m_shortcuts.end())
        return;
    const QString previous = std::exchange(shortcut->boundTrigger, trigger);
    const QKeyCombination combination = shortcut->combination;
    if (!trigger.isEmpty()) {
        if (trigger != previous)
            Log::info(QStringLiteral("grab(_:) ") + id + QStringLiteral(" is bound to ") + trigger, category);
        if (previous.isEmpty())
            emit granted(combination);
        return;
    }
    Log::error(QStringLiteral("grab(_:) refused for ") + describe(combination) + QStringLiteral(": ") + reasonWithout, category);
    emit refused(combination);
}

void PortalGlobalShortcuts::handleActivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || pathIn(arguments.at(0)) != m_session)
        return;
    const QString id = arguments.at(1).toString();
    const auto shortcut = m_shortcuts.constFind(id);
    if (shortcut == m_shortcuts.cend())
        return;
    m_pressed = id;
    m_firedOnPress = !m_deliversReleases;
    if (m_firedOnPress)
        emit released(shortcut->combination);
}

void PortalGlobalShortcuts::handleDeactivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || pathIn(arguments.at(0)) != m_session)
        return;
    const QString id = arguments.at(1).toString();
    if (id != m_pressed)
        return;
    m_pressed.clear();
    // From the first key-up on, this desktop announces releases: act on them alone.
    if (std::exchange(m_firedOnPress, false)) {
        m_deliversReleases = true;
        return;
    }
    if (const auto shortcut = m_shortcuts.constFind(id); shortcut != m_shortcuts.cend())
        emit released(shortcut->combination);
}

// The user changed the keys in the desktop's settings.
void PortalGlobalShortcuts::handleShortcutsChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || pathIn(arguments.at(0)) != m_session)
        return;
    for (const PortalShortcut &shortcut : shortcutsIn(arguments.at(1)))
        setTrigger(shortcut.id, triggerIn(shortcut.properties), QStringLiteral("the desktop took its keys away"));
}
