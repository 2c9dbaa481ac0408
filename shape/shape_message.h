// The shaping code's few user-visible failures: a modal message box on
// Windows, a line on the standard error stream elsewhere.
#pragma once

// Shows text under caption (no owner window, OK button only) and waits.
void showShapeMessage(const char* text, const char* caption);
