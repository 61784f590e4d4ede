/*
 * Looks for POV-Ray on PATH and runs a batch of it in parallel child processes. run_povray forks
 * in a first loop and waits in a second, so the runs overlap; `pids` and `runs` share an index,
 * which also names each log. Output goes through that file, not a pipe, so no child stalls on a
 * full pipe while the parent waits for another.
 */
#include "support/povray_runs.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace qd::test {

bool povray_installed() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  // For "a:b" the parts are 0 to 1 and 2 to 3, then start is 4 and the loop ends. The last part
  // has no colon, so npos is cut to the size; empty parts are skipped.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/povray";
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run_povray(std::vector<PovrayRun>& runs, const std::string& home) {
  std::vector<pid_t> pids;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    PovrayRun& run = runs[i];
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "HOME" && name != "POVINI" && name != "DISPLAY") env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.insert(env.end(), run.environment.begin(), run.environment.end());
    std::vector<std::string> argv{"timeout", "-k", "5", "60", "povray"};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    // These point into the strings of `argv` and `env`, so both lists must be complete before
    // this, as growing them could move the text.
    std::vector<char*> argv_c, env_c;
    for (auto& a : argv) argv_c.push_back(a.data());
    for (auto& e : env) env_c.push_back(e.data());
    argv_c.push_back(nullptr);
    env_c.push_back(nullptr);
    const std::string log = run.dir + "/povray-" + std::to_string(i) + ".log";

    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      // The log is opened before chdir, so a relative `dir` means the same here as when the parent
      // reads it.
      if (out < 0 || in < 0 || chdir(run.dir.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execvpe(argv_c[0], argv_c.data(), env_c.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    int status = 0;
    // A failed fork left -1, which waitpid would take as any child. Such a run, or one ended by a
    // signal, keeps its earlier status.
    if (pids[i] > 0 && waitpid(pids[i], &status, 0) == pids[i] && WIFEXITED(status)) {
      runs[i].status = WEXITSTATUS(status);
    }
    runs[i].output = read_all(runs[i].dir + "/povray-" + std::to_string(i) + ".log");
  }
}

}  // namespace qd::test
