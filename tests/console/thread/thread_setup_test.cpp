/*
 * Checks how threads are named and pinned to the processors that share a cache. The cache search
 * reads a directory tree laid out like sysfs, so the tests build small trees in temporary
 * directories and pass their root. A Processor is a pair of group and number, with 64 processors
 * to a group. Names and affinity belong to a thread, so tests that change them do it in a
 * short-lived thread and leave the test runner's own thread alone.
 */
#include <gtest/gtest.h>

#include "console/thread/thread_setup.h"
#include "support/test_paths.h"

#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using namespace vantor;
using thread::Processor;

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
    // Opening a file for writing does not create its directories, so they are made first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

// cpuN/cache/indexI/{type,level,shared_cpu_list}
void add_cache(const std::filesystem::path& root, int cpu, int index, const char* type, int level, const char* list) {
    auto dir = root / ("cpu" + std::to_string(cpu)) / "cache" / ("index" + std::to_string(index));
    write_file(dir / "type", type);
    write_file(dir / "level", std::to_string(level));
    write_file(dir / "shared_cpu_list", list);
}

std::string comm_of_current_thread() {
    // Reads the name the kernel holds for this thread, which needs the kernel's thread id and not
    // the pthread handle.
    std::ifstream in("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/comm");
    std::string line;
    std::getline(in, line);
    return line;
}

std::vector<Processor> procs(std::initializer_list<uint32_t> numbers) {
    std::vector<Processor> out;
    // Group 0 only, so the numbers must stay below 64.
    for (uint32_t n : numbers) out.push_back({0, n});
    return out;
}

} // namespace

TEST(ThreadSetup, CpuListParsing) {
    EXPECT_EQ(thread::parse_cpu_list("0-3,8,10-11"), (std::vector<uint32_t>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(thread::parse_cpu_list("5"), (std::vector<uint32_t>{5}));
    // A reversed range yields nothing; its ends are not swapped.
    EXPECT_TRUE(thread::parse_cpu_list("3-1").empty());
    EXPECT_TRUE(thread::parse_cpu_list("x").empty());
}

TEST(ThreadSetup, FindsTheHighestSharedCacheOfTheCurrentProcessor) {
    orv::test::TempDir dir("sysfs");
    auto root = dir.path();
    add_cache(root, 2, 0, "Data", 1, "2");
    add_cache(root, 2, 1, "Instruction", 1, "2");
    add_cache(root, 2, 2, "Unified", 2, "2-3");
    add_cache(root, 2, 3, "Unified", 3, "0-7");
    // The empty affinity list means no restriction, so the whole set 0-7 comes back.
    auto group = thread::find_cache_group(root, 2, {});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->level, 3);
    EXPECT_EQ(group->processors, procs({0, 1, 2, 3, 4, 5, 6, 7}));

    // The thread's own affinity narrows the set.
    group = thread::find_cache_group(root, 2, {1, 2, 5, 40});
    ASSERT_TRUE(group);
    // 40 is allowed but does not share the cache, so it drops out as well.
    EXPECT_EQ(group->processors, procs({1, 2, 5}));
}

TEST(ThreadSetup, SkipsCachesThatDoNotCountOrAreEmptied) {
    orv::test::TempDir dir("sysfs");
    auto root = dir.path();
    add_cache(root, 0, 0, "Unified", 2, "0-1");
    add_cache(root, 0, 1, "Instruction", 4, "0-15"); // instruction caches never count
    add_cache(root, 0, 2, "Unified", 3, "4-7");      // does not contain the current processor
    add_cache(root, 0, 3, "Unified", 5, "0,2-3");    // all excluded by the affinity below
    // Level 5 lists 0, 2 and 3, of which nothing is left under affinity {1}, so the search falls
    // back to level 2, where 0-1 leaves processor 1. The current processor 0 need not be in the
    // result.
    auto group = thread::find_cache_group(root, 0, {1});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->level, 2);
    EXPECT_EQ(group->processors, procs({1}));

    EXPECT_FALSE(thread::find_cache_group(root, 9, {})); // no such processor
}

TEST(ThreadSetup, ProcessorsBeyondTheCurrentGroupAreLeftOut) {
    orv::test::TempDir dir("sysfs");
    // 65 / 64 puts the current processor in group 1, which starts at 64. Of 60-70, the processors
    // 64 to 70 become numbers 0 to 6, and 60 to 63 belong to group 0.
    add_cache(dir.path(), 65, 0, "Unified", 3, "60-70");
    auto group = thread::find_cache_group(dir.path(), 65, {});
    ASSERT_TRUE(group);
    std::vector<Processor> expected;
    for (uint32_t n = 0; n <= 6; ++n) expected.push_back({1, n});
    EXPECT_EQ(group->processors, expected);
}

