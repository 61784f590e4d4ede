#pragma once

#include <string>
#include <vector>

namespace qd::test {

// Whether a `povray` program is on PATH.
bool povray_installed();

// One run of the real POV-Ray: its words after the program name, the directory it runs in,
// and afterwards its exit status and everything it wrote on standard output and error.
struct PovrayRun {
  std::vector<std::string> args;
  std::string dir;
  std::vector<std::string> environment = {};  // NAME=value, replacing the inherited value
  int status = -1;
  std::string output = {};
};

// Starts every run at once, each in its directory with HOME set to `home` (so no user setting
// takes part), no POVINI or DISPLAY unless given, stdin from /dev/null and at most 60 seconds
// (then `timeout` ends it); then waits for all and collects their status and output.
void run_povray(std::vector<PovrayRun>& runs, const std::string& home);

// The bytes of the file at `path`; empty when it cannot be read.
std::string read_all(const std::string& path);

}  // namespace qd::test
