#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// What TRACE reads from the panel: the texts of its lists and text boxes and the values of its
// check boxes (only 1 counts as on).
struct TraceInputs {
  std::string file_text;   // File_Txt
  std::string display;     // Dis_Cmb
  std::string palette;     // Pal_Cmb
  std::string resolution;  // Res_Cmb
  std::string format;      // For_Cmb
  std::string quality;     // Qual_Txt
  std::string antialias;   // Aa_Txt
  std::string start_line;  // St_Line_Txt
  std::string end_line;    // End_Line_Txt
  int display_trace = 0;   // Dis_Tr_Chk
  int verbose = 0;         // Verb_Chk
  int pause = 0;           // Pr_Ex_Chk
  int early_exit = 0;      // En_Ex_Chk
  int continue_trace = 0;  // Con_Tr_Chk
  int save_buffer = 0;     // Buf_Chk
  int start_end = 0;       // Start_End_Chk
  // Whether POV-Ray has a window system for its display. Without one, a run started directly
  // gets no display of its own (-d in its words) and Quillard shows the image afterwards; the
  // command line stays as written.
  bool window_system = true;
};

inline constexpr std::string_view kNoInputFileText = "Input File not selected!";
inline constexpr std::string_view kDisplayAndVerboseText =
    "Cannot have DISPLAY and VERBOSE on together!\r\nPlease turn one setting off.";

// One ray-tracer run: the command line as the command interpreter receives it, and its words
// for starting the program directly (the -i and -o words keep a file name whole).
struct TraceCommand {
  std::string line;
  std::vector<std::string> words;
};

// Either a refusal (the text of its WARNING; nothing runs) or one command per work file.
struct TracePlan {
  std::optional<std::string> refusal;
  std::vector<TraceCommand> commands;
};

// Builds the commands of one TRACE; `work_files` are the work list's first Work_Count entries.
TracePlan plan_trace(const TraceInputs& inputs, std::span<const std::string> work_files);

}  // namespace qd
