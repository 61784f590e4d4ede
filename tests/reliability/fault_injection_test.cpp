// Every file Quillard writes, saved from its form on the virtual terminal while the system
// fails it in each way it can: the old file stays byte for byte with its mode, no temporary
// file is left, and a WARNING gives the system's reason instead of the advice that the file
// was written. Where the save is meant to succeed (links, in place, a link planted at the new
// file's name), exactly the files meant get the new content.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_tree.hpp"
#include "form_driver.hpp"
#include "platform/os/child_process.hpp"
#include "platform/os/safe_write.hpp"
#include "quillard/forms/dirpath.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/temp_dir.hpp"

namespace qd {
namespace {

using test::Tree;

void put_file(const std::string& path, const std::string& bytes, mode_t mode = 0640) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

// A file Quillard writes, and the form that writes it. `open` shows the form; `save` scripts
// the user's save on it (after the form's questions, which the driver answers with OK).
struct Writer {
  std::string name;
  std::string file;
  std::string old_bytes;
  std::string new_bytes;    // what the save writes over the old file
  std::string fresh_bytes;  // what it writes where there was no file to read
  const char* advice;       // the ADVICE shown after writing, if any
  std::function<void(Quillard&, const std::string& work)> open;
  std::function<void(term::VirtualTerminal&)> save;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"WriteCfg", "QUILLARD.CFG", "4,2,3,0,1,0,0,0,0,1,9,3\r\n", "-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n",
       "-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n", "CONFIG File written!",
       [](Quillard& p, const std::string&) { p.show<Ray1>(); }, [](term::VirtualTerminal& vt) { vt.click(8, 22); }},
      {"WriteDef", "POVRAY.DEF", "+l/old/include \r\n+l/old/images \r\n", "+l \r\n+l \r\n", "+l \r\n+l \r\n",
       "DEF File written!", [](Quillard& p, const std::string&) { p.show<Dirpath>(); },
       [](term::VirtualTerminal& vt) { vt.click(41, 14); }},
      // The editor types N at the start of the text, then SAVE FILE.
      {"EditorSave", "SCENE.POV", "old scene\r\n", "Nold scene\r\n", "N\r\n", nullptr,
       [](Quillard& p, const std::string& work) {
         p.session.Img_Dir = work;
         p.session.Cur_File = "SCENE.POV";
         p.show<Filexxx>();
       },
       [](term::VirtualTerminal& vt) { vt.click(2, 8).type("N").click(5, 5); }},
  };
  return all;
}

struct Fault {
  std::string name;
  // Puts the old file (or what stands in its place) into the work directory, as root.
  std::function<void(const std::string& work, const Writer&)> prepare;
  std::function<void(os::FileOps&)> ops = nullptr;
  bool unprivileged = false;
  bool plants = false;  // gives a link to another user, which needs root
  rlim_t size_limit = RLIM_INFINITY;
  bool full_tmpfs = false;
  std::optional<std::string> rename_to = std::nullopt;  // the editor saves under this name
  int error = 0;
  const char* reason = nullptr;  // when it is not the system's text for `error`
  // On success: the entries that get the new content, and whether they are made afresh.
  std::function<std::vector<std::string>(const Writer&)> replaced = nullptr;
  bool made = false;
  const char* only_for = nullptr;  // the one writer the case applies to
};

void old_file(const std::string& work, const Writer& w) { put_file(work + "/" + w.file, w.old_bytes); }

std::vector<std::string> the_file(const Writer& w) { return {w.file}; }

// The old file with a second name: saved in place.
void linked_file(const std::string& work, const Writer& w) {
  old_file(work, w);
  EXPECT_EQ(link((work + "/" + w.file).c_str(), (work + "/other").c_str()), 0);
}

