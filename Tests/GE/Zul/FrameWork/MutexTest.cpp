// The framework's mutex keeps a second thread out while it is held.

#include "GE/Zul/FrameWork/ZulMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(ZulMutex, TheProcessWideMutexIsMadeOnceAndInstalled)
{
    CZulMutex* mutex = CZulMutex::Mutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(CZulMutex::Mutex(), mutex);
    EXPECT_EQ(CZulMutex::sMutex, mutex);
    {
        CZulMutex own;
        CZulMutex::sMutex = &own;
        EXPECT_EQ(CZulMutex::Mutex(), &own);
    }
    // An installed mutex that goes away is no longer handed out.
    EXPECT_EQ(CZulMutex::Mutex(), mutex);
}

TEST(ZulMutex, ASecondThreadWaitsUntilTheHolderUnlocks)
{
    CZulMutex& mutex = *CZulMutex::Mutex();
    std::atomic<bool> entered{false};
    mutex.Lock();
    std::thread other([&] {
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    // However long the other thread runs meanwhile, it must not get in.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered.load());
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(ZulMutex, UpdatesUnderTheLockAreNeverLost)
{
    CZulMutex& mutex = *CZulMutex::Mutex();
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            mutex.Lock();
            // A read, a yield and a write: without the lock the other thread's updates in
            // between would be overwritten.
            const long seen = counter;
            if (i % 64 == 0) {
                std::this_thread::yield();
            }
            counter = seen + 1;
            mutex.Unlock();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}
