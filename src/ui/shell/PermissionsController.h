#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// The permissions window's four columns and their Allow actions. Each Allow asks the desktop
// (Permissions); when asking again cannot help, an alert says what to do and, where the desktop has
// one, its settings page opens. Once all four are granted after an Allow, or when the window is
// handed over, the window closes itself on the next turn of the event loop.
//
// On Linux: screen recording is an X11 session that can be captured, or a Wayland session's
// ScreenCast portal; accessibility is AT-SPI switched on (Allow switches it on over the session
// bus); the microphone is a reachable audio source (Allow opens the sound settings when there is
// none); speech recognition is the recognizer's model installed (Allow says which package
// provides it).
//
// The window is handed over one turn after it is first shown; a window that is all granted by
// then closes at once.
class PermissionsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The window the view is shown in (a QWindow).
    Q_PROPERTY(QObject *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool hasScreenCaptureAccess READ hasScreenCaptureAccess NOTIFY statusChanged)
    Q_PROPERTY(bool hasAccessibilityAccess READ hasAccessibilityAccess NOTIFY statusChanged)
    Q_PROPERTY(bool hasMicrophoneAccess READ hasMicrophoneAccess NOTIFY statusChanged)
    Q_PROPERTY(bool hasSpeechRecognitionAccess READ hasSpeechRecognitionAccess NOTIFY statusChanged)

public:
    explicit PermissionsController(QObject *parent = nullptr);

    static inline const QString loggerCategory = QStringLiteral("PermissionsView");
    // The package whose acoustic model the speech recognizer needs.
    static inline const QString speechModelPackage = QStringLiteral("pocketsphinx-en-us");

    QWindow *window() const { return m_window; }
    void setWindow(QObject *window);
    bool hasScreenCaptureAccess() const { return m_hasScreenCaptureAccess; }
    bool hasAccessibilityAccess() const { return m_hasAccessibilityAccess; }
    bool hasMicrophoneAccess() const { return m_hasMicrophoneAccess; }
    bool hasSpeechRecognitionAccess() const { return m_hasSpeechRecognitionAccess; }

    Q_INVOKABLE void requestScreenCaptureAccess();
    Q_INVOKABLE void requestAccessibilityAccess();
    Q_INVOKABLE void requestMicrophoneAccess();
    Q_INVOKABLE void requestSpeechRecognitionAccess();
    // Reads the four statuses again (when the window is shown or comes to the front).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void closeWindowIfAllPermissionsGranted();
    // A press on the background: the window follows the pointer, as by its title bar.
    Q_INVOKABLE void moveWindow();
    Q_INVOKABLE void closeWindow();

signals:
    void windowChanged();
    void statusChanged();

private:
    void handOverWindow();

    QPointer<QWindow> m_window;
    // The window counts as the view's only once it is on screen, as a window the view draws in.
    bool m_isWindowHandedOver = false;
    QMetaObject::Connection m_windowShown;
    QMetaObject::Connection m_windowActivated;
    bool m_hasScreenCaptureAccess = false;
    bool m_hasAccessibilityAccess = false;
    bool m_hasMicrophoneAccess = false;
    bool m_hasSpeechRecognitionAccess = false;
    bool m_didAlreadyRequestScreenCaptureAccess = false;
    bool m_didAlreadyRequestAccessibilityAccess = false;
};
