/*
 * Tests the text editor form and the Edit button that opens it, mostly by comparing the bytes on
 * disk after a scripted session. The first tests call the pure text functions for loading,
 * warning, saving and renaming directly, with tables of cases. The others queue keys and clicks on
 * a virtual terminal, and run() plays them in the order they were queued. A capture is queued too,
 * so it must stand after the input that raises a box and before the key that closes it. Boxes
 * raised while a file loads take their answer from input queued before the editor is opened,
 * because showing the form waits for that answer.
 */
#include "quillard/forms/filexxx.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/child_process.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/locale_scope.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;
using term::KeyEvent;
using term::Mods;

// The length leaves out the line end: line_of('a', 31996) is 31998 bytes with the default CR LF,
// and 31997 with "\n".
std::string line_of(char c, std::size_t length, std::string_view line_end = "\r\n") {
  return std::string(length, c) + std::string(line_end);
}

// The line end counts towards the limit: 31996 + 2 is 31998 and fits, 31997 + 2 is one too many,
// while an LF line may have 31997 characters. A line that does not fit is dropped whole, never
// split, so a first line that is too long leaves an empty text. A last line without a line end is
// measured with the one that loading adds.
TEST(FilexxxLoadRule, KeepsALineWhileTheTextStaysWithin31998Bytes) {
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    // True when something of the file was left out, even if the text kept is empty.
    bool cut;
  } cases[] = {
      {"first line of 31996", line_of('a', 31996), line_of('a', 31996), false},
      {"first line of 31997", line_of('a', 31997), "", true},
      {"lines of exactly 31998", line_of('a', 15998) + line_of('b', 15996), line_of('a', 15998) + line_of('b', 15996),
       false},
      {"one more in the last line", line_of('a', 15998) + line_of('b', 15997), line_of('a', 15998), true},
      {"last line without a line end", line_of('a', 31996).substr(0, 31996), line_of('a', 31996), false},
      {"LF line of 31997", line_of('a', 31997, "\n"), line_of('a', 31997, "\n"), false},
      {"LF line of 31998", line_of('a', 31998, "\n") + "b\n", "", true},
  };
  for (const auto& c : cases) {
    const LoadedText loaded = load_text(c.file);
    // A mismatch here prints two short numbers, where the comparison of the texts may print 32 000
    // characters.
    EXPECT_EQ(loaded.text.size(), c.text.size()) << c.what;
    EXPECT_EQ(loaded.text, c.text) << c.what;
    EXPECT_EQ(loaded.cut, c.cut) << c.what;
  }
}

// The first line end in the file decides line_end, and that is what a last line without one gets:
// "a\nb\r\nc" ends in "c\n" although the line before it ended in CR LF. A file with no line end at
// all counts as CR LF. An empty file stays an empty text: nothing is added to it at load.
TEST(FilexxxLoadRule, LineEndsBlanksAndNuls) {
  struct Case {
    // A C string, so no case in this table can hold a NUL byte; the text with NULs is built with
    // its length below.
    const char* file;
    std::string text;
    const char* line_end;
    std::size_t nuls;
  } cases[] = {
      {"", "", "\r\n", 0},
      {"\r\n", "\r\n", "\r\n", 0},
      {"a\r\nb", "a\r\nb\r\n", "\r\n", 0},
      {"ab  ", "ab  \r\n", "\r\n", 0},  // blanks at the end of the last line stay
      {"a\r\nb\nc\r\n", "a\r\nb\nc\r\n", "\r\n", 0},  // every line keeps its own line end
      {"a\rb\nc", "a\rb\nc\r", "\r", 0},              // the last line gets the first line's
      {"a\nb\n", "a\nb\n", "\n", 0},
      {"a\nb\r\nc", "a\nb\r\nc\n", "\n", 0},
      {"a\nb", "a\nb\n", "\n", 0},
      {"a\rb\r", "a\rb\r", "\r", 0},
      {"\r\r\n\n\r", "\r\r\n\n\r", "\r", 0},
  };
  for (const auto& c : cases) {
    const LoadedText loaded = load_text(c.file);
    EXPECT_EQ(loaded.text, c.text) << c.file;
    EXPECT_EQ(loaded.line_end, c.line_end) << c.file;
    EXPECT_TRUE(loaded.whole()) << c.file;
  }
  // The length 10 is needed: the bytes are a, NUL, b, CR, LF, c, NUL, NUL, CR, LF. Without it the
  // constructor would stop at the first NUL and the string would be just "a".
  const std::string nuls("a\0b\r\nc\0\0\r\n", 10);
  EXPECT_EQ(load_text(nuls).text, nuls) << "NUL bytes are kept";
  EXPECT_TRUE(load_text(nuls).whole());
  // One short line is far below the size limit, so cut can come only from the second argument,
  // with which the caller says that it did not read the whole file.
  EXPECT_TRUE(load_text("a\r\n", true).cut) << "a file longer than what was read is not whole";
}

// The fields are set by hand, so the wording is tested apart from the loading. The numbers are
// those of a file with lines of 80 bytes: 399 of them make 31920 bytes, and a 400th would make
// 32000, over the limit of 31998.
TEST(FilexxxLoadRule, WarningSaysWhatWasKept) {
  LoadedText loaded;
  EXPECT_EQ(load_warning(loaded), "");
  loaded.cut = true;
  loaded.lines = 399;
  loaded.text = std::string(31920, 'x');
  EXPECT_EQ(load_warning(loaded),
            "File too long for the editor!\r\nOnly its first 399 lines (31920 bytes) were loaded.\r\n"
            "SAVE FILE under this name asks first.");
  // No line kept has a sentence of its own, in place of "first 0 lines (0 bytes)".
  loaded.lines = 0;
  loaded.text.clear();
  EXPECT_EQ(load_warning(loaded),
            "File too long for the editor!\r\nNone of its lines could be loaded.\r\n"
            "SAVE FILE under this name asks first.");
}

