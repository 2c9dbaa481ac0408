// x-display-profile PROFILE.icc: makes the profile the X screen's display
// profile (the root window's _ICC_PROFILE, where Wine's GetICMProfileW looks
// for the monitor's) until it is ended by SIGTERM, SIGINT or SIGHUP, then
// takes it away again, so that later tests on the same screen see none.  It
// stays connected meanwhile: an X server without clients resets and forgets
// the property.  Exit status 1 when the profile cannot be read or the display
// cannot be opened, 2 on bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x-display-profile PROFILE.icc\n");
    return 2;
  }
  // Held from the start, so that an early ending still finds the property to remove.
  sigset_t endings;
  sigemptyset(&endings);
  for (int ending : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endings, ending);
  sigprocmask(SIG_BLOCK, &endings, nullptr);

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "x-display-profile: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<unsigned char> profile{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (profile.empty() || profile.size() > INT_MAX) {
    std::fprintf(stderr, "x-display-profile: %s is empty or too large\n", argv[1]);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x-display-profile: cannot open the display\n");
    return 1;
  }
  const Atom property = XInternAtom(display, "_ICC_PROFILE", False);
  XChangeProperty(display, DefaultRootWindow(display), property, XA_CARDINAL, 8, PropModeReplace, profile.data(),
                  int(profile.size()));
  XSync(display, False);
  int ending;
  sigwait(&endings, &ending);
  XDeleteProperty(display, DefaultRootWindow(display), property);
  XCloseDisplay(display);
  return 0;
}
