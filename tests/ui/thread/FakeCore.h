/*
 * Supplies chat state to the thread views without a real core. The caller pushes state in through
 * the setters, the views read it through the properties and their notify signals, and what they
 * call back is kept in public members to be inspected. Nothing flows from those calls into the
 * state, so a change that should follow one has to be set by the caller.
 */
#pragma once

#include "app/CoreMetaTypes.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

// The chat state of the application core under the same property names, recording the calls
// that the views make instead of talking to a server.
class FakeCore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString inputValue READ inputValue WRITE setInputValue NOTIFY inputValueChanged)
    Q_PROPERTY(QList<QUrl> screenshotUrls READ screenshotUrls WRITE setScreenshotUrls NOTIFY screenshotUrlsChanged)
    Q_PROPERTY(QList<Message> messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(QVariant streamingMessage READ streamingMessage WRITE setStreamingMessage NOTIFY streamingMessageChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting WRITE setIsSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QVariant currentActivity READ currentActivity WRITE setCurrentActivity NOTIFY currentActivityChanged)
    Q_PROPERTY(ActionResultMap actionResults READ actionResults WRITE setActionResults NOTIFY actionResultsChanged)
    Q_PROPERTY(IntegrationSpecMap integrationSpecs READ integrationSpecs WRITE setIntegrationSpecs NOTIFY integrationSpecsChanged)

public:
    QString inputValue() const { return m_inputValue; }
    // Like the other setters, stores and notifies without comparing, so setting the same value
    // again still makes bindings read it anew.
    void setInputValue(const QString &value) { m_inputValue = value; emit inputValueChanged(); }
    QList<QUrl> screenshotUrls() const { return m_screenshotUrls; }
    void setScreenshotUrls(const QList<QUrl> &urls) { m_screenshotUrls = urls; emit screenshotUrlsChanged(); }
    QList<Message> messages() const { return m_messages; }
    void setMessages(const QList<Message> &messages) { m_messages = messages; emit messagesChanged(); }
    QVariant streamingMessage() const { return m_streamingMessage; }
    void setStreamingMessage(const QVariant &message) { m_streamingMessage = message; emit streamingMessageChanged(); }
    bool isSubmitting() const { return m_isSubmitting; }
    void setIsSubmitting(bool value) { m_isSubmitting = value; emit isSubmittingChanged(); }
    QVariant currentActivity() const { return m_currentActivity; }
    void setCurrentActivity(const QVariant &activity) { m_currentActivity = activity; emit currentActivityChanged(); }
    ActionResultMap actionResults() const { return m_actionResults; }
    void setActionResults(const ActionResultMap &results) { m_actionResults = results; emit actionResultsChanged(); }
    IntegrationSpecMap integrationSpecs() const { return m_integrationSpecs; }
    void setIntegrationSpecs(const IntegrationSpecMap &specs) { m_integrationSpecs = specs; emit integrationSpecsChanged(); }

    // The entry is appended before the signal, so a slot on submitted() already finds it in
    // submissions. Input text, messages and isSubmitting stay as they were.
    Q_INVOKABLE void requestSubmit(bool isSuggestTools) { submissions.append(isSuggestTools); emit submitted(); }
    Q_INVOKABLE void toggleChatVisibility() { ++visibilityToggles; }
    // Records the intent alone; a result appears when the caller uses setActionResults().
    Q_INVOKABLE void requestExecuteActionIntent(const ActionIntent &intent) { executed.append(intent); }

    // One entry per call, in call order: a plain submit followed by one with tools leaves {false,
    // true}.
    QList<bool> submissions;
    int visibilityToggles = 0;
    QList<ActionIntent> executed;

signals:
    void inputValueChanged();
    void screenshotUrlsChanged();
    void messagesChanged();
    void streamingMessageChanged();
    void isSubmittingChanged();
    void currentActivityChanged();
    void actionResultsChanged();
    void integrationSpecsChanged();
    // Belongs to no property; it lets a caller wait for a submit.
    void submitted();

private:
    QString m_inputValue;
    QList<QUrl> m_screenshotUrls;
    QList<Message> m_messages;
    // Starts as an invalid QVariant, which QML sees as undefined.
    QVariant m_streamingMessage;
    bool m_isSubmitting = false;
    QVariant m_currentActivity;
    ActionResultMap m_actionResults;
    IntegrationSpecMap m_integrationSpecs;
};

// Inline because several sources may include this header. Each call draws a new id, so two
// messages with the same role and text remain distinct.
inline Message textMessage(MessageRole role, const QString &text, std::optional<bool> isSuggestTools = std::nullopt)
{
    Message message;
    message.id = QUuid::createUuid();
    message.role = role;
    message.content = QList<MessageContentPart>{{MessageContentPart::Text{text}}};
    // Left out, the flag stays unset, which differs from false.
    message.isSuggestTools = isSuggestTools;
    return message;
}
