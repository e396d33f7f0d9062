#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class SpeechRecognizer;

// The input bar's behaviour: submitting (Shift adds a line break instead), suggested tools, speech
// input into the text, screenshots through the screenshot tool, clearing the thread and removing
// attachments. Reads and writes the core's inputValue, screenshotUrls and messages.
class InputBarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *core READ core WRITE setCore NOTIFY coreChanged)
    Q_PROPERTY(QString inputValue READ inputValue WRITE setInputValue NOTIFY inputValueChanged)
    Q_PROPERTY(QList<QUrl> screenshotUrls READ screenshotUrls NOTIFY screenshotUrlsChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY messagesChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    // "region" or "window".
    Q_PROPERTY(QString captureType READ captureType WRITE selectCaptureType NOTIFY captureTypeChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    // The screenshot tool; by default the helper installed beside the application.
    Q_PROPERTY(QString screenshotToolPath READ screenshotToolPath WRITE setScreenshotToolPath NOTIFY
                   screenshotToolPathChanged)

public:
    static inline const QString loggerCategory = QStringLiteral("ThreadInputView");

    explicit InputBarController(QObject *parent = nullptr);
    ~InputBarController() override;

    QObject *core() const { return m_core; }
    void setCore(QObject *core);
    QString inputValue() const;
    void setInputValue(const QString &value);
    QList<QUrl> screenshotUrls() const;
    bool isSubmitting() const;
    bool hasMessages() const;
    bool isTranscribing() const { return m_isTranscribing; }
    QString captureType() const { return m_captureType; }
    bool isCapturing() const { return m_process != nullptr; }
    QString screenshotToolPath() const { return m_screenshotToolPath; }
    void setScreenshotToolPath(const QString &path);

    // Made on first use and kept for the bar's life.
    SpeechRecognizer &speechRecognizer();

    Q_INVOKABLE void submitInput();
    Q_INVOKABLE void suggestTools();
    Q_INVOKABLE void toggleTranscription();
    Q_INVOKABLE void stopTranscribing();
    Q_INVOKABLE void startCapture();
    Q_INVOKABLE void selectCaptureType(const QString &type);
    Q_INVOKABLE void clearThread();
    Q_INVOKABLE void removeScreenshot(int index);
    // Whether Return edits the text of the item holding the focus (an editable text field or area).
    Q_INVOKABLE static bool isEditingText(const QObject *focusItem);

    // The tool's arguments for a capture type and file.
    static QStringList screenshotToolArguments(const QString &captureType, const QString &path);

signals:
    void coreChanged();
    void inputValueChanged();
    void screenshotUrlsChanged();
    void isSubmittingChanged();
    void messagesChanged();
    void isTranscribingChanged();
    void captureTypeChanged();
    void isCapturingChanged();
    void screenshotToolPathChanged();
    // After each screenshot attempt, once the panel is shown again.
    void captureFinished();

private:
    void setIsTranscribing(bool isTranscribing);
    void finishCapture(bool succeeded, const QUrl &file);
    static QUrl freshScreenshotUrl();

    QPointer<QObject> m_core;
    bool m_isTranscribing = false;
    QString m_captureType = QStringLiteral("region");
    QString m_screenshotToolPath;
    std::unique_ptr<SpeechRecognizer> m_speechRecognizer;
    QProcess *m_process = nullptr;
};
