#include "AccessibleUi.h"
#include "AwaitTask.h"
#include "InstalledProgramFixture.h"
#include "KdeGlobalAccelerators.h"
#include "ScreenShareDialog.h"
#include "X11WindowWatcher.h"
#include "platform/desktop/linux/GnomeCustomKeybindings.h"
#include "platform/storage/linux/SecretServiceKeychain.h"
#include "server/Authentication.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int timeoutMilliseconds = 30000;
// The menu's items show their text in a label over the button.
const QString label = QStringLiteral("label");

// Window places read on a connection of their own: a reply read on the watcher's connection can
// take its events off the socket before the watcher's notifier sees them.
class WindowPlaces
{
public:
    WindowPlaces() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~WindowPlaces() { xcb_disconnect(m_connection); }

    QRect geometry(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr),
            &std::free);
        if (!size || !origin)
            return {};
        return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    }

    QSize screenSize() const { return geometry(m_root).size(); }

    // The window that has the focus, as the window manager tells.
    xcb_window_t activeWindow() const
    {
        const QList<xcb_window_t> windows = rootWindows("_NET_ACTIVE_WINDOW");
        return windows.isEmpty() ? XCB_NONE : windows.constFirst();
    }

    // The managed windows from the bottom up.
    QList<xcb_window_t> stacking() const { return rootWindows("_NET_CLIENT_LIST_STACKING"); }

private:
    QList<xcb_window_t> rootWindows(const char *property) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(property)), property), nullptr),
            &std::free);
        if (!atom || atom->atom == XCB_ATOM_NONE)
            return {};
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr),
            &std::free);
        if (!value || value->format != 32)
            return {};
        const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(value.get()));
        return QList<xcb_window_t>(windows, windows + xcb_get_property_value_length(value.get()) / int(sizeof(xcb_window_t)));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
};

// The test desktop the journeys run on (scripts/test-session.sh): X11, or Wayland with XWayland
// under KWin or bare mutter. The views are XWayland windows on both Wayland desktops.
enum class Desktop { x11, kde, gnome };

Desktop testDesktop()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return Desktop::x11;
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME")) ? Desktop::gnome : Desktop::kde;
}

QString desktopName(Desktop desktop)
{
    switch (desktop) {
    case Desktop::x11:
        return QStringLiteral("x11");
    case Desktop::kde:
        return QStringLiteral("kde");
    case Desktop::gnome:
        return QStringLiteral("gnome");
    }
    return {};
}

} // namespace

// A user's journeys through the installed program on the test desktop, driven by pointer and keys:
// linking the account, chatting from the tray, sending a region screenshot with a message, running
// a suggested action in its card, recording a window chosen in the picker and capturing a meeting
// after its consent prompt, and settings: a new chat shortcut and the localhost switch. The
// journeys run in order on one running program against the development backend program. On the
// Wayland test desktops they take the desktop's ways (its shortcuts, its screen-share dialog) and
// skip what the desktop cannot offer.
class TestUserJourneys : public QObject
{
    Q_OBJECT

public:
    // The test's own windows and clipboard are the views': XWayland's where it runs beside Wayland.
    static void initMain()
    {
        if (testDesktop() != Desktop::x11)
            qputenv("QT_QPA_PLATFORM", "xcb");
    }

private slots:
    void initTestCase()
    {
        // A run meant for one desktop fails on another rather than passing with its skips.
        const QString expected = qEnvironmentVariable("CORVANE_TEST_DESKTOP", desktopName(m_desktop));
        QVERIFY2(expected == desktopName(m_desktop),
                 qPrintable(QStringLiteral("meant for the %1 test desktop, runs on %2").arg(expected, desktopName(m_desktop))));
        if (m_desktop == Desktop::kde && qEnvironmentVariableIsSet("CORVANE_TEST_NO_APPLICATION_SCOPE"))
            QSKIP("no systemd scope names the program: the shortcuts portal gives it no application id and KDE binds none");
        QVERIFY(m_installed.setUp());
        // A user of their own, with their own Documents folder.
        m_documents = m_installed.path(QStringLiteral("documents"));
        QVERIFY(QDir().mkpath(m_documents));
        QVERIFY(InstalledProgramFixture::writeFile(m_installed.configFolder() + QStringLiteral("/user-dirs.dirs"),
                                                   "XDG_DOCUMENTS_DIR=\"" + m_documents.toUtf8() + "\"\n"));
        m_installed.environment().insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // The program knows GNOME by its name, as GNOME's session names itself. GNOME's settings in a
        // file of the user's, which the test reads as GNOME would: the session's memory store is
        // each program's own.
        if (m_desktop == Desktop::gnome) {
            m_installed.environment().insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
            m_installed.environment().insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        }
        m_browserWatcher.addPath(m_installed.openedInBrowserFile());
        m_files.addPath(m_documents);
        m_files.addPath(QFileInfo(m_installed.settingsFile()).absolutePath());

        awaitTask(m_keychain.remove(Authentication::accessTokenKey));
    }

