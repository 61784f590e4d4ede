/*
 * Builds the control panel, fills its lists and answers its simpler controls. The constructor
 * creates the controls, keeps pointers to those used later and ties their events to member
 * functions. Ray1_Load then adds the list entries, takes the work file from the session and has
 * the settings files read. Moving a scroll bar rewrites the text box beside it; a trace reads that
 * text, while the saved settings take the bar's value.
 */
#include "quillard/forms/ray1.hpp"

#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/info.hpp"
#include "quillard/ray.hpp"

namespace qd {

using tui::Align;
using tui::CheckBox;
using tui::ComboBox;
using tui::ComboStyle;
using tui::CommandButton;
using tui::HScrollBar;
using tui::Label;
using tui::tabbed;
using tui::TextBox;

// The extern declaration in the header gives this const pointer external linkage; without that
// include it would be private to this file and uses elsewhere would not link. The columns are
// lined up with spaces, so a changed entry has to keep its padding.
const char* const kRay1HelpText =
    "To Set...                      Action\r\n"
    "---------                      ------\r\n"
    "Library Paths        Click blue 'Browse' button.\r\n"
    "Work File(s)         Click blue 'Br' button.\r\n"
    "Video Options        Click on down arrow,\r\n"
    "                     then click on setting.\r\n"
    "Trace Options        Click check box to toggle,\r\n"
    "                     or click on scroll bar arrows.\r\n"
    "\r\n"
    "To Activate...                 Action\r\n"
    "--------------                 ------\r\n"
    "Write .CFG           Choose video/trace options,\r\n"
    "                     then click on 'Write .CFG'\r\n"
    "TRACE                Choose all settings,\r\n"
    "                     then click on 'TRACE'.\r\n"
    "Exit                 Click on 'Exit'.";

Ray1::Ray1(tui::Application& app)
    : tui::Form(app, "Ray1", "QuILLARD 1.1", {0, 0, 80, 25}, 7, 0), program_(quillard(app)) {
  // On a terminal of 24 rows the panel leaves out row 1, the blank row under its title: the
  // lists that drop open reach down to the bottom line of the frame, and the rows below it
  // show one row higher. Under a box that covers row 1, its blank rows 21 and 23 offer.
  spare_rows = {1, 21, 23};
  // Name, left/top/width/height, caption or text, colours, then the place in the tab order.
  tabbed(add<Label>("Label1", tui::Rect{0, 1, 24, 1}, ">>>  Library Paths   <<<", 14, 0, Align::Centre), 0);
  // Text boxes are three rows high and their labels line up with the middle row: Incl_Txt starts
  // at row 2, so its label is at row 3.
  tabbed(add<Label>("Label2", tui::Rect{0, 3, 6, 1}, "Incl:", 7, 0), 1);
  tabbed(add<Label>("Label3", tui::Rect{0, 6, 9, 1}, "Image:", 7, 0), 2);
  Incl_Txt = &tabbed(add<TextBox>("Incl_Txt", tui::Rect{6, 2, 18, 3}, "", 7, 0), 3);
  Img_Txt = &tabbed(add<TextBox>("Img_Txt", tui::Rect{6, 5, 18, 3}, "", 7, 0), 4);
  tabbed(add<Label>("Label4", tui::Rect{0, 12, 24, 1}, ">>>    Work File     <<<", 14, 0, Align::Centre), 5);
  tabbed(add<Label>("Label5", tui::Rect{0, 14, 6, 1}, "File:", 7, 0), 6);
  File_Txt = &tabbed(add<TextBox>("File_Txt", tui::Rect{5, 13, 15, 3}, "", 7, 0), 7);
  B_Fil_Cmd = &tabbed(add<CommandButton>("B_Fil_Cmd", tui::Rect{20, 13, 4, 3}, "Browse", 9), 8);
  B_Path_Cmd = &tabbed(add<CommandButton>("B_Path_Cmd", tui::Rect{8, 8, 11, 3}, "Browse", 9), 9);
  Ex_Cmd = &tabbed(add<CommandButton>("Ex_Cmd", tui::Rect{32, 20, 12, 3}, "Exit", 2), 10);
  // The four lists stand four rows apart, each two rows below its heading. "Click Arrow" is the
  // text they start with, and Tr_Cmd_Click passes on a list's text as it stands.
  Dis_Cmb = &tabbed(add<ComboBox>("Dis_Cmb", tui::Rect{28, 3, 19, 1}, "Click Arrow", 15, 0, ComboStyle::DropDown), 11);
  tabbed(add<Label>("Label6", tui::Rect{28, 1, 19, 1}, ">> Display Card <<", 14, 0, Align::Centre), 12);
  Pal_Cmb = &tabbed(add<ComboBox>("Pal_Cmb", tui::Rect{28, 7, 19, 1}, "Click Arrow", 15, 0, ComboStyle::DropDown), 13);
  tabbed(add<Label>("Label7", tui::Rect{28, 5, 19, 1}, ">>   Pallette   <<", 14, 0, Align::Centre), 14);
  Res_Cmb = &tabbed(add<ComboBox>("Res_Cmb", tui::Rect{28, 11, 19, 1}, "Click Arrow", 15, 0, ComboStyle::DropDown), 15);
  tabbed(add<Label>("Label8", tui::Rect{28, 9, 19, 1}, ">>  Resolution  <<", 14, 0, Align::Centre), 16);
  For_Cmb = &tabbed(add<ComboBox>("For_Cmb", tui::Rect{28, 15, 19, 1}, "Click Arrow", 15, 0, ComboStyle::DropDown), 17);
  tabbed(add<Label>("Label9", tui::Rect{28, 13, 19, 1}, ">>  File Format <<", 14, 0, Align::Centre), 18);
  tabbed(add<Label>("Label10", tui::Rect{52, 1, 19, 1}, ">  Trace Options  <", 14, 0, Align::Centre), 19);
  Dis_Tr_Chk = &tabbed(add<CheckBox>("Dis_Tr_Chk", tui::Rect{52, 3, 21, 1}, "Display Trace", 7, 0), 20);
  Verb_Chk = &tabbed(add<CheckBox>("Verb_Chk", tui::Rect{52, 4, 21, 1}, "Verbose On", 7, 0), 21);
  Pr_Ex_Chk = &tabbed(add<CheckBox>("Pr_Ex_Chk", tui::Rect{52, 5, 21, 1}, "Prompt prior exit", 7, 0), 22);
  En_Ex_Chk = &tabbed(add<CheckBox>("En_Ex_Chk", tui::Rect{52, 6, 21, 1}, "Early Exit On", 7, 0), 23);
  Con_Tr_Chk = &tabbed(add<CheckBox>("Con_Tr_Chk", tui::Rect{52, 7, 21, 1}, "Continue Trace", 7, 0), 24);
  Buf_Chk = &tabbed(add<CheckBox>("Buf_Chk", tui::Rect{52, 8, 21, 1}, "Save Buffer On", 7, 0), 25);
  // Tab places need not follow the order of creation: this bar is 31, after Aa_Scl at 26 and the
  // two text boxes at 27 and 28. The places run from 0 to 44, labels included, with none used
  // twice, so a control put in between means renumbering those after it.
  Qual_Scroll = &tabbed(add<HScrollBar>("Qual_Scroll", tui::Rect{59, 10, 12, 1}, 0, 9, 1, 1), 31);
  // The bar counts tenths: Aa_Scl_Change turns 0 to 10 into 0.0 to 1.0, and the "0.0" that Aa_Txt
  // starts with matches the low end.
  Aa_Scl = &tabbed(add<HScrollBar>("Aa_Scl", tui::Rect{59, 13, 13, 1}, 0, 10, 1, 1), 26);
  Qual_Txt = &tabbed(add<TextBox>("Qual_Txt", tui::Rect{73, 9, 5, 3}, "0", 7, 0), 27);
  Aa_Txt = &tabbed(add<TextBox>("Aa_Txt", tui::Rect{73, 12, 5, 3}, "0.0", 7, 0), 28);
  tabbed(add<Label>("Label11", tui::Rect{51, 10, 7, 1}, "Quality", 14, 0), 29);
  tabbed(add<Label>("Label12", tui::Rect{51, 13, 7, 1}, "Anti-Al", 14, 0), 30);
  Tr_Cmd = &tabbed(add<CommandButton>("Tr_Cmd", tui::Rect{17, 20, 12, 3}, "TRACE", 2), 32);
  Wr_Cfg_Cmd = &tabbed(add<CommandButton>("Wr_Cfg_Cmd", tui::Rect{2, 20, 12, 3}, "Write .CFG", 2), 33);
  tabbed(add<Label>("Label13", tui::Rect{13, 17, 5, 1}, "Trace", 11, 0), 34);
  Tr_Cmplt_Lbl = &tabbed(add<Label>("Tr_Cmplt_Lbl", tui::Rect{18, 17, 3, 1}, " 0", 11, 4, Align::Centre), 35);
  tabbed(add<Label>("Label14", tui::Rect{2, 17, 9, 1}, "MESSAGE:", 6, 0), 36);
  tabbed(add<Label>("Label15", tui::Rect{21, 17, 10, 1}, "Complete.", 11, 0), 37);
  Start_End_Chk = &tabbed(add<CheckBox>("Start_End_Chk", tui::Rect{53, 16, 23, 1}, "Set Start/End Lines", 7, 0), 38);
  End_Line_Txt = &tabbed(add<TextBox>("End_Line_Txt", tui::Rect{70, 17, 7, 3}, "", 7, 0), 39);
  St_Line_Txt = &tabbed(add<TextBox>("St_Line_Txt", tui::Rect{57, 17, 7, 3}, "", 7, 0), 40);
  tabbed(add<Label>("Label16", tui::Rect{53, 18, 4, 1}, "St:", 14, 0), 41);
  tabbed(add<Label>("Label17", tui::Rect{66, 18, 4, 1}, "End:", 14, 0), 42);
  Help_Cmd = &tabbed(add<CommandButton>("Help_Cmd", tui::Rect{57, 20, 8, 3}, "Help", 6), 43);
  About_Cmd = &tabbed(add<CommandButton>("About_Cmd", tui::Rect{68, 20, 9, 3}, "About", 6), 44);

  // The handlers capture this, so they are valid just as long as this form object, to which their
  // controls were added.
  Ex_Cmd->on_click = [this] { Ex_Cmd_Click(); };
  B_Path_Cmd->on_click = [this] { B_Path_Cmd_Click(); };
  B_Fil_Cmd->on_click = [this] { B_Fil_Cmd_Click(); };
  Qual_Scroll->on_change = [this] { Qual_Scroll_Change(); };
  Aa_Scl->on_change = [this] { Aa_Scl_Change(); };
  Wr_Cfg_Cmd->on_click = [this] { Wr_Cfg_Cmd_Click(); };
  Tr_Cmd->on_click = [this] { Tr_Cmd_Click(); };
  About_Cmd->on_click = [this] { About_Cmd_Click(); };
  Help_Cmd->on_click = [this] { Help_Cmd_Click(); };
}

void Ray1::Ray1_Load() {
  app().title_bar_bg = 5;
  // The work file comes from the session, not from a settings file: the panel is unloaded when a
  // browse form opens, so the choice has to live outside it.
  File_Txt->set_text(program_.session.Work_File[0]);
  // The settings code and these lists exchange list indexes, so the order of the entries matters:
  // moving one makes the same index select another entry.
  for (const char* item : {"0 HSV->RGB", "3 3-3-2 RGB", "G Grey Scale", "H Sierra HiCol"}) Pal_Cmb->add_item(item);
  for (const char* item : {"t Targa", "d Dump", "r Raw"}) For_Cmb->add_item(item);
  for (const char* item : {"w80xh60      1", "w160xh120    4", "w320xh200   15", "w640xh480   64", "w800xh600  100",
                           "w1024xh768 164"})
    Res_Cmb->add_item(item);
  for (const char* item : {"0 Autodetect", "1 VGA 320x200", "2 MVGA 360x480", "3 Tseng 3000", "4 Tseng 4000",
                           "5 AT&T SVGA", "6 Oak SVGA", "7 Video7 SVGA", "8 Video7 VGA", "9 Parad. SVGA",
                           "A AheadA SVGA", "B AheadB SVGA", "C C&T SVGA", "D ATI Won.VGA", "E Everex SVGA",
                           "F Trident SVGA", "G VESA SVGA", "O TIGA/HERC 16", "P TIGA/HERC 24"})
    Dis_Cmb->add_item(item);
  // Comes last, since selecting a saved index needs the list entries to be there already.
  read_settings_files();
}

void Ray1::Ex_Cmd_Click() { app().quit(0); }

void Ray1::Qual_Scroll_Change() { Qual_Txt->set_text(text::whole_to_text(Qual_Scroll->value())); }

void Ray1::Aa_Scl_Change() {
  // Dividing by 10.0f keeps the fraction: a bar at 3 gives 0.3, where whole-number division would
  // give 0 for each value below 10.
  Aa_Txt->set_text(text::real_to_text(static_cast<float>(Aa_Scl->value()) / 10.0f));
}

void Ray1::About_Cmd_Click() { app().show<Info>(); }

void Ray1::Help_Cmd_Click() { tui::message_box(app(), kRay1HelpText, tui::kOkOnly, "Quillard Help"); }

}  // namespace qd
