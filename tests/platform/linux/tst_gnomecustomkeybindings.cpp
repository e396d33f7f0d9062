/*
 * Writes custom keyboard shortcuts through GnomeCustomKeybindings and CommandGlobalShortcuts and
 * reads them back with the gsettings command, so that the stored form is checked from outside this
 * process. Both sides share a settings store in a temporary folder, chosen by environment
 * variables that the command inherits. The tests build on that one store and run in the order of
 * their declaration.
 */
#include "platform/desktop/KeyboardShortcutName.h"
#include "platform/desktop/linux/CommandGlobalShortcuts.h"
#include "platform/desktop/linux/GnomeCustomKeybindings.h"
#include "platform/desktop/linux/ShortcutTrigger.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The custom keyboard shortcut as GNOME's own tool reads it back, in a keyfile settings store of its own.
class TestGnomeCustomKeybindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // These have to be set before the first use of the settings in this process, which reads
        // them once. The keyfile backend stores below XDG_CONFIG_HOME, so the settings of the user
        // running the test stay untouched.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        // A skip in initTestCase skips the whole class, not just this function.
        if (!GnomeCustomKeybindings::isAvailable())
            QSKIP("GNOME's media-keys schemas are not installed");
    }

    void acceleratorFormat_data()
    {
        QTest::addColumn<QKeyCombination>("combination");
        QTest::addColumn<QString>("accelerator");
        QTest::newRow("alt space") << QKeyCombination(Qt::AltModifier, Qt::Key_Space) << QStringLiteral("<Alt>space");
        // The order of the modifiers in the text is fixed: Shift comes before Alt here, although
        // the combination names Alt first.
        QTest::newRow("alt shift space") << QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space) << QStringLiteral("<Shift><Alt>space");
        // Qt's Meta modifier is GTK's Super, and the letter is written in lower case.
        QTest::newRow("ctrl super k") << QKeyCombination(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_K) << QStringLiteral("<Control><Super>k");
    }

    void acceleratorFormat()
    {
        QFETCH(QKeyCombination, combination);
        QFETCH(QString, accelerator);
        QCOMPARE(ShortcutTrigger::gtkAccelerator(combination), accelerator);
    }

    // First, before this process holds the settings: the other program's entry is written apart.
    void entriesOfOtherProgramsStay()
    {
        const QString theirs = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
        gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"), QStringLiteral("custom-keybindings"),
                   QStringLiteral("['") + theirs + QStringLiteral("']")});
        QVERIFY(GnomeCustomKeybindings::set(QStringLiteral("corvane-startRecording"), QStringLiteral("Start or stop recording"),
                                            QStringLiteral("corvane --toggle-recording"), QStringLiteral("<Shift><Alt>space")));
        // The tool prints the list as text, so the comparison covers the order too: the other
        // program's path stays in front and the new one follows. The exact match needs a store to
        // which no other test has added a path.
        QCOMPARE(gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"), QStringLiteral("custom-keybindings")}),
                 QStringLiteral("['") + theirs + QStringLiteral("', '") + GnomeCustomKeybindings::pathOf(QStringLiteral("corvane-startRecording"))
                     + QStringLiteral("']"));
        // Not a path element: refused rather than written elsewhere.
        QVERIFY(!GnomeCustomKeybindings::set(QStringLiteral("../other"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("<Alt>x")));
    }

    // Counts only its own path in the list, so entries left by the test before do not disturb it.
    void commandIsAddedOnceAndUpdated()
    {
        CommandGlobalShortcuts shortcuts;
        QVERIFY(shortcuts.canAddCommandBindings());
        const KeyboardShortcutName toggleChat{QStringLiteral("toggleChat"), QKeyCombination(Qt::AltModifier, Qt::Key_Space),
                                              QStringLiteral("Toggle chat")};
        QVERIFY(shortcuts.addCommandBinding(toggleChat, QStringLiteral("corvane --toggle-chat"), QKeyCombination(Qt::AltModifier, Qt::Key_Space)));
        // The same name with other keys: the path is made from the name, so this call has to
        // change the entry of the first one, not add a second.
        QVERIFY(shortcuts.addCommandBinding(toggleChat, QStringLiteral("corvane --toggle-chat"),
                                            QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_C)));

        const QString path = GnomeCustomKeybindings::pathOf(QStringLiteral("corvane-toggleChat"));
        const QString listed = gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                                          QStringLiteral("custom-keybindings")});
        QCOMPARE(listed.count(path), 1);
        // This schema has no fixed path, as many entries share it, so gsettings needs the entry's
        // path after the colon.
        const QString schema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + path;
        // gsettings prints a string with its quotes, which are therefore part of the expected
        // text.
        QCOMPARE(gsettings({QStringLiteral("get"), schema, QStringLiteral("name")}), QStringLiteral("'Toggle chat'"));
        QCOMPARE(gsettings({QStringLiteral("get"), schema, QStringLiteral("command")}), QStringLiteral("'corvane --toggle-chat'"));
        // The keys of the second call, which shows that the entry was updated and not merely kept.
        QCOMPARE(gsettings({QStringLiteral("get"), schema, QStringLiteral("binding")}), QStringLiteral("'<Control><Alt>c'"));
    }

private:
    static QString gsettings(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        process.waitForFinished();
        // Trimmed because the tool ends its output with a newline, which would break the exact
        // comparisons.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Deleted together with the test object, and the settings store with it.
    QTemporaryDir m_config;
};

QTEST_GUILESS_MAIN(TestGnomeCustomKeybindings)
#include "tst_gnomecustomkeybindings.moc"
