#ifndef NODLOG_PLATFORM_BOX_CHARS_H_
#define NODLOG_PLATFORM_BOX_CHARS_H_

namespace nodlog::box {

// Code page 437's single-line box-drawing characters, as the bytes the screen, the error
// box and the bulletins hold.
inline constexpr char kTopLeft = '\xDA';      // ┌
inline constexpr char kTopRight = '\xBF';     // ┐
inline constexpr char kBottomLeft = '\xC0';   // └
inline constexpr char kBottomRight = '\xD9';  // ┘
inline constexpr char kHorizontal = '\xC4';   // ─
inline constexpr char kVertical = '\xB3';     // │
inline constexpr char kTeeRight = '\xC3';     // ├
inline constexpr char kTeeLeft = '\xB4';      // ┤

}  // namespace nodlog::box

#endif  // NODLOG_PLATFORM_BOX_CHARS_H_
