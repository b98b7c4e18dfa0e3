#include "platform/draw/gdi/chinese_faces.h"

#include <windows.h>

#include <algorithm>

namespace platform {

std::optional<std::wstring> FaceForChinese(const std::wstring& requested,
                                           const std::wstring& gui_face, FaceQueries& faces) {
  if (faces.DrawsChinese(requested)) return requested;
  std::vector<std::wstring> tried{requested};
  auto draws = [&](const std::wstring& face) {
    if (face.empty() || std::find(tried.begin(), tried.end(), face) != tried.end()) return false;
    tried.push_back(face);
    return faces.DrawsChinese(face);
  };
  for (const std::wstring& face :
       {gui_face, std::wstring(L"Microsoft YaHei"), std::wstring(L"SimSun")})
    if (draws(face)) return face;
  // The rest of the system's faces are listed only when these are not there: rarely, and slowly.
  for (const std::wstring& face : faces.ChineseFaces())
    if (draws(face)) return face;
  return std::nullopt;
}

namespace {

constexpr wchar_t kFontKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";

// A value of HKLM's font settings (FontSubstitutes, FontLink\SystemLink), as the registry holds
// it: its text, each string of a list ended by a zero.
std::wstring FontSetting(const wchar_t* key, const std::wstring& name) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kFontKey) + key).c_str(), 0, KEY_READ, &k) !=
      ERROR_SUCCESS)
    return {};
  DWORD type = 0, bytes = 0;
  std::wstring value;
  if (RegQueryValueExW(k, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_MULTI_SZ) && bytes <= 64 * 1024) {
    value.resize(bytes / sizeof(wchar_t));
    if (RegQueryValueExW(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS)
      value.clear();
    value.resize(std::min<size_t>(value.size(), bytes / sizeof(wchar_t)));
  }
  RegCloseKey(k);
  return value;
}

// The faces the system links to a face: each entry of its SystemLink list is "file,face[,...]".
std::vector<std::wstring> LinkedFaces(const std::wstring& face) {
  std::vector<std::wstring> linked;
  const std::wstring list = FontSetting(L"FontLink\\SystemLink", face);
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::min(list.find(L'\0', at), list.size());
    const std::wstring entry = list.substr(at, end - at);
    if (const size_t comma = entry.find(L','); comma != std::wstring::npos)
      linked.push_back(entry.substr(comma + 1, entry.find(L',', comma + 1) - comma - 1));
    at = end + 1;
  }
  return linked;
}

// Whether the face itself has the characters, as GDI picks it for a Chinese font of that name.
bool HasChinese(const std::wstring& face) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = GB2312_CHARSET;
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  WORD glyphs[2] = {0xFFFF, 0xFFFF};
  const bool has = GetGlyphIndicesW(dc, L"礼包", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
                   glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return has;
}

int CALLBACK AddFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM out) {
  auto& faces = *reinterpret_cast<std::vector<std::wstring>*>(out);
  // Vertical faces ("@name") are the same faces turned.
  if (lf->lfFaceName[0] != L'@' &&
      std::find(faces.begin(), faces.end(), lf->lfFaceName) == faces.end())
    faces.emplace_back(lf->lfFaceName);
  return 1;
}

}  // namespace

bool SystemFaceQueries::DrawsChinese(const std::wstring& face) {
  if (HasChinese(face)) return true;
  // GDI's glyph lookup does not follow links; drawing does. A face is linked under its own
  // name or the one it stands for (MS Shell Dlg for Tahoma).
  std::wstring substitute = FontSetting(L"FontSubstitutes", face).c_str();
  substitute = substitute.substr(0, substitute.find(L','));
  for (const std::wstring& name : {face, substitute})
    if (!name.empty())
      for (const std::wstring& linked : LinkedFaces(name))
        if (HasChinese(linked)) return true;
  return false;
}

std::vector<std::wstring> SystemFaceQueries::ChineseFaces() {
  std::vector<std::wstring> faces;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfCharSet = GB2312_CHARSET;
  EnumFontFamiliesExW(dc, &lf, AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  DeleteDC(dc);
  return faces;
}

}  // namespace platform
