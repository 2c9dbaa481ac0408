// Messages from outside the program that reach an image window: the system's
// close command, the open request of a second start and a drop.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/allocation.h"
#include "support/app_fixture.h"
#include "window/image_window_input_win32.h"

namespace {

class WindowMessagesWin32 : public AppFixture<> {
 protected:
  LRESULT sendOpenRequest(HWND window, const char* text, DWORD size) {
    COPYDATASTRUCT request = {0, size, const_cast<char*>(text)};
    return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request));
  }
};

}  // namespace

TEST_F(WindowMessagesWin32, TheCloseCommandClosesThroughTheList) {
  ImageWindow* first = app.openWindow("", SW_SHOWNOACTIVATE);
  ImageWindow* second = app.openWindow("", SW_SHOWNOACTIVATE);
  HWND firstWindow = windowHandle(*first);
  SendMessageA(firstWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(firstWindow));
  ASSERT_EQ(app.windows, std::vector<ImageWindow*>{second});
  HWND secondWindow = windowHandle(*second);
  SendMessageA(secondWindow, WM_CLOSE, 0, 0);
  EXPECT_TRUE(app.windows.empty());
  MSG quit;
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WindowMessagesWin32, OpenRequestsOpenAWindowAndReplyWithIt) {
  ImageWindow* receiver = app.openWindow("", SW_SHOWNOACTIVATE);
  HWND window = windowHandle(*receiver);
  EXPECT_EQ(sendOpenRequest(window, nullptr, 0), kOpenRequestWithoutText);
  EXPECT_EQ(sendOpenRequest(window, "", 0), kOpenRequestWithoutText);
  EXPECT_EQ(app.windows.size(), 1u);

  // An empty path opens a logo; the reply names the new window.
  const LRESULT reply = sendOpenRequest(window, "", 1);
  ASSERT_EQ(app.windows.size(), 2u);
  EXPECT_EQ(reinterpret_cast<HWND>(reply), windowHandle(*app.windows[1]));
  EXPECT_TRUE(app.windows[1]->isLogo);

  // A path that is not NUL-terminated is cut at cbData.
  const char path[] = "Z:\\no\\such\\file.jpgTRAILING";
  sendOpenRequest(window, path, DWORD(sizeof "Z:\\no\\such\\file.jpg" - 1));
  ASSERT_EQ(app.windows.size(), 3u);
  EXPECT_EQ(receiver->requestPath, "Z:\\no\\such\\file.jpg");
  EXPECT_TRUE(app.windows[2]->loadFailed);
}

TEST_F(WindowMessagesWin32, OpenRequestWithoutMemoryForItsPathRepliesFourAndOpensNothing) {
  ImageWindow* receiver = app.openWindow("", SW_SHOWNOACTIVATE);
  const std::string path(200, 'x');  // longer than a string keeps in place
  startAllocationCount(1);
  const LRESULT reply = sendOpenRequest(windowHandle(*receiver), path.c_str(), DWORD(path.size()));
  startAllocationCount(0);
  EXPECT_EQ(reply, kOpenRequestOutOfMemory);
  EXPECT_EQ(app.windows.size(), 1u);
  EXPECT_TRUE(receiver->requestPath.empty());
}

// A drop whose path cannot be copied ends that one message: no exception
// reaches the window system, the drop is released and the window keeps its picture.
TEST_F(WindowMessagesWin32, DropWithoutMemoryForItsPathChangesNothing) {
  ImageWindow* target = app.openWindow("", SW_SHOWNOACTIVATE);
  const RasterImage* shown = target->displayed;
  const std::string path = "Z:\\" + std::string(200, 'd') + ".jpg";
  HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
  ASSERT_NE(drop, nullptr);
  auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
  files->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size());
  GlobalUnlock(drop);

  startAllocationCount(1);
  const LRESULT result = SendMessageA(windowHandle(*target), WM_DROPFILES, WPARAM(drop), 0);
  startAllocationCount(0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(target->displayed, shown);
  EXPECT_TRUE(target->isLogo);
  EXPECT_EQ(app.windows.size(), 1u);
  EXPECT_EQ(GlobalSize(drop), 0u) << "the drop was not released";
}