// A line end of another kind at the end of the text is enough: "a\r" stays as it is in a CR LF
// file. The second argument is used only when the text ends in neither CR nor LF.
TEST(FilexxxSave, AddsTheLineEndOnlyWhenTheTextLacksOne) {
  EXPECT_EQ(save_bytes("a\r\nb\r\n", "\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(save_bytes("a\r\nb", "\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(save_bytes("a\nb\n", "\n"), "a\nb\n");
  EXPECT_EQ(save_bytes("a\nb", "\n"), "a\nb\n");
  // An empty text is saved as one line end, so a file emptied in the editor is 2 bytes long and
  // not 0.
  EXPECT_EQ(save_bytes("", "\r\n"), "\r\n");
  EXPECT_EQ(save_bytes("a\r", "\r\n"), "a\r");
  EXPECT_EQ(save_bytes("a\rb", "\r"), "a\rb\r");
}

TEST(FilexxxRename, TrimsBlanksAndKeepsTheCase) {
  // The literals with \xe4 are in two parts because the b after it is a hex digit and would
  // otherwise be read as part of the escape. The byte itself must come through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"  new.pov  ", "new.pov"},
      {"Mixed Name.txt", "Mixed Name.txt"},
      {"\tx ", "\tx"},  // only blanks are trimmed
      {"\xe4" "b{z}", "\xe4" "b{z}"},
      {"   ", ""},
  };
  for (const auto& [answer, caption] : cases) EXPECT_EQ(renamed_caption(answer), caption) << answer;
}

// The editor on a file of the test directory. Screen cells: the button row's captions are on
// row 5; Text1's first text cell is (2, 8).
class FilexxxTest : public test::ProgramTest {
 protected:
  static constexpr int kButtonRow = 5;
  // Each number is a column inside the button, not its left edge: CUT covers columns 27 to 31 and
  // is clicked at 28. When a button moves, these go with the expected row in the layout test
  // below.
  static constexpr int kSave = 5, kRename = 16, kCut = 28, kCopy = 35, kPaste = 42, kCancel = 50, kReturn = 66;

  // The session must name the directory and the file before show, since the form loads the file
  // while it is being shown. A test that expects a box at load must have queued the answer before
  // it calls this.
  Filexxx& open_editor(const std::string& name) {
    program.session.Img_Dir = dir.path();
    program.session.Cur_File = name;
    return program.show<Filexxx>();
  }
  // Selects `length` bytes from `start` as the user would, with Shift+Right.
  void select(Filexxx& editor, std::size_t start, std::size_t length) {
    // The loop counts bytes selected, not keys pressed, as one step may take a character of
    // several bytes. A length of 0 presses no key and only places the caret. start + length must
    // lie within the text, or sel_length never reaches the length and the loop does not end.
    editor.Text1->set_sel_start(start);
    while (editor.Text1->sel_length() < length) editor.Text1->on_key(KeyEvent{Key::Right, 0, {true, false, false}});
  }
  // An index past the end gives false, so captured.size() - 1 may be passed even when nothing was
  // captured. For the same reason an EXPECT_FALSE on this function proves something only when the
  // capture is known to have been taken.
  bool captured_shows(std::size_t index, const std::string& text) const {
    return index < captured.size() && captured[index].find(text) != std::string::npos;
  }
};

// A quit signal with the text changed writes it to a new NAME.save beside the file, next to
// any NAME.save already there, and leaves the file as it was; an unchanged text writes none.
TEST_F(FilexxxTest, QuitSignalKeepsChangedTextInANewSaveFile) {
  struct Case {
    const char* what;
    bool type;
    bool save_file_there;
    const char* written;  // the file that gets the text, or none
  } cases[] = {
      {"changed", true, false, "scene.pov.save"},
      {"changed, NAME.save there", true, true, "scene.pov.save.1"},
      {"unchanged", false, false, nullptr},
  };
  for (const auto& c : cases) {
    // A directory for each case, so a NAME.save written in one case cannot change the name chosen
    // in the next.
    test::TempDir files;
    files.write("scene.pov", "a\nb\n");
    if (c.save_file_there) files.write("scene.pov.save", "older");
    // A program of its own, because the quit signal ends its run. Its start directory is not the
    // file's directory, so a copy found in `files` was put beside the file and not in the start
    // directory.
    Quillard app{vt, dir.path()};
    app.session.Img_Dir = files.path();
    app.session.Cur_File = "scene.pov";
    // The NAME.save there is offered at load: No keeps it.
    if (c.save_file_there) vt.key(Key::Tab).key(Key::Enter);
    app.show<Filexxx>();
    if (c.type) vt.type("x");
    vt.push(term::QuitEvent{SIGHUP});
    // 128 plus the signal number is the shell's status for a process ended by a signal; with
    // SIGHUP, which is 1, that is 129.
    EXPECT_EQ(app.run(), 128 + SIGHUP) << c.what;
    EXPECT_EQ(files.read("scene.pov"), "a\nb\n") << c.what;
    if (c.save_file_there) {
      EXPECT_EQ(files.read("scene.pov.save"), "older") << c.what;
    }
    if (!c.written) {
      // Only the unchanged case comes here, and it starts without a NAME.save, so one found now
      // would have been written by the quit.
      EXPECT_FALSE(files.exists("scene.pov.save")) << c.what;
      EXPECT_TRUE(app.exit_notes.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(files.read(c.written), "xa\nb\n") << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(files.file(c.written).c_str(), &st), 0) << c.what;
    // The mask drops the file type bits. 0600 lets only the owner read the copy, whatever the
    // permissions of the file being edited.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    ASSERT_EQ(app.exit_notes.size(), 1u) << c.what;
    EXPECT_EQ(app.exit_notes[0], "unsaved text written to " + files.file(c.written)) << c.what;
  }
}

TEST_F(FilexxxTest, LayoutCaptionsColoursAndTabOrder) {
  dir.write("notes.txt", "first line\r\nsecond\r\n");
  Filexxx& editor = open_editor("notes.txt");
  const std::string s = screen();
  // Each screen row is 80 cells and a line break, hence 81: row 5 starts at offset 405. The substr
  // leaves the line break out.
  const auto rows = [&](int y) { return s.substr(static_cast<std::size_t>(y) * 81, 80); };
  // The caption of 9 characters stands in the middle of the 80 columns, with 35 cells to its left
  // and 36 to its right.
  EXPECT_EQ(rows(2).find("notes.txt"), 35u);
  // The pieces are the seven buttons and the gaps between them, from column 1: SAVE FILE 1 to 11,
  // RENAME 13 to 22, CUT 27 to 31, COPY 33 to 38, PASTE 40 to 46, CANCEL 48 to 55 and Return to
  // Control 58 to 76.
  EXPECT_EQ(rows(kButtonRow).substr(1, 76), std::string(" SAVE FILE ") + " " + "  RENAME  " + "    " + " CUT " + " " +
                                                " COPY " + " " + " PASTE " + " " + " CANCEL " + "  " +
                                                " Return to Control ");
  // The top of the frame around the text is 77 cells wide, columns 1 to 77: a corner, 75 line
  // cells and a corner. The text inside starts at column 2.
  EXPECT_EQ(rows(7).substr(1, 77), "\xda" + std::string(75, '\xc4') + "\xbf");
  EXPECT_EQ(rows(8).substr(2, 12), "first line  ");
  EXPECT_EQ(rows(9).substr(2, 7), "second ");
  EXPECT_EQ(rows(22).substr(1, 4), "\xb3\x1b\xdb\xb0") << "the horizontal bar inside the frame";
  EXPECT_EQ(rows(23).substr(1, 2), "\xc0\xc4");
  EXPECT_EQ(rows(24).substr(0, 2), "\xc0\xc4") << "the form's bottom border";
  struct Expect {
    int x;
    term::Colour bg;
  } colours[] = {{2, 3}, {14, 3}, {28, 7}, {34, 7}, {41, 7}, {49, 7}, {60, 12}};
  // One cell for each button, in the order of the row above.
  for (const auto& c : colours) EXPECT_EQ(cell(c.x, kButtonRow).bg, c.bg) << c.x;
  EXPECT_EQ(cell(2, 8).bg, 6);
  EXPECT_EQ(cell(2, 8).fg, 0);

  std::vector<std::string> order;
  for (auto* c : editor.tab_order()) order.push_back(c->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Text1", "Command1", "Command2", "Command3", "Command4", "Command5",
                                             "Command6", "Command7"}));
  // Many tests below rely on this: they type straight after opening the editor, without a click
  // into the text first.
  EXPECT_EQ(editor.focused(), editor.Text1);
}

