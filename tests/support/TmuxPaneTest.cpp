// The pane helper: what a pane reports of its program, and a pane that
// never starts failing its test instead of sending a signal blind; and the
// process group the test programs that use it run in.
#include "support/TmuxPane.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ShellCommands.h"

// POSIX leaves this declaration to the program; the last test copies the list to build its child's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace shelltest;

// Run by ctest, whose group this program would share otherwise.
TEST(OwnGroupMain, PutsTheTestProgramInAProcessGroupOfItsOwn) { EXPECT_EQ(getpgrp(), getpid()); }

// The shell prints its line and then blocks in read, so the screen can be checked while it still
// runs. The typed 7 becomes its exit status and comes back both through the status file and as
// "rc=7" on screen.
TEST(TmuxPane, RunsTheProgramWithItsDirectoryEnvironmentAndKeys) {
  TScratchDir Work;
  TTmuxPane P;
  ASSERT_TRUE(P.Start({.Program = "/bin/sh",
                       .Arguments = "-c " + Quote("echo \"$PWD $Q9_WORD\"; read Line; exit \"$Line\""),
                       .WorkDir = Work.Path(),
                       .Environment = "Q9_WORD=seen"}));
  ASSERT_TRUE(WaitFor([&] { return P.ScreenHas(Work.Path().string() + " seen"); }));
  P.SendKeys("7 Enter");
  ASSERT_TRUE(WaitFor([&] { return P.Ended(); }));
  EXPECT_EQ(P.Status(), 7);
  EXPECT_TRUE(P.ScreenHas("rc=7"));
  EXPECT_EQ(P.File("before"), P.File("after"));
}

TEST(TmuxPane, SignalsTheProgramItStartedAndNothingOnceItHasGone) {
  TTmuxPane P;
  ASSERT_TRUE(P.Start({.Program = "/bin/sleep", .Arguments = "600"}));
  ASSERT_TRUE(WaitFor([&] { return P.Pid() > 0; }));
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(P.Pid()) + "/exe"), fs::canonical("/bin/sleep"));
  ASSERT_TRUE(P.Signal(SIGTERM));
  ASSERT_TRUE(WaitFor([&] { return P.Ended(); }));
  // A shell reports a child ended by a signal as 128 plus the signal's number, here 128 + 15 =
  // 143.
  EXPECT_EQ(P.Status(), 128 + SIGTERM);
  EXPECT_EQ(P.Pid(), 0);
  // Pid is 0 by now, and Signal must refuse it: kill with pid 0 would reach the caller's whole
  // process group.
  EXPECT_FALSE(P.Signal(SIGTERM));
}

// Run only by the test below, with a failing tmux or sh first on PATH: a
// careless test that goes on after its pane failed to start.
TEST(TmuxPaneFault, DISABLED_GoesOnAfterAPaneThatNeverStarted) {
  // EXPECT rather than ASSERT lets the test run on to Signal after Start has failed.
  TTmuxPane P;
  EXPECT_TRUE(P.Start({.Program = "/bin/sleep", .Arguments = "600"}));
  EXPECT_TRUE(P.Signal(SIGTERM));
}

// Runs this same test binary again as a child, limited to the disabled test above, and judges its
// report; the failures expected there would otherwise count against this run.
TEST(TmuxPane, APaneThatNeverStartsFailsTheTestInsteadOfSignalling) {
  struct TCase {
    const char* Fake;  // put first on PATH, exiting 1
    const char* Failure;
  };
  // The fake tmux fails at new-session itself. With the fake sh the server can start, but run.sh
  // is never carried out, so the file "before" does not appear.
  const TCase Cases[] = {{"tmux", "tmux new-session failed"}, {"sh", "the pane's shell never ran"}};
  const std::string Self = fs::read_symlink("/proc/self/exe").string();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Fake);
    TScratchDir Dir;
    const fs::path Fake = Dir.Path() / C.Fake;
    std::ofstream(Fake) << "#!/bin/sh\nexit 1\n";
    fs::permissions(Fake, fs::perms::owner_all);
    std::vector<std::string> Environment;
    for (char** E = environ; *E; ++E)
      if (std::string(*E).rfind("PATH=", 0) != 0) Environment.push_back(*E);
    Environment.push_back("PATH=" + Dir.Path().string() + ":" + std::getenv("PATH"));
    std::vector<char*> Envp;
    // The pointers lead into Environment's strings, so they are taken only once that vector has
    // stopped growing.
    for (std::string& E : Environment) Envp.push_back(E.data());
    Envp.push_back(nullptr);
    std::string Filter = "--gtest_filter=TmuxPaneFault.*", Disabled = "--gtest_also_run_disabled_tests";
    char* Argv[] = {const_cast<char*>(Self.c_str()), Filter.data(), Disabled.data(), nullptr};

    const fs::path Out = Dir.Path() / "out";
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // Standard output is opened on the file first, then standard error is made a copy of it, so
    // both land in one report.
    posix_spawn_file_actions_addopen(&Actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    pid_t Child = 0;
    const int Spawned = posix_spawn(&Child, Self.c_str(), &Actions, nullptr, Argv, Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    ASSERT_EQ(Spawned, 0);
    ASSERT_GT(Child, 0);

    int Status = 0;
    if (!WaitFor([&] { return waitpid(Child, &Status, WNOHANG) == Child; })) {
      // The child is killed and reaped before FAIL leaves the test, so none is left behind.
      kill(Child, SIGKILL);
      waitpid(Child, &Status, 0);
      FAIL() << "the test of a pane that never started hung:\n" << ReadFile(Out);
    }
    const std::string Report = ReadFile(Out);
    // The exit status means something only after a normal exit. A SIGTERM sent blindly to the
    // child's own group would show here as an end by signal.
    ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status) << ":\n" << Report;
    EXPECT_EQ(WEXITSTATUS(Status), 1) << Report;
    EXPECT_NE(Report.find(C.Failure), std::string::npos) << Report;
    EXPECT_NE(Report.find("no program of this pane to signal"), std::string::npos) << Report;
    EXPECT_NE(Report.find("[  FAILED  ] TmuxPaneFault.DISABLED_GoesOnAfterAPaneThatNeverStarted"), std::string::npos)
        << Report;
  }
}

}  // namespace
