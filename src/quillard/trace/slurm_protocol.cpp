/*
 * Translates between Quillard and Slurm's text: it builds the job script and the sbatch words, and
 * reads back the job id, the task records and POV-Ray's progress. It runs no command itself. The
 * array index ties the two directions together, since the script's case number, the %a in the file
 * names and ArrayTaskId must all mean the same task. Text that cannot be read gives an empty
 * optional or is skipped.
 */
#include "quillard/trace/slurm_protocol.hpp"

#include <algorithm>
#include <charconv>

namespace qd {

namespace {

// The value of `key` in one record: the text after " key=" up to the next blank.
std::optional<std::string_view> field(std::string_view record, std::string_view key) {
  std::size_t at = 0;
  for (;;) {
    at = record.find(key, at);
    if (at == std::string_view::npos) return std::nullopt;
    // The key must start a word, or "NodeList" would be found inside "ReqNodeList". In
    // "ReqNodeList=(null) NodeList=n4" the first match is passed over and the value is "n4".
    const bool starts_word = at == 0 || record[at - 1] == ' ';
    const std::size_t value = at + key.size();
    if (starts_word && record.substr(value, 1) == "=") {
      const std::size_t end = std::min(record.find(' ', value + 1), record.size());
      return record.substr(value + 1, end - value - 1);
    }
    at = value;
  }
}

std::optional<int> number(std::string_view text) {
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be the number: "12a" and an empty text give none, while "-5" is accepted,
  // so callers that want no sign test for it.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// "2-5,7%2": the indexes 2, 3, 4, 5, 7 (the part after % limits how many run at once).
std::vector<int> indexes(std::string_view list) {
  list = list.substr(0, list.find('%'));
  std::vector<int> found;
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    const std::string_view range = list.substr(0, comma);
    const std::size_t dash = range.find('-');
    const auto first = number(range.substr(0, dash));
    // A lone index is a range from itself to itself.
    const auto last = dash == std::string_view::npos ? first : number(range.substr(dash + 1));
    // The cap keeps a garbled range from filling memory. A part that is no number, or a range that
    // runs backwards, adds nothing.
    if (first && last)
      for (int i = *first; i <= *last && found.size() < 100000; ++i) found.push_back(i);
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return found;
}

}  // namespace

// Any state not listed counts as still going, among them COMPLETING and the empty state of a task
// Slurm has not yet told of.
bool SlurmTask::over() const {
  static constexpr std::string_view kOver[] = {"COMPLETED", "FAILED",      "CANCELLED",     "TIMEOUT",
                                               "NODE_FAIL", "BOOT_FAIL",   "OUT_OF_MEMORY", "DEADLINE",
                                               "PREEMPTED", "SPECIAL_EXIT", "REVOKED"};
  return std::find(std::begin(kOver), std::end(kOver), state) != std::end(kOver);
}

std::vector<SlurmTask> parse_job_records(std::string_view output) {
  std::vector<SlurmTask> tasks;
  while (!output.empty()) {
    const std::size_t end = std::min(output.find('\n'), output.size());
    // The paths come last (Command=, WorkDir=, StdErr=, ...) and may hold blanks and any
    // text: nothing from there on is read.
    std::string_view record = output.substr(0, end);
    record = record.substr(0, record.find(" Command="));
    output.remove_prefix(std::min(end + 1, output.size()));
    const auto ids = field(record, "ArrayTaskId");
    if (!ids) continue;
    SlurmTask task;
    task.state = std::string(field(record, "JobState").value_or(""));
    task.reason = std::string(field(record, "Reason").value_or(""));
    const std::string_view node = field(record, "NodeList").value_or("");
    if (node != "(null)") task.node = std::string(node);
    // Status and signal stand around a colon: "0:9" is status 0, signal 9.
    const std::string_view exit = field(record, "ExitCode").value_or("0:0");
    const std::size_t colon = exit.find(':');
    task.exit_code = number(exit.substr(0, colon)).value_or(0);
    if (colon != std::string_view::npos) task.exit_signal = number(exit.substr(colon + 1)).value_or(0);
    // One record may stand for many waiting tasks, which then share its state and reason.
    for (int index : indexes(*ids)) {
      task.index = index;
      tasks.push_back(task);
    }
  }
  std::sort(tasks.begin(), tasks.end(), [](const SlurmTask& a, const SlurmTask& b) { return a.index < b.index; });
  return tasks;
}

std::optional<std::string> parsable_job_id(std::string_view output) {
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
    output.remove_suffix(1);
  // Warnings may come before the answer; the id is the last line.
  const std::size_t line = output.find_last_of('\n');
  if (line != std::string_view::npos) output.remove_prefix(line + 1);
  const std::string_view id = output.substr(0, output.find(';'));
  // The id stays text, as the other Slurm commands take it; the number is only a check. It also
  // refuses an empty id, so front() has a character to read.
  if (!number(id) || id.front() == '-' || id.front() == '+') return std::nullopt;
  return std::string(id);
}

std::optional<int> rendered_percent(std::string_view error_output) {
  constexpr std::string_view kRendered = "Rendered ";
  // Searches backwards, since the output may end in a half-written progress line; the one before
  // it is then used. The test for 0 ends the search, where at - 1 would wrap round and start it
  // again from the end.
  for (std::size_t at = error_output.rfind(kRendered); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : error_output.rfind(kRendered, at - 1)) {
    // "Rendered 75776 of 76800 pixels (98%)"
    std::string_view rest = error_output.substr(at + kRendered.size());
    const std::size_t of = rest.find(" of ");
    const std::size_t pixels = rest.find(" pixels");
    if (of == std::string_view::npos || pixels == std::string_view::npos || pixels < of) continue;
    const auto done = number(rest.substr(0, of));
    const auto all = number(rest.substr(of + 4, pixels - of - 4));
    if (!done || !all || *all <= 0 || *done < 0) continue;
    // 75776 of 76800 gives 98, rounded down. The product is made in long long because 100 times
    // the pixels of a large image does not fit an int.
    return static_cast<int>(std::min<long long>(100, 100LL * *done / *all));
  }
  return std::nullopt;
}

// "it's" becomes 'it'\''s', and an empty word becomes '', which still counts as an argument.
std::string shell_word(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::string job_script(std::span<const ScriptTask> tasks, std::string_view povini) {
  std::string script =
      "#!/bin/sh\n"
      "# Quillard's TRACE as a Slurm array job: task N runs the Nth command below.\n"
      "# POV-Ray takes as many threads as Slurm gave the task CPUs, not every core of the node.\n"
      "cpus=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}\n";
  if (!povini.empty()) script += "POVINI=" + shell_word(povini) + "\nexport POVINI\n";
  script += "case \"$SLURM_ARRAY_TASK_ID\" in\n";
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    // With exec the program takes the shell's place, so the exit code and signal Slurm reports are
    // the program's own.
    script += "  " + std::to_string(i) + ") exec";
    for (const std::string& word : tasks[i].words) script += " " + shell_word(word);
    // In double quotes, unlike the other words, because the shell must fill in $cpus: with 4 CPUs
    // POV-Ray gets +WT4.
    if (tasks[i].povray_threads) script += " \"+WT$cpus\"";
    script += " ;;\n";
  }
  // Reached when no case matches; the nonzero exit makes such a task fail instead of seeming
  // rendered.
  script +=
      "esac\n"
      "echo \"This job has no task $SLURM_ARRAY_TASK_ID.\" >&2\n"
      "exit 1\n";
  return script;
}

std::vector<std::string> sbatch_words(std::string_view script, std::string_view work_directory,
                                      std::string_view job_directory, std::size_t task_count) {
  // sbatch replaces %a by the array index, so task 3 writes task-3.out and task-3.err.
  // task_error_file must build the same name.
  const std::string files = std::string(job_directory) + "/task-%a";
  return {"sbatch",
          "--parsable",
          "--job-name=quillard",
          "--array=0-" + std::to_string(task_count == 0 ? 0 : task_count - 1),
          "--chdir=" + std::string(work_directory),
          "--output=" + files + ".out",
          "--error=" + files + ".err",
          std::string(script)};
}

std::string task_error_file(std::string_view job_directory, int index) {
  return std::string(job_directory) + "/task-" + std::to_string(index) + ".err";
}

}  // namespace qd