// Offsets and lengths are in bytes of "one\r\ntwo\r\n": 6 bytes from offset 1 are "ne\r\ntw",
// which leaves "oo\r\n" when cut. Cut and copy without a selection still set the clipboard, to an
// empty text, so the old "CLIP" is gone. Pasting an empty clipboard over a selection deletes the
// selection.
TEST_F(FilexxxTest, CutCopyPasteArithmeticAndCaret) {
  enum Op { Cut, Copy, Paste };
  struct Case {
    const char* what;
    Op op;
    std::size_t start, length;
    const char* clipboard_before;
    const char* text;
    const char* clipboard;
    // A paste leaves the caret in front of the text it put in: "XY" pasted at offset 2 leaves it
    // at 2, not at 4.
    std::size_t caret;
  } cases[] = {
      {"cut at the start", Cut, 0, 3, "CLIP", "\r\ntwo\r\n", "one", 0},
      {"cut in the middle, over a line end", Cut, 1, 6, "CLIP", "oo\r\n", "ne\r\ntw", 1},
      {"cut at the end", Cut, 5, 5, "CLIP", "one\r\n", "two\r\n", 5},
      {"cut of no selection", Cut, 2, 0, "CLIP", "one\r\ntwo\r\n", "", 2},
      {"copy in the middle", Copy, 1, 6, "CLIP", "one\r\ntwo\r\n", "ne\r\ntw", 1},
      {"copy of no selection", Copy, 3, 0, "CLIP", "one\r\ntwo\r\n", "", 3},
      {"paste over the start", Paste, 0, 3, "XY", "XY\r\ntwo\r\n", "XY", 0},
      {"paste over the middle", Paste, 1, 6, "XY", "oXYo\r\n", "XY", 1},
      {"paste over the end", Paste, 5, 5, "XY", "one\r\nXY", "XY", 5},
      {"paste at the caret", Paste, 2, 0, "XY", "onXYe\r\ntwo\r\n", "XY", 2},
      {"empty clipboard deletes the selection", Paste, 1, 6, "", "oo\r\n", "", 1},
      {"empty clipboard, no selection", Paste, 2, 0, "", "one\r\ntwo\r\n", "", 2},
  };
  // No file has this name, so the load shows no box that would need an answer. One editor serves
  // all the cases, with the text and the clipboard set anew in each.
  Filexxx& editor = open_editor("ABSENT.TXT");
  for (const auto& c : cases) {
    editor.Text1->set_text("one\r\ntwo\r\n");
    program.clipboard.set_text(c.clipboard_before);
    select(editor, c.start, c.length);
    // The focus is moved to a button first; otherwise the check at the end, that the handler gives
    // it back to Text1, would hold without the handler doing anything.
    editor.focus(*editor.Command1);
    if (c.op == Cut) editor.Command1_Click();
    if (c.op == Copy) editor.Command2_Click();
    if (c.op == Paste) editor.Command3_Click();
    EXPECT_EQ(editor.Text1->text(), c.text) << c.what;
    EXPECT_EQ(program.clipboard.text(), c.clipboard) << c.what;
    EXPECT_EQ(editor.Text1->sel_start(), c.caret) << c.what;
    // A copy keeps the selection, so only cut and paste are checked for an empty one.
    if (c.op != Copy) {
      EXPECT_EQ(editor.Text1->sel_length(), 0u) << c.what;
    }
    EXPECT_EQ(editor.focused(), editor.Text1) << c.what;
  }
}

// Editing over multi-byte characters, each case on a fresh file and saved: what is on disk.
// Text1's cells start at (2, 8): a in column 2, \u00F6 in 3, b in 4.
TEST_F(FilexxxTest, EditsTakeWholeUtf8Characters) {
  constexpr Mods kShift{true, false, false};
  const std::string kFile = "a\xC3\xB6" "b\r\n";
  struct Case {
    const char* what;
    // Queues the input for the case; the keys and clicks are played by the run() after SAVE FILE
    // has been queued. What an edit does directly on the editor or the clipboard takes effect
    // earlier, before the first queued key.
    std::function<void(Filexxx&)> edit;
    std::string saved;
    // The text most cases start from; only a case with another file or locale gives the last two
    // fields.
    std::string file = "a\xC3\xB6" "b\r\n";
    bool utf8 = true;
  } cases[] = {
      {"Right twice steps over \u00F6", [&](Filexxx&) { vt.key(Key::Right).key(Key::Right).type("|"); },
       "a\xC3\xB6|b\r\n"},
      {"Left from b steps over \u00F6", [&](Filexxx&) { vt.key(Key::End).key(Key::Left).key(Key::Left).type("|"); },
       "a|\xC3\xB6" "b\r\n"},
      {"Backspace after \u00F6 takes both bytes", [&](Filexxx&) { vt.key(Key::Right).key(Key::Right).key(Key::Backspace); },
       "ab\r\n"},
      {"Delete at \u00F6 takes both bytes", [&](Filexxx&) { vt.key(Key::Right).key(Key::Delete); }, "ab\r\n"},
      {"typed \u00E9 is stored as its UTF-8 bytes", [&](Filexxx&) { vt.type("\xC3\xA9"); }, "\xC3\xA9" "a\xC3\xB6" "b\r\n"},
      {"Shift+Right over \u00F6, CUT, PASTE at the end",
       [&](Filexxx&) { vt.key(Key::Right).key(Key::Right, kShift).click(kCut, kButtonRow).key(Key::End).click(kPaste, kButtonRow); },
       "ab\xC3\xB6\r\n"},
      {"PASTE of UTF-8 text",
       [&](Filexxx&) {
         program.clipboard.set_text("\xE2\x82\xAC\xC3\xBC");
         vt.key(Key::Right).click(kPaste, kButtonRow);
       },
       "a\xE2\x82\xAC\xC3\xBC\xC3\xB6" "b\r\n"},
      {"a mouse selection from the cell of \u00F6", [&](Filexxx&) { vt.drag(3, 8, 4, 8).type("|"); }, "a|b\r\n"},
      {"a selection start inside \u00F6 goes to its start",
       [&](Filexxx& editor) {
         editor.Text1->set_sel_start(2);
         vt.key(Key::Right, kShift).type("|");
       },
       "a|b\r\n"},
      {"a Latin-1 byte is one character", [&](Filexxx&) { vt.key(Key::Right).key(Key::Delete); }, "ab\r\n",
       "a\xF6" "b\r\n"},
      {"without UTF-8 each byte is one", [&](Filexxx&) { vt.key(Key::Right).key(Key::Delete); }, "a\xB6" "b\r\n",
       kFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::LocaleScope locale(c.utf8);
    dir.write("F.TXT", c.file);
    Filexxx& editor = open_editor("F.TXT");
    c.edit(editor);
    vt.click(kSave, kButtonRow);
    run();
    EXPECT_EQ(dir.read("F.TXT"), c.saved);
    program.unload(editor);
    run();
  }
}

// The limit is tested from both sides. Four bytes added to a text 3 short of it would be 1 too
// many, so nothing is pasted, not even the part that fits. With 1 byte selected the sum is
// kMaxText - 3 - 1 + 4, exactly the limit, and no second beep comes.
TEST_F(FilexxxTest, PastePastTheTextLimitIsRefusedWithABeep) {
  Filexxx& editor = open_editor("ABSENT.TXT");
  editor.Text1->set_text(std::string(tui::kMaxText - 3, 'a'));
  program.clipboard.set_text("1234");
  editor.Command3_Click();
  EXPECT_EQ(editor.Text1->text().size(), tui::kMaxText - 3);
  EXPECT_EQ(vt.beeps(), 1);
  select(editor, 0, 1);
  editor.Command3_Click();
  EXPECT_EQ(editor.Text1->text().size(), tui::kMaxText) << "over a selection it fits exactly";
  EXPECT_EQ(editor.Text1->text().substr(0, 5), "1234a");
  EXPECT_EQ(vt.beeps(), 1);
}

// The 256 values and a CR LF, 258 bytes. In this order LF (10) and CR (13) are not neighbours, so
// each is a line end of its own, and the closing CR LF keeps loading and saving from adding
// another.
std::string all_byte_values() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + "\r\n";
}

