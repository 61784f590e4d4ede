/*
 * Runs SlurmRunner from submission to clean-up against shell scripts that take the place of
 * Slurm's commands. The fixture puts those scripts first on PATH; they and the tests talk through
 * files in one temporary directory, while the runner works in another. A test submits planned
 * commands, writes the records that scontrol will print, calls follow() to have them read, and
 * then looks at the runner's state. Submission comes first because it creates the job directory in
 * which the tests place task output.
 */
#include "quillard/trace/slurm_runner.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qd {
namespace {

// Stand-ins for Slurm's commands on PATH: sbatch records its words and answers as
// FAKE_SBATCH says, scontrol prints the records in FAKE_RECORDS and counts its calls, scancel
// records its words.
constexpr const char* kSbatch =
    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_DIR/sbatch.args\"\n"
    "case \"$FAKE_SBATCH\" in\n"
    "  refuse) echo 'sbatch: error: invalid partition specified: nosuch' >&2; exit 1 ;;\n"
    "  *) echo 42 ;;\nesac\n";
// Each call adds one line with an x, which scontrol_calls() counts; the records are read afresh
// each time, so a test can change them between polls.
constexpr const char* kScontrol =
    "#!/bin/sh\necho x >> \"$FAKE_DIR/scontrol.calls\"\ncat \"$FAKE_DIR/records\"\n";
constexpr const char* kScancel = "#!/bin/sh\necho \"$@\" > \"$FAKE_DIR/scancel.args\"\n";

// PATH and the FAKE_ variables belong to the whole process, so tests of this fixture can't share a
// process at the same time.
class SlurmRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, text] : {std::pair{"sbatch", kSbatch}, {"scontrol", kScontrol}, {"scancel", kScancel}}) {
      const std::string path = bin.write(name, text);
      // The shell scripts must be executable, or the search through PATH would not run them.
      chmod(path.c_str(), 0700);
    }
    // Copied into a string before setenv, since the pointer from getenv may not outlive a change
    // to the variable.
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // In front of the old PATH, so that a real Slurm on the machine is not reached, while sh and
    // cat are still found.
    setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);
    setenv("FAKE_DIR", bin.path().c_str(), 1);
    // The refusal test sets this and TearDown leaves it, so it is cleared here for the next test.
    unsetenv("FAKE_SBATCH");
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("FAKE_DIR");
  }

  // Plans a trace of 80 x 60 pixels for each name. It also stores the names in work_files, which
  // submit() hands to the runner beside the commands; both must come from the same call to match.
  std::vector<TraceCommand> commands(std::vector<std::string> names) {
    TraceInputs in;
    in.file_text = names.front();
    in.display = "0";
    in.palette = "0";
    in.resolution = "w80xh60      1";
    in.format = "t";
    in.quality = "9";
    in.antialias = "0.3";
    work_files = std::move(names);
    return plan_trace(in, work_files).commands;
  }
  // The commands first: their work files are then set for the submission.
  std::optional<std::string> submit(SlurmRunner& runner, std::vector<std::string> names) {
    const std::vector<TraceCommand> planned = commands(std::move(names));
    return runner.submit(planned, work_files);
  }
  // Has to be called before a follow() that asks Slurm, as the scontrol script prints this file.
  void records(const std::string& text) { bin.write("records", text); }
  long scontrol_calls() {
    const std::string calls = bin.read("scontrol.calls");
    return std::count(calls.begin(), calls.end(), 'x');
  }

  test::TempDir bin;
  test::TempDir work;
  std::vector<std::string> work_files;
  std::string saved_path;
};

// The message keeps sbatch's own error line between the program's sentences, and the job directory
// must not stay behind after a refusal.
TEST_F(SlurmRunnerTest, ARefusedSubmissionIsToldInSlurmsWordsAndLeavesNothing) {
  setenv("FAKE_SBATCH", "refuse", 1);
  SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 1);
  EXPECT_EQ(submit(runner, {"A.POV"}),
            "Slurm did not take the job:\r\nsbatch: error: invalid partition specified: nosuch\r\nNothing was traced.");
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

