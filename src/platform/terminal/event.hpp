#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace qd::term {

enum class Key : std::uint8_t {
  Char,  // a printable character: one byte (32-126 or 128-255), or a UTF-8 character
  Enter,
  Tab,
  Esc,
  Backspace,
  Delete,
  Insert,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  CtrlChar,  // Ctrl with a letter: KeyEvent::ch holds the lower-case letter
};

struct Mods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const Mods&) const = default;
};

struct KeyEvent {
  Key key = Key::Char;
  std::uint8_t ch = 0;  // Char: the character's (first) byte; CtrlChar: the lower-case letter
  Mods mods{};
  // Char: the continuation bytes after `ch` of a character typed in UTF-8, then zeros.
  std::array<std::uint8_t, 3> more{};
  bool operator==(const KeyEvent&) const = default;

  // Char: the typed character's bytes.
  std::string text() const {
    std::string bytes(1, static_cast<char>(ch));
    for (std::uint8_t b : more)
      if (b != 0) bytes += static_cast<char>(b);
    return bytes;
  }
};

enum class MouseKind : std::uint8_t { Press, Release, Drag, WheelUp, WheelDown };

// A mouse event at a screen cell (0-based). `clicks` is set by the toolkit on a press:
// 1 for a single click, 2 for the second press of a double click.
struct MouseEvent {
  MouseKind kind = MouseKind::Press;
  int button = 0;  // 0 left, 1 middle, 2 right
  int x = 0;
  int y = 0;
  Mods mods{};
  int clicks = 1;
  bool operator==(const MouseEvent&) const = default;
};

struct ResizeEvent {
  int width = 0;
  int height = 0;
  bool operator==(const ResizeEvent&) const = default;
};

// A request from outside to end the program (SIGTERM, SIGHUP, SIGINT, or end of input).
struct QuitEvent {
  int signal = 0;
  bool operator==(const QuitEvent&) const = default;
};

// Text the terminal marked as pasted (bracketed paste), as its bytes: text to insert, never
// keys to act on.
struct PasteEvent {
  std::string text;
  bool operator==(const PasteEvent&) const = default;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, QuitEvent, PasteEvent>;

// When the event happened, in milliseconds of a steady clock (scripted on the virtual terminal).
struct TimedEvent {
  Event event;
  std::uint64_t time_ms = 0;
};

}  // namespace qd::term