// Load, save at once, and what is on disk then: the same bytes, whichever line ends and
// bytes the file holds, in a UTF-8 locale and without one; a last line without a line end
// gains only the file's own. Files that are not loaded whole are warned about at load and
// SAVE asks first.
TEST_F(FilexxxTest, RoundTripsOfFilesLoadedWhole) {
  struct Case {
    const char* what;
    std::string file;
    // What the editor holds after loading. It differs from `saved` in the empty file alone, where
    // the load adds nothing and the save writes one CR LF.
    std::string text;
    std::string saved;
  } cases[] = {
      {"CR LF", "line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n"},
      {"LF", "line 1\nline 2\n", "line 1\nline 2\n", "line 1\nline 2\n"},
      {"CR", "line 1\rline 2\r", "line 1\rline 2\r", "line 1\rline 2\r"},
      {"mixed", "crlf\r\nlf\ncr\rcr cr\r\rlf cr\n\r", "crlf\r\nlf\ncr\rcr cr\r\rlf cr\n\r",
       "crlf\r\nlf\ncr\rcr cr\r\rlf cr\n\r"},
      {"no final CR LF", "line 1\r\nline 2", "line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n"},
      {"no final LF", "line 1\nline 2", "line 1\nline 2\n", "line 1\nline 2\n"},
      {"no final CR", "line 1\rline 2", "line 1\rline 2\r", "line 1\rline 2\r"},
      {"mixed, no final line end", "a\nb\r\nc", "a\nb\r\nc\n", "a\nb\r\nc\n"},
      {"no line end at all", "one", "one\r\n", "one\r\n"},
      {"empty", "", "", "\r\n"},
      {"Latin-1", "// Gr\xF6\xDF" "e \xA9 2024\r\n", "// Gr\xF6\xDF" "e \xA9 2024\r\n",
       "// Gr\xF6\xDF" "e \xA9 2024\r\n"},
      {"UTF-8", "// Gr\xC3\xB6\xC3\x9F" "e \xC2\xA9 \xE4\xB8\xAD\r\n", "// Gr\xC3\xB6\xC3\x9F" "e \xC2\xA9 \xE4\xB8\xAD\r\n",
       "// Gr\xC3\xB6\xC3\x9F" "e \xC2\xA9 \xE4\xB8\xAD\r\n"},
      {"all byte values", all_byte_values(), all_byte_values(), all_byte_values()},
      {"tab-indented", "julia {\n\ttexture {\n\t\t   finish { phong 1 }\n\t}\n\t sky\t  <0,0,1>\n}\n",
       "julia {\n\ttexture {\n\t\t   finish { phong 1 }\n\t}\n\t sky\t  <0,0,1>\n}\n",
       "julia {\n\ttexture {\n\t\t   finish { phong 1 }\n\t}\n\t sky\t  <0,0,1>\n}\n"},
  };
  // A byte such as \xF6 is no valid UTF-8 by itself and must still survive in a UTF-8 locale, so
  // each file makes the trip under both.
  for (const bool utf8 : {false, true}) {
    const test::LocaleScope locale(utf8);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? ", UTF-8" : ", C"));
      dir.write("F.TXT", c.file);
      Filexxx& editor = open_editor("F.TXT");
      EXPECT_EQ(editor.Text1->text(), c.text);
      // The text is not touched before this, and SAVE FILE writes all the same: that is how a file
      // without a final line end gains one here.
      vt.click(kSave, kButtonRow);
      run();
      EXPECT_EQ(dir.read("F.TXT"), c.saved);
      EXPECT_EQ(vt.pending(), 0u) << "no box was shown";
      program.unload(editor);
      run();
    }
  }
}

// Enter makes exactly one new line, with the line end of the line it splits unless that would
// pair with a lone CR or LF next to it (then the neighbour's kind); Delete and Backspace at a
// line end take exactly that line end; no other line end changes. Each file is edited at
// `caret` and saved back.
TEST_F(FilexxxTest, LineEndsAroundTheCaretStayApartWhenSaved) {
  struct Case {
    const char* what;
    std::string file;
    // A byte offset, in which CR LF counts as two: in "a\r\nb\r\n" offset 3 is just before b.
    std::size_t caret;
    Key key;
    // An example of the neighbour rule: in "a\nb\rc\n" the caret at 4 is right after the CR. The
    // LF of that line would join it into one CR LF, so Enter puts in a CR. Deleting X from
    // "a\rX\n\nb\n" would bring CR and LF together too, so the LF becomes a CR; that CR now stands
    // before the second LF, which changes as well, giving "a\r\r\rb\n".
    std::string saved;
  } cases[] = {
      {"Enter, CR LF", "a\r\nb\r\n", 1, Key::Enter, "a\r\n\r\nb\r\n"},
      {"Enter, LF", "a\nb\n", 1, Key::Enter, "a\n\nb\n"},
      {"Enter, CR", "a\rb\r", 1, Key::Enter, "a\r\rb\r"},
      {"Enter in a CR line of an LF file", "a\nb\rc\n", 3, Key::Enter, "a\nb\r\rc\n"},
      {"Enter at the start of a CR line after an LF", "a\nb\rc\n", 2, Key::Enter, "a\n\rb\rc\n"},
      {"Enter after a lone CR, in an LF line", "a\nb\rc\n", 4, Key::Enter, "a\nb\r\rc\n"},
      {"Enter after a lone CR, in an LF line's middle", "a\nb\rcd\n", 5, Key::Enter, "a\nb\rc\nd\n"},
      {"Enter after a lone CR, in a CR LF line", "a\rb\r\n", 2, Key::Enter, "a\r\r\nb\r\n"},
      {"Enter before a lone LF, in an LF line", "a\rb\nc\n", 3, Key::Enter, "a\rb\n\nc\n"},
      {"Enter on the last line takes the file's own", "a\r\nb\nc", 6, Key::Enter, "a\r\nb\nc\r\n\r\n"},
      {"Delete a CR LF", "a\r\nb\r\n", 1, Key::Delete, "ab\r\n"},
      {"Delete an LF", "a\nb\n", 1, Key::Delete, "ab\n"},
      {"Delete a lone CR before an LF line", "a\rb\nc\n", 1, Key::Delete, "ab\nc\n"},
      {"Delete a lone CR before a CR LF line", "a\rb\r\nc", 1, Key::Delete, "ab\r\nc\r"},
      {"Delete the LF after a lone CR line", "a\rb\nc\n", 3, Key::Delete, "a\rbc\n"},
      {"Backspace a lone CR", "a\rb\n", 2, Key::Backspace, "ab\n"},
      {"Backspace a CR LF", "a\r\nb\r\n", 3, Key::Backspace, "ab\r\n"},
      {"Delete the only character between a lone CR and an LF", "a\rX\nb\n", 2, Key::Delete, "a\r\rb\n"},
      {"Backspace the only character between a lone CR and LFs", "a\rX\n\nb\n", 3, Key::Backspace,
       "a\r\r\rb\n"},
  };
  // The same rule for any edit: a paste of an LF between a lone CR and a lone LF.
  dir.write("P.TXT", "a\rX\nb\n");
  Filexxx& pasted = open_editor("P.TXT");
  // Selects the X, so the pasted LF lands between the CR and the file's own LF. Both LFs have to
  // become CR for three line ends to remain three.
  select(pasted, 2, 1);
  pasted.Text1->on_paste("\n");
  vt.click(kSave, kButtonRow);
  run();
  EXPECT_EQ(dir.read("P.TXT"), "a\r\r\rb\n") << "a, two empty lines, b";
  program.unload(pasted);
  run();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("F.TXT", c.file);
    Filexxx& editor = open_editor("F.TXT");
    editor.Text1->set_sel_start(c.caret);
    ASSERT_EQ(editor.Text1->caret(), c.caret);
    vt.key(c.key).click(kSave, kButtonRow);
    run();
    EXPECT_EQ(dir.read("F.TXT"), c.saved);
    program.unload(editor);
    run();
  }
}

