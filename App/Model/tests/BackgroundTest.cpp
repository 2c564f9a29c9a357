#include "App/Model/Background.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quill {
namespace {

TEST(RunThen, DeliversOnTheContextsThreadOnlyWhileTheWorkIsCurrent) {
    QThreadPool pool;
    QObject context;
    QThread* worker = nullptr;
    QThread* receiver = nullptr;
    std::vector<int> delivered;
    int generation = 1;
    for (int value : {1, 2}) {
        const int mine = generation;
        runThen(
            pool, &context,
            [&worker, value] {
                worker = QThread::currentThread();
                return std::make_unique<int>(value); // move-only results come back too
            },
            [&generation, mine] { return generation == mine; },
            [&](std::unique_ptr<int> result) {
                receiver = QThread::currentThread();
                delivered.push_back(*result);
            });
        pool.waitForDone();
        if (value == 1) ++generation; // the first result is stale before it is back
    }
    QTRY_COMPARE(delivered.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{2});
    EXPECT_EQ(receiver, QThread::currentThread());
    EXPECT_NE(worker, QThread::currentThread());
}

TEST(RunThen, NothingIsDeliveredToAContextThatIsGone) {
    QThreadPool pool;
    std::atomic<bool> release = false;
    int deliveries = 0;
    for (bool goneBeforeTheResult : {true, false}) {
        release = !goneBeforeTheResult;
        auto context = std::make_unique<QObject>();
        runThen(
            pool, context.get(),
            [&release] {
                while (!release)
                    QThread::msleep(1);
            },
            [&deliveries] { ++deliveries; });
        if (!goneBeforeTheResult) pool.waitForDone(); // posted, but not yet delivered
        context.reset();
        release = true;
        pool.waitForDone();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(deliveries, 0);
}

} // namespace
} // namespace quill
