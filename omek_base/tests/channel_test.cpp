/*
 * Checks that a channel hands items from its senders to one polling receiver in order and without
 * loss. Most tests send and receive on one thread, where the order of calls alone fixes the
 * result. The last one runs eight senders against a receiver that is being drained at the same
 * time.
 */
#include "omek_base/channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Channel, EmptyChannelGivesNothingWithoutWaiting) {
    auto [tx, rx] = omek_base::channel<int>();
    EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Channel, ItemsArriveInTheOrderSentThroughEveryCopy) {
    auto [tx, rx] = omek_base::channel<std::string>();
    const auto copy = tx;
    EXPECT_TRUE(tx.send("a"));
    EXPECT_TRUE(copy.send("b"));
    EXPECT_TRUE(tx.send("c"));
    EXPECT_EQ(rx.try_recv(), "a");
    EXPECT_EQ(rx.try_recv(), "b");
    EXPECT_EQ(rx.try_recv(), "c");
    EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Channel, SendReportsAGoneReceiverAndReleasesWaitingItems) {
    auto pair = omek_base::channel<std::shared_ptr<int>>();
    auto tx = pair.first;
    auto item = std::make_shared<int>(1);
    EXPECT_TRUE(tx.send(item));
    { auto rx = std::move(pair.second); }
    // While queued, the channel's copy raised the count to 2; a count of 1 shows that dropping the
    // receiver destroyed it, even though a sender is still alive.
    EXPECT_EQ(item.use_count(), 1) << "the dropped receiver still holds the queued item";
    EXPECT_FALSE(tx.send(item));
    EXPECT_EQ(item.use_count(), 1);
}

TEST(Channel, MoveOnlyItemsPass) {
    auto [tx, rx] = omek_base::channel<std::unique_ptr<int>>();
    EXPECT_TRUE(tx.send(std::make_unique<int>(7)));
    auto got = rx.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(**got, 7);
}

TEST(Channel, SendersOnManyThreadsLoseNothing) {
    auto [tx, rx] = omek_base::channel<int>();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([tx = tx, t] {
            for (int i = 0; i < kPerThread; ++i) tx.send(t * kPerThread + i);
        });
    }
    // Starts below 0, because the first item of thread 0 is 0 and must still count as an increase.
    std::vector<int> last(kThreads, -1);
    int received = 0;
    // Drain while the senders run, as the UI tick does.
    while (received < kThreads * kPerThread) {
        if (auto item = rx.try_recv()) {
            // The quotient gives back the sender: 3042 is item 42 of thread 3, since 3042 / 1000
            // is 3.
            const int thread = *item / kPerThread;
            EXPECT_GT(*item, last[thread]) << "one sender's items came out of order";
            last[thread] = *item;
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(rx.try_recv(), std::nullopt);
}

}  // namespace