// After CANCEL the text is empty and has no line to copy a line end from. Enter must then use the
// one remembered from the load: the file ends up as "\n", where the default would have given
// "\r\n". The click at (2, 8) makes sure that Enter goes to the text and not to a button.
TEST_F(FilexxxTest, EnterInAnLfFileInsertsLfEvenAfterCancel) {
  dir.write("F.TXT", "a\nb\n");
  open_editor("F.TXT");
  vt.key(Key::End).key(Key::Enter).type("new").click(kSave, kButtonRow);
  run();
  EXPECT_EQ(dir.read("F.TXT"), "a\nnew\nb\n");
  vt.click(kCancel, kButtonRow).click(2, 8).key(Key::Enter).click(kSave, kButtonRow);
  run();
  EXPECT_EQ(dir.read("F.TXT"), "\n");
}

TEST_F(FilexxxTest, FileOf40000BytesLoadsCutWithAWarningAndIsNotReplacedUnasked) {
  std::string file;
  // 500 lines of 80 bytes. 399 of them are 31920 bytes and fit; the 400th would bring the text to
  // 32000, over 31998.
  for (int i = 0; i < 500; ++i) file += line_of('x', 78);
  ASSERT_EQ(file.size(), 40000u);
  dir.write("BIG.TXT", file);
  capture();
  vt.key(Key::Enter);
  Filexxx& editor = open_editor("BIG.TXT");
  EXPECT_TRUE(captured_shows(0, "File too long for the editor!"));
  EXPECT_TRUE(captured_shows(0, "Only its first 399 lines (31920 bytes) were loaded."));
  EXPECT_EQ(editor.Text1->text(), file.substr(0, 31920));

  vt.click(kSave, kButtonRow).key(Key::Enter);  // the question, answered Cancel
  run();
  // The whole 40000 bytes must still be there: a save without the question would have lost the
  // last 8080.
  EXPECT_EQ(dir.read("BIG.TXT"), file);

  // Under another name the text is simply written.
  vt.click(kRename, kButtonRow).type("part.txt").key(Key::Enter).click(kSave, kButtonRow);
  run();
  EXPECT_EQ(dir.read("part.txt"), file.substr(0, 31920));
  EXPECT_EQ(dir.read("BIG.TXT"), file);
  EXPECT_EQ(vt.pending(), 0u);

  // The file is known by its identity: other spellings of its name ask too.
  std::filesystem::create_directory(dir.file("sub"));
  // The link's target is relative, so it is looked up from the link's own directory, where BIG.TXT
  // is.
  std::filesystem::create_symlink("BIG.TXT", dir.file("LINK.TXT"));
  // Saving part.txt in between does not make the text whole, so each of these names, which all
  // lead to BIG.TXT, must raise the question again.
  for (const char* name : {"./BIG.TXT", "sub/../BIG.TXT", "LINK.TXT"}) {
    vt.click(kRename, kButtonRow).type(name).key(Key::Enter).click(kSave, kButtonRow);
    capture();
    vt.key(Key::Enter);  // Cancel
    run();
    EXPECT_TRUE(captured_shows(captured.size() - 1, "The file was not loaded whole!")) << name;
    EXPECT_EQ(dir.read("BIG.TXT"), file) << name;
  }

  // Back under the first name, and answered OK.
  vt.click(kRename, kButtonRow).type("BIG.TXT").key(Key::Enter).click(kSave, kButtonRow).key(Key::Left).key(Key::Enter);
  run();
  // OK was the answer, so the 101 lines that were not loaded are now gone from the file.
  EXPECT_EQ(dir.read("BIG.TXT"), file.substr(0, 31920));
}

TEST_F(FilexxxTest, MissingFileOpensEmptyAndSaveCreatesIt) {
  Filexxx& editor = open_editor("NEW.TXT");
  EXPECT_EQ(editor.caption, "NEW.TXT");
  EXPECT_EQ(editor.Text1->text(), "");
  vt.type("hi").click(kSave, kButtonRow);
  run();
  // With no file to take a line end from, the save uses CR LF.
  EXPECT_EQ(dir.read("NEW.TXT"), "hi\r\n");
}

// Three boxes are expected, in this order: the load of a directory, a save onto it, and a save
// into a directory that does not exist. Each Enter closes one box, and each capture stands just
// before its Enter.
TEST_F(FilexxxTest, WriteFailureShowsTheReasonAndLeavesTheFile) {
  std::filesystem::create_directory(dir.file("SUB"));
  capture();
  vt.key(Key::Enter);
  Filexxx& editor = open_editor("SUB");
  EXPECT_EQ(editor.Text1->text(), "");
  vt.click(kSave, kButtonRow);  // no file is there to ask about
  capture();
  vt.key(Key::Enter);
  run();
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("SUB")));

  // The editor is still open, and the next save goes to the new directory: the path is put
  // together from the session at each save and is not kept from the load.
  program.session.Img_Dir = dir.file("missing");
  vt.click(kSave, kButtonRow);
  capture();
  vt.key(Key::Enter);
  run();
  ASSERT_EQ(captured_boxes.size(), 3u);
  const std::string said[] = {
      "File not read! " + dir.file("SUB") + ": Is a directory",
      "File not written! " + dir.file("SUB") + ": Is a directory",
      "File not written! " + dir.file("missing/SUB") + ": No such file or directory",
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(captured_boxes[i].title, "WARNING");
    EXPECT_TRUE(captured_boxes[i].says(said[i])) << captured_boxes[i].text;
  }
}

// A directory or a FIFO under the editor's name: the warning says SAVE FILE cannot replace
// it (and promises no question), and SAVE FILE then refuses without asking.
TEST_F(FilexxxTest, ANameSaveWillRefuseIsSaidSoAtLoad) {
  std::filesystem::create_directory(dir.file("SUB"));
  // Opening a FIFO for reading normally blocks until a writer comes, so an editor that opened it
  // like a regular file would hang here.
  ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0644), 0);
  for (const char* name : {"SUB", "PIPE"}) {
    SCOPED_TRACE(name);
    // Emptied for each name, so that index 0 is the warning at load and index 1 the answer to SAVE
    // FILE.
    captured.clear();
    capture();
    vt.key(Key::Enter);
    Filexxx& editor = open_editor(name);
    vt.click(kSave, kButtonRow);
    capture();
    vt.key(Key::Enter);
    run();
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_TRUE(captured_shows(0, "It is not a file SAVE FILE can replace: RENAME gives another name."));
    EXPECT_FALSE(captured_shows(0, "asks"));
    EXPECT_TRUE(captured_shows(1, "File not written!"));
    EXPECT_FALSE(captured_shows(1, "Replace it")) << "no question was asked";
    program.unload(editor);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("SUB")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("PIPE")));
}