    void firstStartLinksTheAccount()
    {
        QSignalSpy embedded(&m_windows, &X11WindowWatcher::embeddedInTray);
        QVERIFY(m_installed.startProgram());
        m_windows.setProcessId(m_installed.program().processId());
        connect(&m_windows, &X11WindowWatcher::mapped, this, [this](xcb_window_t window) { m_shownWindows.append(window); });
        connect(&m_windows, &X11WindowWatcher::unmapped, this, [this](xcb_window_t window) { m_shownWindows.removeAll(window); });
        m_ui = std::make_unique<AccessibleUi>(m_installed.program().processId());
        if (hasTray()) {
            QVERIFY(embedded.wait(timeoutMilliseconds));
            m_trayIcon = embedded.constFirst().constFirst().value<xcb_window_t>();
        }

        // No token is stored: the link prompt asks first, and its button opens the link page.
        QVERIFY(clickWhenShown(QStringLiteral("Connect account")));
        QVERIFY(waitUntil([this] { return openedInBrowser().contains(m_installed.serverHost().toUtf8() + "/link"); }));

        // The browser's page ends in the callback link, which reaches the running program.
        QCOMPARE(m_installed.run(QStringLiteral("xdg-open"), {QStringLiteral("corvane://auth?retrievalToken=journey")}), 0);
        QVERIFY(waitUntil([this] { return m_ui->texts().contains(QStringLiteral("Account linked successfully")); }));
        QCOMPARE(awaitTask(m_keychain.readString(Authentication::accessTokenKey)), QStringLiteral("dev-journey"));
        QVERIFY(clickWhenShown(QStringLiteral("OK")));
        QVERIFY(waitUntil([this] { return !m_ui->texts().contains(QStringLiteral("Account linked successfully")); }));
    }

