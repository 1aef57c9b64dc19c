// Placeholder definitions; the real toolkit replaces this file.
#include "textwin/text_windows.h"

namespace nodlog {
TextWindows::TextWindows(Platform& platform) : platform_(platform) {}
void TextWindows::ResetWindowTables() {}
void TextWindows::OpenTextWindow(const WindowSpec&) {}
void TextWindows::PrintInWindow(int, std::string_view) {}
void TextWindows::SetWindowCursor(int, int) {}
void TextWindows::SetWindowColors(int, int) {}
void TextWindows::DrawWindowRule(int) {}
void TextWindows::CloseTextWindow(int) {}
MouseState TextWindows::ReadMouse() { return platform_.ReadMouse(); }
void TextWindows::HideMousePointer() { platform_.HideMousePointer(); }
int TextWindows::Current() const { return 0; }
}  // namespace nodlog