// Fills the file system to the last block.
void fill(const std::string& work) {
  const int fd = open((work + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) continue;
  while (write(fd, block.data(), 1) > 0) continue;
  close(fd);
}

// The work directory and the old file belong to the unprivileged user.
std::function<void(const std::string&, const Writer&)> owned_by_nobody(mode_t dir_mode, mode_t file_mode) {
  return [=](const std::string& work, const Writer& w) {
    put_file(work + "/" + w.file, w.old_bytes, file_mode);
    test::give_to_unprivileged_user(work + "/" + w.file);
    test::give_to_unprivileged_user(work);
    chmod(work.c_str(), dir_mode);
  };
}

// The work directory made shared as /tmp is (sticky, everyone may write), with the file as a
// link to `to`, which another user planted.
std::function<void(const std::string&, const Writer&)> planted_link(bool to_a_file) {
  return [=](const std::string& work, const Writer& w) {
    chmod(work.c_str(), 01777);
    if (to_a_file) put_file(work + "/victim", w.old_bytes, 0666);
    EXPECT_EQ(symlink(to_a_file ? "victim" : "made", (work + "/" + w.file).c_str()), 0);
    test::give_to_stranger(work + "/" + w.file);
  };
}

// The same directory, where the link and its target are the user's own: root's, or the
// unprivileged user's.
std::function<void(const std::string&, const Writer&)> own_link_in_shared_directory(bool unprivileged) {
  return [=](const std::string& work, const Writer& w) {
    chmod(work.c_str(), 01777);
    put_file(work + "/real", w.old_bytes, 0644);
    EXPECT_EQ(symlink("real", (work + "/" + w.file).c_str()), 0);
    if (!unprivileged) return;
    test::give_to_unprivileged_user(work + "/real");
    test::give_to_unprivileged_user(work + "/" + w.file);
  };
}

const char* const kNotFollowed = "a link another user made in a shared directory is not followed";

std::function<void(os::FileOps&)> fail_at(const std::string& step, int error) {
  return [=](os::FileOps& ops) {
    if (step == "write") ops.write = [=](int, const void*, std::size_t) -> ssize_t { return errno = error, -1; };
    if (step == "fsync") ops.fsync = [=](int) { return errno = error, -1; };
    // Linux closes the descriptor even when close reports an error.
    if (step == "close") ops.close = [=](int fd) { return ::close(fd), errno = error, -1; };
    if (step == "rename") ops.rename = [=](int, const char*, const char*) { return errno = error, -1; };
  };
}

std::vector<Fault> faults() {
  std::vector<Fault> rows;
  for (const char* step : {"write", "fsync", "close", "rename"}) {
    for (const int error : {ENOSPC, EIO}) {
      rows.push_back({.name = std::string(strerrorname_np(error)) + " at " + step,
                      .prepare = old_file,
                      .ops = fail_at(step, error),
                      .error = error});
    }
  }
  const std::vector<Fault> more = {
      // A write that takes nothing and reports no error would take nothing the next time too.
      {.name = "write takes no byte",
       .prepare = old_file,
       .ops = [](os::FileOps& ops) { ops.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
       .error = EIO},
      {.name = "file size limit below the new file", .prepare = old_file, .size_limit = 4, .error = EFBIG},
      {.name = "full tmpfs",
       .prepare =
           [](const std::string& work, const Writer& w) {
             old_file(work, w);
             fill(work);
           },
       .full_tmpfs = true,
       .error = ENOSPC},
      // In place, the copy of the old bytes goes to the temporary directory; the new text,
      // a byte longer than the old one's whole block, finds no room.
      {.name = "full tmpfs, in place",
       .prepare =
           [](const std::string& work, const Writer& w) {
             std::string block;
             while (block.size() < 4096) block += std::string(62, 'x') + "\r\n";
             put_file(work + "/" + w.file, block);
             EXPECT_EQ(link((work + "/" + w.file).c_str(), (work + "/other").c_str()), 0);
             fill(work);
           },
       .full_tmpfs = true,
       .error = ENOSPC,
       .only_for = "EditorSave"},
      {.name = "ENOSPC midway through a write in place",
       .prepare = linked_file,
       .ops =
           [](os::FileOps& ops) {
             // Only the file itself, which has two links, runs out of room.
             ops.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
               struct stat info {};
               if (fstat(fd, &info) != 0 || info.st_nlink < 2) return ::write(fd, data, size);
               return ::write(fd, data, 2) < 0 ? -1 : (errno = ENOSPC, -1);
             };
           },
       .error = ENOSPC},
      {.name = "read-only file", .prepare = owned_by_nobody(0755, 0444), .unprivileged = true, .error = EACCES},
      {.name = "read-only directory",
       .prepare = owned_by_nobody(0555, 0644),
       .unprivileged = true,
       .replaced = the_file},
      {.name = "relative link",
       .prepare =
           [](const std::string& work, const Writer& w) {
             mkdir((work + "/real").c_str(), 0755);
             put_file(work + "/real/" + w.file, w.old_bytes);
             EXPECT_EQ(symlink(("real/" + w.file).c_str(), (work + "/" + w.file).c_str()), 0);
           },
       .replaced = [](const Writer& w) { return std::vector<std::string>{"real/" + w.file}; }},
      {.name = "dangling link",
       .prepare = [](const std::string& work, const Writer& w) { EXPECT_EQ(symlink("made", (work + "/" + w.file).c_str()), 0); },
       .replaced = [](const Writer&) { return std::vector<std::string>{"made"}; },
       .made = true},
      {.name = "link loop",
       .prepare =
           [](const std::string& work, const Writer& w) {
             EXPECT_EQ(symlink("loop", (work + "/" + w.file).c_str()), 0);
             EXPECT_EQ(symlink(w.file.c_str(), (work + "/loop").c_str()), 0);
           },
       .error = ELOOP},
      {.name = "hard link",
       .prepare = linked_file,
       .replaced = [](const Writer& w) { return std::vector<std::string>{w.file, "other"}; }},
      {.name = "directory",
       .prepare = [](const std::string& work, const Writer& w) { mkdir((work + "/" + w.file).c_str(), 0755); },
       .error = EISDIR},
      {.name = "FIFO",
       .prepare = [](const std::string& work, const Writer& w) { mkfifo((work + "/" + w.file).c_str(), 0644); },
       .error = EINVAL,
       .reason = "Not a regular file"},
      {.name = "link planted at the new file's name",
       .prepare =
           [](const std::string& work, const Writer& w) {
             old_file(work, w);
             put_file(work + "/victim", "victim", 0600);
             EXPECT_EQ(symlink("victim", (work + "/." + w.file + ".quillard-AAAAAA").c_str()), 0);
           },
       .ops =
           [](os::FileOps& ops) {
             ops.temp_suffix = [n = 0]() mutable { return n++ == 0 ? "AAAAAA" : "BBBBBB"; };
           },
       .replaced = the_file},
      {.name = "own link in a shared directory, as root",
       .prepare = own_link_in_shared_directory(false),
       .replaced = [](const Writer&) { return std::vector<std::string>{"real"}; }},
      {.name = "own link in a shared directory, unprivileged",
       .prepare = own_link_in_shared_directory(true),
       .unprivileged = true,
       .replaced = [](const Writer&) { return std::vector<std::string>{"real"}; }},
      {.name = "name with a slash", .prepare = old_file, .rename_to = "sub/new.pov", .error = ENOENT},
      {.name = "name too long", .prepare = old_file, .rename_to = std::string(256, 'n'), .error = ENAMETOOLONG},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  for (const bool unprivileged : {false, true}) {
    for (const bool to_a_file : {true, false}) {
      rows.push_back({.name = std::string(to_a_file ? "link" : "dangling link") +
                              " planted by another user in a shared directory, " +
                              (unprivileged ? "unprivileged" : "as root"),
                      .prepare = planted_link(to_a_file),
                      .unprivileged = unprivileged,
                      .plants = true,
                      .error = EACCES,
                      .reason = kNotFollowed});
    }
  }
  return rows;
}

struct Case {
  Writer writer;
  Fault fault;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.writer.name << ": " << c.fault.name; }

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Writer& w : writers()) {
    for (const Fault& f : faults()) {
      // Only the editor's file takes a name from the user.
      if (f.rename_to && w.name != "EditorSave") continue;
      if (f.only_for && w.name != f.only_for) continue;
      all.push_back({w, f});
    }
  }
  return all;
}

