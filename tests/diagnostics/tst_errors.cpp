/*
 * Checks that describeError() gives a readable text for an error, whether it is handed the
 * exception itself or an exception_ptr.
 */
#include "diagnostics/CorvaneUnauthenticatedError.h"
#include "diagnostics/TextError.h"

#include <QTest>

class ErrorsTest : public QObject
{
    Q_OBJECT

private slots:
    void caughtErrorsDescribeThemselves()
    {
        try {
            throw TextError(QStringLiteral("can't encode local image to JSON; upload first"));
        } catch (const std::exception &error) {
            QCOMPARE(describeError(error), QStringLiteral("can't encode local image to JSON; upload first"));
        }
        try {
            throw CorvaneUnauthenticatedError();
        } catch (...) {
            // In a catch-all block the type is unknown, so the error is passed on as an
            // exception_ptr.
            QCOMPARE(describeError(std::current_exception()),
                     QStringLiteral("The app is not authenticated with the Corvane server"));
        }
    }

    void foreignExceptionsUseWhat()
    {
        // A standard exception has no QString description of its own, so its what() text is
        // expected.
        QCOMPARE(describeError(std::make_exception_ptr(std::runtime_error("disk full"))), QStringLiteral("disk full"));
    }
};

QTEST_GUILESS_MAIN(ErrorsTest)
#include "tst_errors.moc"
