/*
 * Gives names to the single bytes for box lines, arrows, shading and the bullet, so that drawing
 * code can put them into canvas cells.
 */
#pragma once

#include <cstdint>

// Code page 437 bytes the toolkit draws with; the terminal turns them into glyphs.
namespace qd::tui::glyph {

inline constexpr std::uint8_t kHorizontal = 0xC4;   // ─
inline constexpr std::uint8_t kVertical = 0xB3;     // │
inline constexpr std::uint8_t kTopLeft = 0xDA;      // ┌
inline constexpr std::uint8_t kTopRight = 0xBF;     // ┐
inline constexpr std::uint8_t kBottomLeft = 0xC0;   // └
inline constexpr std::uint8_t kBottomRight = 0xD9;  // ┘
// The arrows and kBullet lie below 0x20, among the ASCII control codes (0x1B is ESC, 0x07 is BEL),
// so they must be translated, not written raw to a terminal.
inline constexpr std::uint8_t kArrowUp = 0x18;      // ↑
inline constexpr std::uint8_t kArrowDown = 0x19;    // ↓
inline constexpr std::uint8_t kArrowRight = 0x1A;   // →
inline constexpr std::uint8_t kArrowLeft = 0x1B;    // ←
inline constexpr std::uint8_t kShade = 0xB0;        // ░
inline constexpr std::uint8_t kBlock = 0xDB;        // █
inline constexpr std::uint8_t kBullet = 0x07;       // •

}  // namespace qd::tui::glyph
