/*
 * Writes a "user" and a "system" tree of desktop entries into a temporary folder, once for the
 * whole run, and checks which icon DesktopEntryApplicationIcons finds for an application
 * identifier. Each icon is a single solid colour, so one pixel of the result tells which entry,
 * and which group in it, was read.
 */
#include "platform/workspace/linux/DesktopEntryApplicationIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Desktop entries in folders of the test's own, with icons given as file paths.
class ApplicationIconsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheEntryForTheIdentifier_data();
    void findsTheEntryForTheIdentifier();

private:
    QString writeIcon(const QString &name, QColor color);
    void writeEntry(const QString &directory, const QString &relativePath, const QByteArray &body);

    QTemporaryDir m_root;
};

QString ApplicationIconsTest::writeIcon(const QString &name, QColor color)
{
    // Twice the size that the test asks for, so the result has to be scaled; with one colour
    // throughout, scaling leaves the middle pixel unchanged.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = m_root.filePath(name);
    image.save(path);
    return path;
}

void ApplicationIconsTest::writeEntry(const QString &directory, const QString &relativePath, const QByteArray &body)
{
    const QString path = QDir(m_root.filePath(directory)).filePath(relativePath);
    // The relative path may hold a folder, as in "vendor/editor.desktop", which has to exist
    // before the file can be opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure this returns from the helper only; the caller goes on, with the test already
    // marked as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
}

void ApplicationIconsTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QByteArray red = writeIcon("red.png", Qt::red).toUtf8();
    const QByteArray blue = writeIcon("blue.png", Qt::blue).toUtf8();
    const QByteArray green = writeIcon("green.png", Qt::green).toUtf8();
    writeEntry("user", "figma-linux.desktop", "[Desktop Entry]\nName=Figma\nIcon=" + red + "\n");
    // The green icon belongs to an action of the entry, not to the entry: a lookup that let the
    // later Icon line win would give green where blue is expected.
    writeEntry("user", "vendor/editor.desktop",
               "[Desktop Entry]\nName=Editor\nIcon=" + blue + "\nStartupWMClass=Org.Example.Editor\n[Desktop Action new]\nIcon=" + green + "\n");
    // The user's own entry hides the system's one.
    writeEntry("system", "figma-linux.desktop", "[Desktop Entry]\nIcon=" + green + "\n");
    writeEntry("system", "org.example.NoIcon.desktop", "[Desktop Entry]\nName=Nothing\n");
}

void ApplicationIconsTest::findsTheEntryForTheIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QColor>("color");
    QTest::newRow("through the identifier table") << "com.figma.Desktop" << QColor(Qt::red);
    // A desktop file id joins the folders below the root with dashes, so "vendor/editor.desktop"
    // becomes "vendor-editor".
    QTest::newRow("by the id in a subfolder") << "vendor-editor" << QColor(Qt::blue);
    QTest::newRow("by its window class") << "Org.Example.Editor" << QColor(Qt::blue);
    // An invalid colour stands for "no icon" in this table.
    QTest::newRow("entry without icon") << "org.example.NoIcon" << QColor();
    QTest::newRow("no entry") << "org.example.Missing" << QColor();
}

void ApplicationIconsTest::findsTheEntryForTheIdentifier()
{
    QFETCH(QString, identifier);
    QFETCH(QColor, color);
    // The order gives the precedence: with the user folder first, figma-linux gives red, not the
    // system entry's green.
    DesktopEntryApplicationIcons icons({m_root.filePath("user"), m_root.filePath("system")});
    const QImage icon = icons.icon(identifier, QSize(16, 16));
    if (!color.isValid()) {
        QVERIFY(icon.isNull());
        return;
    }
    QCOMPARE(icon.size(), QSize(16, 16));
    QCOMPARE(icon.pixelColor(8, 8), color);
}

QTEST_MAIN(ApplicationIconsTest)
#include "tst_applicationicons.moc"
