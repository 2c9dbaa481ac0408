// The base of the Win32 tests that run a ViewerApp over real windows: the
// program's resources, the application over the window-system port, and the
// windows retired when the test ends, so that none outlives its record in use.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "app/program_resources_win32.h"
#include "app/viewer_app.h"
#include "support/test_window.h"
#include "window/image_window_win32.h"

template <typename Port = Win32AppPort>
class AppFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { loadProgramResources(GetModuleHandleA(nullptr)); }

  ~AppFixture() override {
    for (ImageWindow* window : app.windows) retireWindow(windowHandle(*window));
    pumpMessages();
  }

  Port windowSystem{GetModuleHandleA(nullptr)};
  ViewerApp app{windowSystem, programResources.builtIns, GetCurrentProcessId()};
  Rect workArea = readWorkArea();
};
