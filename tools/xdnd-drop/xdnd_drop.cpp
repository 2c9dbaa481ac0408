// xdnd-drop WINDOW X Y FILE...: drops the files on the X window WINDOW at the
// screen point (X, Y) through the XDND protocol, as a file manager does, and
// waits until the target has finished with them.  Exit status 0 when the
// target accepted and finished the drop, 1 otherwise, 2 on bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr long kXdndVersion = 5;
// Generous: the drop ends as soon as the target has finished with it, and a
// loaded machine can take many seconds to answer.
constexpr int kTimeoutSeconds = 60;

struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
};

Atoms internAtoms(Display* display) {
  auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  return {atom("XdndAware"),     atom("XdndEnter"),    atom("XdndPosition"),
          atom("XdndStatus"),    atom("XdndDrop"),     atom("XdndFinished"),
          atom("XdndSelection"), atom("XdndActionCopy"), atom("text/uri-list")};
}

// file:// URIs, one per line ended by CR LF, with every byte outside the
// unreserved set and '/' percent-encoded (blanks included).
std::string uriList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    list += "file://";
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
        list += char(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

void sendClientMessage(Display* display, Window target, Atom type, const long (&data)[5]) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// Hands the file list to whoever asks for the XDND selection.
void answerSelectionRequest(Display* display, const XSelectionRequestEvent& request,
                            const Atoms& atoms, const std::string& list) {
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  if (request.target == atoms.uriList) {
    const Atom property = request.property != None ? request.property : request.target;
    XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
    reply.xselection.property = property;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd-drop WINDOW X Y FILE...\n");
    return 2;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const long x = std::strtol(argv[2], nullptr, 10), y = std::strtol(argv[3], nullptr, 10);
  const std::vector<std::string> paths(argv + 4, argv + argc);

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xdnd-drop: cannot open the display\n");
    return 1;
  }
  const Atoms atoms = internAtoms(display);
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
  const std::string list = uriList(paths);

  const long sourceId = long(source);
  sendClientMessage(display, target, atoms.enter, {sourceId, kXdndVersion << 24, long(atoms.uriList), 0, 0});
  sendClientMessage(display, target, atoms.position,
                    {sourceId, 0, (x << 16) | (y & 0xFFFF), CurrentTime, long(atoms.actionCopy)});

  bool accepted = false, dropped = false, finished = false;
  const time_t deadline = std::time(nullptr) + kTimeoutSeconds;
  // Bounded by the deadline: the target may never answer.
  while (!finished && std::time(nullptr) < deadline) {
    if (!XPending(display)) {
      struct timespec pause = {0, 5000000};
      nanosleep(&pause, nullptr);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) {
      answerSelectionRequest(display, event.xselectionrequest, atoms, list);
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
      accepted = event.xclient.data.l[1] & 1;
      if (!dropped) {
        if (!accepted) break;
        sendClientMessage(display, target, atoms.drop, {sourceId, 0, CurrentTime, 0, 0});
        dropped = true;
      }
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
      finished = true;
    }
  }
  XDestroyWindow(display, source);
  XCloseDisplay(display);
  if (!finished) std::fprintf(stderr, "xdnd-drop: the target %s\n", accepted ? "did not finish" : "refused the drop");
  return finished ? 0 : 1;
}
