// Start, loading, the modal wait, closing and the end, on the headless backend.
#include "program/program.h"
#include "runtime/program_interface.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using platform::key::kEscape;

// Records window and click events in the order they arrive; each test that reads it clears it
// first.
std::vector<std::string> g_log;

void Log(const char* what) { g_log.push_back(what); }
void GiftsCreated() { Log("gifts created"); }
void GiftsMoved() { Log("gifts moved"); }
void GiftsResized() { Log("gifts resized"); }
void MainCreated() { Log("main created"); }
void MainMoved() { Log("main moved"); }
void MainResized() { Log("main resized"); }
// Wraps the program's own click handler, so the log shows what happens between its start and its
// return.
void RecordedButton1Clicked() {
  Log("click begins");
  Button1Clicked();
  Log("click ends");
}

// The real forms with the main window's own event bindings replaced by `bindings`.
void BindMainWindowEvents(RuntimeHarness& t, const std::string& bindings) {
  // The main window's stored binding, replaced as text; a form without it is left as it was.
  constexpr std::string_view kStored = "events = [{ event = 0, key = 0x45 }]";
  // Only the first occurrence in each form text is replaced.
  for (auto& [name, text] : t.form_texts)
    if (auto at = text.find(kStored); at != std::string::npos)
      text.replace(at, kStored.size(), bindings);
}

// The real forms, with the window events of both windows bound to recorders.
void BindWindowEvents(RuntimeHarness& t) {
  // Main window events 0, 3 and 4 go to keys 0x101 to 0x103, whose handlers log created, moved and
  // resized.
  BindMainWindowEvents(t,
                       "events = [{ event = 0, key = 0x101 }, { event = 3, key = 0x102 }, "
                       "{ event = 4, key = 0x103 }]");
  for (auto& [name, text] : t.form_texts) {
    // The gift window is found by its title, and its bindings go on the line after it.
    auto at = text.find("title = \"部分礼包仅供参考\"");
    if (at != std::string::npos)
      text.insert(text.find('\n', at) + 1,
                  "events = [{ event = 0, key = 0x201 }, { event = 3, key = 0x202 }, { event = 4, "
                  "key = 0x203 }]\n");
  }
  // This list replaces all handlers. Keys 0x00 and 0x0B keep the forms' other bindings resolving,
  // with 0x0B going through the recorder. No 0x45 handler is needed, because the binding to it has
  // been replaced.
  t.handlers = {runtime::Handler<&Label4Request>(0x00, "Label4Request"),
                runtime::Handler<&RecordedButton1Clicked>(0x0B, "Button1Clicked"),
                runtime::Handler<&MainCreated>(0x101, "MainCreated"),
                runtime::Handler<&MainMoved>(0x102, "MainMoved"),
                runtime::Handler<&MainResized>(0x103, "MainResized"),
                runtime::Handler<&GiftsCreated>(0x201, "GiftsCreated"),
                runtime::Handler<&GiftsMoved>(0x202, "GiftsMoved"),
                runtime::Handler<&GiftsResized>(0x203, "GiftsResized")};
}

