/*
 * Builds the test's surroundings in three steps, each leaning on the one before: the chosen prefix
 * tells which backend binary to start, the address that backend prints goes into the user's
 * settings file, and the environment put together last is handed to the processes of run() and
 * startProgram(). A step that fails stops the chain with a warning, so startProgram() makes sense
 * only after setUp() has returned true. Configuration, data, uploads and the browser's log share
 * one temporary folder.
 */
#include "InstalledProgramFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

// Bounds the wait for the backend's first output and each run() separately, not the setup as a
// whole.
constexpr int timeoutMilliseconds = 30000;
const QString applicationId = QStringLiteral(CORVANE_APPLICATION_ID);

bool failed(const QString &step)
{
    qWarning().noquote() << "cannot set up the installed program:" << step;
    return false;
}

} // namespace

InstalledProgramFixture::InstalledProgramFixture(const QString &testName) : m_testName(testName) {}

QString InstalledProgramFixture::installedPrefix()
{
    return qEnvironmentVariable("CORVANE_TEST_INSTALLED_PREFIX");
}

InstalledProgramFixture::~InstalledProgramFixture()
{
    // The program ends first, so that the backend is still there while it shuts down. Both are
    // waited for here, before m_root goes and takes their folders with it.
    for (QProcess *process : {&m_program, &m_backend}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished();
        }
    }
}

bool InstalledProgramFixture::setUp()
{
    return install() && startBackend() && makeUser();
}

bool InstalledProgramFixture::install()
{
    if (!m_root.isValid())
        return failed(QStringLiteral("no temporary folder"));
    m_prefix = installedPrefix();
    // Looks at the program alone; a prefix without corvane-devserver comes to light in
    // startBackend().
    if (!m_prefix.isEmpty())
        return QFileInfo(m_prefix + QStringLiteral("/bin/corvane")).isExecutable() || failed(m_prefix + QStringLiteral("/bin/corvane"));
    m_prefix = path(QStringLiteral("prefix"));
    // execute() gives a negative number when cmake cannot be started or crashes, so the comparison
    // with 0 covers that as well.
    if (QProcess::execute(QStringLiteral(CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(CORVANE_BINARY_DIR), QStringLiteral("--prefix"), m_prefix})
        != 0)
        return failed(QStringLiteral("cmake --install"));
    return true;
}

bool InstalledProgramFixture::startBackend()
{
    m_backend.start(m_prefix + QStringLiteral("/bin/corvane-devserver"),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storageFolder()});
    if (!m_backend.waitForReadyRead(timeoutMilliseconds))
        return failed(QStringLiteral("the backend did not start"));
    m_serverHost = QString::fromUtf8(m_backend.readLine().trimmed()).section(u' ', -1);
    if (!m_serverHost.startsWith(u"http://127.0.0.1:"))
        return failed(QStringLiteral("the backend listens on ") + m_serverHost);
    return true;
}

QString InstalledProgramFixture::settingsFile() const
{
    return configFolder() + u'/' + applicationId + QStringLiteral(".conf");
}

bool InstalledProgramFixture::makeUser()
{
    const QString data = path(QStringLiteral("data"));
    // Starts from the session's variables, so the display and the runtime folder stay reachable;
    // the lines below replace what must belong to the test's user.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_prefix + QStringLiteral("/share:/usr/share"));
    // The xdg tools look at this variable to pick a desktop's own way of storing handlers; without
    // it they are steered towards the generic one.
    m_environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    m_environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // A program installed for real runs from its own prefix and needs no marker.
    if (installedPrefix().isEmpty())
        m_environment.insert(QStringLiteral("XPC_SERVICE_NAME"), m_testName);
    if (!writeFile(settingsFile(), "[General]\nCorvaneServerHost=" + m_serverHost.toUtf8() + "\n"))
        return failed(settingsFile());

    const QString browser = path(QStringLiteral("browser"));
    // The log exists, empty, before anything is opened, and the script appends to it. The
    // permissions replace the file's whole set, hence reading and writing are named next to
    // execution.
    if (!writeFile(openedInBrowserFile(), {})
        || !writeFile(browser, "#!/bin/sh\necho \"$1\" >> '" + openedInBrowserFile().toUtf8() + "'\n",
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !writeFile(data + QStringLiteral("/applications/test-browser.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser.toUtf8() + " %u\n"))
        return failed(QStringLiteral("the browser"));
    for (const char *scheme : {"http", "https"}) {
        // Goes through run() for the user's environment, so that the handler is registered for
        // that user and not for the session's.
        if (run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("test-browser.desktop"),
                                             QStringLiteral("x-scheme-handler/") + QLatin1String(scheme)})
            != 0)
            return failed(QStringLiteral("the browser's URL handler"));
    }
    // What run.sh does: Corvane handles corvane:// links.
    if (run(QStringLiteral("xdg-mime"),
            {QStringLiteral("default"), applicationId + QStringLiteral(".desktop"), QStringLiteral("x-scheme-handler/corvane")})
        != 0)
        return failed(QStringLiteral("the corvane:// handler"));
    return true;
}

bool InstalledProgramFixture::startProgram()
{
    m_program.setProcessEnvironment(m_environment);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(m_prefix + QStringLiteral("/bin/corvane"), {});
    // True once the process runs, which says nothing yet about its window.
    return m_program.waitForStarted();
}

int InstalledProgramFixture::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started. After a time-out the destructor of
    // QProcess kills what still runs.
    if (!process.waitForFinished(timeoutMilliseconds))
        return -1;
    return process.exitCode();
}

bool InstalledProgramFixture::writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions)
{
    // Opening a file for writing does not create the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

QByteArray InstalledProgramFixture::readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int InstalledProgramFixture::xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}
