/*
 * Checks the text exchanged with Slurm and the tasks it starts. Output from scontrol becomes a
 * list of SlurmTask, output from sbatch becomes a job id, and POV-Ray's progress text becomes a
 * percentage; where there is nothing usable the last two give an empty optional. In the other
 * direction, job_script turns lists of words into a shell script, which is run here under sh with
 * a chosen environment to see what a task would really receive.
 */
#include "quillard/trace/slurm_protocol.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/command_output.hpp"
#include "support/temp_dir.hpp"

namespace qd {
namespace {

// `scontrol -o show job 1` of Slurm 22.05 for an array of ten tasks: three still pending (one
// record for all three), one running, one failed, one done; the paths hold blanks.
constexpr const char* kRecorded =
    "JobId=1 ArrayJobId=1 ArrayTaskId=7-9 JobName=j.sh UserId=root(0) GroupId=root(0) MCS_label=N/A Priority=4294901759 Nice=0 Account=(null) QOS=(null) JobState=PENDING Reason=Resources Dependency=(null) Requeue=1 Restarts=0 BatchFlag=1 Reboot=0 ExitCode=0:0 RunTime=00:00:00 TimeLimit=UNLIMITED TimeMin=N/A SubmitTime=2027-01-04T20:12:56 EligibleTime=2027-01-04T20:12:59 AccrueTime=2027-01-04T20:12:59 StartTime=Unknown EndTime=Unknown Deadline=N/A SuspendTime=None SecsPreSuspend=0 LastSchedEval=2027-01-04T20:12:59 Scheduler=Main Partition=debug AllocNode:Sid=localhost:3970 ReqNodeList=(null) ExcNodeList=(null) NodeList= NumNodes=1 NumCPUs=1 NumTasks=1 CPUs/Task=1 ReqB:S:C:T=0:0:*:* TRES=cpu=1,mem=1M,node=1,billing=1 Socks/Node=* NtasksPerN:B:S:C=0:0:*:* CoreSpec=* MinCPUsNode=1 MinMemoryNode=0 MinTmpDiskNode=0 Features=(null) DelayBoot=00:00:00 OverSubscribe=OK Contiguous=0 Licenses=(null) Network=(null) Command=/tmp/rec dir/j.sh WorkDir=/tmp/rec dir StdErr=/dev/null StdIn=/dev/null StdOut=/dev/null Power= \n"
    "JobId=7 ArrayJobId=1 ArrayTaskId=6 JobName=j.sh UserId=root(0) GroupId=root(0) MCS_label=N/A Priority=4294901759 Nice=0 Account=(null) QOS=(null) JobState=RUNNING Reason=Resources Dependency=(null) Requeue=1 Restarts=0 BatchFlag=1 Reboot=0 ExitCode=0:0 RunTime=00:00:00 TimeLimit=UNLIMITED TimeMin=N/A SubmitTime=2027-01-04T20:12:56 EligibleTime=2027-01-04T20:12:59 AccrueTime=2027-01-04T20:12:59 StartTime=2027-01-04T20:12:59 EndTime=Unknown Deadline=N/A SuspendTime=None SecsPreSuspend=0 LastSchedEval=2027-01-04T20:12:59 Scheduler=Main Partition=debug AllocNode:Sid=localhost:3970 ReqNodeList=(null) ExcNodeList=(null) NodeList=node3 BatchHost=node3 NumNodes=1 NumCPUs=1 NumTasks=1 CPUs/Task=1 ReqB:S:C:T=0:0:*:* TRES=cpu=1,node=1,billing=1 Socks/Node=* NtasksPerN:B:S:C=0:0:*:* CoreSpec=* MinCPUsNode=1 MinMemoryNode=0 MinTmpDiskNode=0 Features=(null) DelayBoot=00:00:00 OverSubscribe=OK Contiguous=0 Licenses=(null) Network=(null) Command=/tmp/rec dir/j.sh WorkDir=/tmp/rec dir StdErr=/dev/null StdIn=/dev/null StdOut=/dev/null Power= \n"
    "JobId=3 ArrayJobId=1 ArrayTaskId=1 JobName=j.sh UserId=root(0) GroupId=root(0) MCS_label=N/A Priority=4294901759 Nice=0 Account=(null) QOS=(null) JobState=FAILED Reason=NonZeroExitCode Dependency=(null) Requeue=1 Restarts=0 BatchFlag=1 Reboot=0 ExitCode=1:0 RunTime=00:00:00 TimeLimit=UNLIMITED TimeMin=N/A SubmitTime=2027-01-04T20:12:56 EligibleTime=2027-01-04T20:12:59 AccrueTime=2027-01-04T20:12:59 StartTime=2027-01-04T20:12:59 EndTime=2027-01-04T20:12:59 Deadline=N/A SuspendTime=None SecsPreSuspend=0 LastSchedEval=2027-01-04T20:12:59 Scheduler=Main Partition=debug AllocNode:Sid=localhost:3970 ReqNodeList=(null) ExcNodeList=(null) NodeList=node1 BatchHost=node1 NumNodes=1 NumCPUs=1 NumTasks=1 CPUs/Task=1 ReqB:S:C:T=0:0:*:* TRES=cpu=1,node=1,billing=1 Socks/Node=* NtasksPerN:B:S:C=0:0:*:* CoreSpec=* MinCPUsNode=1 MinMemoryNode=0 MinTmpDiskNode=0 Features=(null) DelayBoot=00:00:00 OverSubscribe=OK Contiguous=0 Licenses=(null) Network=(null) Command=/tmp/rec dir/j.sh WorkDir=/tmp/rec dir StdErr=/dev/null StdIn=/dev/null StdOut=/dev/null Power= \n"
    "JobId=2 ArrayJobId=1 ArrayTaskId=0 JobName=j.sh UserId=root(0) GroupId=root(0) MCS_label=N/A Priority=4294901759 Nice=0 Account=(null) QOS=(null) JobState=COMPLETED Reason=None Dependency=(null) Requeue=1 Restarts=0 BatchFlag=1 Reboot=0 ExitCode=0:0 RunTime=00:00:00 TimeLimit=UNLIMITED TimeMin=N/A SubmitTime=2027-01-04T20:12:56 EligibleTime=2027-01-04T20:12:59 AccrueTime=2027-01-04T20:12:59 StartTime=2027-01-04T20:12:59 EndTime=2027-01-04T20:12:59 Deadline=N/A SuspendTime=None SecsPreSuspend=0 LastSchedEval=2027-01-04T20:12:59 Scheduler=Main Partition=debug AllocNode:Sid=localhost:3970 ReqNodeList=(null) ExcNodeList=(null) NodeList=node1 BatchHost=node1 NumNodes=1 NumCPUs=1 NumTasks=1 CPUs/Task=1 ReqB:S:C:T=0:0:*:* TRES=cpu=1,node=1,billing=1 Socks/Node=* NtasksPerN:B:S:C=0:0:*:* CoreSpec=* MinCPUsNode=1 MinMemoryNode=0 MinTmpDiskNode=0 Features=(null) DelayBoot=00:00:00 OverSubscribe=OK Contiguous=0 Licenses=(null) Network=(null) Command=/tmp/rec dir/j.sh WorkDir=/tmp/rec dir StdErr=/dev/null StdIn=/dev/null StdOut=/dev/null Power= \n";

// The record for tasks 7-9 comes first in the output and task 0 last, yet the list is expected by
// rising index with the range spread out into one entry a task. Four records thus become six
// tasks, and the three pending ones share their state, reason and empty node.
TEST(SlurmRecords, EveryTaskWithItsStateNodeAndExit) {
  // What one task should read as; over tells whether it has ended, whether well or badly, so it
  // holds for COMPLETED and FAILED alike.
  struct Expected {
    int index;
    const char* state;
    const char* reason;
    const char* node;
    int code;
    bool over;
  };
  const Expected expected[] = {
      {0, "COMPLETED", "None", "node1", 0, true},      {1, "FAILED", "NonZeroExitCode", "node1", 1, true},
      {6, "RUNNING", "Resources", "node3", 0, false},  {7, "PENDING", "Resources", "", 0, false},
      {8, "PENDING", "Resources", "", 0, false},       {9, "PENDING", "Resources", "", 0, false},
  };
  const std::vector<SlurmTask> tasks = parse_job_records(kRecorded);
  // The loop below indexes both lists together, so their sizes must agree before it starts.
  ASSERT_EQ(tasks.size(), std::size(expected));
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tasks[i].index, expected[i].index);
    EXPECT_EQ(tasks[i].state, expected[i].state);
    EXPECT_EQ(tasks[i].reason, expected[i].reason);
    EXPECT_EQ(tasks[i].node, expected[i].node);
    EXPECT_EQ(tasks[i].exit_code, expected[i].code);
    EXPECT_EQ(tasks[i].over(), expected[i].over);
  }
}

