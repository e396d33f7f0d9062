// Renders the chat panel in its main states over a fake core and saves a PNG of each into the
// directory given as the only argument, in the light and the dark colour scheme, at the panel's
// narrowest width (the one it opens with) and at its widest.
#include "FakeCore.h"

#include "base/PlatformService.h"
#include "platform/desktop/fake/FakeClipboard.h"
#include "platform/workspace/fake/FakeApplicationIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// The ThreadView type created in main() comes from this statically linked module, which the engine
// finds through its plugin.
Q_IMPORT_QML_PLUGIN(Corvane_ThreadPlugin)

namespace {

// One reply that mixes block kinds: fenced code, a table with a right-aligned column, a list with
// tasks, a quote and a link. The empty lines between them end one block before the next starts.
const char *replyText = "Here is a function that adds two numbers:\n\n"
                        "```c\n#include <stdio.h>\n\n// Adds two integers.\nint add(int a, int b) {\n    return a + b;\n}\n```\n\n"
                        "| Input | Output |\n|---|---:|\n| 1, 2 | 3 |\n| 40, 2 | 42 |\n\n"
                        "- **Fast**: one instruction\n- *Portable*: plain C\n- [ ] add tests\n- [x] write it\n\n"
                        "> Keep it simple.\n\nSee [the docs](https://example.org) for `add()`.";

// Numbered steps around code, a table in an item, tasks, a nested quote, a long code line, a deep quote.
const char *structuresText = "Steps:\n\n"
                             "3. Install the tools:\n\n   ```sh\n   sudo apt-get install --no-install-recommends build-essential cmake ninja-build\n   ```\n"
                             "4. Check the versions:\n\n   | Tool | Version |\n   |---|---|\n   | cmake | 3.25<br>or later |\n"
                             "5. Done.\n\n"
                             "- [x] configured\n- [ ] built\n  - nested detail\n\n"
                             "```sh\ncmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build --parallel 6\n```\n\n"
                             "> A quoted remark with **emphasis**,\n> over two lines.\n>\n> > And a reply to it.\n\n"
                             "After the quote. ![](https://example.org/diagram.png)\n\n"
                             "> > > > > > > > > > > > Quoted twelve levels deep, still readable.";

// Runs the event loop for the whole time, so loading, layout and animations go on, which a sleep
// would stop.
void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The image has to stay on disk after this returns, since the views get its URL and load the file
// later.
QUrl writeSampleImage(const QString &directory, const QString &name, QColor color)
{
    QImage image(800, 500, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = QDir(directory).filePath(name);
    image.save(path);
    return QUrl::fromLocalFile(path);
}

// An assistant message that proposes one action. The integration key "demo" and the action key
// "post" passed by main() are the ones under which demoIntegration() files its specs; a different
// key would leave the intent without a matching spec.
Message withIntent(const QString &actionKey)
{
    Message message;
    message.id = QUuid::createUuid();
    message.role = MessageRole::Assistant;
    ActionIntent intent;
    intent.actionKey = actionKey;
    intent.integrationKey = QStringLiteral("demo");
    // The keys are those of the four inputs in demoIntegration(), so each input has a value to
    // show.
    intent.arguments = {{"text", JSONValue::fromString("Hello from Corvane")},
                        {"count", JSONValue::fromInteger(3)},
                        {"when", JSONValue::fromString("2024-06-03T10:00:00Z")},
                        {"channel", JSONValue::fromString("general")}};
    // Choices for the one input of type Dynamic; the argument "general" above is among their keys.
    intent.dynamicOptions = {{"channel", {{"general", "#general"}, {"random", "#random"}}}};
    message.actionIntents = QList<ActionIntent>{intent};
    message.content = QList<MessageContentPart>{{MessageContentPart::Text{"I can post this for you:"}}};
    return message;
}

// Two nested maps lead to the action: "demo" to the integration, then "post" to its action. The
// four inputs have four different types, two of them required and two optional.
IntegrationSpecMap demoIntegration()
{
    const auto input = [](const char *key, const char *name, BaseDataType type, bool required) {
        InputSpec spec;
        spec.key = QString::fromLatin1(key);
        spec.name = QString::fromLatin1(name);
        spec.displayType = type;
        spec.required = required;
        return spec;
    };
    ActionSpec action;
    action.name = QStringLiteral("Post a message");
    action.inputSchemas = {input("text", "Text", BaseDataType::Longtext, true), input("count", "Repeat", BaseDataType::Integer, false),
                           input("when", "Send at", BaseDataType::Datetime, false),
                           input("channel", "Channel", BaseDataType::Dynamic, true)};
    IntegrationSpec integration;
    integration.actions = {{"post", action}};
    return {{"demo", integration}};
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application and any window exist, since Qt Quick picks its backend when it
    // first needs one. The software backend draws without a GPU, so the program also runs where
    // there is none.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(output);
    FakeClipboard clipboard;
    // Declared after the fake it points to, and so removed before the fake is destroyed.
    PlatformService<Clipboard>::Installation clipboardInstallation(&clipboard);
    // The text editor's icon in the suggestions header: a plain sheet of paper.
    FakeApplicationIcons icons;
    QImage editorIcon(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the area around the sheet has to be cleared first.
    editorIcon.fill(Qt::transparent);
    {
        // The inner scope ends the painter, so drawing is finished before the icon is handed to
        // the fake.
        QPainter painter(&editorIcon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(250, 250, 250));
        painter.setPen(QPen(QColor(70, 110, 200), 4));
        // Centred in the 64 pixel square: 10 + 44 + 10 across and 4 + 56 + 4 down. The text lines
        // run from 18 to 46, which is 8 pixels inside the sheet on both sides.
        painter.drawRoundedRect(QRectF(10, 4, 44, 56), 6, 6);
        for (const int y : {20, 30, 40})
            painter.drawLine(18, y, 46, y);
    }
    // Must be the same id as in the activity of the first state, or that state shows no icon from
    // here.
    icons.setIcon(QStringLiteral("org.gnome.TextEditor"), editorIcon);
    PlatformService<ApplicationIcons>::Installation iconsInstallation(&icons);

    // The leading dot hides the samples on Unix, so they do not mix with the screenshots in the
    // same directory.
    const QUrl first = writeSampleImage(output, QStringLiteral(".sample-1.png"), QColor(90, 140, 220));
    const QUrl second = writeSampleImage(output, QStringLiteral(".sample-2.png"), QColor(230, 150, 60));

    // The name becomes part of the file name, so it has to be unique. prepare fills a new core
    // before the view exists, so the view starts with the complete state.
    struct State
    {
        const char *name;
        std::function<void(FakeCore &)> prepare;
    };
    const QList<State> states = {
        {"empty-with-suggestions", [](FakeCore &core) {
             // Sets no messages, which further down selects the height taken from the view and the
             // extra popover picture.
             core.setCurrentActivity(QVariant::fromValue(Activity(UnknownActivity{"org.gnome.TextEditor", "notes.txt - Text Editor"})));
         }},
        {"reply-with-code-table-list", [](FakeCore &core) {
             core.setMessages({textMessage(MessageRole::User, "Write an add function in C"),
                               textMessage(MessageRole::Assistant, QString::fromUtf8(replyText))});
         }},
        {"reply-with-markdown-structures", [](FakeCore &core) {
             core.setMessages({textMessage(MessageRole::User, "How do I build it?"),
                               textMessage(MessageRole::Assistant, QString::fromUtf8(structuresText))});
         }},
        {"reply-with-a-long-quote", [](FakeCore &core) {
             // Long enough to be shown in two views: the bar runs on where they meet.
             QString quote;
             // The bare ">" line after each paragraph keeps the empty line inside the quote, so
             // all 70 paragraphs form a single quote.
             for (int paragraph = 1; paragraph <= 70; ++paragraph)
                 quote += QStringLiteral("> Paragraph %1 of a long quoted passage.\n>\n").arg(paragraph);
             core.setMessages({textMessage(MessageRole::User, "Quote the whole text"),
                               textMessage(MessageRole::Assistant, quote + QStringLiteral("\nThat is all of it."))});
         }},
        {"input-with-screenshots", [&](FakeCore &core) {
             // The lambda captures first and second by reference; both outlive the list of states.
             core.setMessages({textMessage(MessageRole::User, "What is on my screen?")});
             core.setInputValue(QStringLiteral("And these two?"));
             core.setScreenshotUrls({first, second});
         }},
        {"action-card-editing", [](FakeCore &core) {
             core.setIntegrationSpecs(demoIntegration());
             core.setMessages({textMessage(MessageRole::User, "Post hello to general", true), withIntent("post")});
         }},
        {"action-card-result", [](FakeCore &core) {
             core.setIntegrationSpecs(demoIntegration());
             // Kept in a variable because the result below is filed under the clientID of the very
             // intent that is shown; a second call would build another message.
             const Message message = withIntent("post");
             core.setMessages({textMessage(MessageRole::User, "Post hello to general", true), message});
             core.setActionResults({{message.actionIntents->first().clientID,
                                     ActionResult{ActionResult::Success{{{"id", JSONValue::fromString("m-1042")},
                                                                         {"url", JSONValue::fromString("https://example.org/m/1042")},
                                                                         {"postedAt", JSONValue::fromString("2024-06-03T10:00:00Z")}}}}}});
         }},
    };

    // A failed picture is counted and the run goes on, so one broken state does not cost the
    // others.
    int failures = 0;
    // Two widths, two schemes and seven states give 28 pictures, and the popover adds one per
    // scheme, 30 in all.
    for (const int width : {440, 840}) {
        for (const bool dark : {false, true}) {
            QPalette palette;
            palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
            // Set before the view is created, so that it starts out in this scheme.
            QGuiApplication::setPalette(palette);
            for (const State &state : states) {
                // Each picture gets its own engine and core, so nothing carries over from the last
                // one. Locals are destroyed in reverse order: the view goes before the core it
                // reads and the engine that runs it.
                QQmlEngine engine;
                engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
                FakeCore core;
                state.prepare(core);
                QQmlComponent component(&engine);
                component.setData("import Corvane.Thread\nThreadView {}\n", QUrl());
                // Both values are wrapped as QObject pointers, so the capturer counts as given
                // although it is null.
                std::unique_ptr<QObject> object(component.createWithInitialProperties(
                    {{"core", QVariant::fromValue<QObject *>(&core)}, {"screenshotCapturer", QVariant::fromValue<QObject *>(nullptr)}}));
                auto *view = qobject_cast<QQuickItem *>(object.get());
                if (!view) {
                    qWarning("%s", qPrintable(component.errorString()));
                    ++failures;
                    continue;
                }
                QQuickWindow window;
                window.setColor(dark ? QColor(60, 60, 70) : QColor(200, 205, 215)); // what lies behind the panel
                view->setParentItem(window.contentItem());
                // Without messages the window takes the view's own height, but at least 120: 90
                // becomes 120, and 213.6 is cut to 213. With messages it is 640, and a longer
                // conversation does not fit whole.
                const int height = core.messages().isEmpty() ? qMax(120, int(view->implicitHeight())) : 640;
                window.resize(width, height);
                window.show();
                // Gives images, layout and animations time to settle; a grab right after show()
                // could catch a half-built view.
                wait(400);
                // For example empty-with-suggestions-440-dark.png.
                const QString file = QDir(output).filePath(QStringLiteral("%1-%2-%3.png").arg(state.name).arg(width).arg(dark ? "dark" : "light"));
                if (!window.grabWindow().save(file))
                    ++failures;
                // The capture-type popover, a window of its own below the chevron.
                if (width == 440 && core.messages().isEmpty()) {
                    // The popover is a window, not an item in the scene, so it is looked up among
                    // the view's QObject children.
                    auto *popover = view->findChild<QQuickWindow *>(QStringLiteral("captureTypePopover"));
                    // invokeMethod() returns false when there is no open() to call, which counts
                    // as a failure like a missing popover.
                    if (!popover || !QMetaObject::invokeMethod(popover, "open")) {
                        ++failures;
                        continue;
                    }
                    wait(400);
                    // The name holds no width, so a picture at a second width would overwrite the
                    // first; the check for 440 above prevents that.
                    const QString popoverFile = QDir(output).filePath(QStringLiteral("capture-type-popover-%1.png").arg(dark ? "dark" : "light"));
                    if (!popover->grabWindow().save(popoverFile))
                        ++failures;
                    popover->close();
                }
            }
        }
    }
    // The exit status tells a calling script whether every picture was made.
    return failures == 0 ? 0 : 1;
}