// Each round takes three steps: click while the main window is enabled, check and close the gift
// window, then check the main window again.
TEST(LifecycleTest, NormalRunOpensAndClosesTheGiftSourcesWindowThreeTimes) {
  g_log.clear();
  RuntimeHarness t;
  BindWindowEvents(t);
  runtime::Runtime& rt = t.Start();
  std::vector<bool> main_enabled_while_open, main_enabled_after;
  // Three rounds, so the window's second and third openings behave like the first.
  for (int round = 0; round < 3; ++round) {
    t.backend().Then([&] {
      EXPECT_TRUE(t.p().IsEnabled(t.Top(kMain)));
      // The button has the focus before each click, also after the gift window closes.
      EXPECT_EQ(t.p().Focus(), t.Control(kMain, "按钮1")) << "the button holds the focus";
      t.Click(kMain, "按钮1");
    });
    t.backend().Then([&] {
      main_enabled_while_open.push_back(t.p().IsEnabled(t.Top(kMain)));
      EXPECT_EQ(t.p().ActiveWindow(), t.Top(kGifts));
      // The gift window's events are logged but "click ends" is not: the click handler is still
      // waiting inside the modal window.
      EXPECT_EQ(g_log.back(), "gifts resized") << "the click has not returned yet";
      // Escape closes the gift window and lets the click handler return.
      t.backend().Key(kEscape);
    });
    t.backend().Then([&] {
      main_enabled_after.push_back(t.p().IsEnabled(t.Top(kMain)));
      EXPECT_EQ(t.p().ActiveWindow(), t.Top(kMain));
    });
  }
  // The last Escape closes the main window and ends the run.
  t.backend().Then([&] { t.backend().Key(kEscape); });

  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // ProgramExit, and only it, was called as an exit routine.
  EXPECT_EQ(rt.called_exit_routines(), (std::vector<void (*)()>{ProgramExit}));
  // The main window is disabled while the gift window is open, all three times.
  EXPECT_EQ(main_enabled_while_open, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(main_enabled_after, (std::vector<bool>{true, true, true}));
  // The main window's three events, then five entries per round: 3 + 15 = 18 in all.
  std::vector<std::string> expected = {"main created", "main moved", "main resized"};
  for (int round = 0; round < 3; ++round)
    expected.insert(expected.end(), {"click begins", "gifts created", "gifts moved",
                                     "gifts resized", "click ends"});
  EXPECT_EQ(g_log, expected);
  // Every queued step ran.
  EXPECT_EQ(t.backend().StepsLeft(), 0u);
}

TEST(LifecycleTest, ClosingTheMainWindowAtOnceEndsWithZero) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  // Closing the main window ends the program before any click.
  t.backend().Then([&] { t.backend().Close(t.Top(kMain)); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // Ending straight away still calls the one exit routine.
  EXPECT_EQ(rt.called_exit_routines().size(), 1u);
}

TEST(LifecycleTest, WindowsAreCentredWhateverTheScreen) {
  struct Case {
    platform::Size screen;
    platform::Rect main;
  };
  // The main window is 586 x 474 outside, placed at (screen - size) / 2. 1280 x 1024 gives (347,
  // 275), and 500 x 400 gives -86 / 2 = -43 and -74 / 2 = -37, off the screen.
  for (Case c : {Case{{1280, 1024}, {347, 275, 586, 474}}, Case{{1024, 768}, {219, 147, 586, 474}},
                 Case{{500, 400}, {-43, -37, 586, 474}}}) {
    RuntimeHarness t(c.screen);
    runtime::Runtime& rt = t.Start();
    // Called directly without RunProgram, so the window is built and placed but no loop runs.
    rt.InitRuntime();
    rt.LoadStartWindow(kMain);
    EXPECT_EQ(t.p().OuterRect(t.Top(kMain)), c.main) << c.screen.w;
    // Client 580 x 449 is 6 narrower and 25 lower than the outer rectangle, on every screen.
    EXPECT_EQ(t.p().ClientRect(t.Top(kMain)), (platform::Rect{0, 0, 580, 449}));
  }
}

TEST(LifecycleTest, WindowsAreCentredOnThePrimaryMonitor) {
  // Two monitors side by side: a laptop's at the origin, or a primary one to the right of or
  // below another; a monitor narrower than the window puts it partly off the monitor's left.
  struct Case {
    platform::Rect primary;
    platform::Point main, gifts;
  };
  // Each window is centred on the primary monitor's rectangle. The main window's offsets fit 586 x
  // 474 and the gift window's 730 x 402. On 640 x 480 at (100, 50) that gives (640 - 730) / 2 =
  // -45 for the gift window.
  for (Case c : {Case{{0, 0, 1280, 800}, {347, 163}, {275, 199}},
                 Case{{1280, 0, 1920, 1080}, {1280 + 667, 303}, {1280 + 595, 339}},
                 Case{{0, 1024, 1280, 1024}, {347, 1024 + 275}, {275, 1024 + 311}},
                 Case{{100, 50, 640, 480}, {100 + 27, 50 + 3}, {100 - 45, 50 + 39}}}) {
    // The 3200 x 2048 screen holds every monitor of the cases.
    RuntimeHarness t({3200, 2048});
    // Set before Start, so the first window is placed on it.
    t.backend().SetPrimaryMonitor(c.primary);
    runtime::Runtime& rt = t.Start();
    t.backend().Then([&] {
      platform::Rect main = t.p().OuterRect(t.Top(kMain));
      EXPECT_EQ((platform::Point{main.x, main.y}), c.main) << c.primary.x << "," << c.primary.y;
      t.Click(kMain, "按钮1");
    });
    t.backend().Then([&] {
      platform::Rect gifts = t.p().OuterRect(t.Top(kGifts));
      EXPECT_EQ((platform::Point{gifts.x, gifts.y}), c.gifts) << c.primary.x << "," << c.primary.y;
      t.backend().Key(platform::key::kEscape);
    });
    t.backend().Then([&] { t.backend().Key(platform::key::kEscape); });
    EXPECT_EQ(rt.RunProgram(StartUp), 0);
  }
}

TEST(LifecycleTest, LoadWindowEdgeCases) {
  RuntimeHarness t;
  g_log.clear();
  BindWindowEvents(t);
  runtime::Runtime& rt = t.Start();
  rt.InitRuntime();
  rt.LoadStartWindow(kMain);
  // The main window's reference as LoadWindow takes it: its number and a second value.
  const runtime::WindowRef main{kMain, 0x06010000};
  // Events logged so far, so the checks below can show no new event was raised.
  const size_t events = g_log.size();

  // Already loaded: brought forward, true, nothing raised, no wait even when modal.
  t.backend().Minimize(t.Top(kMain));
  EXPECT_TRUE(t.p().IsMinimized(t.Top(kMain)));
  // Loading an already loaded window, even as modal, restores it from minimised and returns true
  // at once.
  EXPECT_TRUE(rt.LoadWindow(main, std::nullopt, true));
  EXPECT_FALSE(t.p().IsMinimized(t.Top(kMain)));
  EXPECT_TRUE(rt.LoadWindow(main, std::nullopt, false));
  EXPECT_EQ(t.p().ActiveWindow(), t.Top(kMain));
  EXPECT_EQ(g_log.size(), events);
  // No modal wait was entered by that call.
  EXPECT_FALSE(rt.current_modal_window());

  // Unknown window, owner not loaded: false, nothing changes.
  const auto tops = t.p().TopLevels();
  // An unknown window number fails.
  EXPECT_FALSE(rt.LoadWindow({0x52019999, 0x06019999}, std::nullopt, false));
  // The gift window with itself as owner fails, because that owner is not loaded.
  EXPECT_FALSE(rt.LoadWindow({kGifts, 0x06010007}, runtime::WindowRef{kGifts, 0x06010007}, false));
  // Neither failure built a window or disabled the main one.
  EXPECT_EQ(t.p().TopLevels(), tops);
  EXPECT_TRUE(t.p().IsEnabled(t.Top(kMain)));

  // Not modal, with the main window as owner: owned by it, no task-bar button, nothing disabled.
  EXPECT_TRUE(rt.LoadWindow({kGifts, 0x06010007}, main, false));
  EXPECT_EQ(t.p().Owner(t.Top(kGifts)), t.Top(kMain));
  EXPECT_TRUE(t.p().IsEnabled(t.Top(kMain)));
  EXPECT_EQ(t.backend().TaskBar(), std::vector<platform::WindowId>{t.Top(kMain)});
}

// While the gift window is modal, bringing up the disabled main window passes the activation to
// the gift window.
TEST(LifecycleTest, ActivatingTheDisabledMainWindowBringsTheModalOneForward) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] { t.Click(kMain, "按钮1"); });
  t.backend().Then([&] {
    EXPECT_EQ(t.backend().TaskBar(), std::vector<platform::WindowId>{t.Top(kMain)})
        << "one task-bar entry, the main window's";
    // The modal window's owner is the runtime's invisible window, not the main one; the task bar
    // still shows only the main window.
    EXPECT_EQ(t.p().Owner(t.Top(kGifts)), rt.invisible_owner());
    t.backend().Minimize(t.Top(kGifts));
    // From minimised, the gift window is restored and made active rather than the main window.
    t.backend().ActivateFromTaskBar(t.Top(kMain));
    EXPECT_EQ(t.p().ActiveWindow(), t.Top(kGifts));
    EXPECT_FALSE(t.p().IsMinimized(t.Top(kGifts)));
    EXPECT_EQ(t.backend().WmActive(), t.Top(kGifts));
    t.backend().Close(t.Top(kMain));  // refused: the main window is disabled
  });
  // The main window still exists and the gift window keeps the activation.
  t.backend().Then([&] {
    EXPECT_TRUE(t.Top(kMain));
    EXPECT_EQ(t.p().ActiveWindow(), t.Top(kGifts));
    t.backend().Close(t.Top(kGifts));
  });
  t.backend().Then([&] { t.backend().Key(kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

TEST(LifecycleTest, TheMainWindowDestroyedFromOutsideWhileTheModalOneIsOpen) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  bool gone = false;
  t.backend().Then([&] { t.Click(kMain, "按钮1"); });
  // Destroys the main window behind the runtime's back while the click waits on the gift window.
  t.backend().Then([&] { t.backend().DestroyFromOutside(t.Top(kMain)); });
  t.backend().Then([&] {
    // Read in the step and checked after the run, once RunProgram has returned.
    gone = !rt.Loaded(kMain);
    EXPECT_TRUE(t.p().IsVisible(t.Top(kGifts))) << "the program goes on";
    t.backend().Key(kEscape);
  });
  // Escape closes the gift window; with the main window gone no window is left and the run ends
  // with 0.
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  EXPECT_TRUE(gone);
}

TEST(LifecycleTest, TheModalWindowDestroyedFromOutsideGivesTheMainWindowBack) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] { t.Click(kMain, "按钮1"); });
  // The gift window is destroyed from outside while the click handler waits on it.
  t.backend().Then([&] { t.backend().DestroyFromOutside(t.Top(kGifts)); });
  t.backend().Then([&] {
    EXPECT_FALSE(rt.Loaded(kGifts));
    EXPECT_TRUE(t.p().IsEnabled(t.Top(kMain))) << "nothing is left disabled";
    EXPECT_EQ(t.p().ActiveWindow(), t.Top(kMain));
    EXPECT_FALSE(rt.current_modal_window()) << "the wait has ended";
    // Clicking again must open the gift window afresh.
    t.Click(kMain, "按钮1");  // and the button works again
  });
  t.backend().Then([&] {
    EXPECT_TRUE(rt.Loaded(kGifts));
    t.backend().Key(kEscape);
  });
  t.backend().Then([&] { t.backend().Key(kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

// Unset until the exit routine runs, so a routine that never ran is told apart from one that got
// false.
std::optional<bool> g_load_in_exit_routine;
void LoadingExitRoutine() {
  // Not modal and without an owner, so only the released descriptions can make it fail.
  g_load_in_exit_routine = runtime::LoadWindow({kGifts, 0x06010007}, std::nullopt, false);
}

void MainGotFocus() { g_log.push_back("main got focus"); }
void MainLostFocus() { g_log.push_back("main lost focus"); }

// Events -7 and -8 of the main window are bound to keys 0x107 and 0x108, and 0x45 is kept so the
// window's event 0 still resolves.
TEST(LifecycleTest, TheMainWindowRaisesNoFocusEventsWhenItsButtonTakesTheFocus) {
  // Got-focus goes to the unit that holds the focus (按钮1), and only a unit that got the focus
  // loses it: the window itself raises neither.
  g_log.clear();
  RuntimeHarness t;
  BindMainWindowEvents(t,
                       "events = [{ event = 0, key = 0x45 }, { event = -7, key = 0x107 }, "
                       "{ event = -8, key = 0x108 }]");
  t.handlers.push_back(runtime::Handler<&MainGotFocus>(0x107, "MainGotFocus"));
  t.handlers.push_back(runtime::Handler<&MainLostFocus>(0x108, "MainLostFocus"));
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] {
    EXPECT_EQ(t.p().Focus(), t.Control(kMain, "按钮1"));
    t.Click(kMain, "按钮1");
  });
  t.backend().Then([&] { t.backend().Key(kEscape); });
  t.backend().Then([&] { t.backend().Key(kEscape); });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // Neither focus handler ran, though the focus moved to the gift window and back.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "main lost focus"), 0);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "main got focus"), 0);
}

TEST(LifecycleTest, MinimiseAndMaximiseButtonsFollowTheirSettingsWithoutTheControlBox) {
  struct Case {
    const char* settings;
    bool minimize, maximize, system_menu;
  };
  // Without the control box both boxes follow their settings and there is no system menu.
  // maximize_button = true alone gives both boxes and the menu, and border style 0 gives none of
  // the three.
  for (Case c : {Case{"control_box = false\nminimize_button = true\nmaximize_button = true\n", true,
                      true, false},
                 Case{"control_box = false\nminimize_button = false\n", false, false, false},
                 Case{"maximize_button = true\n", true, true, true},
                 Case{"border_style = 0\nmaximize_button = true\n", false, false, false}}) {
    RuntimeHarness t;
    // The settings go in the main window's form, on the line after its title.
    for (auto& [name, text] : t.form_texts) {
      auto at = text.find("title = \"蓝砂纪礼包大全\"");
      if (at != std::string::npos) text.insert(text.find('\n', at) + 1, c.settings);
    }
    runtime::Runtime& rt = t.Start();
    rt.InitRuntime();
    rt.LoadStartWindow(kMain);
    // Style may be null, hence the ASSERT before its fields are read.
    const platform::WindowStyle* s = t.p().Style(t.Top(kMain));
    ASSERT_TRUE(s) << c.settings;
    EXPECT_EQ(s->minimize_box, c.minimize) << c.settings;
    EXPECT_EQ(s->maximize_box, c.maximize) << c.settings;
    EXPECT_EQ(s->system_menu, c.system_menu) << c.settings;
  }
}

TEST(LifecycleTest, AnExitRoutineCannotLoadAWindow) {
  // The form descriptions are released before the exit routines are called.
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  // Reset because the global outlives earlier tests.
  g_load_in_exit_routine.reset();
  t.backend().Then([&] {
    // Registered during the run, so it is called at the end with the other exit routines.
    runtime::RegisterExitRoutine(LoadingExitRoutine);
    t.backend().Key(kEscape);
  });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
  // Has a value only if the routine ran.
  ASSERT_TRUE(g_load_in_exit_routine.has_value());
  EXPECT_FALSE(*g_load_in_exit_routine);
  // The failed load built no top-level window.
  EXPECT_TRUE(t.p().TopLevels().empty()) << "no window was built during the end sequence";
}

TEST(LifecycleTest, TheLoopReturnsAtOnceWhenNoWindowIsLeft) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  rt.InitRuntime();
  // Only InitRuntime ran, so no window is loaded.
  rt.RunMessageLoop();  // the backend's script is empty: waiting would end with code 1
  // Returning at once leaves quit code 0.
  EXPECT_EQ(rt.QuitCode(), 0);
}

