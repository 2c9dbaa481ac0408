// What exists once for the whole program: the hidden help dialog, the bytes of
// the built-in pictures and the hand cursors, set up by loadProgramResources;
// and showSystemError, the message box for a failed system call.
#pragma once

#include <windows.h>

#include "window/image_window.h"

struct ProgramResources {
  HWND helpDialog = nullptr;
  BuiltInImages builtIns = {};
  HCURSOR openHandCursor = nullptr;
  HCURSOR grabHandCursor = nullptr;
  HCURSOR pointingHandCursor = nullptr;
};

// Written once by loadProgramResources, read for the program's whole life.
extern ProgramResources programResources;

// Creates the hidden help dialog, centred, with its text, and takes the
// built-in pictures and cursors from the program's own resources.
void loadProgramResources(HINSTANCE instance);

// The help dialog's procedure: OK hides it; it is never destroyed.
INT_PTR CALLBACK helpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The bytes of a resource of the module where the system keeps them, or none.
ResourceBytes findResourceBytes(HINSTANCE instance, int id, const char* type);

// Shows the system's text for the thread's last error under caption.
void showSystemError(const char* caption);
