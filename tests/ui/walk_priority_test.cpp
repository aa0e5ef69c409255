// The window's walk runs its workers below the window's thread, so that the window gets a core
// as soon as it wants one, however many workers there are. Seen from inside the walk: the
// threads of this program that run while START's walk does (/proc lists each one with its nice
// value) against the window's own.

#include "window_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace talvek::test {
namespace {

struct Task {
    std::string name;
    int nice = 0;
};

// The threads of this process: name and nice value, by thread id.
std::map<std::string, Task> Tasks() {
    std::map<std::string, Task> tasks;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string stat;
        try {
            std::ifstream in(e.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;  // the thread ended while its file was read
        }
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // After the name: state, then fields 4..19 of proc(5); nice is the 19th.
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i < 19 && rest >> field; ++i) {
        }
        Task t{stat.substr(open + 1, close - open - 1), 0};
        if (rest >> t.nice) tasks[e.path().filename().string()] = t;
    }
    return tasks;
}

TEST(WalkPriority, TheWindowsWalkRunsItsWorkersBelowTheWindowsThread) {
    TempTree tree;
    // Enough directories that the walk turns the event loop a few times while its workers run.
    for (int a = 0; a < 100; ++a)
        for (int b = 0; b < 100; ++b) tree.Dir("d" + std::to_string(a) + "/e" + std::to_string(b));
    auto form = ShowWindow();
    form->SetThreads(8);
    // Every yield of the walk serves the event loop, and with it the sampling timer: a walk
    // that a loaded machine gives little time still turns it while its workers are there.
    form->SetYieldInterval(std::chrono::milliseconds(0));
    const std::map<std::string, Task> before = Tasks();
    const std::string self = std::to_string(gettid());
    const Task window = before.at(self);

    // Threads that came with the walk, under this program's name (the workers are not named).
    std::map<std::string, int> workers;
    QTimer sample;
    sample.setInterval(0);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        for (const auto& [id, t] : Tasks())
            if (!before.contains(id) && t.name == window.name) workers[id] = t.nice;
    });
    sample.start();
    StartScan(*form, tree.root());
    ASSERT_TRUE(WaitFor([&] { return CountEndingWith(ProtocolOf(*form), "Sorting done.") == 1; }));
    sample.stop();

    ASSERT_FALSE(workers.empty()) << "no worker was seen while the walk ran";
    for (const auto& [id, nice] : workers) EXPECT_GT(nice, window.nice) << "thread " << id;
    EXPECT_EQ(Tasks().at(self).nice, window.nice);  // the window's own stays as it was
    EXPECT_EQ(form->State().Dirs.size(), 100u * 100u + 100u + 1u);
}

}  // namespace
}  // namespace talvek::test
