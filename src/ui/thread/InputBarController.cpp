/*
 * Connects the input bar in QML to a core object that it reaches through property names and
 * invokable methods. The text, screenshots, messages and submitting state stay in the core and are
 * read from it when asked for; the state of speech input and of a running capture is held here.
 * Submitting and suggesting tools first end speech input, then call the core's requestSubmit. A
 * capture runs from startCapture() through an external process to finishCapture(), and m_process
 * marks it as under way.
 */
#include "ui/thread/InputBarController.h"

#include "app/CoreMetaTypes.h"
#include "capture/CaptureFiles.h"
#include "capture/SpeechRecognizer.h"
#include "diagnostics/DescribedError.h"
#include "diagnostics/Log.h"
#include "ui/thread/CoreBinding.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

InputBarController::InputBarController(QObject *parent)
    : QObject(parent),
      m_screenshotToolPath(QCoreApplication::applicationDirPath() + QStringLiteral("/corvane-screenshot"))
{
}

InputBarController::~InputBarController()
{
    // Disconnected first, so that the exit caused by kill() cannot call finishCapture() on an
    // object being destroyed. The wait ends after a second at the latest.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void InputBarController::setCore(QObject *core)
{
    if (core == m_core)
        return;
    // A former core that still lives must stop notifying this object. One already destroyed has
    // cleared the QPointer and taken its connections with it.
    if (m_core)
        disconnect(m_core, nullptr, this, nullptr);
    m_core = core;
    if (m_core) {
        CoreBinding::connectNotify(m_core, "inputValue", this, SIGNAL(inputValueChanged()));
        CoreBinding::connectNotify(m_core, "screenshotUrls", this, SIGNAL(screenshotUrlsChanged()));
        CoreBinding::connectNotify(m_core, "isSubmitting", this, SIGNAL(isSubmittingChanged()));
        CoreBinding::connectNotify(m_core, "messages", this, SIGNAL(messagesChanged()));
    }
    // Emitted for a null core too, since the values read through it change as well: the text and
    // lists become empty, isSubmitting and hasMessages false.
    emit coreChanged();
    emit inputValueChanged();
    emit screenshotUrlsChanged();
    emit isSubmittingChanged();
    emit messagesChanged();
}

void InputBarController::setInputValue(const QString &value)
{
    if (m_core && value != inputValue())
        m_core->setProperty("inputValue", value);
}

bool InputBarController::isSubmitting() const
{
    return m_core && m_core->property("isSubmitting").toBool();
}

bool InputBarController::hasMessages() const
{
    return m_core && !m_core->property("messages").value<QList<Message>>().isEmpty();
}

void InputBarController::setScreenshotToolPath(const QString &path)
{
    if (path == m_screenshotToolPath)
        return;
    m_screenshotToolPath = path;
    emit screenshotToolPathChanged();
}

SpeechRecognizer &InputBarController::speechRecognizer()
{
    if (!m_speechRecognizer) {
        m_speechRecognizer = std::make_unique<SpeechRecognizer>();
        // Every transcript replaces the input while speech input is on; a late one changes nothing.
        m_speechRecognizer->setOnTranscriptUpdate([self = QPointer<InputBarController>(this)](const QString &transcript) {
            // The core is looked up for each transcript, so one exchanged during speech input
            // receives the text that follows.
            if (self && self->m_isTranscribing && self->m_core)
                self->m_core->setProperty("inputValue", transcript);
        });
    }
    return *m_speechRecognizer;
}

QString InputBarController::inputValue() const
{
    return m_core ? m_core->property("inputValue").toString() : QString();
}

QList<QUrl> InputBarController::screenshotUrls() const
{
    return m_core ? m_core->property("screenshotUrls").value<QList<QUrl>>() : QList<QUrl>();
}

void InputBarController::setIsTranscribing(bool isTranscribing)
{
    if (isTranscribing == m_isTranscribing)
        return;
    m_isTranscribing = isTranscribing;
    emit isTranscribingChanged();
}

void InputBarController::submitInput()
{
    if (!m_core)
        return;
    // The keyboard's state now, so that Shift with a click on Submit counts as well as with Return.
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        // The break goes to the end of the text, wherever the cursor is, and speech input stays
        // on.
        m_core->setProperty("inputValue", inputValue() + u'\n');
        return;
    }
    // Ended before the submit, so that a later transcript cannot overwrite the input after the
    // core was asked to send it.
    stopTranscribing();
    QMetaObject::invokeMethod(m_core, "requestSubmit", Q_ARG(bool, false));
}

void InputBarController::suggestTools()
{
    if (!m_core)
        return;
    stopTranscribing();
    // Text already entered is sent as it stands; the phrase fills only an empty input.
    if (inputValue().isEmpty())
        m_core->setProperty("inputValue", QStringLiteral("Suggest tools"));
    QMetaObject::invokeMethod(m_core, "requestSubmit", Q_ARG(bool, true));
}

