// Sign-in flows expire ten minutes after they began, whether or not they have settled.

#include "AuthorizationFlows.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TstAuthorizationFlows : public QObject {
    Q_OBJECT

private slots:
    void expiresTenMinutesAfterItBegan_data()
    {
        QTest::addColumn<int>("settledAfterSeconds"); // negative: still pending
        QTest::addColumn<int>("askedAfterSeconds");
        QTest::addColumn<bool>("known");

        QTest::newRow("pending, just begun") << -1 << 0 << true;
        QTest::newRow("pending, a second before") << -1 << 599 << true;
        QTest::newRow("pending, ten minutes") << -1 << 600 << false;
        QTest::newRow("settled late, a second before") << 590 << 599 << true;
        QTest::newRow("settled late, ten minutes") << 590 << 600 << false;
        QTest::newRow("settled at once, an hour") << 0 << 3600 << false;
    }
    void expiresTenMinutesAfterItBegan()
    {
        QFETCH(int, settledAfterSeconds);
        QFETCH(int, askedAfterSeconds);
        QFETCH(bool, known);

        const std::chrono::steady_clock::time_point start{1h};
        auto now = start;
        AuthorizationFlows flows([&now] { return now; });
        const QString state = flows.begin();
        if (settledAfterSeconds >= 0) {
            now = start + std::chrono::seconds(settledAfterSeconds);
            QVERIFY(flows.find(state));
            flows.complete(state, QJsonObject{{u"accessToken"_s, u"t"_s}});
        }
        now = start + std::chrono::seconds(askedAfterSeconds);
        const auto *flow = flows.find(state);
        QCOMPARE(flow != nullptr, known);
        if (flow) {
            QCOMPARE(flow->status, settledAfterSeconds >= 0
                                       ? AuthorizationFlows::Flow::Status::Done
                                       : AuthorizationFlows::Flow::Status::Pending);
        }
    }

    void expiredFlowCannotBeSettled()
    {
        const std::chrono::steady_clock::time_point start{1h};
        auto now = start;
        AuthorizationFlows flows([&now] { return now; });
        const QString old = flows.begin();
        now += AuthorizationFlows::lifetime;
        // A later flow drops the expired one; settling it afterwards brings nothing back.
        const QString fresh = flows.begin();
        flows.complete(old, QJsonObject{{u"accessToken"_s, u"t"_s}});
        // With the clock turned back, the old flow would count as fresh: it is gone, not only
        // out of date.
        now = start;
        QVERIFY(!flows.find(old));
        QVERIFY(flows.find(fresh));
    }
};

QTEST_GUILESS_MAIN(TstAuthorizationFlows)
#include "tst_authorizationflows.moc"
