#include "platform/reporting/linux/MessageBoxAlertPresenter.h"

#include "diagnostics/Log.h"
#include "platform/desktop/linux/DialogStacking.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

const QString category = QStringLiteral("MessageBoxAlertPresenter");

// A label wraps only between words and grows with its text: longer texts, or one with a longer
// unbroken run (an address, a token, a JSON body), go into a scrolling view of this size instead.
constexpr qsizetype longTextLength = 1000;
constexpr qsizetype longUnbrokenRun = 60;
constexpr QSize longTextViewSize(480, 240);
// What the log quotes of an alert's text.
constexpr qsizetype loggedTextLength = 200;

qsizetype longestUnbrokenRun(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

bool needsTextView(const QString &text)
{
    return text.size() > longTextLength || longestUnbrokenRun(text) > longUnbrokenRun;
}

QString alertKey(const AlertContent &alert)
{
    return QString::number(int(alert.style)) + u'\0' + alert.messageText + u'\0' + alert.informativeText + u'\0'
           + alert.buttons.join(u'\0');
}

QString loggedText(const AlertContent &alert)
{
    const QString text = alert.messageText + QStringLiteral(": ") + alert.informativeText;
    return text.size() > loggedTextLength ? text.left(loggedTextLength) + QChar(0x2026) : text;
}

// Puts the informative text into a read-only view that wraps anywhere and scrolls.
void showInScrollingView(QMessageBox &box, const QString &text)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label || !box.layout())
        return;
    auto *view = new QPlainTextEdit(&box);
    view->setObjectName(QStringLiteral("alertInformativeText"));
    view->setReadOnly(true);
    view->setPlainText(text);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the wrapped text, up to the view's height; a longer text scrolls.
    const int margins = 2 * int(view->document()->documentMargin()) + view->contentsMargins().top() + view->contentsMargins().bottom();
    const int textWidth = longTextViewSize.width() - 2 * int(view->document()->documentMargin())
                          - view->verticalScrollBar()->sizeHint().width();
    const int height = view->fontMetrics().boundingRect(QRect(0, 0, textWidth, 0), Qt::TextWrapAnywhere, text).height() + margins;
    if (height > longTextViewSize.height())
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setFixedSize(longTextViewSize.width(), std::min(longTextViewSize.height(), height));
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    view->setPalette(palette);
    delete box.layout()->replaceWidget(label, view);
    label->hide();
}

QMessageBox::Icon iconFor(AlertContent::Style style)
{
    switch (style) {
    case AlertContent::Style::Informational:
        return QMessageBox::Information;
    case AlertContent::Style::Critical:
        return QMessageBox::Critical;
    case AlertContent::Style::Warning:
        break;
    }
    return QMessageBox::Warning;
}

// QMessageBox reads a box closed by its window or by Escape as its escape button, which for a
// single button is that button: here both close the box with no button chosen.
class AlertBox final : public QMessageBox
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override { QDialog::closeEvent(event); }
};

} // namespace

int MessageBoxAlertPresenter::runModal(const AlertContent &alert)
{
    const QString key = alertKey(alert);
    if (const auto onScreen = m_repeatsOnScreen.find(key); onScreen != m_repeatsOnScreen.end()) {
        ++*onScreen;
        Log::info(QStringLiteral("runModal(_:) the same alert is on screen already, not shown again (")
                      + QString::number(*onScreen) + QStringLiteral(" so far): ") + loggedText(alert),
                  category);
        return noAnswer;
    }
    m_repeatsOnScreen.insert(key, 0);

    AlertBox box;
    box.setIcon(iconFor(alert.style));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // Alerts carry server text: no markup, no links. QMessageBox::setTextFormat reaches only the
    // main text, so every label is set.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);

    QList<QAbstractButton *> buttons;
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    for (const QString &title : titles)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    if (needsTextView(alert.informativeText))
        showInScrollingView(box, alert.informativeText);
    keepAboveFloatingWindows(box);

    box.exec();
    m_repeatsOnScreen.remove(key);
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? noAnswer : int(chosen);
}
