#include "platform/desktop/KeyboardShortcuts.h"
#include "platform/desktop/fake/FakeGlobalShortcuts.h"
#include "platform/storage/fake/FakeUserDefaults.h"

#include <QTest>

namespace {

const KeyboardShortcutName toggleChat{QStringLiteral("toggleChat"), QKeyCombination(Qt::AltModifier, Qt::Key_Space)};
const KeyboardShortcutName startRecording{QStringLiteral("startRecording"),
                                          QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Space)};
const QKeyCombination controlK(Qt::ControlModifier, Qt::Key_K);

} // namespace

class TestKeyboardShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void eachReleaseRunsOnlyItsOwnName()
    {
        FakeGlobalShortcuts grabs;
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        int chat = 0;
        int recording = 0;
        shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
        shortcuts.onKeyUp(startRecording, [&] { ++recording; });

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
        int chat = 0;
        {
            KeyboardShortcuts shortcuts(grabs, store);
            shortcuts.onKeyUp(toggleChat, [&] { ++chat; });
            shortcuts.onKeyUp(startRecording, [] {});
            shortcuts.setShortcut(toggleChat, controlK);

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
        QCOMPARE(nextGrabs.grabbed(), QList<QKeyCombination>{controlK});
        QCOMPARE(next.shortcut(toggleChat), controlK);
    }

    void removedShortcutGrabsNothingAndResetBringsBackTheDefault()
    {
        FakeGlobalShortcuts grabs;
        FakeUserDefaults store;
        KeyboardShortcuts shortcuts(grabs, store);
        shortcuts.onKeyUp(toggleChat, [] {});

        shortcuts.setShortcut(toggleChat, std::nullopt);
        QCOMPARE(shortcuts.shortcut(toggleChat), std::nullopt);
        QVERIFY(grabs.grabbed().isEmpty());

        shortcuts.reset(toggleChat);
        QCOMPARE(store.string(QStringLiteral("toggleChat")), std::nullopt);
        QCOMPARE(grabs.grabbed(), QList<QKeyCombination>{toggleChat.defaultShortcut});
    }

    void refusedGrabIsTriedAgainWhenTheCombinationChanges()
    {
        FakeGlobalShortcuts grabs;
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
