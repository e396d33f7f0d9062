#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The build installed into a temporary prefix for a test on the test desktop (or a program installed
// beforehand, see installedPrefix()): the development
// backend running from it, and a user of its own whose settings point the program at that backend,
// whose desktop entries make Corvane the corvane:// handler, and whose browser only notes in a file
// what it was asked to open. The runtime folder stays the session's: the audio server and the
// single-instance socket live there. Ends the program and the backend when it goes.
class InstalledProgramFixture
{
public:
    // testName marks the installed program as started by a test, which lets it run from outside the
    // build's prefix.
    explicit InstalledProgramFixture(const QString &testName);
    ~InstalledProgramFixture();

    // The prefix of a program installed beforehand (CORVANE_TEST_INSTALLED_PREFIX, e.g. /usr for the
    // Debian package), which the fixture then uses instead of installing the build; empty when unset.
    static QString installedPrefix();

    // Installs, starts the backend and makes the user; false, with a warning, when a step fails.
    bool setUp();
    // Starts the installed program with the user's environment; its output goes to the test's.
    bool startProgram();

    QString path(const QString &name) const { return m_root.filePath(name); }
    QString prefix() const { return m_prefix; }
    QString configFolder() const { return path(QStringLiteral("config")); }
    // Where the backend keeps what is uploaded to it.
    QString storageFolder() const { return path(QStringLiteral("storage")); }
    QString serverHost() const { return m_serverHost; }
    QString settingsFile() const;
    // The browser's log: one line for every address it was asked to open.
    QString openedInBrowserFile() const { return path(QStringLiteral("browser-opened")); }
    QProcessEnvironment &environment() { return m_environment; }
    QProcess &program() { return m_program; }

    // Runs a program with the user's environment and returns its exit code, -1 when it hangs.
    int run(const QString &program, const QStringList &arguments) const;

    static bool writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions = {});
    static QByteArray readFile(const QString &path);
    static int xdotool(const QStringList &arguments);

private:
    bool install();
    bool startBackend();
    bool makeUser();

    QString m_testName;
    QTemporaryDir m_root;
    QString m_prefix;
    QString m_serverHost;
    QProcessEnvironment m_environment;
    QProcess m_backend;
    QProcess m_program;
};
