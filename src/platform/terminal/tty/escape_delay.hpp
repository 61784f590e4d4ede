#pragma once

namespace qd::term {

// The milliseconds to wait after ESC for the rest of an escape sequence, from the value of
// the ESCDELAY variable that ncurses programs honour: a whole number from 0 to 10000, and
// 100 when it is unset or anything else.
int escape_delay_ms(const char* value);

// How long input may pause inside a sequence before what came counts on its own: the delay
// and a quarter more, for the jitter of the link and the scheduler, so that parts sent the
// delay apart still make one key.
int escape_wait_ms(int delay_ms);

}  // namespace qd::term