std::string test_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.writer.name + "_" + info.param.fault.name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The work directory as the save must leave it.
Tree expected_after(const Tree& before, const Case& c) {
  Tree expected = before;
  if (c.fault.error != 0) return expected;
  for (const std::string& path : c.fault.replaced(c.writer)) {
    if (c.fault.made) {
      expected[path] = test::TreeEntry{'f', 0644, geteuid(), getegid(), c.writer.fresh_bytes};
    } else {
      expected[path].content = c.writer.new_bytes;
    }
  }
  return expected;
}

// The editor's rescue file, beside the file or in the state directory `state`, taken out of
// `after`: the text of a failed editor save is kept there (the driver waits past the quiet
// time at the end), and a save that worked leaves none.
std::string rescue_differences(const Case& c, const std::string& state, const Tree& before, Tree& after) {
  if (c.writer.name != "EditorSave") return "";
  std::vector<std::string> kept;
  const std::string beside = "." + c.writer.file + ".quillard.rescue";
  if (const auto it = after.find(beside); it != after.end()) {
    if (it->second.kind == 'f' && it->second.mode == 0600) kept.push_back(it->second.content);
    after.erase(it);
  }
  for (const auto& [name, entry] : test::snapshot(state))
    if (entry.kind == 'f') kept.push_back(entry.content);
  if (c.fault.error == 0) return kept.empty() ? "" : "a rescue file after a save that worked\n";
  // A file size limit below the text holds the rescue file back as it does the save.
  if (kept.empty() && c.fault.size_limit != RLIM_INFINITY) return "";
  if (kept.size() != 1) return std::to_string(kept.size()) + " rescue files of the typed text\n";
  // The N typed before the text loaded, or before nothing where the file could not be read.
  const auto old = before.find(c.writer.file);
  const bool typed = kept[0] == c.writer.new_bytes || kept[0] == c.writer.fresh_bytes ||
                     (old != before.end() && old->second.kind == 'f' && kept[0] == "N" + old->second.content);
  return typed ? "" : "the rescue file holds " + kept[0].substr(0, 80) + "\n";
}

