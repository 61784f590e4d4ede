#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/event.hpp"

namespace qd::term {

// Turns the bytes a terminal sends into key and mouse events, incrementally: a sequence
// split across reads is completed by the next feed. It never blocks and never fails:
// unknown or malformed sequences are dropped, and no sequence grows without bound.
//
// A bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~) is one PasteEvent holding the bytes between
// the marks as they came; keys inside it are not decoded.
//
// Under a UTF-8 locale a multi-byte character is one Char event that carries its UTF-8
// bytes (é -> 0xC3 0xA9); a byte that is no part of a whole character is dropped. Without
// UTF-8 the bytes 128-255 are taken as they are, one event each.
class InputParser {
 public:
  explicit InputParser(bool utf8);

  // The events that `bytes` complete.
  std::vector<Event> feed(std::string_view bytes);

  // True while the input ends inside a sequence (a lone ESC, a partial escape sequence
  // or character, an unfinished paste): the caller should call flush() when no further
  // byte comes soon.
  bool has_partial() const { return pasting_ || !pending_.empty(); }
  // True inside a paste whose end mark has not come yet: the caller waits longer before
  // flush(), as a long paste may come in pieces.
  bool in_paste() const { return pasting_; }

  // Ends a partial sequence after the caller's timeout: a lone ESC is the Esc key,
  // ESC [ and ESC O are Alt+[ and Alt+O, an unfinished paste is the text that came,
  // anything else is dropped.
  std::vector<Event> flush();

  // A paste keeps at most this many bytes (more than any text a control holds, so one cut
  // short is refused whole); the rest of it is dropped.
  static constexpr std::size_t kMaxPaste = std::size_t{1} << 20;

 private:
  // What parsing at one position gave: `consumed` bytes, and the event they made, if any.
  // consumed == 0 means the input ends before the sequence does.
  struct Step {
    std::size_t consumed = 0;
    bool has_event = false;
    Event event{};
  };

  std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(pending_[at]); }
  Step parse(std::size_t at);
  Step parse_plain(std::size_t at) const;
  Step parse_utf8(std::size_t at) const;
  Step parse_escape(std::size_t at);
  Step parse_csi(std::size_t at);
  Step parse_ss3(std::size_t at) const;
  Step parse_linux_function_key(std::size_t at) const;
  Step parse_x10_mouse(std::size_t at);
  Step parse_sgr_mouse(std::string_view params, char final_byte, std::size_t consumed);
  Step mouse_step(int code, bool released, int x, int y, std::size_t consumed);
  std::size_t take_paste(std::size_t at);
  void keep_pasted(std::string_view bytes);

  bool utf8_;
  std::string pending_;        // the bytes of an unfinished sequence
  bool skipping_csi_ = false;  // inside an over-long control sequence: drop the rest of it
  int pressed_button_ = 0;     // the last pressed mouse button (a legacy release names none)
  bool pasting_ = false;       // between the start and the end mark of a paste
  std::string paste_;          // what came of it so far
};

}  // namespace qd::term
