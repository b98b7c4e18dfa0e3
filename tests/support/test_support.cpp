#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace test {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string TempDir() {
  // A directory of this process's own under the system's temporary directory.
  static std::string dir = [] {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path d = base / ("lanshaji-test-" + std::to_string(random()));
      if (fs::create_directory(d, error)) return d.generic_string();
    }
    return base.generic_string();
  }();
  return dir;
}

}  // namespace test
