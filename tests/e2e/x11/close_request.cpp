// Asks an X11 window to close the way a window manager does when its close
// button is pressed: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
// The real-window tests run on a bare Xvfb without a window manager, where
// nothing else would deliver that request (xdotool's windowclose and
// windowkill destroy the window instead of asking it).
//   tessaro_x11_close WINDOW_ID
// Exit code 0 when sent; 1 when the window does not take the request.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 2;
  }
  const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "close_request: cannot open the display\n");
    return 1;
  }
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

  // Like a window manager, only ask a window that says it understands.
  Atom* list = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(display, window, &list, &count)) {
    for (int i = 0; i < count; ++i) takes = takes || list[i] == deleteWindow;
    XFree(list);
  }
  if (!takes) {
    std::fprintf(stderr, "close_request: window 0x%lx does not take WM_DELETE_WINDOW\n", window);
    XCloseDisplay(display);
    return 1;
  }

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}