    void trayMenuOpensTheChatAndAMessageGetsItsReply()
    {
        // Hide the panel the launch opened, so that the menu is the way back to it.
        hideChatPanel();
        if (hasTray())
            showChatFromTheMenu();
        else
            toggleChat();
        QVERIFY(waitUntil([this] { return isShown(chatInput()); }));
        // The panel stays above a window that opens after it.
        const xcb_window_t panel = windowOfSize(chatInput()->windowSize);
        {
            QProcess other;
            QVERIFY(showWindow(other, QStringLiteral("Journey other window")));
            // Mutter may keep the focus where it was: the user clicks the new window then.
            QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                                       QStringLiteral("^Journey other window$"), QStringLiteral("windowactivate"),
                                                       QStringLiteral("--sync")}),
                     0);
            xcb_window_t active = XCB_NONE;
            QVERIFY(waitUntil([&] { return (active = m_places.activeWindow()) != XCB_NONE && active != panel; }));
            const QList<xcb_window_t> stacking = m_places.stacking();
            QVERIFY2(stacking.indexOf(panel) > stacking.indexOf(active), "the panel went below the newly focused window");
            other.terminate();
            other.waitForFinished();
        }
        QVERIFY(clickAt(*chatInput()));
        QVERIFY(typeText(QStringLiteral("hello from a journey")));
        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        // The backend's reply quotes the message and repeats it in a code block. Once it has
        // streamed in, the message can be retried, and the reply's Copy puts it on the clipboard.
        QVERIFY(clickWhenShown(QStringLiteral("Retry"), QStringLiteral("push button"), false));
        QList<AccessibleUi::Place> copyButtons;
        QVERIFY(waitUntil([&] { return (copyButtons = m_ui->findAll(QStringLiteral("Copy"), QStringLiteral("push button"))).size() == 2; }));
        QSignalSpy copied(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        QVERIFY(clickAt(copyButtons.constLast()));
        QVERIFY(copied.wait(timeoutMilliseconds));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("You wrote:\n\n> hello from a journey\n\nHere it is as a code block:\n\n```text\nhello from a journey\n```\n"));
    }

    void aRegionScreenshotGoesWithTheMessage()
    {
        if (m_desktop == Desktop::gnome)
            QSKIP("bare mutter has no org.gnome.Shell.Screenshot: the Screenshot portal cannot take the picture");
        if (m_desktop == Desktop::kde)
            QSKIP("the journey answers no dialog of KDE's interactive Screenshot portal");
        QVERIFY(startNewThread());
        QVERIFY(clickWhenShown(QStringLiteral("Capture")));
        // The screenshot tool covers the screen with a still of it; a drag selects a region.
        QVERIFY(waitUntil([this] { return windowOfSize(m_places.screenSize()) != XCB_NONE; }));
        const QRect region(200, 300, 240, 160);
        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(region.left()),
                          QString::number(region.top()), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                          QStringLiteral("--sync"), QString::number(region.left() + region.width()),
                          QString::number(region.top() + region.height()), QStringLiteral("mouseup"), QStringLiteral("1")}),
                 0);
        QVERIFY(waitUntil([this] { return windowOfSize(m_places.screenSize()) == XCB_NONE; }));
        QVERIFY(waitUntil([this] { return isShown(m_ui->find(QStringLiteral("Screenshot"), QStringLiteral("push button"))); }));
        QStringList screenshots;
        QVERIFY(waitUntil([&] { return !(screenshots = QDir(m_documents).entryList({QStringLiteral("*.png")}, QDir::Files)).isEmpty(); }));
        QCOMPARE(screenshots.size(), 1);
        const QByteArray taken = InstalledProgramFixture::readFile(QDir(m_documents).filePath(screenshots.constFirst()));

        QVERIFY(clickAt(*chatInput()));
        QVERIFY(typeText(QStringLiteral("what is this")));
        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        QVERIFY(clickWhenShown(QStringLiteral("Retry"), QStringLiteral("push button"), false));

        // The backend holds the picture as taken: a PNG of the dragged region's size.
        const QString uploaded = m_installed.storageFolder() + QStringLiteral("/uploads/") + screenshots.constFirst();
        QCOMPARE(InstalledProgramFixture::readFile(uploaded), taken);
        QImage picture;
        QVERIFY(picture.loadFromData(taken, "PNG"));
        QCOMPARE(picture.size(), region.size());
        // The sent message shows it, and the input bar has let it go.
        QCOMPARE(m_ui->findAll(QStringLiteral("Screenshot"), QStringLiteral("push button")).size(), 1);
    }

    void suggestedActionRunsInItsCard()
    {
        QVERIFY(startNewThread());
        QVERIFY(clickAt(*chatInput()));
        QVERIFY(typeText(QStringLiteral("say it back")));
        QVERIFY(clickWhenShown(QStringLiteral("Suggest tools")));

        // The backend proposes its echo action with the message as its text; the user changes it.
        const QRegularExpression runName(QStringLiteral("^Run$"));
        std::optional<AccessibleUi::Place> argument;
        QVERIFY(waitUntil([&] { return isShown(argument = m_ui->findAfter(runName, QStringLiteral("text"))); }));
        QVERIFY(clickAt(*argument));
        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}), 0);
        QVERIFY(typeText(QStringLiteral("echoed by the card")));
        QVERIFY(clickWhenShown(QStringLiteral("Run")));

        // The result replaces the arguments: the backend's echo of what the card sent.
        QVERIFY(waitUntil([this] { return isShown(m_ui->find(QStringLiteral("echoed by the card"), label)); }));
        QVERIFY(!m_ui->find(QStringLiteral("Run"), QStringLiteral("push button")));
        QVERIFY(!m_ui->find(QStringLiteral("Back"), QStringLiteral("push button")));
        // The card's text field would pass for the input bar's.
        QVERIFY(startNewThread());
    }

    void recordsAWindowChosenInThePicker()
    {
        if (m_desktop == Desktop::gnome)
            QSKIP("bare mutter lists no windows in the screen-share dialog (no org.gnome.Shell.Introspect): see recordsTheDisplayPickedInTheDesktopsDialog");
        if (m_desktop == Desktop::kde)
            QSKIP("the journey answers no dialog of KDE's ScreenCast portal");
        QProcess notes;
        QVERIFY(showWindow(notes, QStringLiteral("Journey notes")));
        hideChatPanel();
        openMenu();
        QVERIFY(clickWhenShown(QStringLiteral("Record"), label));
        QVERIFY(clickWhenShown(QRegularExpression(QStringLiteral("^Journey notes")), QStringLiteral("list item")));
        QVERIFY(clickWhenShown(QStringLiteral("Share")));

        // The toolbar counts the seconds of the recording.
        QVERIFY(waitUntil([this] { return isShown(m_ui->find(QRegularExpression(QStringLiteral("^0?0:0[1-9]$")), label)); }));
        std::optional<AccessibleUi::Place> stop;
        const QRegularExpression elapsed(QStringLiteral("^0?0:\\d\\d$"));
        QVERIFY(waitUntil([&] { return isShown(stop = m_ui->findAfter(elapsed, QStringLiteral("push button"))); }));
        QVERIFY(clickAt(*stop));

        // The backend made a capture, its page opened, and the upload arrives whole.
        expectUploadedWhole(1);
        notes.terminate();
        notes.waitForFinished();
    }

    // Without a tray the recording shortcut's fallback command starts it; the desktop's dialog picks
    // the display.
    void recordsTheDisplayPickedInTheDesktopsDialog()
    {
        if (m_desktop != Desktop::gnome)
            QSKIP("the display is picked in the GNOME portal's dialog; elsewhere the journey picks a window");
        hideChatPanelIfShown();
        ScreenShareDialog dialog(ScreenShareDialog::Answer::shareMonitor);
        QCOMPARE(m_installed.run(m_installed.prefix() + QStringLiteral("/bin/corvane"), {QStringLiteral("--toggle-recording")}), 0);
        QVERIFY(waitUntil([this] { return isShown(m_ui->find(QRegularExpression(QStringLiteral("^0?0:0[1-9]$")), label)); }));
        QCOMPARE(dialog.answered(), 1);
        std::optional<AccessibleUi::Place> stop;
        const QRegularExpression elapsed(QStringLiteral("^0?0:\\d\\d$"));
        QVERIFY(waitUntil([&] { return isShown(stop = m_ui->findAfter(elapsed, QStringLiteral("push button"))); }));
        QVERIFY(clickAt(*stop));
        expectUploadedWhole(1);
    }

    void meetingWindowOpensTheMenuWithTheConsentPromptAndCaptureRecordsIt()
    {
        if (m_desktop == Desktop::gnome)
            QSKIP("bare mutter lists no windows in the screen-share dialog: see meetingPromptOpensAtTheTopRightWithoutATray");
        if (m_desktop == Desktop::kde)
            QSKIP("the journey answers no dialog of KDE's ScreenCast portal");
        QProcess meeting;
        QVERIFY(showWindow(meeting, QStringLiteral("Zoom Meeting")));
        QVERIFY(waitUntil([this] { return isShown(m_ui->find(QStringLiteral("Do you want to capture this meeting?"), label)); }));
        QVERIFY(clickWhenShown(QStringLiteral("Capture")));
        // The meeting's window is recorded without the picker.
        QVERIFY(waitUntil([this] { return isShown(m_ui->find(QRegularExpression(QStringLiteral("^0?0:0[1-9]$")), label)); }));
        QVERIFY(!m_ui->find(QStringLiteral("Share")).has_value());
        std::optional<AccessibleUi::Place> stop;
        const QRegularExpression elapsed(QStringLiteral("^0?0:\\d\\d$"));
        QVERIFY(waitUntil([&] { return isShown(stop = m_ui->findAfter(elapsed, QStringLiteral("push button"))); }));
        QVERIFY(clickAt(*stop));
        expectUploadedWhole(2);
        meeting.terminate();
        meeting.waitForFinished();
    }

    // Without a tray the menu opens by itself for a meeting, at the top right of the screen. Bare
    // mutter lists no windows in the desktop's dialog, so the user can only cancel it there.
    void meetingPromptOpensAtTheTopRightWithoutATray()
    {
        if (hasTray())
            QSKIP("with a tray the prompt opens below its icon: see meetingWindowOpensTheMenuWithTheConsentPromptAndCaptureRecordsIt");
        hideChatPanelIfShown();
        QProcess meeting;
        QVERIFY(showWindow(meeting, QStringLiteral("Zoom Meeting")));
        std::optional<AccessibleUi::Place> prompt;
        QVERIFY(waitUntil([&] { return isShown(prompt = m_ui->find(QStringLiteral("Do you want to capture this meeting?"), label)); }));
        const QRect menu = m_places.geometry(windowOfSize(prompt->windowSize));
        QVERIFY2(menu.top() < 40 && m_places.screenSize().width() - 1 - menu.right() < 40,
                 qPrintable(QStringLiteral("menu at %1,%2 %3x%4").arg(menu.x()).arg(menu.y()).arg(menu.width()).arg(menu.height())));

        ScreenShareDialog dialog(ScreenShareDialog::Answer::cancel);
        QSignalSpy answered(&dialog, &ScreenShareDialog::answeredChanged);
        QVERIFY(clickWhenShown(QStringLiteral("Capture")));
        QVERIFY(answered.wait(timeoutMilliseconds));
        // Cancelled: no recording starts, and the next meeting prompts again.
        QVERIFY(waitUntil([this] { return !isShown(m_ui->find(QStringLiteral("Do you want to capture this meeting?"), label)); }));
        QVERIFY(!isShown(m_ui->find(QRegularExpression(QStringLiteral("^0?0:\\d\\d$")), label)));
        meeting.terminate();
        meeting.waitForFinished();
    }

    void settingsRecordANewChatShortcutAndSwitchTheLocalBackend()
    {
        hideChatPanelIfShown();
        openMenu();
        QVERIFY(clickWhenShown(QStringLiteral("Settings…"), label));
        // The recorder takes the next keys as the chat shortcut, and they then toggle the panel.
        QVERIFY(clickWhenShown(QStringLiteral("Alt+Space"), label));
        QVERIFY(clickWhenShown(QStringLiteral("Type shortcut"), label, false));
        QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}), 0);
        QVERIFY(clickWhenShown(QStringLiteral("Ctrl+Alt+K"), label, false));
        if (m_desktop == Desktop::gnome) {
            // GNOME runs the program's command on the keys that the user adds to its shortcuts.
            QVERIFY(clickWhenShown(QStringLiteral("Add to GNOME's keyboard shortcuts")));
            QVERIFY(clickWhenShown(QStringLiteral("Added to GNOME's keyboard shortcuts"), QStringLiteral("push button"), false));
            const QString chat = GnomeCustomKeybindings::pathOf(QStringLiteral("corvane-toggleChat"));
            QCOMPARE(gnomeSetting(QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"), QStringLiteral("custom-keybindings")),
                     QStringLiteral("['%1', '%2']").arg(chat, GnomeCustomKeybindings::pathOf(QStringLiteral("corvane-startRecording"))));
            const QString binding = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + chat;
            QCOMPARE(gnomeSetting(binding, QStringLiteral("binding")), QStringLiteral("'<Control><Alt>k'"));
            const QString command = gnomeSetting(binding, QStringLiteral("command"));
            QVERIFY2(command.endsWith(QLatin1String("corvane --toggle-chat'")), qPrintable(command));
            QCOMPARE(m_installed.run(QStringLiteral("sh"), {QStringLiteral("-c"), command.mid(1, command.size() - 2)}), 0);
        } else if (m_desktop == Desktop::kde) {
            // KDE binds the new keys under a name of their own.
            m_kdeChatShortcut = QStringLiteral("toggleChat@CTRL+ALT+k");
            QVERIFY2(KdeGlobalAccelerators::waitForShortcut(m_kdeChatShortcut, timeoutMilliseconds), "KDE never bound the new chat shortcut");
            toggleChat();
        } else {
            QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}), 0);
        }
        QVERIFY(waitUntil([this] { return isShown(chatInput()); }));

        // The test's backend runs on a port of its own, so the localhost switch starts off: on, it
        // points the program at the local development address; off again, at no stored address.
        const QString switchName = QStringLiteral("Localhost API (internal only)");
        QCOMPARE(serverHostSetting(), m_installed.serverHost());
        QVERIFY(clickWhenShown(switchName, QString()));
        QVERIFY(waitUntil([&] { return serverHostSetting() == QStringLiteral("http://127.0.0.1:3000"); }));
        QVERIFY(clickWhenShown(switchName, QString()));
        QVERIFY(waitUntil([&] { return serverHostSetting().isEmpty(); }));
    }

    void cleanupTestCase()
    {
        m_menuMeeting.terminate();
        m_menuMeeting.waitForFinished();
    }