TEST(LifecycleDeathTest, UnreadableDescriptionsAndAMissingStartWindowAreFatal) {
  // Threadsafe style re-executes the test binary for each death test instead of forking the
  // running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A unit number given as text makes the descriptions unreadable; the message names the file and
  // the field.
  EXPECT_EXIT(
      {
        RuntimeHarness t;
        t.form_texts[0].second += "\n[[unit]]\nnumber = \"twelve\"\n";
        t.Start().RunProgram(StartUp);
      },
      ::testing::ExitedWithCode(test::kFatalExitStatus),
      "the form descriptions cannot be read: .*toml:.*: number must be an integer");
  // With main_window.toml gone, the start-up window cannot be loaded.
  EXPECT_EXIT(
      {
        RuntimeHarness t;
        t.form_texts.erase(std::remove_if(t.form_texts.begin(), t.form_texts.end(),
                                          [](auto& f) { return f.first == "main_window.toml"; }),
                           t.form_texts.end());
        t.Start().RunProgram(StartUp);
      },
      ::testing::ExitedWithCode(test::kFatalExitStatus),
      "loading the start-up window 0x52010001 failed");
  // Dropping the last default handler leaves the main window's event 0 with no handler.
  EXPECT_EXIT(
      {
        RuntimeHarness t;
        t.handlers.pop_back();  // 0x45 no longer resolves
        t.Start().RunProgram(StartUp);
      },
      ::testing::ExitedWithCode(test::kFatalExitStatus),
      "main_window.toml:.*: unit \\(the window\\), event 0: no handler has key 0x45");
  // With no backend the display cannot be opened, and the run ends with the fatal status.
  EXPECT_EXIT(
      {
        runtime::Runtime rt(nullptr, {});
        rt.RunProgram(StartUp);
      },
      ::testing::ExitedWithCode(test::kFatalExitStatus), "cannot open the display");
}

}  // namespace
