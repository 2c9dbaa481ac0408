// The program entry: hand the command line to a running instance, or set up
// the program and run its one message loop until the last window closes.
#include <windows.h>

#include <string>

#include "app/command_line.h"
#include "app/program_resources_win32.h"
#include "app/viewer_app.h"
#include "window/image_window_input_win32.h"
#include "window/image_window_win32.h"

namespace {

// Sends the path to the running instance's window; brings the window it opened
// to the front.
void handOver(HWND running, const std::string& path) {
  COPYDATASTRUCT request = {0, DWORD(path.size() + 1), const_cast<char*>(path.c_str())};
  const LRESULT reply = SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request));
  if (reply != 0 && reply != kOpenRequestWithoutText && reply != kOpenRequestOutOfMemory)
    SetForegroundWindow(reinterpret_cast<HWND>(reply));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int showCommand) {
  const std::string path = pathFromCommandTail(commandTail ? commandTail : "");
  if (HWND running = FindWindowA("vemlo", "vemlo")) {
    handOver(running, path);
    return 0;
  }
  loadProgramResources(instance);
  Win32AppPort windowSystem(instance);
  int exitCode = 0;
  {
    ViewerApp app(windowSystem, programResources.builtIns, GetCurrentProcessId());
    app.setupIconBar(instance);
    // The logo is placed beside the hidden help dialog, so the dialog comes
    // first (made on demand in the middle of placing the logo, it kept the
    // program from ending when the logo closed, under Wine); a picture does not
    // need it, and the dialog waits until the picture is on the screen.
    if (path.empty()) helpDialog();
    app.openWindow(path.c_str(), showCommand);
    if (!path.empty()) helpDialog();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    exitCode = int(message.wParam);
  }
  return exitCode;
}
