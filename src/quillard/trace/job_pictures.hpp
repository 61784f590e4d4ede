#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/terminal/terminal.hpp"
#include "quillard/trace/lent_terminal.hpp"
#include "quillard/trace/trace_command.hpp"
#include "quillard/trace/trace_engine.hpp"

namespace qd {

// Display Trace with no window system while a remote job runs, in the lent terminal: the
// picture of each work file as its image comes back (a scene in strips drawn again as each
// strip lands, in whatever order, the rows of the strips not yet done blank; the whole image
// once joined) under a heading, and below it a line saying what still runs. The job is looked
// at as often as its view looks at it (the job limits how often it asks the cluster). Ctrl+C
// cancels the job, which is followed until it is over; with `wait_for_key` (Prompt prior exit)
// the last picture then waits for a key. Quit when a signal asks the program to end or the
// terminal has gone: the job is left as it stands.
KeyAnswer follow_pictures(RemoteJob& job, const std::vector<TraceCommand>& commands,
                          std::span<const std::string> work_files, term::Terminal& terminal, bool wait_for_key);

}  // namespace qd