// What the save left: the differences from what was expected on disk, then each box seen.
struct Outcome {
  std::string skipped;
  std::string differences;
  std::vector<test::SeenBox> boxes;
};

// Runs one case in a child process, which may mount, drop its privileges and set limits.
Outcome run_case(const Case& c, const std::string& work) {
  const test::ChildRun run = test::run_in_child([&]() -> std::string {
    if (c.fault.full_tmpfs) {
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", work.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return std::string("skip\na small tmpfs to fill cannot be mounted: ") + std::strerror(errno);
      }
    }
    if (c.fault.plants && geteuid() != 0) return "skip\nonly root can give a link to another user";
    umask(022);
    // Rescue files that the file's directory takes none of go here, not to the user's own.
    const std::string state = work + ".state";
    mkdir(state.c_str(), 0777);
    chmod(state.c_str(), 0777);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    c.fault.prepare(work, c.writer);
    const Tree before = test::snapshot(work);
    if (c.fault.unprivileged && !test::drop_privileges()) return "skip\nstill privileged";
    if (c.fault.size_limit != RLIM_INFINITY) {
      os::ignore_file_size_signal();
      const rlimit limit{c.fault.size_limit, c.fault.size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    os::FileOps ops = os::system_file_ops();
    if (c.fault.ops) c.fault.ops(ops);

    term::VirtualTerminal vt;
    Quillard program(vt, work, ops);
    test::FormDriver driver(program, vt);
    c.writer.open(program, work);
    if (c.fault.rename_to) driver.then_do([&] { vt.click(16, 5).type(*c.fault.rename_to).key(term::Key::Enter); });
    driver.then_do([&] { c.writer.save(vt); });
    driver.then_do([&] { vt.pause(kRescueQuietMs).ctrl('l'); });
    program.run();

    // The differences, then each box: a unit separator, its title, and each of its rows after
    // a record separator.
    Tree after = test::snapshot(work);
    std::string out = "ran\n" + rescue_differences(c, state, before, after);
    out += test::differences(expected_after(before, c), after);
    for (const auto& box : driver.boxes()) {
      out += "\x1f" + box.title;
      for (const auto& row : box.rows) out += "\x1e" + row;
    }
    return out;
  });
  Outcome outcome;
  if (!run.finished) {
    outcome.differences = "the save did not end: " + run.output;
    return outcome;
  }
  const std::size_t first_line = run.output.find('\n');
  if (run.output.substr(0, first_line) == "skip") {
    outcome.skipped = run.output.substr(first_line + 1);
    return outcome;
  }
  const std::size_t boxes = std::min(run.output.find('\x1f'), run.output.size());
  outcome.differences = run.output.substr(first_line + 1, boxes - first_line - 1);
  for (std::size_t at = boxes; at < run.output.size();) {
    const std::size_t next = std::min(run.output.find('\x1f', at + 1), run.output.size());
    const std::string box = run.output.substr(at + 1, next - at - 1);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t sep; (sep = box.find('\x1e', from)) != std::string::npos; from = sep + 1)
      parts.push_back(box.substr(from, sep - from));
    parts.push_back(box.substr(from));
    outcome.boxes.push_back(test::SeenBox::of(parts.front(), {parts.begin() + 1, parts.end()}));
    at = next;
  }
  return outcome;
}

