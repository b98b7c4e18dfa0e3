// Micro-benchmarks of the parts the start-up and the modal round trip are made of.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/system_platform.h"
#include "platform/draw/canvas.h"
#include "platform/draw/pango/text_setup.h"
#include "platform/picture/decode.h"
#include "runtime/gradient.h"
#include "runtime/program_interface.h"
#include "runtime/resources.h"

namespace {

// Linear search by exact name; gives null when no embedded file matches.
const runtime::EmbeddedFile* Find(std::span<const runtime::EmbeddedFile> files,
                                  std::string_view name) {
  for (const auto& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

void BM_DecodeMainPicture(benchmark::State& state) {
  // The lookup runs once, outside the timed loop, so only DecodePicture is measured; DoNotOptimize
  // keeps its result from being discarded.
  auto bytes = Find(runtime::EmbeddedAssets(), "main_window.jpg")->bytes;
  for (auto _ : state) benchmark::DoNotOptimize(platform::DecodePicture(bytes));
}
BENCHMARK(BM_DecodeMainPicture)->Unit(benchmark::kMillisecond);

void BM_LoadBothForms(benchmark::State& state) {
  // The config is built once; each iteration loads every form in config.forms against the same
  // assets.
  runtime::RuntimeConfig config = runtime::EmbeddedConfig(ProgramHandlers());
  for (auto _ : state)
    for (const auto& f : config.forms)
      benchmark::DoNotOptimize(runtime::LoadForm(f.name, f.text, config.assets));
}
BENCHMARK(BM_LoadBothForms)->Unit(benchmark::kMicrosecond);

void BM_GradientLabelFill(benchmark::State& state) {
  // 标签1 of the main window: 512 x 32, top to bottom, three colours.
  platform::Image s(512, 32);
  // The colours are converted once. Each iteration builds a new Canvas on the same image, so
  // canvas set-up is timed along with the fill, which calls GradientColour 512 × 32 = 16384 times.
  auto colours = runtime::UsableColours({0x00000080, 0x00808000, 0x00808000});
  for (auto _ : state) {
    platform::Canvas c(s, {0, 0}, {0, 0, 512, 32}, platform::Scale(), platform::SystemTextEngine());
    c.FillPixels({0, 0, 512, 32},
                 [&](int x, int y) { return runtime::GradientColour(1, 512, 32, x, y, colours); });
  }
}
BENCHMARK(BM_GradientLabelFill)->Unit(benchmark::kMicrosecond);

// The program's run time on a headless platform of a 1280 x 1024 screen.
struct Program {
  // Members are initialised in declaration order, so platform exists before the constructor hands
  // platform.get() to the runtime; rt is destroyed first, being declared later.
  std::unique_ptr<platform::Platform> platform = platform::PlatformOver(
      std::make_unique<platform::HeadlessBackend>(platform::Size{1280, 1024}));
  std::unique_ptr<runtime::Runtime> rt;
  Program() {
    runtime::RuntimeConfig config = runtime::EmbeddedConfig(ProgramHandlers());
    config.change_directory = false;
    rt = std::make_unique<runtime::Runtime>(platform.get(), std::move(config));
    rt->InitRuntime();
    rt->LoadStartWindow(0x52010001);
  }
};

void Repaint(benchmark::State& state, uint32_t window) {
  Program p;
  // Program already loaded this window as the start window; any other window is loaded on top of
  // it before timing begins.
  if (window != 0x52010001) p.rt->LoadWindow({window, 0}, std::nullopt, false);
  platform::WindowId id = p.rt->Loaded(window)->id;
  // Each iteration invalidates first, so that every UpdateWindow call has the window marked for
  // repainting.
  for (auto _ : state) {
    p.platform->Invalidate(id);
    p.platform->UpdateWindow(id);
  }
}
void BM_RepaintMainWindow(benchmark::State& state) { Repaint(state, 0x52010001); }
void BM_RepaintGiftSourcesWindow(benchmark::State& state) { Repaint(state, 0x52010008); }
BENCHMARK(BM_RepaintMainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintGiftSourcesWindow)->Unit(benchmark::kMillisecond);

void BM_BuildAndDestroyGiftSourcesWindow(benchmark::State& state) {
  Program p;
  // Loads and closes in pairs, so every iteration starts with the window closed.
  for (auto _ : state) {
    p.rt->LoadWindow({0x52010008, 0x06010007}, std::nullopt, false);
    p.rt->CloseWindow(0x52010008);
  }
}
BENCHMARK(BM_BuildAndDestroyGiftSourcesWindow)->Unit(benchmark::kMillisecond);

// Font set-up: the configuration narrowed to the program's own faces against the system's.
void BM_FontConfigNarrowed(benchmark::State& state) {
  // A null result is not destroyed; a non-null config is freed inside the loop, so both building
  // and freeing are timed.
  for (auto _ : state)
    if (FcConfig* c = platform::NarrowedFontConfig({"Noto Sans CJK SC", "Noto Serif CJK SC"}))
      FcConfigDestroy(c);
}
BENCHMARK(BM_FontConfigNarrowed)->Unit(benchmark::kMillisecond);

void BM_FontConfigSystem(benchmark::State& state) {
  // The full system configuration, built from scratch each iteration, is the baseline for the
  // narrowed one.
  for (auto _ : state) FcConfigDestroy(FcInitLoadConfigAndFonts());
}
BENCHMARK(BM_FontConfigSystem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
