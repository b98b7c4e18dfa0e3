// What differs between operating systems besides windows, text and sound: where the executable
// lives, libraries loaded on first use, documents opened in the user's viewer, thread names,
// text in the Chinese ANSI code page, and the checks of the process's own set-up at start.
// One implementation per system (system_posix.cpp today); nothing here needs a window. The
// program's name for diagnostics is the same everywhere (diagnostics.cpp).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::os {

// The name the program's diagnostics begin with and toolkits know it by; set once at start from
// the run time's configuration, before any other thread runs.
void SetProgramName(std::string name);
const std::string& ProgramName();
// One line on standard error: the program's name, ": ", and the formatted text.
void Diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A connection the program cannot go on without (to the display server) is gone: says so on
// standard error ("the connection to <what> was lost") and ends the process with exit code 1 at
// once, running no exit handlers, which would talk to the dead connection again.
[[noreturn]] void EndOnLostConnection(const char* what);

// The full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

// Paths as the system spells them (UTF-8). The directory a path names its last part in, as
// the path gives it ("" when it gives none; a root keeps its separator), and that last part.
std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);
// Whether path names an existing ordinary file (following links).
bool IsRegularFile(const std::string& path);
// Makes dir the current directory; the reason when it cannot, else empty.
std::string ChangeDirectory(const std::string& dir);

// A shared library opened on first use, and the address of one of its symbols. Nothing (and
// *why, for the user) when the library is not there.
class Library {
 public:
  static std::optional<Library> Open(const char* name, std::string* why);
  Library(Library&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), kept_(other.kept_) {}
  Library& operator=(Library&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(kept_, other.kept_);
    return *this;
  }
  Library(const Library&) = delete;
  ~Library();
  void* Symbol(const char* name) const;  // null when it has none of that name
  // Sets *f to the function of that name; false when the library has none.
  template <typename F>
  bool Bind(const char* name, F* f) const {
    *f = reinterpret_cast<F>(Symbol(name));
    return *f != nullptr;
  }
  // The library stays loaded for the rest of the process (its own threads may outlive us).
  void Keep() { kept_ = true; }

 private:
  explicit Library(void* handle) : handle_(handle) {}
  void* handle_;
  bool kept_ = false;
};

// Opens a document in the user's viewer for its type, without waiting for it. False when no
// viewer could be started.
bool OpenDocument(const std::string& path);

// Names the calling thread for profilers and debuggers.
void SetThreadName(const char* name);

// Whether work started on a thread of its own during start-up (a picture decoded while the
// window is made) brings the first paint sooner here, rather than costing the start more than
// its overlap saves.
bool ThreadsPayAtStartUp();

// Gives the memory the allocator holds free back to the system: called once start-up's
// transient allocations (form data read, pictures decoded, fonts set up) are over.
void ReleaseFreeMemory();

// Takes the whole pages of these bytes out of the process's memory: for read-only data of the
// executable (never written, so the file holds it as it was) that has been read and is not
// needed again. Read again, a page comes back from the file, as on its first read.
void ReleaseReadOnlyPages(std::span<const uint8_t> bytes);

// Takes the executable's code and constants out of the process's memory, as far as they are as
// the file holds them: called once start-up is over, so that only what runs or is read again
// comes back (from the file, as the first time). A page that was written stays as it is. The
// pages of the segment that holds first_part_end, from its start up to there (the code that
// runs while the program waits, linked first), come back apart from the rest.
void ReleaseExecutablePages(const void* first_part_end = nullptr);

// Takes the pages of the font files the process has mapped (TrueType and OpenType faces and
// collections, mapped read-only whole by the text libraries) out of its memory: called once the
// texts still to come have been drawn where nobody sees them, so that only the tables and
// glyphs read again come back (from the file, as the first time). A no-op where the text
// engine maps no files (Windows).
void ReleaseFontFilePages();

// Text between UTF-8 and code page 936; nothing when a byte sequence is invalid.
std::optional<std::string> Cp936ToUtf8(std::string_view cp936);
std::optional<std::string> Utf8ToCp936(std::string_view utf8);

// Makes standard input, output and error exist (on the null device) before anything else is
// opened, so that no connection becomes one of them.
void OpenStandardDescriptors();

// Has every thread allocate from the one heap the main thread has, when called before any other
// thread starts. A helper thread given a heap of its own (the C library's way on Linux) touches
// only fresh pages, a fault each, and keeps what it frees to itself. On Linux start-up's
// allocations are also given room in large pages, until the first ReleaseFreeMemory.
void PrepareHeap();

// Why the process cannot run within the address space it is allowed (the need in bytes), or
// an empty text when it can.
std::string AddressSpaceShortfall(unsigned long long needed);

// When the process may open too few more files to set up its fonts (ulimit -n), what to say
// about it; else empty. Asked when something could not be opened, to name the real cause.
std::string DescriptorShortfall();

}  // namespace platform::os
