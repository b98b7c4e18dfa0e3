#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace test {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

namespace {

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return int(getpid());
#endif
}

// The directory, removed with all it holds when the process that made it ends. A child forked by
// a death test that calls exit() runs this destructor too: it leaves the parent's alone.
struct OwnTempDir {
  std::string path;
  int made_by = -1;
  ~OwnTempDir() {
    std::error_code error;
    if (made_by == ProcessId()) std::filesystem::remove_all(path, error);
  }
};

}  // namespace

std::string TempDir() {
  // A directory of this process's own under the system's temporary directory.
  static OwnTempDir dir = [] {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path d = base / ("lanshaji-test-" + std::to_string(random()));
      if (fs::create_directory(d, error)) return OwnTempDir{d.generic_string(), ProcessId()};
    }
    return OwnTempDir{base.generic_string()};
  }();
  return dir.path;
}

}  // namespace test