// The list "2-3,5%2" means tasks 2, 3 and 5; in Slurm's array syntax the part after the percent
// sign limits how many run at once and is no index. The plain job and the error line carry no
// ArrayTaskId and add no task, which leaves three.
TEST(SlurmRecords, RangesSignalsAndRecordsThatAreNoArrayTask) {
  const std::vector<SlurmTask> tasks = parse_job_records(
      "JobId=9 ArrayJobId=9 ArrayTaskId=2-3,5%2 JobState=CANCELLED Reason=None ExitCode=0:15 "
      "Command=/x JobState=RUNNING NodeList=fake\n"
      "JobId=12 JobName=plain JobState=RUNNING\n"
      "slurm_load_jobs error: Invalid job id specified\n");
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0].index, 2);
  EXPECT_EQ(tasks[2].index, 5);
  // The command in the same record contains JobState=RUNNING; the earlier CANCELLED must win, or a
  // path could change a task's state.
  EXPECT_TRUE(tasks[1].cancelled());
  EXPECT_TRUE(tasks[1].over());
  // ExitCode is written as code:signal, so 0:15 is exit code 0 and signal 15.
  EXPECT_EQ(tasks[1].exit_signal, 15);
  EXPECT_EQ(tasks[1].node, "");  // the first NodeList= counts, not one in a path after it
}