// The last constructor argument is the number of strips an image is cut into. With 1, two scenes
// make two tasks, hence --array=0-1; the script still uses the words of a local run, with threads
// taken from the task's CPUs.
TEST_F(SlurmRunnerTest, OneArrayJobOfTheLocalWordsWithThreadsFromTheTasksCpus) {
  SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 1);
  ASSERT_EQ(submit(runner, {"A.POV", "B.POV"}), std::nullopt);
  EXPECT_EQ(runner.title(), "Slurm job 42");
  // The output and error paths are relative to the directory given by --chdir, so only the last
  // part of the job directory appears in them.
  const std::string job = std::filesystem::path(runner.job_directory()).filename();
  EXPECT_EQ(bin.read("sbatch.args"), "--parsable\n--job-name=quillard\n--array=0-1\n--chdir=" + work.path() + "\n--output=" +
                                         job + "/task-%a.out\n--error=" + job + "/task-%a.err\n" +
                                         runner.job_directory() + "/job.sh\n");
  std::ifstream script(runner.job_directory() + "/job.sh");
  const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("  1) exec 'povray' '-iB.POV' '-oB.tga' '-d' "), std::string::npos) << text;
  EXPECT_NE(text.find("'+a0.3' \"+WT$cpus\" ;;"), std::string::npos) << text;
  EXPECT_NE(text.find("POVINI='" + runner.job_directory() + "/povray.ini'"), std::string::npos) << text;
}

// The state decides, not the exit code: TIMEOUT comes with 0:0 and is still a failure. Both
// CANCELLED tasks read the same, although one was ended by signal 15 on a node and the other never
// had a node.
TEST_F(SlurmRunnerTest, EachWayATaskEndsIsToldAsALocalRunWouldBe) {
  SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 1);
  ASSERT_EQ(submit(runner, {"A.POV", "BAD.POV", "C.POV", "D.POV", "E.POV"}), std::nullopt);
  // Named by the task's index, so this is the output of BAD.POV. The parser's message is broken
  // over two lines and has to be put together again for the report.
  std::ofstream(runner.job_directory() + "/task-1.err")
      << "File 'BAD.POV' line 3: Parse Error: Expected 'object or directive', undeclared\n"
         " identifier 'sphre' found instead\nFatal error in parser: Cannot parse input.\nRender failed\n";
  records("JobId=43 ArrayJobId=42 ArrayTaskId=0 JobState=COMPLETED Reason=None ExitCode=0:0 NodeList=node1\n"
          "JobId=44 ArrayJobId=42 ArrayTaskId=1 JobState=FAILED Reason=NonZeroExitCode ExitCode=1:0 NodeList=node2\n"
          "JobId=45 ArrayJobId=42 ArrayTaskId=2 JobState=TIMEOUT Reason=TimeLimit ExitCode=0:0 NodeList=node3\n"
          "JobId=46 ArrayJobId=42 ArrayTaskId=3 JobState=CANCELLED Reason=None ExitCode=0:15 NodeList=node1\n"
          "JobId=42 ArrayJobId=42 ArrayTaskId=4 JobState=CANCELLED Reason=None ExitCode=0:0 NodeList=\n");
  runner.follow();
  ASSERT_TRUE(runner.over());
  EXPECT_EQ(runner.state_lines(), (std::vector<std::string>{"A.POV  finished", "BAD.POV  failed (FAILED)",
                                                            "C.POV  failed (TIMEOUT)", "D.POV  cancelled",
                                                            "E.POV  cancelled"}));
  // Cancelled scenes are listed apart from the failed ones and close the report as not run.
  EXPECT_EQ(runner.not_rendered(), (std::vector<std::string>{"D.POV", "E.POV"}));
  EXPECT_EQ(trace_failure_text(runner.runs(), 74, runner.not_rendered()),
            "These runs did not end well:\r\n"
            "BAD.POV: line 3: Parse Error: Expected 'object or directive', undeclared\r\n"
            "  identifier 'sphre' found instead\r\n"
            "C.POV: Slurm ended the task: TIMEOUT (TimeLimit)\r\n"
            "The rest were not run: D.POV E.POV");
}