// A file that cannot be read (mode 000, tried as an unprivileged user): the warning says so
// and that SAVE FILE asks first; SAVE FILE asks as much, and Cancel keeps the file.
TEST_F(FilexxxTest, AFileThatCouldNotBeReadIsSaidSoAndReplacedOnlyWhenAsked) {
  dir.write("LOCKED.POV", "secret\r\n");
  ASSERT_EQ(chmod(dir.file("LOCKED.POV").c_str(), 0), 0);
  // The file must belong to the user the child becomes: mode 000 keeps even the owner from
  // reading, but root would read it anyway.
  if (!test::give_to_unprivileged_user(dir.path()) || !test::give_to_unprivileged_user(dir.file("LOCKED.POV")))
    GTEST_SKIP() << "the test directory cannot be given to an unprivileged user";
  // Checks made in a child process would not reach the parent's test result, so the child returns
  // what it saw as a string and the parent compares that.
  const test::ChildRun child = test::run_in_child([&]() -> std::string {
    if (!test::drop_privileges()) return "skip: cannot run as an unprivileged user";
    if (access(dir.path().c_str(), W_OK | X_OK) != 0) return "skip: the unprivileged user cannot reach " + dir.path();
    capture();
    vt.key(Key::Enter);
    open_editor("LOCKED.POV");
    vt.type("new");
    vt.click(kSave, kButtonRow);
    capture();
    vt.key(Key::Enter);  // Cancel, the default
    run();
    std::string report;
    report += captured_shows(0, "File not read!") ? "not read;" : "";
    report += captured_shows(0, "Permission denied") ? "denied;" : "";
    report += captured_shows(0, "SAVE FILE asks before it replaces the file.") ? "asks;" : "";
    // Must not appear: the file was not read at all, so the warning should not speak of it as one
    // loaded in part. The exact comparison below fails if this piece is in the report.
    report += captured_shows(0, "loaded whole") ? "WHOLE?;" : "";
    report += captured_shows(1, "The file could not be read!") ? "question;" : "";
    report += captured_shows(1, "Replace it with this text?") ? "replace;" : "";
    return report;
  });
  ASSERT_TRUE(child.finished) << child.output;
  // The prefix has 6 characters, and the rest is the reason. This comes after the check that the
  // child finished, since its output says nothing reliable before that.
  if (child.output.starts_with("skip: ")) GTEST_SKIP() << child.output.substr(6);
  EXPECT_EQ(child.output, "not read;denied;asks;question;replace;");
  ASSERT_EQ(chmod(dir.file("LOCKED.POV").c_str(), 0644), 0);
  EXPECT_EQ(dir.read("LOCKED.POV"), "secret\r\n");
}

// A regular backup of a killed save beside the file loaded (after its links) is what the next
// save removes: a WARNING says so at load. Nothing else is: no backup, one that is not a
// regular file, or another program's NAME~, which no save touches.
TEST_F(FilexxxTest, ABackupBesideTheFileIsSaidAtLoad) {
  dir.write("scene.pov", "cut");
  dir.write(".scene.pov.quillard.backup", "the whole old text");
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/real.pov", "x");
  dir.write("sub/.real.pov.quillard.backup", "y");
  // The editor opens link.pov but the text comes from sub/real.pov, so the backup that counts is
  // the one in `sub`. The one beside the link, made next, must not be named.
  std::filesystem::create_symlink("sub/real.pov", dir.file("link.pov"));
  dir.write(".link.pov.quillard.backup", "not beside the file loaded");
  dir.write("plain.pov", "x");
  std::filesystem::create_directory(dir.file(".plain.pov.quillard.backup"));
  dir.write("alone.pov", "x");
  dir.write("emacs.pov", "x");
  dir.write("emacs.pov~", "the user's own backup");
  const std::pair<const char*, const char*> cases[] = {
      {"scene.pov", ".scene.pov.quillard.backup"},
      {"link.pov", ".real.pov.quillard.backup"},
      {"plain.pov", ""},
      {"alone.pov", ""},
      {"new.pov", ""},
      {"emacs.pov", ""},
  };
  for (const auto& [name, backup] : cases) {
    SCOPED_TRACE(name);
    captured_boxes.clear();
    capture();
    // Closes the box where there is one. Otherwise it goes into the editor as a new line, which
    // does no harm as the form is unloaded without a save.
    vt.key(Key::Enter);
    Filexxx& editor = open_editor(name);
    run();  // without a box, the capture sees the editor
    ASSERT_EQ(captured_boxes.size(), 1u);
    const test::SeenBox& box = captured_boxes[0];
    if (*backup == '\0') {
      EXPECT_EQ(box.title, "") << box.text;
    } else {
      EXPECT_EQ(box.title, "WARNING");
      EXPECT_TRUE(box.says(std::string(backup) + " is beside this file. It may hold an older text: a save that did "
                                                 "not finish leaves one there. SAVE FILE removes it."))
          << box.text;
      EXPECT_TRUE(box.says("OK"));
      // The box only informs: there is nothing to choose, so it has no Cancel.
      EXPECT_FALSE(box.says("Cancel"));
    }
    program.unload(editor);
  }
}

// Three answers must leave the name as it was: Esc after typing, OK on an empty field, and OK on
// blanks, which are trimmed to nothing.
TEST_F(FilexxxTest, RenameInputBoxOkAndCancel) {
  Filexxx& editor = open_editor("a.txt");
  vt.click(kRename, kButtonRow);
  capture();
  vt.type("  new.pov ").key(Key::Enter);
  run();
  EXPECT_TRUE(captured_shows(0, "File Name"));
  EXPECT_TRUE(captured_shows(0, "New Name: "));
  EXPECT_EQ(editor.caption, "new.pov");
  vt.click(kRename, kButtonRow).type("other").key(Key::Esc);
  vt.click(kRename, kButtonRow).key(Key::Enter);  // OK with an empty field
  vt.click(kRename, kButtonRow).type("   ").key(Key::Enter);  // blanks only name nothing
  vt.click(kSave, kButtonRow);
  run();
  EXPECT_EQ(editor.caption, "new.pov");
  EXPECT_EQ(dir.read("new.pov"), "\r\n") << "SAVE FILE wrote under the name kept";
  EXPECT_EQ(vt.pending(), 0u);
}

TEST_F(FilexxxTest, SaveAsksBeforeReplacingAFileOtherThanTheOneLoaded) {
  dir.write("a.pov", "mine\r\n");
  // B.POV and b.pov are meant to be two files, so the test needs a file system that tells upper
  // from lower case.
  dir.write("B.POV", "other\r\n");
  open_editor("a.pov");
  vt.type("x");
  // Another case is another name: b.pov is new, so no question.
  vt.click(kRename, kButtonRow).type("b.pov").key(Key::Enter).click(kSave, kButtonRow);
  run();
  EXPECT_EQ(vt.pending(), 0u);
  EXPECT_EQ(dir.read("b.pov"), "xmine\r\n");
  EXPECT_EQ(dir.read("B.POV"), "other\r\n");

  // Cancel (the default), Esc, then OK, each on its own SAVE FILE.
  vt.click(kRename, kButtonRow).type("B.POV").key(Key::Enter);
  // The keys to press and what B.POV holds afterwards. OK has to come last: once the editor has
  // written B.POV, no further save to it would ask.
  const std::pair<std::vector<Key>, const char*> answers[] = {
      {{Key::Enter}, "other\r\n"}, {{Key::Esc}, "other\r\n"}, {{Key::Left, Key::Enter}, "xmine\r\n"}};
  for (const auto& [keys, after] : answers) {
    vt.click(kSave, kButtonRow);
    capture();
    for (const Key key : keys) vt.key(key);
    run();
    EXPECT_TRUE(captured_shows(captured.size() - 1, "File already exists! Overwrite?"));
    EXPECT_TRUE(captured_shows(captured.size() - 1, "WARNING"));
    EXPECT_EQ(dir.read("B.POV"), after);
  }
  const std::size_t boxes = captured.size();
  // The files this editor loaded or wrote are replaced without a question.
  for (const char* name : {"B.POV", "./b.pov", "a.pov"}) {
    // The click at (2, 8) puts the caret back at the start, so each y goes in front of the last:
    // B.POV gets "yxmine", b.pov "yyxmine" and a.pov "yyyxmine".
    vt.click(kRename, kButtonRow).type(name).key(Key::Enter).click(2, 8).type("y").click(kSave, kButtonRow);
    run();
    EXPECT_EQ(vt.pending(), 0u) << name;
  }
  // No capture was queued in the loop, so this count and the empty queue after each save go
  // together: an unexpected box would have to show itself there.
  EXPECT_EQ(captured.size(), boxes);
  EXPECT_EQ(dir.read("a.pov"), "yyyxmine\r\n");
}

