// first-pixel X Y                      prints the colour of the screen pixel (X, Y) as RRGGBB
// first-pixel X Y RRGGBB -- COMMAND... starts COMMAND and prints the milliseconds
//                                      until pixel (X, Y) shows that colour, then
//                                      COMMAND's process id (left running, its
//                                      output sent to standard error).
// first-pixel X Y --watch MS           prints "MILLISECONDS RRGGBB" at the start
//                                      and each time the pixel changes, for MS
//                                      milliseconds: an animation's frames as shown.
// The pixel is read from the root window (what is on the screen) once a
// millisecond (faster polling would take processor time from the program
// measured).  Exit status 0 when the colour came within 20 s, 1 when it did not
// or was already there at the start, 2 on bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr double kTimeoutMilliseconds = 20000;
constexpr useconds_t kPollMicroseconds = 1000;

double nowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

unsigned long pixelAt(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

int usage() {
  std::fputs("usage: first-pixel X Y [RRGGBB -- COMMAND... | --watch MS]\n", stderr);
  return 2;
}

int watch(Display* display, int x, int y, double milliseconds) {
  const double start = nowMilliseconds();
  unsigned long shown = ~0ul;
  for (double now = start; now - start < milliseconds; now = nowMilliseconds()) {
    const unsigned long pixel = pixelAt(display, x, y);
    if (pixel != shown) {
      std::printf("%.0f %06lx\n", now - start, pixel);
      std::fflush(stdout);
      shown = pixel;
    }
    usleep(kPollMicroseconds);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool watching = argc == 5 && std::strcmp(argv[3], "--watch") == 0;
  if (argc != 3 && !watching && (argc < 6 || std::strcmp(argv[4], "--") != 0)) return usage();
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("first-pixel: cannot open the display\n", stderr);
    return 2;
  }
  if (argc == 3) {
    std::printf("%06lx\n", pixelAt(display, x, y));
    return 0;
  }
  if (watching) return watch(display, x, y, std::atof(argv[4]));
  const unsigned long wanted = std::strtoul(argv[3], nullptr, 16);
  if (pixelAt(display, x, y) == wanted) {
    std::fputs("first-pixel: the colour is on the screen already\n", stderr);
    return 1;
  }
  const double start = nowMilliseconds();
  const pid_t child = fork();
  if (child == 0) {
    // Standard output carries the result alone: the command, left running,
    // writes to standard error, so a caller reading the result is not kept waiting.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[5], argv + 5);
    std::perror("first-pixel: exec");
    _exit(127);
  }
  if (child < 0) return 2;
  // Bounded by the timeout; a command that ends before showing the colour fails at once.
  while (nowMilliseconds() - start < kTimeoutMilliseconds) {
    if (pixelAt(display, x, y) == wanted) {
      std::printf("%.1f %d\n", nowMilliseconds() - start, int(child));
      return 0;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    usleep(kPollMicroseconds);
  }
  kill(child, SIGTERM);
  std::fputs("first-pixel: the colour did not come\n", stderr);
  return 1;
}
