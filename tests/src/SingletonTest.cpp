/*
 * Checks two things about CSingleton. When eight threads call Instance at once, exactly one object
 * is built. Objects made through Instance are destroyed at process exit in the reverse order of
 * their creation.
 */
#include "Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

// Atomic, so two constructor runs on different threads would each be counted rather than one being
// lost.
std::atomic<int> s_constructed{0};

class CCountedService : public CSingleton<CCountedService>
{
public:
    CCountedService() { ++s_constructed; }
};

class CFirstService : public CSingleton<CFirstService>
{
public:
    ~CFirstService() override { std::fputs("first destroyed\n", stderr); }
};

class CSecondService : public CSingleton<CSecondService>
{
public:
    ~CSecondService() override { std::fputs("second destroyed\n", stderr); }
};

}  // namespace

TEST(Singleton, CreatedOnceWhenManyThreadsAskAtOnce)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the joins come before any read, so the vector
    // needs no lock.
    std::vector<CCountedService*> seen(8, nullptr);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CCountedService::Instance(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(s_constructed.load(), 1);
    for (CCountedService* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}

TEST(SingletonDeathTest, DeletedAtExitLastCreatedFirst)
{
    // EXPECT_EXIT runs the block in a child process, so the exit-time destruction happens there.
    // The text is matched as a regular expression against the child's stderr, which is why the
    // destructors print there.
    EXPECT_EXIT(
        {
            CFirstService::Instance();
            CSecondService::Instance();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "second destroyed\nfirst destroyed\n");
}
