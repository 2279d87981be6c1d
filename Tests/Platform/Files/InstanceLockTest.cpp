// The single-copy lock: one holder at a time, and only a regular file at the lock's path serves.
// Whatever else stands there is left as it is, without a wait and without a file made anywhere.

#include "Platform/Files/InstanceLock.h"
#include "Tests/Support/FifoGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Platform::Files::CInstanceLock;

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = fs::temp_directory_path() / ("qx-instance-lock-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "folder");
    }
    void TearDown() override { fs::remove_all(mRoot); }

    fs::path LockPath() const { return mRoot / "folder" / "editor.lock"; }

    fs::path mRoot;
};

TEST_F(InstanceLock, OneHolderAtATimeAndTheLockGoesWithItsHolder)
{
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "a lock file left from an earlier run" : "no lock file yet");
        fs::remove(LockPath());
        if (fileThere)
            std::ofstream(LockPath()) << "left";
        {
            CInstanceLock first;
            ASSERT_EQ(first.Acquire(LockPath().string()), CInstanceLock::EAcquire::Acquired) << first.FailureReason();
            EXPECT_TRUE(first.IsHeld());
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(LockPath())));
            // Another open of the file is another holder, as another process would be.
            CInstanceLock second;
            EXPECT_EQ(second.Acquire(LockPath().string()), CInstanceLock::EAcquire::HeldByAnother);
            EXPECT_FALSE(second.IsHeld());
        }
        CInstanceLock later;
        EXPECT_EQ(later.Acquire(LockPath().string()), CInstanceLock::EAcquire::Acquired) << later.FailureReason();
    }
}

TEST_F(InstanceLock, AnythingButARegularFileIsNamedAndLeftAsItIs)
{
    const fs::path outside = mRoot / "outside";
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock)> make;
        std::string said;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, "is a folder, not a regular file"},
        {"a dangling link", [&](const fs::path& lock) { fs::create_symlink(outside, lock); },
         "is a symbolic link to " + outside.string() + ", not a regular file"},
        {"a link to a regular file",
         [&](const fs::path& lock) {
             std::ofstream(outside) << "someone's file";
             fs::create_symlink(outside, lock);
         },
         "is a symbolic link to " + outside.string() + ", not a regular file"},
        // Made by the guard below.
        {"a named pipe", nullptr, "is a named pipe (FIFO), not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(LockPath());
        fs::remove_all(outside);
        // Opening a pipe for reading waits for a writer: the guard comes as one after a while,
        // so that a lock that waits on it fails here instead of holding the test.
        std::optional<TestSupport::CFifoGuard> guard;
        if (c.make) {
            c.make(LockPath());
        } else {
            guard.emplace(LockPath().string());
            ASSERT_TRUE(guard->IsMade());
        }
        const fs::file_status before = fs::symlink_status(LockPath());
        const bool outsideBefore = fs::exists(outside);

        CInstanceLock lock;
        EXPECT_EQ(lock.Acquire(LockPath().string()), CInstanceLock::EAcquire::Failed);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_NE(lock.FailureReason().find(c.said), std::string::npos) << lock.FailureReason();
        if (guard) {
            EXPECT_FALSE(guard->WasNeeded()) << "the lock waited on the pipe";
        }
        EXPECT_EQ(fs::symlink_status(LockPath()).type(), before.type()) << "left as it was";
        EXPECT_EQ(fs::exists(outside), outsideBefore) << "nothing made where a link points";
        if (outsideBefore) {
            EXPECT_EQ(fs::file_size(outside), std::string("someone's file").size());
        }
    }
}

} // namespace
