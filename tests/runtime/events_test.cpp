// Events and handlers: when the bound events are raised, the dispatch rule, requests.
#include "program/program.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using platform::key::kEscape;

// Free handler functions get no context, so they reach the harness and the log through these
// globals. UseRecorders sets both before each test.
RuntimeHarness* g_harness = nullptr;
std::vector<std::string> g_seen;

// Records how many controls the main window has and whether it is visible at the moment the
// handler runs.
void CheckedMainWindowCreated() {
  platform::WindowId top = g_harness->Top(kMain);
  g_seen.push_back("created: " + std::to_string(g_harness->p().Children(top).size()) +
                   " controls, " + (g_harness->p().IsVisible(top) ? "visible" : "hidden"));
}
void RecordingButton1Clicked() {
  g_seen.push_back("click begins");
  // The next test shows this call does not return until the loaded window is closed, so "click
  // ends" is logged only afterwards.
  bool loaded = runtime::LoadWindow({kGifts, 0x06010007}, std::nullopt, true);
  g_seen.push_back(loaded ? "click ends, loaded" : "click ends, not loaded");
}
// Answers a request from its two arguments, so 4 and 2 give 42.
int32_t Answer42(int32_t a, int32_t b) { return a * 10 + b; }
void Pressed(int32_t, int32_t, int32_t) { g_seen.push_back("pressed"); }
void PressedAgain(int32_t, int32_t, int32_t) { g_seen.push_back("pressed again"); }

// Replaces the handler table with three entries; the created and clicked handlers log into g_seen.
void UseRecorders(RuntimeHarness& t) {
  g_harness = &t;
  g_seen.clear();
  t.handlers = {runtime::Handler<&Label4Request>(0x00, "Label4Request"),
                runtime::Handler<&RecordingButton1Clicked>(0x0B, "Button1Clicked"),
                runtime::Handler<&CheckedMainWindowCreated>(0x45, "MainWindowCreated")};
}

TEST(EventsTest, MainWindowCreatedRunsOnceWithAllControlsBeforeTheWindowShows) {
  RuntimeHarness t;
  UseRecorders(t);
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] { t.backend().Key(kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // The handler ran once, saw all 5 controls, and ran before the window became visible.
  EXPECT_EQ(g_seen, std::vector<std::string>{"created: 5 controls, hidden"});
}

TEST(EventsTest, ClickAndSpaceOpenTheModalWindowAndReturnWhenItCloses) {
  // The click and the space key on the focused button must each open the same modal window.
  for (bool by_space : {false, true}) {
    RuntimeHarness t;
    UseRecorders(t);
    runtime::Runtime& rt = t.Start();
    t.backend().Then([&] {
      if (by_space)
        t.backend().Key(platform::key::kSpace, 0, " ");
      else
        t.Click(kMain, "按钮1");
    });
    t.backend().Then([&] {
      EXPECT_EQ(g_seen.back(), "click begins") << "the handler waits while the window is open";
      t.Click(kMain, "按钮1");  // ignored: the main window is disabled
      // This space opens nothing new either: the count below stays at one.
      t.backend().Key(platform::key::kSpace, 0, " ");
    });
    t.backend().Then([&] {
      EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), "click begins"), 1);
      t.backend().Key(kEscape);
    });
    t.backend().Then([&] {
      // Once the window is closed, the waiting handler finishes and the main window is enabled
      // again.
      EXPECT_EQ(g_seen.back(), "click ends, loaded");
      EXPECT_TRUE(t.p().IsEnabled(t.Top(kMain)));
      t.backend().Key(kEscape);
    });
    EXPECT_EQ(rt.RunProgram(StartUp), 0) << (by_space ? "space" : "click");
  }
}