TEST(ThreadSetup, NamesAreTruncatedWithoutSplittingCharacters) {
    EXPECT_EQ(thread::truncate_name("Main thread"), "Main thread");
    // Linux keeps 15 bytes of a thread name plus the terminator.
    EXPECT_EQ(thread::truncate_name("Vantor render worker"), "Vantor render w");
    // "é" is two bytes; byte 15 would fall inside it.
    EXPECT_EQ(thread::truncate_name("Vantor texture é1"), "Vantor texture ");
    // Fourteen letters and a two-byte character make 16 bytes. A cut at 15 would keep half the
    // character, so all of it goes and 14 bytes remain.
    EXPECT_EQ(thread::truncate_name("abcdefghijklmn\xC3\xA9"), "abcdefghijklmn");
}

TEST(ThreadSetup, NamesTheCallingThreadAsProcSeesIt) {
    std::string seen_named, seen_unnamed;
    std::thread([&] {
        thread::setup_current({"Vantor render worker", 7, 0});
        seen_named = comm_of_current_thread();
        thread::setup_current({"", 0, 0}); // an empty name leaves it
        seen_unnamed = comm_of_current_thread();
    }).join();
    EXPECT_EQ(seen_named, "Vantor render w");
    EXPECT_EQ(seen_unnamed, "Vantor render w");
}

TEST(ThreadSetup, PinsToTheComputedSetAndAFailedFirstAttemptIsNotRepeated) {
    orv::test::TempDir dir("sysfs");
    // Every processor of the machine shares one cache in this fake tree.
    long count = sysconf(_SC_NPROCESSORS_CONF);
    // With 8 processors this is "0-7".
    std::string list = "0-" + std::to_string(count - 1);
    // The new thread may run on any processor, so all of them need an entry.
    for (int cpu = 0; cpu < count; ++cpu) add_cache(dir.path(), cpu, 0, "Unified", 3, list.c_str());
    // The group is worked out once and then reused, so it must be reset before another tree can
    // take effect.
    thread::reset_cache_group_for_testing(dir.path());
    cpu_set_t before;
    std::thread([&] {
        pthread_getaffinity_np(pthread_self(), sizeof(before), &before);
        thread::setup_current({"pinned", 1, 1});
        cpu_set_t after;
        pthread_getaffinity_np(pthread_self(), sizeof(after), &after);
        // Pinned to everything it was allowed to run on.
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }).join();

    // A tree without caches: the first attempt fails and later threads stay unpinned.
    orv::test::TempDir empty("sysfs-empty");
    thread::reset_cache_group_for_testing(empty.path());
    // Uses up the single attempt while the tree is still empty.
    std::thread([] { thread::setup_current({"a", 1, 1}); }).join();
    // Now there is a cache that a new attempt on processor 0 could find. The unchanged affinity
    // below shows that the failure is remembered.
    add_cache(empty.path(), 0, 0, "Unified", 3, "0");
    std::thread([] {
        cpu_set_t before, after;
        pthread_getaffinity_np(pthread_self(), sizeof(before), &before);
        thread::setup_current({"b", 1, 1});
        pthread_getaffinity_np(pthread_self(), sizeof(after), &after);
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }).join();
    // Returns to the default tree, so later tests do not depend on a deleted directory.
    thread::reset_cache_group_for_testing();
}

TEST(ThreadSetup, ApplyAffinityUsesTheFirstEntrysGroupOnly) {
    std::thread([] {
        cpu_set_t before;
        pthread_getaffinity_np(pthread_self(), sizeof(before), &before);
        int cpu = sched_getcpu();
        ASSERT_GE(cpu, 0);
        // Processor 70 would become {1, 6}. The second entry lies in the next group and must be
        // ignored.
        std::vector<Processor> list{{static_cast<uint16_t>(cpu / 64), static_cast<uint32_t>(cpu % 64)},
                                    {static_cast<uint16_t>(cpu / 64 + 1), 0}};
        ASSERT_TRUE(thread::apply_affinity(list));
        cpu_set_t after;
        pthread_getaffinity_np(pthread_self(), sizeof(after), &after);
        EXPECT_EQ(CPU_COUNT(&after), 1);
        EXPECT_TRUE(CPU_ISSET(cpu, &after));
        // An empty list has no first entry to take a group from, so it is refused.
        EXPECT_FALSE(thread::apply_affinity({}));
    }).join();
}
