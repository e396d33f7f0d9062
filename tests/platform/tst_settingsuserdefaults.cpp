/*
 * Checks that SettingsUserDefaults keeps texts in its file, by writing with one instance and
 * reading with another.
 */
#include "platform/storage/linux/SettingsUserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

class SettingsUserDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsTextsAcrossInstances()
    {
        const QTemporaryDir directory;
        const QString file = directory.filePath(QStringLiteral("settings.ini"));
        // This temporary is destroyed at the end of the statement, so the next instance can only
        // get the text from the file.
        SettingsUserDefaults(file).setString(QStringLiteral("CorvaneServerHost"), QStringLiteral("http://localhost:3000"));
        SettingsUserDefaults defaults(file);
        QCOMPARE(defaults.string(QStringLiteral("CorvaneServerHost")), std::optional<QString>(QStringLiteral("http://localhost:3000")));
        QCOMPARE(defaults.string(QStringLiteral("CorvaneLinkURL")), std::nullopt);
        defaults.setString(QStringLiteral("CorvaneLinkURL"), QString());
        QCOMPARE(defaults.string(QStringLiteral("CorvaneLinkURL")), std::optional<QString>(QString())); // empty is not absent
        defaults.remove(QStringLiteral("CorvaneServerHost"));
        // `defaults` still exists here, so the removal must reach a new instance without the old
        // one being destroyed first.
        QCOMPARE(SettingsUserDefaults(file).string(QStringLiteral("CorvaneServerHost")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(SettingsUserDefaultsTest)
#include "tst_settingsuserdefaults.moc"