class SaveUnderFault : public ::testing::TestWithParam<Case> {};

TEST_P(SaveUnderFault, LeavesTheOldFileAndSaysWhy) {
  const Case& c = GetParam();
  test::TempDir dir;
  if (c.fault.unprivileged) {
    if (const std::string closed = test::open_to_unprivileged_user(dir.path()); !closed.empty())
      GTEST_SKIP() << closed;
  }
  const std::string work = dir.file("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);

  const Outcome outcome = run_case(c, work);
  if (!outcome.skipped.empty()) GTEST_SKIP() << "cannot set up the fault here: " << outcome.skipped;
  EXPECT_EQ(outcome.differences, "") << "the files after the save";

  std::string seen;
  for (const auto& box : outcome.boxes) seen += box.title + ": " + box.text + "\n";
  if (c.fault.error == 0) {
    if (c.writer.advice) {
      ASSERT_FALSE(outcome.boxes.empty()) << "no advice";
      EXPECT_EQ(outcome.boxes.back().title, "ADVICE") << seen;
      EXPECT_EQ(outcome.boxes.back().text.find(c.writer.advice), 0u) << seen;
    } else {
      EXPECT_EQ(seen, "") << "the editor saves without a word";
    }
    return;
  }
  for (const auto& box : outcome.boxes) EXPECT_NE(box.title, "ADVICE") << seen;
  const std::string reason = c.fault.reason != nullptr ? c.fault.reason : std::strerror(c.fault.error);
  ASSERT_FALSE(outcome.boxes.empty()) << "no box at all";
  const test::SeenBox& last = outcome.boxes.back();
  EXPECT_EQ(last.title, "WARNING") << seen;
  EXPECT_EQ(last.text.find("File not written!"), 0u) << seen;
  EXPECT_TRUE(last.says(reason)) << "the system's reason, " << reason << ", is not shown:\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, SaveUnderFault, ::testing::ValuesIn(cases()), test_name);

}  // namespace
}  // namespace qd