// follow() returns true when the first poll brings news and false while it waits. Twenty more
// calls leave the count at one, provided that they fit within the poll interval.
TEST_F(SlurmRunnerTest, SlurmIsAskedAtMostOnceAnIntervalAndCancelAsksAtOnce) {
  SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 1);
  ASSERT_EQ(submit(runner, {"A.POV"}), std::nullopt);
  records("JobId=42 ArrayJobId=42 ArrayTaskId=0 JobState=PENDING Reason=Priority ExitCode=0:0 NodeList=\n");
  EXPECT_TRUE(runner.follow());
  EXPECT_EQ(runner.state_lines(), std::vector<std::string>{"A.POV  pending (Priority)"});
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(runner.follow());
  EXPECT_EQ(scontrol_calls(), 1);
  EXPECT_EQ(runner.cancel(), std::nullopt);
  EXPECT_EQ(bin.read("scancel.args"), "42\n");
  // After cancel() the next follow() asks without waiting out the interval, so the count goes to
  // 2.
  runner.follow();
  EXPECT_EQ(scontrol_calls(), 2);
  // The records still say PENDING: a cancel request alone doesn't end the job, only Slurm's answer
  // does.
  EXPECT_FALSE(runner.over());
}

// What a picture of the job can show: the strips of a scene as they land, in any order, until
// they are joined into its image.
TEST_F(SlurmRunnerTest, ImagesTellTheStripsLandedAndThenTheWholeImage) {
  // Two strips an image make four tasks, numbered scene by scene: 0 and 1 for A.POV, 2 and 3 for
  // B.POV. The 60 rows split into 1 to 32 and 33 to 60.
  SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 2);
  ASSERT_EQ(submit(runner, {"A.POV", "B.POV"}), std::nullopt);
  const std::string job = runner.job_directory();
  const auto tasks = [&](std::vector<std::string> states) {
    std::string text;
    for (std::size_t i = 0; i < states.size(); ++i)
      text += "JobId=" + std::to_string(43 + i) + " ArrayJobId=42 ArrayTaskId=" + std::to_string(i) +
              " JobState=" + states[i] + " Reason=None ExitCode=0:0 NodeList=node1\n";
    records(text);
  };
  tasks({"RUNNING", "COMPLETED", "COMPLETED", "PENDING"});
  runner.follow();
  std::vector<ImageProgress> images = runner.images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].image, work.path() + "/A.tga");
  using Landed = std::vector<std::pair<std::string, StripRows>>;
  // Tasks 1 and 2 are completed, so A has its lower strip and B its upper one. No strip file has
  // been written yet, so the list follows the task states.
  for (const auto& [image, landed] : {std::pair{images[0], Landed{{job + "/strip-1.ppm", {33, 60}}}},
                                      std::pair{images[1], Landed{{job + "/strip-2.ppm", {1, 32}}}}}) {
    EXPECT_EQ(image.strips, 2u);
    EXPECT_FALSE(image.whole || image.over);
    EXPECT_EQ(image.landed, landed);
  }

  // Each part has the full 80 x 60 size, as joining requires, and is in place before the records
  // call its task completed.
  for (int strip = 0; strip < 4; ++strip)
    std::ofstream(job + "/strip-" + std::to_string(strip) + ".ppm") << ppm_bytes({80, 60, 255, std::string(80 * 60 * 3, 'x')});
  tasks({"COMPLETED", "COMPLETED", "COMPLETED", "COMPLETED"});
  // Without this wait follow() would still be inside its interval and would not see the new
  // records.
  std::this_thread::sleep_for(SlurmRunner::kPollInterval);
  runner.follow();
  for (const ImageProgress& image : runner.images()) {
    EXPECT_TRUE(image.whole && image.over);
    EXPECT_TRUE(image.landed.empty()) << "the strips are joined and gone";
    EXPECT_TRUE(std::filesystem::exists(image.image));
  }
}

// The runner's destructor does the clean-up, so each half has its own scope. The first job was
// never reported as over and must keep its script, which Slurm may yet need.
TEST_F(SlurmRunnerTest, AJobLeftRunningKeepsItsDirectoryAndOneOverRemovesIt) {
  std::string kept;
  {
    SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 1);
    ASSERT_EQ(submit(runner, {"A.POV"}), std::nullopt);
    kept = runner.job_directory();
  }
  EXPECT_TRUE(std::filesystem::exists(kept + "/job.sh")) << "a job still running lost its files";
  // Cleared by hand, so that the final check for an empty directory speaks only of the second
  // runner.
  std::filesystem::remove_all(kept);
  {
    SlurmRunner runner(work.file("POVRAY.DEF"), work.path(), 1);
    ASSERT_EQ(submit(runner, {"A.POV"}), std::nullopt);
    records("JobId=42 ArrayJobId=42 ArrayTaskId=0 JobState=COMPLETED Reason=None ExitCode=0:0 NodeList=node1\n");
    runner.follow();
    ASSERT_TRUE(runner.over());
  }
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

}  // namespace
}  // namespace qd