TEST_F(FilexxxTest, EmptyImageDirectoryMeansTheStartDirectory) {
  const std::string name = "quillard-start-dir-test.txt";
  dir.write(name, "start\r\n");
  program.session.Img_Dir = "";
  program.session.Cur_File = name;
  Filexxx& editor = program.show<Filexxx>();
  EXPECT_EQ(editor.Text1->text(), "start\r\n");
  vt.type("x").click(kSave, kButtonRow);
  run();
  EXPECT_EQ(dir.read(name), "xstart\r\n");
  // An empty directory simply joined to the name with a slash would give this path in the root
  // directory.
  EXPECT_FALSE(std::filesystem::exists("/" + name));
}

TEST_F(FilexxxTest, StartDirectoryThatIsGoneIsNamedInAWarning) {
  const std::string start = dir.file("start");
  std::filesystem::create_directory(start);
  // The program must be made while its start directory still exists; it is removed only
  // afterwards, so the load and the save are what find it gone.
  Quillard gone(vt, start);
  std::filesystem::remove(start);
  gone.session.Cur_File = "F.TXT";
  capture(gone);
  vt.key(Key::Enter);
  gone.show<Filexxx>();
  vt.click(kSave, kButtonRow);
  capture(gone);
  vt.key(Key::Enter);
  gone.run();
  ASSERT_EQ(captured_boxes.size(), 2u);
  const char* const firsts[] = {"File not read!", "File not written!"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(captured_boxes[i].says(firsts[i] + (" Start directory " + start + ": No such file or directory")))
        << captured_boxes[i].text;
  }
  EXPECT_FALSE(std::filesystem::exists("/F.TXT"));
  // The save must not make the directory again in order to write its file.
  EXPECT_FALSE(std::filesystem::exists(start));
}

TEST_F(FilexxxTest, ReturnHandsTheCaptionToThePanelAndCancelEmptiesTheText) {
  dir.write("F.TXT", "keep\r\n");
  program.session.Work_File[0] = "OLD.POV";
  // Not the number of names filled in: it is set to 2 so that the check below shows Return leaving
  // the count alone while it replaces the first name.
  program.session.Work_Count = 2;
  Filexxx& editor = open_editor("F.TXT");
  vt.click(kCancel, kButtonRow);
  run();
  EXPECT_EQ(editor.Text1->text(), "");
  EXPECT_EQ(editor.caption, "F.TXT");
  EXPECT_EQ(dir.read("F.TXT"), "keep\r\n");
  // The emptied text is a change: No drops it.
  vt.click(kReturn, kButtonRow).key(Key::Left).key(Key::Enter);
  run();
  EXPECT_EQ(program.find<Filexxx>(), nullptr);
  ASSERT_NE(program.find<Ray1>(), nullptr);
  EXPECT_EQ(program.session.Work_File[0], "F.TXT");
  EXPECT_EQ(program.session.Work_Count, 2);
  EXPECT_EQ(program.find<Ray1>()->File_Txt->text(), "F.TXT");
  EXPECT_EQ(dir.read("F.TXT"), "keep\r\n");
}

