#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ScreenshotCapturer;

// The suggested prompts for the application the user works in, and the flow of one: a screenshot
// of that application, the prompt in the input, and a plain submission once the screenshot is
// attached (within two seconds).
class ActivitySuggestions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *core READ core WRITE setCore NOTIFY coreChanged)
    Q_PROPERTY(QObject *screenshotCapturer READ screenshotCapturer WRITE setScreenshotCapturer NOTIFY
                   screenshotCapturerChanged)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY activityChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY activityChanged)
    Q_PROPERTY(QString bundleID READ bundleID NOTIFY activityChanged)
    // {symbol, title, prompt} in display order.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY activityChanged)

public:
    static inline const QString loggerCategory = QStringLiteral("ActivitySuggestionsView");
    static inline const QString figmaBundleID = QStringLiteral("com.figma.Desktop");

    explicit ActivitySuggestions(QObject *parent = nullptr);

    QObject *core() const { return m_core; }
    void setCore(QObject *core);
    QObject *screenshotCapturer() const { return m_screenshotCapturer; }
    void setScreenshotCapturer(QObject *capturer);
    bool hasActivity() const;
    QString windowTitle() const;
    QString bundleID() const;
    QVariantList suggestions() const;

    static QVariantList suggestionsFor(const QString &bundleID);

    // Returns at once; the flow runs on in a task of its own.
    Q_INVOKABLE void submitSuggestion(const QString &prompt);
    QCoro::Task<void> runSuggestion(QString prompt, QString bundleID);

signals:
    void coreChanged();
    void screenshotCapturerChanged();
    void activityChanged();

private:
    QPointer<QObject> m_core;
    QPointer<QObject> m_screenshotCapturer;
};
