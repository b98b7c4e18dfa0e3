// GoogleTest before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own.
#include <gtest/gtest.h>
// clang-format off
#include "platform/backends/x11/x11_event_stream.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace platform::x11 {
namespace {

// An Xvfb of the test's own, for as long as the object lives.
class PrivateServer {
 public:
  PrivateServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // -displayfd 3 writes the number
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb",       "-displayfd", "3",   "-screen", "0",
                          "320x240x24", "-nolisten",  "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// What this process writes on standard error while the object lives.
class CapturedStandardError {
 public:
  CapturedStandardError() : file_(std::tmpfile()), saved_(dup(2)) {
    std::fflush(stderr);
    dup2(fileno(file_), 2);
  }
  ~CapturedStandardError() {
    Restore();
    std::fclose(file_);
  }
  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += char(c);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  FILE* file_;
  int saved_;
};

// Xlib's own round trips (the keyboard map it loads on a key, a property it reads) make libxcb
// queue the events that come before their replies. Read after them, such an event keeps the
// number of the request it followed, and nothing claims a lost sequence on standard error.
TEST(EventStreamTest, AnEventQueuedDuringARoundTripOfXlibsKeepsItsSerialQuietly) {
  PrivateServer server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  Display* d = XOpenDisplay(server.name().c_str());
  ASSERT_NE(d, nullptr);
  {
    EventStream stream(
        d, [](Display*, const xcb_generic_error_t&) {}, [] {});
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    const unsigned long change = NextRequest(d);
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("a"), 1);
    XSync(d, False);  // the property's event arrives before the reply, and waits in libxcb

    CapturedStandardError said;
    stream.ReadAvailable(16);
    XEvent e{};
    ASSERT_TRUE(stream.Next(&e));
    EXPECT_EQ(said.Text(), "");
    EXPECT_EQ(e.type, PropertyNotify);
    EXPECT_EQ(e.xany.serial, change);
  }
  XCloseDisplay(d);
}

}  // namespace
}  // namespace platform::x11