void InputBarController::stopTranscribing()
{
    if (!m_isTranscribing)
        return;
    // The flag falls after this call, so a transcript delivered during it still reaches the input.
    speechRecognizer().endTranscription();
    setIsTranscribing(false);
}

void InputBarController::toggleTranscription()
{
    if (m_isTranscribing) {
        stopTranscribing();
        return;
    }
    // Set before the recognizer starts, because its callback drops transcripts while the flag is
    // false.
    setIsTranscribing(true);
    speechRecognizer().beginTranscription();
}

QStringList InputBarController::screenshotToolArguments(const QString &captureType, const QString &path)
{
    if (captureType == u"window")
        return {QStringLiteral("-W"), QStringLiteral("-i"), QStringLiteral("-r"), path};
    return {QStringLiteral("-i"), QStringLiteral("-r"), path};
}

// Two screenshots in one second would share the timestamped name: the second gets a number.
QUrl InputBarController::freshScreenshotUrl()
{
    const QUrl url = timestampedFileURL(QStringLiteral("png"));
    const QFileInfo file(url.toLocalFile());
    QString path = file.filePath();
    // Counts up until a name is free: with shot.png and shot-2.png present, the result is
    // shot-3.png.
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = file.path() + u'/' + file.completeBaseName() + QStringLiteral("-%1.").arg(number) + file.suffix();
    return QUrl::fromLocalFile(path);
}

void InputBarController::startCapture()
{
    // One capture at a time: a call during a running one returns without a signal.
    if (!m_core || m_process)
        return;
    // The tool writes into Documents; without the folder it could only fail, and say nothing why.
    try {
        createDocumentsDirectory();
    } catch (const std::exception &error) {
        Log::report(QStringLiteral("startCapture() cannot take a screenshot: ") + describeError(error), loggerCategory, true);
        // The chat has not been toggled and no process exists yet, so only the end of the attempt
        // is announced.
        emit captureFinished();
        return;
    }
    // This is a toggle, not a "hide": finishCapture() must call it exactly once more to restore
    // the panel.
    QMetaObject::invokeMethod(m_core, "toggleChatVisibility");
    const QUrl file = freshScreenshotUrl();
    m_process = new QProcess(this);
    // The user selects in the tool meanwhile; the bar waits for its exit without blocking the
    // event loop, so the panel can hide and the rest of the window keeps drawing.
    connect(m_process, &QProcess::finished, this, [this, file](int exitCode, QProcess::ExitStatus status) {
        finishCapture(status == QProcess::NormalExit && exitCode == 0, file);
    });
    // A tool that cannot start never emits finished(), so its attempt ends here. A crash is
    // followed by finished() with CrashExit and is left to the handler above.
    connect(m_process, &QProcess::errorOccurred, this, [this, file](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishCapture(false, file);
    });
    // Sent before start(), which can report a failure before it returns, so that listeners see the
    // capture begin before it ends.
    emit isCapturingChanged();
    m_process->start(m_screenshotToolPath, screenshotToolArguments(m_captureType, file.toLocalFile()));
}

void InputBarController::finishCapture(bool succeeded, const QUrl &file)
{
    if (!m_process)
        return;
    // Deleted later because this runs inside one of the process's own signals. With the pointer
    // cleared, isCapturing() is already false when the signals below go out.
    m_process->deleteLater();
    m_process = nullptr;
    // A tool that exits with 0 but leaves no file adds no screenshot and logs nothing.
    if (!succeeded)
        Log::report(QStringLiteral("startCapture() failed to start region capture"), loggerCategory, false);
    else if (QFileInfo::exists(file.toLocalFile()) && m_core)
        m_core->setProperty("screenshotUrls", QVariant::fromValue(screenshotUrls() << file));
    if (m_core)
        QMetaObject::invokeMethod(m_core, "toggleChatVisibility");
    emit isCapturingChanged();
    emit captureFinished();
}

void InputBarController::selectCaptureType(const QString &type)
{
    // Every value but "window" becomes "region", an empty string included.
    const QString chosen = type == u"window" ? type : QStringLiteral("region");
    if (chosen == m_captureType)
        return;
    m_captureType = chosen;
    emit captureTypeChanged();
}

void InputBarController::clearThread()
{
    if (m_core)
        m_core->setProperty("messages", QVariant::fromValue(QList<Message>()));
}

void InputBarController::removeScreenshot(int index)
{
    QList<QUrl> urls = screenshotUrls();
    // Without a core the list is empty, so any index returns here and m_core is not null below.
    if (index < 0 || index >= urls.size())
        return;
    urls.removeAt(index);
    m_core->setProperty("screenshotUrls", QVariant::fromValue(urls));
}

bool InputBarController::isEditingText(const QObject *focusItem)
{
    // inherits() also matches derived classes, so the TextField and TextArea controls count, and
    // the names spare including Qt's private headers.
    return focusItem && (focusItem->inherits("QQuickTextEdit") || focusItem->inherits("QQuickTextInput"))
        && !focusItem->property("readOnly").toBool();
}
