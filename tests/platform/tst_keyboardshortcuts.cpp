/*
 * Checks how named shortcuts are bound to key combinations, with a fake for the desktop's key
 * grabs and a fake preferences store. Registering a handler grabs the name's stored combination,
 * or its default if none is stored. A release reported by the desktop is traced back to the name
 * and runs its handlers. Setting or resetting a combination swaps the grab while the handlers stay
 * registered. The fakes are declared before the object that uses them and so outlive it.
 */
#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/fake/FakeGlobalShortcuts.h"
#include "platform/storage/fake/FakeUserDefaults.h"

#include <QTest>

namespace {

const KeyboardShortcutName toggleChat{QStringLiteral("toggleChat"), QKeyCombination(Qt::AltModifier, Qt::Key_Space)};
// Differs from the other default only by Shift, so matching on the key alone would run the wrong
// handlers.
const KeyboardShortcutName startRecording{QStringLiteral("startRecording"),
                                          QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space)};
const QKeyCombination controlK(Qt::ControlModifier, Qt::Key_K);

} // namespace

class TestKeyboardShortcuts : public QObject
{
    Q_OBJECT

private slots:
    // A desktop that answers later (the shortcuts portal) takes a combination back and may give it
    // again; the settings hear of both.
    void laterRefusalAndGrantFollowTheDesktop()
    {
        FakeGlobalShortcuts grabs;
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        int chat = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        shortcuts.onKeyUp(startRecording, [] {});
        QStringList changed;
        connect(&shortcuts, &KeyboardShortcuts::shortcutChanged, this, [&](const QString &name) { changed.append(name); });

        // Withdraws a grab that had been given. Only this name becomes unavailable, and the signal
        // carries its raw value.
        grabs.refuseLater(toggleChat.defaultShortcut);
        QVERIFY(!shortcuts.isAvailable(toggleChat));
        QVERIFY(shortcuts.isAvailable(startRecording));
        QCOMPARE(changed, QStringList{toggleChat.rawValue});
        // The second signal comes from the grant. The release after it runs the handler, which
        // shows that the binding survived the refusal.
        emit grabs.granted(toggleChat.defaultShortcut);
        QVERIFY(shortcuts.isAvailable(toggleChat));
        QCOMPARE(changed.size(), 2);
        emit grabs.released(toggleChat.defaultShortcut);
        QCOMPARE(chat, 1);
    }

    // The shortcut's command, handed over by a later start, runs the handlers of its name only.
    void triggerRunsTheNamesHandlers()
    {
        FakeGlobalShortcuts grabs;
        // Set before the shortcuts object is built, so that it finds this kind of delivery from
        // the start.
        grabs.setDelivery(GlobalShortcuts::Delivery::commands);
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        int chat = 0;
        int recording = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        shortcuts.onKeyUp(startRecording, [&] { ++recording; });
        QCOMPARE(shortcuts.delivery(), GlobalShortcuts::Delivery::commands);
        shortcuts.trigger(startRecording);
        QCOMPARE(chat, 0);
        QCOMPARE(recording, 1);
        // A name without handlers is ignored, even though it comes with a valid combination.
        shortcuts.trigger(KeyboardShortcutName{QStringLiteral("unknown"), controlK});
        QCOMPARE(recording, 1);
    }

    void eachReleaseRunsOnlyItsOwnName()
    {
        FakeGlobalShortcuts grabs;
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        int chat = 0;
        int recording = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        shortcuts.onKeyUp(startRecording, [&] { ++recording; });

        // The extra parentheses keep the comma within the braces from splitting the macro's
        // arguments.
        QCOMPARE(grabs.grabbed(), (QList<QKeyCombination>{toggleChat.defaultShortcut, startRecording.defaultShortcut}));
        grabs.release(toggleChat.defaultShortcut);
        QCOMPARE(chat, 1);
        QCOMPARE(recording, 0);
        grabs.release(startRecording.defaultShortcut);
        QCOMPARE(chat, 1);
        QCOMPARE(recording, 1);
    }

    void recordedCombinationReplacesTheDefaultAndIsKeptUnderTheRawValue()
    {
        FakeGlobalShortcuts grabs;
        FakeUserDefaults store;
        // Lives outside the inner block because handlers of both objects count on it.
        int chat = 0;
        {
            KeyboardShortcuts shortcuts(grabs, store);
            shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
            shortcuts.onKeyUp(startRecording, [] {});
            shortcuts.setShortcut(toggleChat, controlK);

            // The name's raw value is the key and the combination is stored as text, so changing a
            // raw value would lose what users have recorded.
            QCOMPARE(store.string(QStringLiteral("toggleChat")), QStringLiteral("Ctrl+K"));
            QVERIFY(!grabs.grabbed().contains(toggleChat.defaultShortcut));
            grabs.release(controlK);
            QCOMPARE(chat, 1);
            QCOMPARE(shortcuts.shortcut(startRecording), startRecording.defaultShortcut);
        }
        // The next launch reads the stored combination.
        FakeGlobalShortcuts nextGrabs;
        KeyboardShortcuts next(nextGrabs, store);
        next.onKeyUp(toggleChat, [&] { ++chat; });
        // The default must not be grabbed first and then replaced: the stored combination is the
        // only grab.
        QCOMPARE(nextGrabs.grabbed(), QList<QKeyCombination>{controlK});
        QCOMPARE(next.shortcut(toggleChat), controlK);
    }

    void removedShortcutGrabsNothingAndResetBringsBackTheDefault()
    {
        FakeGlobalShortcuts grabs;
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        shortcuts.onKeyUp(toggleChat, [] {});

        // Setting nullopt leaves the name with no combination at all, and the default does not
        // step in. Resetting is different: it clears the stored value and so brings the default
        // back.
        shortcuts.setShortcut(toggleChat, std::nullopt);
        QCOMPARE(shortcuts.shortcut(toggleChat), std::nullopt);
        QVERIFY(grabs.grabbed().isEmpty());

        shortcuts.reset(toggleChat);
        QCOMPARE(store.string(QStringLiteral("toggleChat")), std::nullopt);
        // The handler registered at the start is still there, so the reset grabs again without a
        // new registration.
        QCOMPARE(grabs.grabbed(), QList<QKeyCombination>{toggleChat.defaultShortcut});
    }

    void refusedGrabIsTriedAgainWhenTheCombinationChanges()
    {
        FakeGlobalShortcuts grabs;
        // Refused before the handler is registered: the registration then grabs nothing but keeps
        // the handler, which runs once another combination is accepted.
        grabs.refuse(toggleChat.defaultShortcut);
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        int chat = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        QVERIFY(grabs.grabbed().isEmpty());

        shortcuts.setShortcut(toggleChat, controlK);
        grabs.release(controlK);
        QCOMPARE(chat, 1);
    }
};

QTEST_GUILESS_MAIN(TestKeyboardShortcuts)
#include "tst_keyboardshortcuts.moc"
