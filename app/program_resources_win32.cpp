/*
 * Sets up the program's one-time resources and owns the help dialog. loadProgramResources must run
 * first: it stores the module handle that helpDialog later uses, and fills programResources with
 * the built-in pictures' bytes and the three cursors. helpDialog builds the dialog on first use,
 * centres it, sinks it below every window and fills its text.
 */
#include "app/program_resources_win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resource_ids.h"

ProgramResources programResources;

// A missing resource or a failed load gives {nullptr, 0}; the size comes from the found resource.
ResourceBytes findResourceBytes(HINSTANCE instance, int id, const char* type) {
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), type);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  if (!loaded) return {nullptr, 0};
  return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(instance, found)};
}

namespace {

void centreHelpDialog(HWND dialog, const RECT& workArea) {
  RECT rect;
  GetWindowRect(dialog, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Only the work area's right and bottom are used; for example, a 300-wide dialog in a 1920-wide
  // area gets x = 810.
  const int x = (workArea.right - width) / 2;
  int y = (workArea.bottom - height) / 2;
  // A dialog taller than the work area is pinned to the top rather than pushed above it.
  if (y < 0) y = 0;
  MoveWindow(dialog, x, y, width, height, FALSE);
}

// The text resource has no terminating NUL, so the edit control gets a copy with one.
void setHelpText(HINSTANCE instance, HWND dialog) {
  const ResourceBytes text = findResourceBytes(instance, IDR_HELP_TEXT, "TXT");
  if (!text.data) return;
  // One byte more than the resource, for the NUL; with no memory the text is simply not set.
  auto* copy = static_cast<char*>(std::malloc(text.size + 1));
  if (!copy) return;
  std::memcpy(copy, text.data, text.size);
  copy[text.size] = '\0';
  SetDlgItemTextA(dialog, IDC_HELP_TEXT, copy);
  std::free(copy);
}

}  // namespace

void loadProgramResources(HINSTANCE instance) {
  programResources.instance = instance;
  programResources.builtIns = {findResourceBytes(instance, IDR_LOGO_GIF, "GIF"),
                               findResourceBytes(instance, IDR_ERROR_GIF, "GIF")};
  programResources.openHandCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_OPEN_HAND));
  programResources.grabHandCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_GRAB_HAND));
  programResources.pointingHandCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_POINTING_HAND));
}

HWND helpDialog() {
  // Only the first call builds the dialog; every later call returns the stored handle.
  if (!programResources.helpDialog) {
    HINSTANCE instance = programResources.instance;
    RECT workArea;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    programResources.helpDialog =
        CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_HELP), nullptr, helpDialogProc, 0);
    centreHelpDialog(programResources.helpDialog, workArea);
    // Below every window, as if it had been made before them all.
    SetWindowPos(programResources.helpDialog, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    setHelpText(instance, programResources.helpDialog);
  }
  return programResources.helpDialog;
}

INT_PTR CALLBACK helpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the system give the default control the focus.
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
  }
  return FALSE;
}

void showSystemError(const char* caption) {
  // Read first, before any later call can replace the thread's last error.
  const DWORD error = GetLastError();
  char text[128];
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                      text, sizeof text, nullptr)) {
    // No system text (or none that fits): say at least which error it was.
    std::snprintf(text, sizeof text, "System error %lu.", static_cast<unsigned long>(error));
  }
  MessageBoxA(nullptr, text, caption, MB_OK);
}