private:
    // The tray's menu opens below the icon, on its side of the screen, and shows the panel.
    void showChatFromTheMenu()
    {
        QVERIFY(m_trayIcon != XCB_NONE);
        openMenu();
        std::optional<AccessibleUi::Place> showItem;
        QVERIFY(waitUntil([&] { return isShown(showItem = m_ui->find(QStringLiteral("Show Corvane"), label)); }));
        const QRect menu = m_places.geometry(windowOfSize(showItem->windowSize));
        const QRect icon = m_places.geometry(m_trayIcon);
        QVERIFY2(menu.top() >= icon.bottom() && menu.top() - icon.bottom() < 40 && menu.left() <= icon.right()
                     && menu.right() >= icon.left(),
                 qPrintable(QStringLiteral("menu at %1,%2 %3x%4").arg(menu.x()).arg(menu.y()).arg(menu.width()).arg(menu.height())));
        QVERIFY(clickAt(*showItem));
    }

    // A window of another application, for choosing and recording. Not one of the test's own: the
    // program reads the frontmost application's accessibility tree while the test reads the
    // program's, and two processes waiting on each other's answers would stall both.
    bool showWindow(QProcess &window, const QString &title)
    {
        window.start(QStringLiteral(CORVANE_TEST_ACCESSIBLE_WINDOW), {QStringLiteral("journey-window"), title});
        return window.waitForStarted()
               && InstalledProgramFixture::xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                           u'^' + QRegularExpression::escape(title) + u'$'}) == 0;
    }

    // What the browser was asked to open, a line each.
    QByteArray openedInBrowser() const { return InstalledProgramFixture::readFile(m_installed.openedInBrowserFile()); }

    QString serverHostSetting() const
    {
        return QSettings(m_installed.settingsFile(), QSettings::IniFormat).value(QStringLiteral("CorvaneServerHost")).toString();
    }

    // Clear empties the thread that an earlier journey left, so that its buttons and fields are gone.
    bool startNewThread()
    {
        if (isShown(m_ui->find(QStringLiteral("Clear"), QStringLiteral("push button"))) && !clickWhenShown(QStringLiteral("Clear")))
            return false;
        return waitUntil([this] { return !isShown(m_ui->find(QStringLiteral("Copy"), QStringLiteral("push button"))); });
    }

    void hideChatPanelIfShown()
    {
        if (isShown(chatInput()))
            hideChatPanel();
    }

    // Without a tray the menu opens by itself only for a meeting that starts: the prompt's Cancel
    // leaves the menu's items, and the meeting's window stays until the test ends. A meeting of
    // its own kind, since the program may not have seen the journey's last meeting end yet.
    void openMenu()
    {
        if (hasTray()) {
            QVERIFY(clickAt(m_places.geometry(m_trayIcon).center()));
            return;
        }
        QVERIFY2(m_menuMeeting.state() == QProcess::NotRunning, "the menu opens for a meeting once");
        QVERIFY(showWindow(m_menuMeeting, QStringLiteral("Meet - abc-defg-hij")));
        QVERIFY(clickWhenShown(QStringLiteral("Cancel")));
    }

    // A GNOME setting as its own tool prints it, from the user's settings file.
    QString gnomeSetting(const QString &schema, const QString &key)
    {
        QProcess gsettings;
        gsettings.setProcessEnvironment(m_installed.environment());
        gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
        if (!gsettings.waitForFinished(timeoutMilliseconds) || gsettings.exitCode() != 0)
            return {};
        return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    }

    QStringList recordingsInDocuments() const
    {
        return QDir(m_documents).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
    }

    // The capture's page was opened and its upload holds every byte of the newest recording.
    void expectUploadedWhole(int captureNumber)
    {
        const QString capture = QStringLiteral("capture-%1").arg(captureNumber);
        const QByteArray capturePage = (m_installed.serverHost() + QStringLiteral("/captures/") + capture).toUtf8();
        QVERIFY(waitUntil([&] { return openedInBrowser().contains(capturePage); }));
        const QString uploaded = m_installed.storageFolder() + QStringLiteral("/recordings/") + capture + QStringLiteral(".mp4");
        QDir().mkpath(QFileInfo(uploaded).absolutePath());
        m_files.addPath(QFileInfo(uploaded).absolutePath());
        QString recording;
        QVERIFY(waitUntil([&] {
            if (QFile::exists(uploaded) && !m_files.files().contains(uploaded))
                m_files.addPath(uploaded);
            const QStringList recordings = recordingsInDocuments();
            if (recordings.isEmpty())
                return false;
            recording = QDir(m_documents).filePath(recordings.constLast());
            const QByteArray bytes = InstalledProgramFixture::readFile(recording);
            return !bytes.isEmpty() && InstalledProgramFixture::readFile(uploaded) == bytes;
        }));
        QVERIFY(InstalledProgramFixture::readFile(recording).mid(4, 4) == "ftyp");
    }

    // Checks again on every change of the program's windows, accessible tree or files. Reading the
    // tree can deliver change events itself: one that comes while the condition is checked has it
    // checked again rather than being lost.
    bool waitUntil(const std::function<bool()> &condition)
    {
        const QDeadlineTimer deadline(timeoutMilliseconds);
        QEventLoop loop;
        bool changed = false;
        const auto wake = [&] {
            changed = true;
            loop.quit();
        };
        QTimer expiry;
        expiry.setSingleShot(true);
        connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(m_ui.get(), &AccessibleUi::changed, &loop, wake);
        connect(&m_windows, &X11WindowWatcher::mapped, &loop, wake);
        connect(&m_windows, &X11WindowWatcher::unmapped, &loop, wake);
        connect(&m_browserWatcher, &QFileSystemWatcher::fileChanged, &loop, wake);
        connect(&m_files, &QFileSystemWatcher::fileChanged, &loop, wake);
        connect(&m_files, &QFileSystemWatcher::directoryChanged, &loop, wake);
        for (;;) {
            changed = false;
            if (condition())
                return true;
            if (deadline.hasExpired()) {
                qWarning().noquote() << "shown:\n" << m_ui->describe().join(u'\n');
                for (xcb_window_t window : std::as_const(m_shownWindows))
                    qWarning() << "window" << window << m_places.geometry(window);
                return false;
            }
            if (!changed) {
                expiry.start(std::max<qint64>(1, deadline.remainingTime()));
                loop.exec();
            }
        }
    }

    // Shown means in the tree and mapped on the display, whichever comes last.
    template<typename Name>
    bool clickWhenShown(const Name &name, const QString &roleName = QStringLiteral("push button"), bool click = true)
    {
        std::optional<AccessibleUi::Place> place;
        if (!waitUntil([&] { return isShown(place = m_ui->find(name, roleName)); }))
            return false;
        return !click || clickAt(*place);
    }

    // Among equally named elements, the one in a shown window (the panel's hidden items keep
    // their names).
    bool clickWhenShown(const QString &name, const QString &roleName = QStringLiteral("push button"), bool click = true)
    {
        std::optional<AccessibleUi::Place> place;
        const auto findShown = [&] {
            for (const AccessibleUi::Place &candidate : m_ui->findAll(name, roleName)) {
                if (isShown(candidate))
                    place = candidate;
            }
            return place.has_value();
        };
        if (!waitUntil(findShown))
            return false;
        return !click || clickAt(*place);
    }

    // The program's shown window of that size, the latest shown first.
    xcb_window_t windowOfSize(const QSize &size) const
    {
        for (auto window = m_shownWindows.crbegin(); window != m_shownWindows.crend(); ++window) {
            if (m_places.geometry(*window).size() == size)
                return *window;
        }
        return XCB_NONE;
    }

    bool clickAt(const AccessibleUi::Place &place)
    {
        const xcb_window_t window = windowOfSize(place.windowSize);
        if (window == XCB_NONE) {
            qWarning() << "no shown window of size" << place.windowSize;
            return false;
        }
        return clickAt(m_places.geometry(window).topLeft() + place.inWindow.center());
    }

    // Typed as a user would, whatever modifier an earlier test on this display may have left down.
    static bool typeText(const QString &text)
    {
        return InstalledProgramFixture::xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                                                 QStringLiteral("30"), text})
               == 0;
    }

    bool clickAt(const QPoint &center)
    {
        return InstalledProgramFixture::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(center.x()),
                                                 QString::number(center.y()), QStringLiteral("click"), QStringLiteral("1")})
               == 0;
    }

    std::optional<AccessibleUi::Place> chatInput() const
    {
        return m_ui->find(QStringLiteral("Message Corvane"), QStringLiteral("text"));
    }

    // The panel opens on its own a moment after the launch; hidden, the menu is the way back to it.
    void hideChatPanel()
    {
        QVERIFY(waitUntil([this] { return isShown(chatInput()); }));
        toggleChat();
        QVERIFY(waitUntil([this] { return !isShown(chatInput()); }));
    }

    // The chat shortcut, pressed the desktop's way: X key grabs on X11; on KDE the accelerator
    // service holds the portal's shortcuts and keys from XWayland never reach it; on GNOME the
    // desktop's custom keybinding runs the program's fallback command.
    void toggleChat()
    {
        switch (m_desktop) {
        case Desktop::x11:
            QCOMPARE(InstalledProgramFixture::xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}), 0);
            break;
        case Desktop::kde: {
            const QString component = KdeGlobalAccelerators::shortcutsComponent();
            QVERIFY2(!component.isEmpty(), "KDE has no component for the program's shortcuts");
            QString error;
            QVERIFY2(KdeGlobalAccelerators::invoke(component, m_kdeChatShortcut, &error), qPrintable(error));
            break;
        }
        case Desktop::gnome:
            QCOMPARE(m_installed.run(m_installed.prefix() + QStringLiteral("/bin/corvane"), {QStringLiteral("--toggle-chat")}), 0);
            break;
        }
    }

    bool hasTray() const { return m_desktop != Desktop::gnome; }

    bool isShown(const std::optional<AccessibleUi::Place> &place) const
    {
        return place && windowOfSize(place->windowSize) != XCB_NONE;
    }

    const Desktop m_desktop = testDesktop();
    QString m_kdeChatShortcut = QStringLiteral("toggleChat");
    InstalledProgramFixture m_installed{QStringLiteral("tst_userjourneys")};
    QString m_documents;
    QFileSystemWatcher m_browserWatcher;
    // The Documents folder and the backend's uploads.
    QFileSystemWatcher m_files;
    X11WindowWatcher m_windows;
    WindowPlaces m_places;
    std::unique_ptr<AccessibleUi> m_ui;
    SecretServiceKeychain m_keychain;
    xcb_window_t m_trayIcon = XCB_NONE;
    // The meeting whose prompt opens the menu where no tray does.
    QProcess m_menuMeeting;
    QList<xcb_window_t> m_shownWindows;
};

QTEST_MAIN(TestUserJourneys)
#include "tst_userjourneys.moc"
