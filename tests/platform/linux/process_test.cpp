/*
 * Starts real child processes and checks what they receive and what remains of them: working
 * folder, arguments, open descriptors, start errors and the cleanup after exit. Children report by
 * writing files into their working folder, which the tests read only after wait() has returned.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "helpers/temp_dir.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The state letter of /proc/<pid>/stat, or 0 when the process is gone.
char proc_state(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The program name stands in parentheses and may itself contain blanks or ")", so the search is
  // for the last one. In "12 (a) b) S 1" the state S is two characters after it.
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

TEST(Process, RunsInTheWorkingFolderWithTheArgumentsAsGiven) {
  test::TempDir dir("proc");
  fs::create_directories(dir / "work dir");
  // The "sh" after the script becomes $0, so "$@" begins with "a b". The empty argument shows up
  // as "||" in the result, and $HOME stays literal because no shell expands the arguments.
  auto child = start_process("/bin/sh",
                             {"-c", "pwd > out.txt; printf '%s|' \"$@\" >> out.txt; exit 3", "sh",
                              "a b", "", "\"q\"", "$HOME"},
                             dir / "work dir");
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->wait(), 3);
  EXPECT_EQ(test::read_text(dir / "work dir" / "out.txt"),
            (dir / "work dir").string() + "\na b||\"q\"|$HOME|");
}

TEST(Process, OnlyTheStandardStreamsAreInherited) {
  test::TempDir dir("proc");
  // Without close-on-exec the descriptor would normally pass to the child, so "closed" proves that
  // start_process keeps it back. It must stay open here until the child has started.
  int fd = ::open(dir.path().c_str(), O_RDONLY);  // no close-on-exec
  ASSERT_GE(fd, 3);
  std::string probe =
      "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open > r || echo closed > r";
  auto child = start_process("/bin/sh", {"-c", probe}, dir.path());
  ::close(fd);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->wait(), 0);
  EXPECT_EQ(test::read_text(dir / "r"), "closed\n");
}

TEST(Process, StartFailuresGiveTheSystemText) {
  test::TempDir dir("proc");
  // A failed start is reported by start_process itself, not by an exit code from wait().
  auto missing = start_process(dir / "nothing", {}, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  test::write_text(dir / "plain.txt", "not a program");
  auto not_exec = start_process(dir / "plain.txt", {}, std::nullopt);
  ASSERT_FALSE(not_exec);
  EXPECT_EQ(not_exec.error(), "Permission denied");
  // /bin/true can run, so only the missing folder can make this fail.
  auto bad_dir = start_process("/bin/true", {}, dir / "no such folder");
  EXPECT_FALSE(bad_dir);
}

TEST(Process, DetachedAndDroppedChildrenAreReaped) {
  std::vector<long> pids;
  {
    auto a = start_process("/bin/true", {}, std::nullopt);
    ASSERT_TRUE(a);
    // The id is noted while the child object still holds its process; afterwards only /proc can
    // tell what became of it.
    pids.push_back(a->id());
    a->detach();
    auto b = start_process("/bin/true", {}, std::nullopt);
    ASSERT_TRUE(b);
    pids.push_back(b->id());
  }  // b dropped without wait or detach
  for (long pid : pids) {
    // Reaping may come a little after the exit, so each process gets up to 10 s. A zombie still
    // has its stat entry, with state Z, so only 0 counts as gone.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (proc_state(pid) != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(proc_state(pid), 0) << "process " << pid << " was left as a zombie";
  }
}

}  // namespace
}  // namespace orvel
