/*
 * Drives replace_file through a table of cases and then through kills. A table case prepares a
 * directory, takes a snapshot of its tree, runs the save in a child process and compares a second
 * snapshot with the first, changed just in the content expected to be new. The child confines
 * working directory, umask, user and limits, while faults enter through a FileOps whose operations
 * are swapped before the call. The later tests end the child inside a chosen step or at a random
 * moment, then look at what is on disk and at what the next save clears away.
 */
#include "platform/os/safe_write.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "support/temp_dir.hpp"

namespace qd::os {
namespace {

using qd::test::drop_privileges;
using qd::test::give_to_unprivileged_user;
using qd::test::run_in_child;

// 29 bytes against the 37 of kNew, and different from the first byte on, so a file cut short or a
// mix of both equals neither.
const std::string kOld = "-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n";
const std::string kNew = " 3, 1, 2, 0, 1, 0, 0, 1, 9, 0, 1, 0\r\n";

// One entry of a directory tree as the save may have left it.
struct Entry {
  // Stays '?' for kinds that snapshot does not tell apart, such as a socket.
  char kind = '?';  // 'f' regular file, 'd' directory, 'l' symbolic link, 'p' FIFO
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string content;  // a file's bytes or a link's target

  // Compares the fields one by one, so a save that keeps the bytes but changes the mode, owner or
  // group still makes two snapshots differ.
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an expectation on snapshots fails. The
// mode prints in octal, and std::dec goes back before the ids, which would otherwise come out
// octal too.
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << entry.kind << " " << std::oct << entry.mode << std::dec << " " << entry.uid << ":"
       << entry.gid << " " << ::testing::PrintToString(entry.content);
}

using Snapshot = std::map<std::string, Entry>;

// Maps the path of each entry below root, relative to it, to its kind, mode, owner and content.
// The root itself is not an entry, and inode numbers are not recorded: a test that cares whether a
// file was replaced or rewritten must call stat itself.
Snapshot snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  Snapshot entries;
  // The iterator does not descend into links to directories by default, so a file reached through
  // such a link is listed once, under its real path.
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    // lstat describes a link itself, not its target, so dangling links and link loops can be
    // recorded as well.
    if (lstat(item.path().c_str(), &info) != 0) continue;
    // The mask keeps the permission, set-id and sticky bits and drops the file type, which goes
    // into kind.
    Entry entry{'?', info.st_mode & 07777, info.st_uid, info.st_gid, {}};
    if (S_ISREG(info.st_mode)) {
      entry.kind = 'f';
      std::ifstream in(item.path(), std::ios::binary);
      entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (S_ISDIR(info.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISLNK(info.st_mode)) {
      entry.kind = 'l';
      entry.content = fs::read_symlink(item.path()).string();
    } else if (S_ISFIFO(info.st_mode)) {
      // The content stays empty on purpose: opening a FIFO for reading would block until a writer
      // came.
      entry.kind = 'p';
    }
    // A relative key such as "sub/real.cfg" is what lets the names in ReplaceCase::replaced be
    // looked up directly.
    entries[item.path().lexically_relative(root).string()] = entry;
  }
  return entries;
}

// The default mode 0640 differs from the 0644 a new file gets under umask 022, so a save that
// loses the old mode shows up.
void put_file(const std::string& dir, const std::string& name, const std::string& bytes,
              mode_t mode = 0640) {
  const std::string path = dir + "/" + name;
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the mode changes; a read-only mode such as 0444 therefore does not stop the write.
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

void put_link(const std::string& dir, const std::string& name, const std::string& target) {
  EXPECT_EQ(symlink(target.c_str(), (dir + "/" + name).c_str()), 0);
}

void put_directory(const std::string& dir, const std::string& name, mode_t mode = 0755) {
  const std::string path = dir + "/" + name;
  mkdir(path.c_str(), 0755);
  // mkdir applies the umask to its mode, so bits such as the 01777 of a shared directory are set
  // by chmod instead.
  chmod(path.c_str(), mode);
}

// A directory of the unprivileged user holding its QUILLARD.CFG with `file_mode`; the
// directory gets `dir_mode` last.
void put_unprivileged_home(const std::string& dir, const std::string& name, mode_t dir_mode,
                           mode_t file_mode) {
  put_directory(dir, name);
  // Made while the directory still belongs to the caller and has mode 0755; under a mode such as
  // 0555 a caller other than root could not create it.
  put_file(dir, name + "/QUILLARD.CFG", kOld, file_mode);
  give_to_unprivileged_user(dir + "/" + name + "/QUILLARD.CFG");
  give_to_unprivileged_user(dir + "/" + name);
  chmod((dir + "/" + name).c_str(), dir_mode);
}

void put_old_config(const std::string& dir) { put_file(dir, "QUILLARD.CFG", kOld); }

// A sticky directory "shared" that everyone may write to, as /tmp is, owned by the caller.
void put_shared_directory(const std::string& dir) { put_directory(dir, "shared", 01777); }

const char* const kNotFollowed = "Permission denied: a link another user made in a shared directory is not followed";

// Builds a fault that makes one operation fail with `error` at each call. The lambdas hold copies
// of step and error, since they run long after the loop that made them. A step that is not listed
// changes nothing, and the save then succeeds.
std::function<void(FileOps&)> fail_at(const std::string& step, int error) {
  return [step, error](FileOps& ops) {
    if (step == "write") {
      // The comma expression sets errno first and then yields -1, as a failing system call would.
      ops.write = [error](int, const void*, std::size_t) -> ssize_t { return errno = error, -1; };
    } else if (step == "fsync") {
      ops.fsync = [error](int) { return errno = error, -1; };
    } else if (step == "close") {
      // Linux closes the descriptor even when close reports an error.
      ops.close = [error](int fd) { return ::close(fd), errno = error, -1; };
    } else if (step == "rename") {
      // Nothing is moved before the error is reported, so the save has to clean up its new file by
      // itself for the snapshots to match.
      ops.rename = [error](int, const char*, const char*) { return errno = error, -1; };
    }
  };
}

// Hands out the given suffixes in order and then repeats the last: with {"AAAAAA", "BBBBBB",
// "CCCCCC"} the fourth call gets "CCCCCC" again. A single entry thus makes each try collide. The
// list must not be empty, because size() - 1 would wrap around.
std::function<void(FileOps&)> suffixes(std::vector<std::string> sequence) {
  return [sequence](FileOps& ops) {
    ops.temp_suffix = [sequence, next = std::size_t{0}]() mutable {
      return sequence[std::min(next++, sequence.size() - 1)];
    };
  };
}

// One row of the table. With error 0 the save must succeed and change exactly the files in
// `replaced`; with another error the whole tree must stay as it was, and `replaced` is not looked
// at.
struct ReplaceCase {
  std::string name;
  // Runs in the test process, before the child drops its privileges, so it can still give files to
  // other users.
  std::function<void(const std::string& dir)> prepare;
  // Also the start of the expected message, which must name the file as the caller wrote it, not
  // as a link resolves.
  std::string target;  // as given to replace_file, from inside the directory
  std::function<void(FileOps&)> fault = nullptr;
  bool unprivileged = false;
  bool plants = false;  // gives a link to another user, which needs root
  rlim_t size_limit = RLIM_INFINITY;
  int error = 0;
  const char* reason = nullptr;  // when it is not the system's text for `error`
  // On success: the files that hold the new content afterwards; all else is as before.
  std::vector<std::string> replaced = {};
};

void PrintTo(const ReplaceCase& row, std::ostream* out) { *out << row.name; }

// Runs while the suite is being instantiated, before a test has a directory, so the rows hold
// functions that take the directory later. Those functions outlive this call and must capture its
// locals by copy.
std::vector<ReplaceCase> replace_cases() {
  const std::string long_name(255, 'n');
  std::vector<ReplaceCase> cases = {
      {.name = "replaces a file and keeps its mode",
       .prepare = put_old_config,
       .target = "QUILLARD.CFG",
       .replaced = {"QUILLARD.CFG"}},
      {.name = "creates a missing file with the umask's mode",
       .prepare = [](const std::string&) {},
       .target = "POVRAY.DEF",
       .replaced = {"POVRAY.DEF"}},
      {.name = "keeps the owner and group",
       .prepare =
           [](const std::string& dir) {
             put_old_config(dir);
             give_to_unprivileged_user(dir + "/QUILLARD.CFG");
           },
       .target = "QUILLARD.CFG",
       .replaced = {"QUILLARD.CFG"}},
      {.name = "rides out short writes and interruptions",
       .prepare = put_old_config,
       .target = "QUILLARD.CFG",
       .fault =
           [](FileOps& ops) {
             // Even calls fail with EINTR and odd ones write a single byte whatever size was
             // asked: call 0 is interrupted, call 1 writes the leading space, and the 37 bytes of
             // kNew are complete after 74 calls. A save that gives up on EINTR or trusts the
             // requested size fails here.
             ops.write = [calls = 0](int fd, const void* data, std::size_t) mutable -> ssize_t {
               if (calls++ % 2 == 0) return errno = EINTR, -1;
               return ::write(fd, data, 1);
             };
           },
       .replaced = {"QUILLARD.CFG"}},
      {.name = "follows relative links from each link's own directory",
       .prepare =
           [](const std::string& dir) {
             put_directory(dir, "sub");
             put_file(dir, "sub/real.cfg", kOld);
             // Resolved from the directory of the first link, "real.cfg" would be a missing file
             // beside QUILLARD.CFG; the save would create it there and the snapshot would show one
             // entry too many.
             put_link(dir, "sub/hop", "real.cfg");
             put_link(dir, "QUILLARD.CFG", "sub/hop");
           },
       .target = "QUILLARD.CFG",
       .replaced = {"sub/real.cfg"}},
      {.name = "follows an absolute link",
       .prepare =
           [](const std::string& dir) {
             put_directory(dir, "sub");
             put_file(dir, "sub/real.cfg", kOld);
             put_link(dir, "QUILLARD.CFG", dir + "/sub/real.cfg");
           },
       .target = "QUILLARD.CFG",
       .replaced = {"sub/real.cfg"}},
      {.name = "creates the target of a dangling link",
       .prepare = [](const std::string& dir) { put_link(dir, "QUILLARD.CFG", "made.cfg"); },
       .target = "QUILLARD.CFG",
       .replaced = {"made.cfg"}},
      // A rename would give the name a new file: the save goes into the file itself.
      {.name = "saves both names of a hard link",
       .prepare =
           [](const std::string& dir) {
             put_old_config(dir);
             EXPECT_EQ(link((dir + "/QUILLARD.CFG").c_str(), (dir + "/other.cfg").c_str()), 0);
           },
       .target = "QUILLARD.CFG",
       .replaced = {"QUILLARD.CFG", "other.cfg"}},
      {.name = "leaves files planted at the new file's names alone",
       .prepare =
           [](const std::string& dir) {
             put_old_config(dir);
             // A file with a second name, and a link, are no leftovers of a save.
             put_file(dir, ".QUILLARD.CFG.quillard-AAAAAA", "planted");
             EXPECT_EQ(link((dir + "/.QUILLARD.CFG.quillard-AAAAAA").c_str(), (dir + "/planted.cfg").c_str()), 0);
             // Opening the second planted name through its link would put the new bytes here. The
             // suffixes lead past both planted names to "CCCCCC", which is free.
             put_file(dir, "victim.cfg", "victim");
             put_link(dir, ".QUILLARD.CFG.quillard-BBBBBB", "victim.cfg");
           },
       .target = "QUILLARD.CFG",
       .fault = suffixes({"AAAAAA", "BBBBBB", "CCCCCC"}),
       .replaced = {"QUILLARD.CFG"}},
      {.name = "writes a name of the longest length",
       .prepare = [long_name](const std::string& dir) { put_file(dir, long_name, kOld); },
       .target = long_name,
       .replaced = {long_name}},
      {.name = "saves as an unprivileged user in its own directory",
       .prepare = [](const std::string& dir) { put_unprivileged_home(dir, "home", 0755, 0644); },
       .target = "home/QUILLARD.CFG",
       .unprivileged = true,
       .replaced = {"home/QUILLARD.CFG"}},

      // Links in a sticky directory that everyone may write to, followed as the kernel does
      // with fs.protected_symlinks on: only the user's own or the directory owner's.
      {.name = "follows the user's own link in a shared directory",
       .prepare =
           [](const std::string& dir) {
             put_shared_directory(dir);
             put_file(dir, "shared/real.cfg", kOld, 0644);
             put_link(dir, "shared/QUILLARD.CFG", "real.cfg");
             give_to_unprivileged_user(dir + "/shared/real.cfg");
             give_to_unprivileged_user(dir + "/shared/QUILLARD.CFG");
           },
       .target = "shared/QUILLARD.CFG",
       .unprivileged = true,
       .replaced = {"shared/real.cfg"}},
      {.name = "follows the directory owner's link in a shared directory",
       .prepare =
           [](const std::string& dir) {
             put_shared_directory(dir);
             put_file(dir, "shared/real.cfg", kOld, 0644);
             give_to_unprivileged_user(dir + "/shared/real.cfg");
             // Not given away, so it belongs to the caller, who owns the shared directory too; the
             // file behind it is the unprivileged user's.
             put_link(dir, "shared/QUILLARD.CFG", "real.cfg");
           },
       .target = "shared/QUILLARD.CFG",
       .unprivileged = true,
       .replaced = {"shared/real.cfg"}},
      {.name = "follows another user's link where the directory is not sticky",
       .prepare =
           [](const std::string& dir) {
             // Writable by everyone as the shared directory is, but without the sticky bit, which
             // is the one difference that lets a stranger's link be followed.
             put_directory(dir, "open", 0777);
             put_file(dir, "victim.cfg", kOld, 0666);
             put_link(dir, "open/QUILLARD.CFG", "../victim.cfg");
             qd::test::give_to_stranger(dir + "/open/QUILLARD.CFG");
           },
       .target = "open/QUILLARD.CFG",
       .plants = true,
       .replaced = {"victim.cfg"}},

      {.name = "fails when the write fails after part of the content",
       .prepare = put_old_config,
       .target = "QUILLARD.CFG",
       .fault =
           [](FileOps& ops) {
             // Three bytes reach the disk before the error, so a save that wrote straight over the
             // old file would be caught with " 3," at its start.
             ops.write = [calls = 0](int fd, const void* data, std::size_t) mutable -> ssize_t {
               if (calls++ == 0) return ::write(fd, data, 3);
               return errno = ENOSPC, -1;
             };
           },
       .error = ENOSPC},
      {.name = "fails beyond the file size limit",
       .prepare = put_old_config,
       .target = "QUILLARD.CFG",
       .size_limit = 4,
       .error = EFBIG},
      // A new file would be the unprivileged user's: the save goes into the file itself.
      {.name = "keeps another user's file theirs in the user's own directory",
       .prepare =
           [](const std::string& dir) {
             put_directory(dir, "home");
             // The file stays with the caller while its directory goes to the unprivileged user.
             // That user could rename a new file over it, but the owner would change, and the
             // expected entry keeps the old uid and gid.
             put_file(dir, "home/QUILLARD.CFG", kOld, 0666);
             give_to_unprivileged_user(dir + "/home");
           },
       .target = "home/QUILLARD.CFG",
       .unprivileged = true,
       .replaced = {"home/QUILLARD.CFG"}},
      {.name = "saves in place in a read-only directory",
       .prepare = [](const std::string& dir) { put_unprivileged_home(dir, "home", 0555, 0644); },
       .target = "home/QUILLARD.CFG",
       .unprivileged = true,
       .replaced = {"home/QUILLARD.CFG"}},
      {.name = "fails on a read-only file",
       .prepare = [](const std::string& dir) { put_unprivileged_home(dir, "home", 0755, 0444); },
       .target = "home/QUILLARD.CFG",
       .unprivileged = true,
       .error = EACCES},
      {.name = "fails on a link loop",
       .prepare =
           [](const std::string& dir) {
             // The two links name each other, so following them does not reach a file; the save
             // has to stop with ELOOP.
             put_link(dir, "QUILLARD.CFG", "loop.cfg");
             put_link(dir, "loop.cfg", "QUILLARD.CFG");
           },
       .target = "QUILLARD.CFG",
       .error = ELOOP},
      {.name = "refuses a directory",
       .prepare = [](const std::string& dir) { put_directory(dir, "QUILLARD.CFG"); },
       .target = "QUILLARD.CFG",
       .error = EISDIR},
      {.name = "refuses a FIFO without waiting on it",
       .prepare = [](const std::string& dir) { mkfifo((dir + "/QUILLARD.CFG").c_str(), 0644); },
       .target = "QUILLARD.CFG",
       .error = EINVAL,
       .reason = "Not a regular file"},
      {.name = "fails for a missing directory",
       .prepare = put_old_config,
       .target = "nodir/QUILLARD.CFG",
       .error = ENOENT},
      {.name = "fails for a name too long",
       .prepare = put_old_config,
       .target = std::string(256, 'n'),
       .error = ENAMETOOLONG},
      {.name = "gives up when every temporary name is taken",
       .prepare =
           [](const std::string& dir) {
             put_old_config(dir);
             // The link dangles, yet its name counts as taken. Creating a file through it would
             // make "elsewhere" appear in the snapshot.
             put_link(dir, ".QUILLARD.CFG.quillard-AAAAAA", "elsewhere");
           },
       .target = "QUILLARD.CFG",
       .fault = suffixes({"AAAAAA"}),
       .error = EEXIST},
  };
  // Another user's link in a shared directory, to a file everyone may write or to none, as
  // the last name or on the way: refused as root and as an unprivileged user alike.
  const struct {
    const char* what;
    const char* target;
    std::function<void(const std::string&)> plant;
  } planted[] = {
      {"to a file", "shared/QUILLARD.CFG",
       [](const std::string& dir) {
         // With mode 0666 a plain open would succeed for either user, so the refusal has to come
         // from the rule about links and not from the file's permissions.
         put_file(dir, "victim.cfg", kOld, 0666);
         put_link(dir, "shared/QUILLARD.CFG", dir + "/victim.cfg");
         qd::test::give_to_stranger(dir + "/shared/QUILLARD.CFG");
       }},
      {"dangling", "shared/QUILLARD.CFG",
       [](const std::string& dir) {
         // The target does not exist: besides the error, the unchanged snapshot proves that
         // "made.cfg" was not created.
         put_link(dir, "shared/QUILLARD.CFG", "made.cfg");
         qd::test::give_to_stranger(dir + "/shared/QUILLARD.CFG");
       }},
      {"to a directory on the way", "shared/dir/QUILLARD.CFG",
       [](const std::string& dir) {
         put_directory(dir, "sub", 0777);
         put_file(dir, "sub/QUILLARD.CFG", kOld, 0666);
         // Here the link is a middle part of the path and the last name is a regular file, so a
         // check of the last component alone would let the save through.
         put_link(dir, "shared/dir", "../sub");
         qd::test::give_to_stranger(dir + "/shared/dir");
       }},
  };
  for (const bool unprivileged : {false, true}) {
    for (const auto& row : planted) {
      cases.push_back({.name = std::string("refuses another user's link ") + row.what + " in a shared directory as " +
                               (unprivileged ? "an unprivileged user" : "root"),
                       .prepare =
                           [plant = row.plant](const std::string& dir) {
                             // `row` refers to a local array that is gone when the case runs, so
                             // the capture copies its function. The shared directory must exist
                             // before the link is planted in it.
                             put_shared_directory(dir);
                             plant(dir);
                           },
                       .target = row.target,
                       .unprivileged = unprivileged,
                       .plants = true,
                       .error = EACCES,
                       .reason = kNotFollowed});
    }
  }
  // Four steps with two errors give eight rows. strerrorname_np, a glibc function, yields "ENOSPC"
  // or "EIO", which keeps their names distinct.
  for (const char* step : {"write", "fsync", "close", "rename"}) {
    for (const int error : {ENOSPC, EIO}) {
      cases.push_back({.name = std::string("fails at ") + step + " with " + strerrorname_np(error),
                       .prepare = put_old_config,
                       .target = "QUILLARD.CFG",
                       .fault = fail_at(step, error),
                       .error = error});
    }
  }
  return cases;
}

// GoogleTest accepts only letters, digits and underscores in these names, and wants them unique:
// "fails at write with ENOSPC" becomes "fails_at_write_with_ENOSPC". Two row names that differ
// just in punctuation would collide. The cast is needed because isalnum is undefined for negative
// char values.
std::string test_name(const ::testing::TestParamInfo<ReplaceCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Runs the save in a child process (from inside the directory, with umask 022, as the
// unprivileged user or under the file size limit the case asks for) and returns its Status
// as "error:reason".
std::string save_in_child(const ReplaceCase& row, const std::string& dir, bool* finished) {
  const qd::test::ChildRun run = run_in_child([&] {
    // The texts returned on a failed setup do not have the form "error:reason", so the comparison
    // of the status fails and prints them.
    if (chdir(dir.c_str()) != 0) return std::string("no chdir");
    // Fixes the mode of a file that did not exist: 0666 without the bits 022 is 0644, the mode the
    // test expects for it.
    umask(022);
    if (row.unprivileged && !drop_privileges()) return std::string("still privileged");
    if (row.size_limit != RLIM_INFINITY) {
      // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
      // signal ignored, write returns EFBIG and the save can report it.
      ignore_file_size_signal();
      const rlimit limit{row.size_limit, row.size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no size limit");
    }
    FileOps ops = system_file_ops();
    if (row.fault) row.fault(ops);
    // The row's fault is already in `ops` here; a row without one runs on the real system calls.
    const Status status = replace_file(row.target, kNew, ops);
    return std::to_string(status.error) + ":" + status.reason;
  });
  *finished = run.finished;
  return run.output;
}

class ReplaceFileTest : public ::testing::TestWithParam<ReplaceCase> {};

// Compares whole trees, so a forgotten temporary file, a changed mode or owner, or a stray write
// through a link fails a case just as wrong content does.
TEST_P(ReplaceFileTest, LeavesTheOldOrTheWholeNewContent) {
  const ReplaceCase& row = GetParam();
  if (row.plants && geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  qd::test::TempDir dir;
  // The unprivileged cases must be able to reach their files.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  row.prepare(dir.path());
  // Taken after prepare, so planted files and links are part of what must survive.
  const Snapshot before = snapshot(dir.path());

  bool finished = false;
  const std::string status = save_in_child(row, dir.path(), &finished);
  ASSERT_TRUE(finished) << "the save did not end: " << status;

  if (row.error != 0) {
    const std::string reason = row.reason != nullptr ? row.reason : std::strerror(row.error);
    // The text is compared exactly; on Linux a missing directory gives "2:nodir/QUILLARD.CFG: No
    // such file or directory".
    EXPECT_EQ(status, std::to_string(row.error) + ":" + row.target + ": " + reason);
    EXPECT_EQ(snapshot(dir.path()), before);
    return;
  }
  EXPECT_EQ(status, "0:");
  // Without root the child cannot become another user, so files it creates belong to the user
  // running the tests.
  const bool as_nobody = row.unprivileged && geteuid() == 0;
  Snapshot expected = before;
  for (const std::string& name : row.replaced) {
    const auto old = before.find(name);
    // A file that existed keeps its mode, owner and group and changes only its bytes. One that did
    // not, as POVRAY.DEF or the target of the dangling link, is expected with mode 0644 and the
    // ids of the user who saved.
    Entry entry = old != before.end()
                      ? old->second
                      : Entry{'f', 0644, as_nobody ? qd::test::kNobody : geteuid(),
                              as_nobody ? qd::test::kNobody : getegid(), {}};
    entry.content = kNew;
    expected[name] = entry;
  }
  EXPECT_EQ(snapshot(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileTest, ::testing::ValuesIn(replace_cases()), test_name);

// A save killed at any step leaves exactly the old or exactly the new content. The new file
// has no name until right before the rename; only a kill between the two leaves it, under
// its leftover name, and the next save removes it.
TEST(ReplaceFileKilled, LeavesTheOldOrTheNewContentAtEveryStep) {
  // _exit runs no destructors or exit handlers, so the save gets no chance to clean up, much as
  // with a kill.
  const auto die = [] { _exit(0); };
  const struct {
    const char* step;
    std::function<void(FileOps&)> kill;
    const std::string& content;
    bool leftover;
  } cases[] = {
      {"during the write",
       [&](FileOps& ops) {
         // The first call puts three bytes into the new file and the second ends the process, so
         // the save dies with its new file incomplete.
         ops.write = [&, calls = 0](int fd, const void* data, std::size_t) mutable -> ssize_t {
           if (calls++ > 0) die();
           return ::write(fd, data, 3);
         };
       },
       kOld, false},
      {"before the flush", [&](FileOps& ops) { ops.fsync = [&](int) { return die(), 0; }; }, kOld, false},
      {"before the close", [&](FileOps& ops) { ops.close = [&](int) { return die(), 0; }; }, kOld, false},
      {"before the rename",
       [&](FileOps& ops) { ops.rename = [&](int, const char*, const char*) { return die(), 0; }; }, kOld, true},
      {"after the rename",
       [&](FileOps& ops) {
         // Does the real rename first and then dies, so the new content must already be in place
         // though the save did not return.
         ops.rename = [&](int dir, const char* from, const char* to) {
           return ::renameat(dir, from, dir, to), die(), 0;
         };
       },
       kNew, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.step);
    qd::test::TempDir dir;
    put_old_config(dir.path());
    const std::string target = dir.file("QUILLARD.CFG");
    const qd::test::ChildRun run = run_in_child([&] {
      FileOps ops = system_file_ops();
      row.kill(ops);
      replace_file(target, kNew, ops);
      // Reached only if the save did not call the operation that should have ended it; the empty
      // output expected below rules that out.
      return std::string("not killed");
    });
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.output, "");

    const Snapshot after = snapshot(dir.path());
    ASSERT_EQ(after.count("QUILLARD.CFG"), 1u);
    EXPECT_EQ(after.at("QUILLARD.CFG").content, row.content);
    // Checked for the row after the rename too, where it proves that the new file had the old mode
    // by the time it took the name.
    EXPECT_EQ(after.at("QUILLARD.CFG").mode, 0640u);
    EXPECT_EQ(after.size(), row.leftover ? 2u : 1u);
    for (const auto& [name, entry] : after) {
      if (name != "QUILLARD.CFG") {
        EXPECT_EQ(name.rfind(".QUILLARD.CFG.quillard-", 0), 0u) << name;
      }
    }

    // Runs in the test process with the default operations. It restores the old text and has to
    // clear what the killed save left.
    ASSERT_TRUE(replace_file(target, kOld).ok());
    EXPECT_EQ(snapshot(dir.path()).size(), 1u) << "the next save leaves only the file";
  }
}

// A leftover that a live save still holds (its lock) is that save's new file: left alone.
TEST(ReplaceFileLeftovers, LeavesTheNewFileOfASaveThatRuns) {
  qd::test::TempDir dir;
  put_old_config(dir.path());
  put_file(dir.path(), ".QUILLARD.CFG.quillard-Live00", "live");
  // An flock belongs to the open file description, so a descriptor opened anew on this file
  // conflicts with it, although the child inherits this one through fork.
  const int held = open(dir.file(".QUILLARD.CFG.quillard-Live00").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  bool finished = false;
  // prepare can be null because save_in_child does not call it; the directory has been set up
  // above.
  const ReplaceCase row{.name = "", .prepare = nullptr, .target = "QUILLARD.CFG"};
  EXPECT_EQ(save_in_child(row, dir.path(), &finished), "0:");
  close(held);
  EXPECT_EQ(snapshot(dir.path()).count(".QUILLARD.CFG.quillard-Live00"), 1u);
}

// Saves in place: the file keeps its inode and links; the copy of the old bytes goes once
// the new ones are flushed, or when they are put back after a failed write.
TEST(ReplaceFileInPlace, KeepsTheFileAndLeavesNoCopy) {
  // Fails the writes into the file of two links only, after part of the bytes.
  const auto fails_in_the_linked_file = [](FileOps& ops) {
    // Finds its file by the link count: a temporary file or a copy of the old bytes has fewer than
    // two names, so writes to those go through. It keeps no count of calls, so a later write into
    // the linked file fails as well.
    ops.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
      struct stat info {};
      if (fstat(fd, &info) == 0 && info.st_nlink > 1) return ::write(fd, data, 3) < 0 ? -1 : (errno = ENOSPC, -1);
      return ::write(fd, data, size);
    };
  };
  const struct {
    const char* what;
    std::function<void(const std::string& dir)> prepare;
    bool unprivileged;
    std::function<void(FileOps&)> fault;
    const std::string& content;
  } cases[] = {
      {"with a second hard link",
       [](const std::string& dir) {
         put_old_config(dir);
         EXPECT_EQ(link((dir + "/QUILLARD.CFG").c_str(), (dir + "/other.cfg").c_str()), 0);
       },
       false, nullptr, kNew},
      {"of mode 666 in another user's directory",
       [](const std::string& dir) {
         put_old_config(dir);
         // Mode 0666 lets the unprivileged user write the file, but that user cannot create or
         // rename anything in the directory, which leaves writing in place.
         chmod((dir + "/QUILLARD.CFG").c_str(), 0666);
       },
       true, nullptr, kNew},
      {"whose write fails midway",
       [](const std::string& dir) {
         put_old_config(dir);
         EXPECT_EQ(link((dir + "/QUILLARD.CFG").c_str(), (dir + "/other.cfg").c_str()), 0);
       },
       false, fails_in_the_linked_file, kOld},
  };
  // GTEST_SKIP returns from the test, so the reasons are gathered and reported after the loop;
  // otherwise one row that cannot run would hide those after it.
  std::string skipped;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    qd::test::TempDir dir;
    // Stands in for the system's temporary directory in the child, so that a copy of the old bytes
    // made there can be looked for. The mode 01777 set below lets the unprivileged user write to
    // it.
    qd::test::TempDir temporary;
    if (row.unprivileged) {
      const std::string closed = geteuid() == 0 ? qd::test::open_to_unprivileged_user(dir.path())
                                                : "only root can make the directory another user's";
      if (!closed.empty()) {
        skipped += std::string(row.what) + ": " + closed;
        continue;
      }
    }
    ASSERT_EQ(chmod(temporary.path().c_str(), 01777), 0);
    row.prepare(dir.path());
    struct stat before {};
    ASSERT_EQ(stat(dir.file("QUILLARD.CFG").c_str(), &before), 0);
    const qd::test::ChildRun run = run_in_child([&] {
      setenv("TMPDIR", temporary.path().c_str(), 1);
      if (row.unprivileged && !drop_privileges()) return std::string("still privileged");
      FileOps ops = system_file_ops();
      if (row.fault) row.fault(ops);
      return std::to_string(replace_file(dir.file("QUILLARD.CFG"), kNew, ops).error);
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, row.content == kNew ? "0" : std::to_string(ENOSPC));
    struct stat after {};
    ASSERT_EQ(stat(dir.file("QUILLARD.CFG").c_str(), &after), 0);
    // A rename would have given the name a new inode; the same number proves that the bytes went
    // into the existing file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_mode, before.st_mode);
    const Snapshot files = snapshot(dir.path());
    for (const auto& [name, entry] : files) EXPECT_EQ(entry.content, row.content) << name;
    // The names in the directory must be exactly the file's own links: two in the rows with
    // other.cfg, one in the row of mode 666.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(before.st_nlink)) << "a copy of the old bytes is left";
    EXPECT_TRUE(snapshot(temporary.path()).empty()) << "a copy of the old bytes is left in TMPDIR";
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A save in place killed while it writes leaves the copy of the old bytes under Quillard's
// own backup name; the next save removes it, and leaves another program's NAME~ alone.
TEST(ReplaceFileInPlace, KilledLeavesTheOldBytesInItsOwnBackup) {
  qd::test::TempDir dir;
  put_old_config(dir.path());
  ASSERT_EQ(link(dir.file("QUILLARD.CFG").c_str(), dir.file("other.cfg").c_str()), 0);
  const qd::test::ChildRun run = run_in_child([&] {
    FileOps ops = system_file_ops();
    ops.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
      struct stat info {};
      // Dies with three new bytes in the linked file. Writes to files with one name pass, so the
      // backup can be complete by then, and the checks below demand that it is.
      if (fstat(fd, &info) == 0 && info.st_nlink > 1) _exit(::write(fd, data, 3) == 3 ? 0 : 1);
      return ::write(fd, data, size);
    };
    replace_file(dir.file("QUILLARD.CFG"), kNew, ops);
    return std::string("not killed");
  });
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.output, "");
  Snapshot files = snapshot(dir.path());
  const std::string backup = ".QUILLARD.CFG.quillard.backup";
  ASSERT_EQ(files.count(backup), 1u);
  EXPECT_EQ(files.at(backup).content, kOld);
  // The copy must not be readable by more users than the file it was made from.
  EXPECT_EQ(files.at(backup).mode, 0640u);

  std::ofstream(dir.file("QUILLARD.CFG~")) << "the user's own";
  ASSERT_TRUE(replace_file(dir.file("QUILLARD.CFG"), kNew).ok());
  files = snapshot(dir.path());
  EXPECT_EQ(files.count(backup), 0u);
  // Still the second name of the saved file, so the new bytes show here too if the save kept the
  // inode.
  EXPECT_EQ(files.at("other.cfg").content, kNew);
  EXPECT_EQ(files.at("QUILLARD.CFG~").content, "the user's own");
}

// SIGKILL at random moments of saves of a 29 KB scene, which alternate between two texts.
// By rename: the directory holds the scene, with one text or the other, and at most a
// leftover new file, which the next save removes. In place (the scene has a second name in
// another directory): the scene holds a text whole, or else its backup holds the text it had.
TEST(ReplaceFileKilled, AtRandomMomentsLeavesAWholeText) {
  constexpr int kKills = 40;
  std::string texts[2];
  // Both texts get the same number of lines, but each line of the second is eight bytes longer,
  // and they differ from the first byte. A file cut short, or one with the tail of the longer
  // text, therefore equals neither.
  for (int line = 0; texts[0].size() < 29 * 1024; ++line) {
    texts[0] += "sphere { <" + std::to_string(line) + ", 0, 0>, 1 pigment { rgb 1 } }\r\n";
    texts[1] += "box { <" + std::to_string(line) + ", 0, 0>, <1, 1, 1> texture { T_Stone1 } }\r\n";
  }
  std::mt19937 random(std::random_device{}());
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "by rename");
    qd::test::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("scenes").c_str(), 0755), 0);
    const std::string scene = dir.file("scenes/scene.pov");
    ASSERT_TRUE(replace_file(scene, texts[0]).ok());
    if (in_place) {
      // The second name lies outside "scenes", so snapshots of that directory still count the
      // scene once.
      ASSERT_EQ(link(scene.c_str(), dir.file("other.pov").c_str()), 0);
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(replace_file(scene, texts[1]).ok());
    const auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // Scales the delay to the speed of this machine, from zero to twice the measured save but at
    // least 100 microseconds: a save of 400 gives 0 to 800, one of 30 gives 0 to 100.
    std::uniform_int_distribution<long> moment(0, std::max<long>(2 * one_save.count(), 100));
    int seen[2] = {0, 0}, leftovers = 0, backups = 0;
    for (int kill_number = 0; kill_number < kKills; ++kill_number) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        close(ready[0]);
        alarm(60);  // a save that hangs ends the child, and the parent's read sees it gone
        // The child does not leave this loop, so it cannot return into the test framework. It
        // reports ready at n == 1, once the first save has finished, so the parent's delay starts
        // near the beginning of the second.
        for (int n = 0;; ++n) {
          if (n == 1) (void)!::write(ready[1], "r", 1);
          replace_file(scene, texts[n % 2]);
        }
      }
      // While the parent kept its own write end open, read would wait forever for a child that
      // died early instead of returning 0.
      close(ready[1]);
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      close(ready[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(pid, SIGKILL);
      int status = 0;
      // Waits until the child is really gone, so nothing changes the directory while the snapshot
      // reads it, and locks held by the child alone are released.
      ASSERT_EQ(waitpid(pid, &status, 0), pid);

      const Snapshot after = snapshot(dir.file("scenes"));
      const std::string& text = after.at("scene.pov").content;
      const bool whole = text == texts[0] || text == texts[1];
      if (whole) ++seen[text == texts[1] ? 1 : 0];
      for (const auto& [name, entry] : after) {
        if (name == "scene.pov") continue;
        if (name == ".scene.pov.quillard.backup") {
          ++backups;
          EXPECT_TRUE(in_place) << "a copy of the old bytes by rename";
          // Holds even for a kill during the copying: the backup's name may appear only once its
          // bytes are complete.
          EXPECT_TRUE(entry.content == texts[0] || entry.content == texts[1]) << "a copy that is not whole";
        } else {
          ++leftovers;
          // The second prefix is the first pattern applied to the backup's own name: a new file
          // that was to become the backup when the kill came.
          EXPECT_TRUE(name.starts_with(".scene.pov.quillard-") || name.starts_with("..scene.pov.quillard.backup.quillard-"))
              << name;
        }
      }
      if (!whole) {
        EXPECT_EQ(after.count(".scene.pov.quillard.backup"), 1u) << "a cut text and no copy of the old one";
      }
    }
    ASSERT_TRUE(replace_file(scene, texts[0]).ok());
    EXPECT_EQ(snapshot(dir.file("scenes")).size(), 1u) << "the next save leaves only the scene";
    // The counts depend on where the random kills fell, so they are printed for the reader and not
    // checked, except for the sum below.
    std::printf("%s, one save %lld us: %d kills left the first text, %d the second, %d a cut text; "
                "%d a leftover new file, %d a copy of the old bytes\n",
                in_place ? "in place" : "by rename", static_cast<long long>(one_save.count()), seen[0], seen[1],
                kKills - seen[0] - seen[1], leftovers, backups);
    // A rename swaps whole files, so each of the 40 kills must leave one text or the other. In
    // place a cut text is allowed, provided that the backup exists.
    if (!in_place) {
      EXPECT_EQ(seen[0] + seen[1], kKills);
    }
  }
}

}  // namespace
}  // namespace qd::os