// Another program changed the file since this editor loaded or saved it: SAVE FILE asks,
// Cancel (the default) keeps what the other program wrote, OK writes; once written, the next
// SAVE FILE asks nothing.
TEST_F(FilexxxTest, SaveAsksWhenAnotherProgramChangedTheFile) {
  const struct {
    const char* what;
    // Called between two runs, after the editor has loaded the file and taken the typed x, and
    // before SAVE FILE is queued.
    std::function<void(const std::string& path)> change;
    const char* other;
  } changes[] = {
      {"appended to", [](const std::string& path) { std::ofstream(path, std::ios::app) << "// added\r\n"; },
       "mine\r\n// added\r\n"},
      {"rewritten, the same size", [](const std::string& path) { std::ofstream(path) << "Mine\r\n"; }, "Mine\r\n"},
      {"deleted and written anew",
       [](const std::string& path) {
         // Unlinked first, so the name then belongs to a new file and not to the old one with new
         // contents.
         unlink(path.c_str());
         std::ofstream(path) << "theirs\r\n";
       },
       "theirs\r\n"},
      {"replaced by rename",
       [](const std::string& path) {
         std::ofstream(path + ".new") << "theirs\r\n";
         // The rename puts another file under the name in one step, as many editors do when they
         // save.
         rename((path + ".new").c_str(), path.c_str());
       },
       "theirs\r\n"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    dir.write("s.pov", "mine\r\n");
    Filexxx& editor = open_editor("s.pov");
    vt.type("x");
    run();
    c.change(dir.file("s.pov"));
    vt.click(kSave, kButtonRow);
    capture();
    vt.key(Key::Enter);
    run();
    EXPECT_TRUE(captured_shows(captured.size() - 1, "File changed on disk since it was loaded! Overwrite?"));
    EXPECT_TRUE(captured_shows(captured.size() - 1, "WARNING"));
    EXPECT_EQ(dir.read("s.pov"), c.other);

    // The question starts on Cancel; Left moves to OK.
    vt.click(kSave, kButtonRow).key(Key::Left).key(Key::Enter);
    run();
    EXPECT_EQ(dir.read("s.pov"), "xmine\r\n");
    // The index the next capture will have. The capture is taken after the click on SAVE FILE, so
    // it would show a question if one had come.
    const std::size_t boxes = captured.size();
    vt.click(2, 8).type("y").click(kSave, kButtonRow);
    capture();
    run();
    EXPECT_EQ(dir.read("s.pov"), "yxmine\r\n");
    EXPECT_FALSE(captured_shows(boxes, "Overwrite?"));
    program.unload(editor);
  }
}

// A new stamp on the bytes this editor saw is no change: SAVE FILE writes without asking.
// Another program's NAME~ beside the file survives the save, by rename and in place alike.
TEST_F(FilexxxTest, SameBytesAreNoChangeAndAUsersBackupStays) {
  const struct {
    const char* what;
    std::function<void(const std::string& path)> change;
    bool second_link;  // the file has another name, so the save goes in place
  } cases[] = {
      {"touched", [](const std::string& path) { ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0); },
       false},
      {"rewritten by rename with the same bytes",
       [](const std::string& path) {
         std::ofstream(path + ".new") << "mine\r\n";
         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
       },
       false},
      {"rewritten in place with the same bytes, saved in place",
       [](const std::string& path) { std::ofstream(path) << "mine\r\n"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The editor's file is not in the fixture's `dir`, so the session is set by hand below instead
    // of through open_editor.
    test::TempDir files;
    files.write("s.pov", "mine\r\n");
    files.write("s.pov~", "the user's own backup");
    if (c.second_link) {
      // With a second name the save cannot go by rename: that would leave other.pov with the old
      // bytes.
      ASSERT_EQ(link(files.file("s.pov").c_str(), files.file("other.pov").c_str()), 0);
    }
    program.session.Img_Dir = files.path();
    program.session.Cur_File = "s.pov";
    Filexxx& editor = program.show<Filexxx>();
    vt.type("x");
    run();
    // The stamp or the file behind the name is new, while the bytes are still those loaded. That
    // must not count as a change.
    c.change(files.file("s.pov"));
    vt.click(kSave, kButtonRow);
    capture();
    run();
    EXPECT_FALSE(captured_shows(captured.size() - 1, "Overwrite?"));
    EXPECT_EQ(files.read("s.pov"), "xmine\r\n");
    EXPECT_EQ(files.read("s.pov~"), "the user's own backup");
    program.unload(editor);
  }
}

// "Return to Control" with changed text asks Yes, No or Cancel (the default); unchanged text
// returns at once.
TEST_F(FilexxxTest, ReturnWithChangedTextAsksFirst) {
  dir.write("F.POV", "keep\r\n");
  Filexxx& editor = open_editor("F.POV");
  vt.type("ab");
  run();
  const std::size_t caret = editor.Text1->sel_start();
  // Enter takes the default, Cancel, and Esc has to mean the same: the same form, with its text
  // and caret untouched.
  for (const Key key : {Key::Enter, Key::Esc}) {
    vt.click(kReturn, kButtonRow);
    capture();
    vt.key(key);
    run();
    EXPECT_TRUE(captured_shows(captured.size() - 1, "Save changes to F.POV?"));
    EXPECT_TRUE(captured_shows(captured.size() - 1, "WARNING"));
    ASSERT_EQ(program.find<Filexxx>(), &editor) << "the editor stays";
    EXPECT_EQ(editor.Text1->text(), "abkeep\r\n");
    EXPECT_EQ(editor.Text1->sel_start(), caret);
  }
  // No: back to the panel, the file as it was.
  vt.click(kReturn, kButtonRow).key(Key::Left).key(Key::Enter);
  run();
  EXPECT_EQ(program.find<Filexxx>(), nullptr);
  EXPECT_NE(program.find<Ray1>(), nullptr);
  EXPECT_EQ(dir.read("F.POV"), "keep\r\n");

  // Yes: saved, then back to the panel.
  open_editor("F.POV");
  // The box has Yes, No and Cancel in that order and starts on Cancel, so one Left is No and two
  // are Yes.
  vt.type("y").click(kReturn, kButtonRow).key(Key::Left).key(Key::Left).key(Key::Enter);
  run();
  EXPECT_EQ(program.find<Filexxx>(), nullptr);
  EXPECT_EQ(dir.read("F.POV"), "ykeep\r\n");

  // Yes asks what SAVE FILE asks: Cancel there keeps the editor open with its text.
  Filexxx& again = open_editor("F.POV");
  vt.type("z");
  // Plays the load and the typing before the file is changed below, so the change is one the
  // editor has not seen.
  run();
  dir.write("F.POV", "theirs\r\n");
  vt.click(kReturn, kButtonRow).key(Key::Left).key(Key::Left).key(Key::Enter);
  capture();
  vt.key(Key::Enter);
  run();
  EXPECT_TRUE(captured_shows(captured.size() - 1, "File changed on disk since it was loaded!"));
  ASSERT_EQ(program.find<Filexxx>(), &again);
  EXPECT_EQ(again.Text1->text(), "zykeep\r\n");
  EXPECT_EQ(dir.read("F.POV"), "theirs\r\n");

  // Text as saved: no question.
  vt.key(Key::Backspace).click(kSave, kButtonRow).key(Key::Left).key(Key::Enter);
  // Backspace takes the z and gives back the text loaded, but the disk now holds "theirs", so the
  // save still asks; Left and Enter answer OK. From here the text is as saved.
  run();
  const std::size_t boxes = captured.size();
  vt.click(kReturn, kButtonRow);
  capture();
  run();
  EXPECT_EQ(program.find<Filexxx>(), nullptr);
  EXPECT_FALSE(captured_shows(boxes, "Save changes"));
}

// The work files form's Edit button. Its edit line is the combo box at screen (48, 6).
class EditButtonTest : public test::ProgramTest {
 protected:
  static constexpr int kEditX = 38, kEditY = 15;
  Filepath& open_work_files() {
    program.session.Img_Dir = dir.path();
    return program.show<Filepath>();
  }
};

// "EXE" without a dot is refused, while the next test opens "game.exe" and "XE": what counts is
// the last three letters, in upper case only.
TEST_F(EditButtonTest, RefusesAnEmptyNameAndProgramFiles) {
  struct Case {
    const char* name;
    const char* title;
    const char* message;
  } cases[] = {
      {"", "WARNING", "Edit File not selected"},
      {"GAME.EXE", "ADVICE", "Unable to edit - NOT Text File!"},
      {"CMD.COM", "ADVICE", "Unable to edit - NOT Text File!"},
      {"EXE", "ADVICE", "Unable to edit - NOT Text File!"},
  };
  // One form stays open for all the cases, since a refusal must leave it in place.
  Filepath& work = open_work_files();
  for (const auto& c : cases) {
    captured.clear();
    work.File_Cmb->set_text(c.name);
    vt.click(kEditX, kEditY);
    capture();
    vt.key(Key::Enter);
    run();
    ASSERT_EQ(captured.size(), 1u) << c.name;
    EXPECT_NE(captured[0].find(c.title), std::string::npos) << c.name;
    EXPECT_NE(captured[0].find(c.message), std::string::npos) << c.name;
    EXPECT_EQ(program.find<Filepath>(), &work) << c.name;
    EXPECT_EQ(program.find<Filexxx>(), nullptr) << c.name;
  }
  EXPECT_EQ(program.session.Cur_File, "EXE") << "the name is stored before the test";
}

TEST_F(EditButtonTest, OpensOtherNamesInTheEditor) {
  // "XE" is shorter than the three letters compared, so the comparison has to cope with a short
  // name. None of these files exists, so each opens as an empty text without a box.
  for (const char* name : {"game.exe", "XE", "SCENE.POV"}) {
    Filepath& work = open_work_files();
    work.File_Cmb->set_text(name);
    vt.click(kEditX, kEditY);
    run();
    EXPECT_EQ(program.find<Filepath>(), nullptr) << name;
    Filexxx* editor = program.find<Filexxx>();
    ASSERT_NE(editor, nullptr) << name;
    EXPECT_EQ(editor->caption, name);
    // Unloaded before the next round, so that the editor found there is the new one.
    program.unload(*editor);
    run();
  }
}

TEST_F(EditButtonTest, JourneyFromTheWorkListThroughTheEditorToThePanel) {
  dir.write("scene.pov", "camera {}\r\n");
  Ray1& panel = program.show<Ray1>();
  // The directory is entered in the panel and not in the session, so the forms themselves must
  // hand it on for the editor to find scene.pov.
  panel.Img_Txt->set_text(dir.path());
  vt.click(22, 15);               // Work File Browse
  vt.click(11, 6);                // the first file of the list
  vt.click(38, 7);                // Add
  vt.click(50, 8);                // pick it in the work list: the edit line shows it
  vt.click(kEditX, kEditY);       // Edit
  vt.type("// ");
  vt.click(5, 5);                 // SAVE FILE
  vt.click(66, 5);                // Return to Control
  // All the clicks above are queued first and played here in one go. Each is a cell of the form
  // that the click before it has brought up.
  run();
  EXPECT_EQ(dir.read("scene.pov"), "// camera {}\r\n");
  // Looked up again, because the panel shown after the journey need not be the one shown at its
  // start.
  Ray1* back = program.find<Ray1>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->File_Txt->text(), "scene.pov");
  EXPECT_EQ(row(15).substr(7, 9), "scene.pov");
  EXPECT_EQ(program.session.Work_Count, 0) << "Edit does not store the work list";
}

}  // namespace
}  // namespace qd
