#include "LoopbackBackend.h"
#include "platform/network/linux/QtNetworkSession.h"

#include <QAbstractNetworkCache>
#include <QNetworkReply>
#include <QtTest>

// The shared cache under replies of one address that overlap: each writes its own answer.
class MemoryNetworkCacheTest : public QObject
{
    Q_OBJECT

private:
    // Both requests are sent before either is answered; each answer is the next scripted one.
    QList<QByteArray> getTwiceAtOnce(const QList<ScriptedReply> &answers)
    {
        int answered = 0;
        m_backend.setHandler("GET", QStringLiteral("/logo"), [&](const RecordedRequest &) {
            return answers.value(answered++);
        });
        const QUrl url = m_backend.url(QStringLiteral("/logo"));
        QList<QNetworkReply *> replies;
        for (int index = 0; index < 2; ++index) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
            replies.append(m_session->manager().get(request));
        }
        QList<QByteArray> bodies;
        for (QNetworkReply *reply : std::as_const(replies)) {
            if (!reply->isFinished()) {
                QSignalSpy finished(reply, &QNetworkReply::finished);
                finished.wait(10'000);
            }
            bodies.append(reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray("failed"));
            reply->deleteLater();
        }
        return bodies;
    }

    // A cacheable answer sent in two pieces, the second after the delay.
    static ScriptedReply cacheable(const QByteArray &body, int delayMs, bool dropped = false)
    {
        ScriptedReply reply = ScriptedReply::text(200, {}).withHeader("Cache-Control", "max-age=3600");
        reply.pieces = {{body.left(2), 0}, {body.mid(2), delayMs}};
        reply.dropAfterPieces = dropped;
        return reply;
    }

    QByteArray cached()
    {
        std::unique_ptr<QIODevice> device(m_session->manager().cache()->data(m_backend.url(QStringLiteral("/logo"))));
        return device ? device->readAll() : QByteArray();
    }

    LoopbackBackend m_backend;
    std::unique_ptr<QtNetworkSession> m_session;

private slots:
    void initTestCase() { QVERIFY(m_backend.listen()); }
    void init() { m_session = std::make_unique<QtNetworkSession>(); }
    void cleanup() { m_session.reset(); }

    // The first to finish must not throw away the answer the other is still writing.
    void bothFinishAndTheLaterAnswerIsKept()
    {
        const QList<QByteArray> bodies = getTwiceAtOnce({cacheable("first", 50), cacheable("second", 250)});
        QCOMPARE(bodies, (QList<QByteArray>{"first", "second"}));
        QCOMPARE(cached(), QByteArray("second"));
    }

    // Qt drops a failed reply's answer by address; the other reply of that address goes on.
    void aFailedReplyLeavesTheOtherWhole()
    {
        const QList<QByteArray> bodies = getTwiceAtOnce({cacheable("broken", 50, true), cacheable("whole", 250)});
        QCOMPARE(bodies, (QList<QByteArray>{"failed", "whole"}));
        QCOMPARE(cached(), QByteArray());

        // The cache still works for the address.
        const QList<QByteArray> again = getTwiceAtOnce({cacheable("third", 0), cacheable("fourth", 50)});
        QCOMPARE(again, (QList<QByteArray>{"third", "fourth"}));
        QCOMPARE(cached(), QByteArray("fourth"));
    }
};

QTEST_GUILESS_MAIN(MemoryNetworkCacheTest)
#include "tst_memorynetworkcache.moc"
