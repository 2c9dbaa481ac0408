// What exists once for the whole program: the bytes of the built-in pictures
// and the hand cursors, set up by loadProgramResources; the hidden help dialog;
// and showSystemError, the message box for a failed system call.
#pragma once

#include <windows.h>

#include "window/image_window.h"

struct ProgramResources {
  HINSTANCE instance = nullptr;
  HWND helpDialog = nullptr;  // made by helpDialog()
  BuiltInImages builtIns = {};
  HCURSOR openHandCursor = nullptr;
  HCURSOR grabHandCursor = nullptr;
  HCURSOR pointingHandCursor = nullptr;
};

// Written once by loadProgramResources (the dialog by helpDialog), read for the
// program's whole life.
extern ProgramResources programResources;

// Takes the built-in pictures and cursors from the program's own resources.
void loadProgramResources(HINSTANCE instance);

// The hidden help dialog, centred, with its text; made on the first call.
// Making it takes a noticeable part of the start (60 to 90 ms under Wine, most
// of it the dialog's fonts), so the program makes it once its first picture is
// on the screen, or earlier when the logo is to be placed beside it.
HWND helpDialog();

// The help dialog's procedure: OK hides it; it is never destroyed.
INT_PTR CALLBACK helpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The bytes of a resource of the module where the system keeps them, or none.
ResourceBytes findResourceBytes(HINSTANCE instance, int id, const char* type);

// Shows the system's text for the thread's last error under caption.
void showSystemError(const char* caption);
