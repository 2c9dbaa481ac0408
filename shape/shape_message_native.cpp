#include <cstdio>

#include "shape/shape_message.h"

// Without a window system the box becomes a line a test can capture.
void showShapeMessage(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }
