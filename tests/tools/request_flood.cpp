// Floods a window of lanshaji-gifts with label requests for a while, as a hostile or broken client
// would, and counts the answers:  request_flood WINDOW CONTROL SECONDS [OUTSTANDING]
// Keeps at most OUTSTANDING (default 1,000) requests unanswered, so the flood runs at the rate the
// program answers; OUTSTANDING 0 sends without waiting, as fast as the server takes them. Prints
// "sent N answered M" and exits 0 when every answer it got carried a serial it had sent, once.
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s WINDOW CONTROL SECONDS [OUTSTANDING]\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const long control = std::strtol(argv[2], nullptr, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
  const Atom request = XInternAtom(d, "_LANSHAJI_REQUEST", False);
  const Atom answer = XInternAtom(d, "_LANSHAJI_ANSWER", False);
  Window own = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  std::vector<char> seen;
  const bool unthrottled = argc == 5 && std::atol(argv[4]) == 0;
  long sent = 0, answered = 0, outstanding_limit = argc == 5 ? std::atol(argv[4]) : 1000;
  bool bad = false;
  auto collect = [&] {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != ClientMessage || e.xclient.message_type != answer) continue;
      long serial = e.xclient.data.l[0];
      if (serial < 0 || serial >= sent || seen[size_t(serial)]) {
        bad = true;
        continue;
      }
      seen[size_t(serial)] = 1;
      ++answered;
    }
  };
  while (std::chrono::steady_clock::now() < end) {
    // Requests the program dropped never come back: the window of outstanding ones slides on
    // whatever it answers.
    for (long batch = 0; unthrottled ? batch < 1000 : sent - answered < outstanding_limit;
         ++batch) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = target;
      e.xclient.message_type = request;
      e.xclient.format = 32;
      e.xclient.data.l[0] = control;
      e.xclient.data.l[1] = 1;
      e.xclient.data.l[2] = 2;
      e.xclient.data.l[3] = long(own);
      e.xclient.data.l[4] = sent++;
      seen.push_back(0);
      XSendEvent(d, target, False, NoEventMask, &e);
    }
    XFlush(d);
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, unthrottled ? 0 : 10);
    collect();
    // Dropped requests would stall the window: let it slide after a quiet moment.
    if (sent - answered >= outstanding_limit) outstanding_limit += 100;
  }
  XSync(d, False);
  collect();
  std::printf("sent %ld answered %ld\n", sent, answered);
  XCloseDisplay(d);
  return bad ? 1 : 0;
}