TEST(EventsTest, EnterAndAltClickNothing) {
  RuntimeHarness t;
  UseRecorders(t);
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] {
    t.backend().Key(platform::key::kReturn);
    // Sends Alt with every digit and capital letter, skipping the punctuation between '9' and 'A'.
    for (int k = '0'; k <= 'Z'; ++k)
      if (k <= '9' || k >= 'A') t.backend().Key(k, platform::kAlt);
  });
  t.backend().Then([&] {
    // Neither Return nor any Alt key opened the second window.
    EXPECT_FALSE(rt.Loaded(kGifts));
    t.backend().Key(kEscape);
  });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  EXPECT_EQ(g_seen.size(), 1u) << "only created";
}

TEST(EventsTest, NoticesThatDoNotDispatch) {
  RuntimeHarness t;
  UseRecorders(t);
  // 标签3 gets a real binding for a left press, and an empty one (-1) for a right press.
  for (auto& [name, text] : t.form_texts) {
    auto at = text.find("name = \"标签3\"");
    // Only the main window's form gets the line, inserted right after the line that names the
    // label.
    if (name == "main_window.toml")
      text.insert(text.find('\n', at) + 1,
                  "events = [{ event = -1, key = 0x300 }, { event = -4, key = -1 }, { event = -1, "
                  "key = 0x301 }]\n");
  }
  t.handlers.push_back(runtime::Handler<&Pressed>(0x300, "Pressed"));
  t.handlers.push_back(runtime::Handler<&PressedAgain>(0x301, "PressedAgain"));
  // Starts the runtime by hand instead of through RunProgram, so RaiseEvent can be called directly
  // on a loaded window.
  runtime::Runtime& rt = t.Start();
  rt.InitRuntime();
  rt.LoadStartWindow(kMain);
  // Discards what loading logged, so only dispatches from the cases remain.
  g_seen.clear();
  struct Case {
    const char* name;
    runtime::EventNotice notice;
    bool suppressed;
    bool dispatched;
  };
  // Event -1 has two bindings, 0x300 and 0x301, and only the first one runs. Event -4's binding
  // holds -1, which dispatches nothing, and -6 is not bound at all.
  const Case cases[] = {
      {"bound", {kMain, 0x1601000A, -1, 3}, false, true},
      {"suppressed", {kMain, 0x1601000A, -1, 3}, true, false},
      {"unbound event", {kMain, 0x1601000A, -6, 3}, false, false},
      {"empty binding", {kMain, 0x1601000A, -4, 3}, false, false},
      {"unit without bindings", {kMain, 0x16010009, 0}, false, false},
      {"the window's own unit by 0", {kMain, 0, 0}, false, true},
  };
  for (Case c : cases) {
    // Suppression is counted, and each suppress here is paired with one resume.
    if (c.suppressed) rt.SuppressEvents();
    EXPECT_EQ(rt.RaiseEvent(c.notice), c.dispatched) << c.name;
    // None of these notices carries a result back.
    EXPECT_FALSE(c.notice.result.has_value()) << c.name;
    if (c.suppressed) rt.ResumeEvents();
  }
  EXPECT_EQ(g_seen, (std::vector<std::string>{"pressed", "created: 5 controls, visible"}))
      << "the first matching binding counts; nothing else ran";
  // Two more resumes than suppressions must leave the counter at 0.
  rt.ResumeEvents();
  rt.ResumeEvents();
  EXPECT_EQ(rt.suppression_counter(), 0) << "never below 0";
}

TEST(EventsDeathTest, NoticesForMissingWindowsOrUnitsAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each notice goes to a freshly loaded main window. The process must exit with the fatal status
  // and print the quoted text.
  auto raise = [](runtime::EventNotice n) {
    RuntimeHarness t;
    runtime::Runtime& rt = t.Start();
    rt.InitRuntime();
    rt.LoadStartWindow(kMain);
    rt.RaiseEvent(n);
  };
  EXPECT_EXIT(raise({kGifts, 0, 0}), ::testing::ExitedWithCode(test::kFatalExitStatus),
              "window 0x52010008, which is not open");
  EXPECT_EXIT(raise({kMain, 0x16019999, 0}), ::testing::ExitedWithCode(test::kFatalExitStatus),
              "unit 0x16019999");
}