// Only a line that starts with a number counts as an answer: a warning before it is passed over,
// and a cluster name after the semicolon is dropped. "-1" and the sentence that sbatch prints
// without --parsable give no id, so they can't be mistaken for a job to follow or cancel.
TEST(SlurmAnswers, JobIdOfSbatchParsable) {
  const struct {
    const char* output;
    std::optional<std::string> id;
  } cases[] = {
      {"123\n", "123"},
      {"45;cluster2\n", "45"},
      {"sbatch: warning: can't honor --ntasks-per-node\n77\n", "77"},
      {"", std::nullopt},
      {"Submitted batch job 5\n", std::nullopt},
      {"-1\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsable_job_id(c.output), c.id) << c.output;
}

// The figure comes from the pixel counts and not from the percentage in brackets: "10 of 40" has
// no brackets and still gives 25. Progress lines end in carriage returns, the last one that can be
// read counts, and a broken one after it is ignored. A total of 0 gives no answer, as it can't be
// divided by.
TEST(SlurmAnswers, PercentOfPovraysLastProgressLine) {
  const struct {
    const char* output;
    std::optional<int> percent;
  } cases[] = {
      {"Rendered 512 of 76800 pixels (0%)\rRendered 38400 of 76800 pixels (50%)\r", 50},
      {"Rendered 76800 of 76800 pixels (100%)\n==== [Rendering...] ====\n", 100},
      {"Rendered 10 of 40 pixels\rRendered broken", 25},
      {"Parse Error: no progress yet\n", std::nullopt},
      {"Rendered 5 of 0 pixels", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered_percent(c.output), c.percent) << c.output;
}

// The script runs under sh with task ids and CPU counts as Slurm sets them; a stand-in for
// POV-Ray (printf) shows the words that reach it.
TEST(SlurmJobScript, EachTaskRunsItsWordsUnchangedWithThreadsFromItsCpus) {
  test::TempDir dir;
  // The flag after the words asks for a thread option to be added, which the second task goes
  // without. printf repeats its format for each argument, so the bars in the output show where one
  // word ends and the next begins, even when a word holds a line break.
  const std::vector<ScriptTask> tasks = {
      {{"printf", "%s|", "-iA B.POV", "it's", "$(touch " + dir.file("x") + ")", "`id`", "a\nb", "\\"}, true},
      {{"sh", "-c", "printf '%s|' \"$POVINI\""}, false},
  };
  // The path of the ini file contains a single quote, so it needs the same quoting care as the
  // words.
  const std::string script = dir.write("job.sh", job_script(tasks, "/jobs/o'k/povray.ini"));
  // SLURM_CPUS_PER_TASK goes before SLURM_CPUS_ON_NODE: with 4 and 6 set the task gets +WT4, and
  // with only the 6 it gets +WT6. Task 1 prints POVINI, which shows that the script hands the ini
  // path on through the environment.
  const struct {
    const char* task;
    std::vector<std::pair<std::string, std::string>> env;
    const char* out;
  } cases[] = {
      {"0", {{"SLURM_CPUS_ON_NODE", "6"}, {"SLURM_CPUS_PER_TASK", "4"}},
       "-iA B.POV|it's|$(touch ...)|`id`|a\nb|\\|+WT4|"},
      {"0", {{"SLURM_CPUS_ON_NODE", "6"}}, "-iA B.POV|it's|$(touch ...)|`id`|a\nb|\\|+WT6|"},
      {"1", {}, "/jobs/o'k/povray.ini|"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.emplace_back("SLURM_ARRAY_TASK_ID", c.task);
    // Only the case without CPU variables has a single entry here. Its task gets no thread word,
    // so the empty count can't show in the output.
    if (env.size() == 1) env.emplace_back("SLURM_CPUS_ON_NODE", "");
    const os::CommandOutput run = os::run_for_output({"sh", script}, env);
    EXPECT_TRUE(run.succeeded()) << run.err;
    std::string out = run.out;
    // The temporary directory has a different path on each run, so it is replaced by the fixed
    // text that the table uses.
    const std::string touch = "$(touch " + dir.file("x") + ")";
    if (auto at = out.find(touch); at != std::string::npos) out.replace(at, touch.size(), "$(touch ...)");
    EXPECT_EQ(out, c.out);
  }
  // Had the quoting let $(touch ...) through, the shell would have created this file while running
  // task 0.
  EXPECT_FALSE(dir.exists("x")) << "a word reached the shell as a command";
  // The script knows tasks 0 and 1; an index beyond them must fail with a message instead of
  // ending as a success that traced nothing.
  const os::CommandOutput stray = os::run_for_output({"sh", script}, {{"SLURM_ARRAY_TASK_ID", "2"}});
  EXPECT_EQ(stray.status, 1);
  EXPECT_EQ(stray.err, "This job has no task 2.\n");
}

}  // namespace
}  // namespace qd
