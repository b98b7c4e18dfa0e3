// The system services on Windows.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/base/pixel_memory.h"
#include "platform/system/system.h"
#include "platform/system/utf16.h"

namespace platform::os {

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return Utf16ToUtf8(path);
    }
    path.resize(path.size() * 2);  // a long path: try again with room for it
  }
}

namespace {
// Where the last part of a path begins: after its last separator, or after a drive's colon.
size_t LastPartStart(const std::string& path) {
  const size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? 0 : sep + 1;
}
}  // namespace

std::string DirectoryOf(const std::string& path) {
  const size_t start = LastPartStart(path);
  if (start == 0) return {};
  size_t end = start - 1;  // the separator (or the drive's colon)
  // A root keeps its separator ("C:\\", "\\"); a drive alone keeps its colon ("C:").
  if (path[end] == ':' || end == 0 || path[end - 1] == ':') ++end;
  return path.substr(0, end);
}

std::string FileNameOf(const std::string& path) { return path.substr(LastPartStart(path)); }

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

std::string ChangeDirectory(const std::string& dir) {
  if (SetCurrentDirectoryW(Utf8ToUtf16(dir).c_str())) return {};
  return "error " + std::to_string(GetLastError());
}

namespace {

// A library of the system's own directory, by its full path: how Windows 7 without the update
// that brought LOAD_LIBRARY_SEARCH_SYSTEM32 (KB2533623) is asked for it.
HMODULE LoadFromSystemDirectory(const std::wstring& name) {
  std::wstring path(MAX_PATH, L'\0');
  const UINT n = GetSystemDirectoryW(path.data(), UINT(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  path.resize(n);
  return LoadLibraryExW((path + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

std::optional<Library> Library::Open(const char* name, std::string* why) {
  // The system's own directory only: a library of the same name beside the program, or in the
  // working directory, is never taken for it.
  const std::wstring wide = Utf8ToUtf16(name);
  HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) module = LoadFromSystemDirectory(wide);
  if (!module) {
    if (why)
      *why = std::string(name) + " cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  return Library(reinterpret_cast<void*>(module));
}

Library::~Library() {
  if (handle_ && !kept_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* Library::Symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                 : nullptr;
}

namespace {

// A function of a system library, looked up by name; the library stays loaded for the rest of
// the process. Null when either is missing.
template <typename F>
F SystemFunction(const char* library, const char* name) {
  F f = nullptr;
  if (std::optional<Library> l = Library::Open(library, nullptr)) {
    l->Keep();
    l->Bind(name, &f);
  }
  return f;
}

}  // namespace

bool OpenDocument(const std::string& path) {
  // The viewer the user chose for the document's type; ShellExecute does not wait for it. The
  // shell's library is loaded on the first document only: linked, it and the two it needs were
  // loaded at every start.
  using Execute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  static const auto execute = SystemFunction<Execute>("shell32.dll", "ShellExecuteW");
  if (!execute) return false;
  const auto result = reinterpret_cast<INT_PTR>(
      execute(nullptr, L"open", Utf8ToUtf16(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

void ReleaseFreeMemory() {}  // the heap gives freed ranges back by itself

// The image's pages are the system's to trim from the working set; nothing is asked.
void ReleaseReadOnlyPages(std::span<const uint8_t>) {}
void ReleaseExecutablePages(const void*) {}
void ReleaseFontFilePages() {}

std::string DescriptorShortfall() { return {}; }  // handles are not counted out so sparingly

bool ThreadsPayAtStartUp() {
  // The program's one thread until its first paint. A second one, for the main picture, took
  // 14 ms more CPU a start under Wine (its creation and DLL notifications, and the C library
  // underneath taking its locks for the rest of the process: the input method's set-up inside
  // the window's creation parses its compose file a character at a time, 7 ms instead of under
  // 1), on two cores shared with the window's own creation: no sooner on an idle machine, later
  // on a busy one.
  return false;
}

void SetThreadName(const char* name) {
  // SetThreadDescription exists from Windows 10 1607 on: looked up, not linked; older systems
  // leave threads unnamed.
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto describe = SystemFunction<Describe>("kernel32.dll", "SetThreadDescription");
  if (describe) describe(GetCurrentThread(), Utf8ToUtf16(name).c_str());
}

namespace {

std::optional<std::wstring> ToWide(UINT code_page, std::string_view in) {
  if (in.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), int(in.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), int(in.size()), out.data(), n);
  return out;
}

std::optional<std::string> FromWide(UINT code_page, std::wstring_view in) {
  if (in.empty()) return std::string();
  // Code page 936 has no flag for characters it cannot hold: ask whether a default was used.
  BOOL lossy = FALSE;
  BOOL* lossy_out = code_page == CP_UTF8 ? nullptr : &lossy;
  const DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
  const int n = WideCharToMultiByte(code_page, flags, in.data(), int(in.size()), nullptr, 0,
                                    nullptr, lossy_out);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(code_page, flags, in.data(), int(in.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::string> Cp936ToUtf8(std::string_view cp936) {
  auto wide = ToWide(936, cp936);
  return wide ? FromWide(CP_UTF8, *wide) : std::nullopt;
}

std::optional<std::string> Utf8ToCp936(std::string_view utf8) {
  auto wide = ToWide(CP_UTF8, utf8);
  return wide ? FromWide(936, *wide) : std::nullopt;
}

void PrepareHeap() {
  // Every thread allocates from the process heap already.
}

void OpenStandardDescriptors() {
  // A windowed program has no console; the C run time gives it none to lose.
}

std::string AddressSpaceShortfall(unsigned long long /*needed*/) {
  // A 64-bit process has no address-space limit set by the user.
  return {};
}

namespace {

// Small pixels (glyphs, icons, a control's picture) come from the heap.
bool FromHeap(size_t bytes) { return bytes < kPixelPagesFrom; }

}  // namespace

// Large pixels (a window's backing store, a decoded picture) are zeroed pages of their own,
// brought into the working set together where it allows them to be locked there, and let go at
// once: locked, they are present; unlocked, they stay until the system trims them. Touched one
// at a time, the pages of the main window's backing store took 3 to 4 ms of faults under Wine
// (whose heap zeroes a block of just under 1 MiB itself), brought in together 0.3, and the main
// picture's decoding 7.4 ms instead of 11.5. Where the lock is refused (a working set's default
// minimum on Windows is smaller than a window's pixels), they come on first touch, as before.
void* AllocatePixelMemory(size_t bytes, PixelUse) {
  if (FromHeap(bytes)) return std::calloc(1, bytes ? bytes : 1);
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // Only a locked range is unlocked: unlocking one that is not takes its pages out of the
  // working set.
  if (p && VirtualLock(p, bytes)) VirtualUnlock(p, bytes);
  return p;
}

void FreePixelMemory(void* memory, size_t bytes) {
  if (!memory) return;
  if (FromHeap(bytes))
    std::free(memory);
  else
    VirtualFree(memory, 0, MEM_RELEASE);
}
// The window's pixels go to the screen through a device context; no file is handed over.
PixelFile PixelMemoryFile(const void*) { return {}; }

}  // namespace platform::os
