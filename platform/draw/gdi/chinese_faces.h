// A face that draws Chinese when the one a form names cannot: a Windows without the Chinese
// fonts, or with the named face missing. A face draws a character when it has it or when a face
// the system links to it (FontLink\SystemLink, which GDI follows when drawing) has it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the system answers about faces.
class FaceQueries {
 public:
  virtual ~FaceQueries() = default;
  // Whether text drawn in the face shows Chinese characters, itself or through its links.
  virtual bool DrawsChinese(const std::wstring& face) = 0;
  // Every installed face with Chinese characters, in the system's order.
  virtual std::vector<std::wstring> ChineseFaces() = 0;
};

// The face to draw Chinese text in for a font that names `requested`: the requested face when it
// draws Chinese; else the first that does of the default GUI face, Microsoft YaHei, SimSun and
// any installed face with Chinese characters; nothing when none does.
std::optional<std::wstring> FaceForChinese(const std::wstring& requested,
                                           const std::wstring& gui_face, FaceQueries& faces);

// The answers of GDI and the registry.
class SystemFaceQueries final : public FaceQueries {
 public:
  bool DrawsChinese(const std::wstring& face) override;
  std::vector<std::wstring> ChineseFaces() override;
};

}  // namespace platform