TEST(EventsTest, RequestsToALabelAreAnswered) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] {
    platform::WindowId top = t.Top(kMain);
    int32_t label4 = t.p().ControlId(t.Control(kMain, "标签4"));
    EXPECT_EQ(label4, 140) << "the fifth control created, from the last stored";
    // Each request carries a control id, two arguments and a tag. An answer pairs the tag with the
    // handler's return value.
    t.backend().Request(top, label4, 5, 6, 1);
    t.backend().Request(top, 999, 5, 6, 2);  // no such control: ignored
    t.backend().Request(top, t.p().ControlId(t.Control(kMain, "标签3")), 5, 6, 3);  // unbound: 0
  });
  t.backend().Then([&] { t.backend().Key(kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // Tag 2 is missing because the unknown control gets no answer; tags 1 and 3 both get 0.
  EXPECT_EQ(t.backend().answers, (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {3, 0}}));

  RuntimeHarness answering;
  // Replacing the first handler makes the same kind of request return 4 * 10 + 2 = 42.
  answering.handlers[0] = runtime::Handler<&Answer42>(0x00, "Answer42");
  runtime::Runtime& rt2 = answering.Start();
  answering.backend().Then([&] {
    answering.backend().Request(answering.Top(kMain), 140, 4, 2, 9);
    answering.backend().Key(kEscape);
  });
  EXPECT_EQ(rt2.RunProgram(StartUp), 0);
  EXPECT_EQ(answering.backend().answers, (std::vector<std::pair<uint32_t, int32_t>>{{9, 42}}));
}

// Requests still queued when their window goes (Esc closes the gift-sources window before they
// are handled) are never answered, and the backend is told so each time: what it keeps for them
// goes, and requests to the windows that remain are answered however many rounds went before.
TEST(EventsTest, RequestsToAWindowThatGoesFirstAreForgotten) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  std::vector<uint32_t> sent;
  // Each round opens the window, queues Escape, then queues 100 requests to it. The Escape is
  // handled first, so all 100 are still queued when the window goes.
  for (int round = 0; round < 3; ++round) {
    t.backend().Then([&] { t.Click(kMain, "按钮1"); });
    t.backend().Then([&] {
      const platform::WindowId gifts = t.Top(kGifts);
      ASSERT_NE(gifts, platform::kNoWindow);
      const int32_t label = t.p().ControlId(t.Control(kGifts, "标签10"));
      t.backend().Key(kEscape);
      for (int i = 0; i < 100; ++i) {
        // Over the three rounds the tags run from 1000 to 1299, in the order the backend must
        // report them forgotten.
        sent.push_back(uint32_t(1000 + sent.size()));
        t.backend().Request(gifts, label, 1, 2, sent.back());
      }
    });
  }
  t.backend().Then([&] {
    EXPECT_EQ(t.Top(kGifts), platform::kNoWindow);
    // A request to the main window after all this is still answered.
    t.backend().Request(t.Top(kMain), 140, 5, 6, 9);
  });
  t.backend().Then([&] { t.backend().Key(kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // Each forgotten tag is reported once, in the order it was sent.
  EXPECT_EQ(t.backend().forgotten, sent);
  EXPECT_EQ(t.backend().answers, (std::vector<std::pair<uint32_t, int32_t>>{{9, 0}}));
}

TEST(EventsDeathTest, AHandlerOfTheWrongShapeStopsTheStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler put in slot 0 takes no arguments, but its event supplies two, so starting the
  // program must end with the fatal status.
  EXPECT_EXIT(
      {
        RuntimeHarness t;
        t.handlers[0] = runtime::Handler<&ProgramExit>(0x00, "ProgramExit");
        t.Start().RunProgram(StartUp);
      },
      ::testing::ExitedWithCode(test::kFatalExitStatus),
      "ProgramExit takes 0 arguments, the event gives 2");
}

}  // namespace
