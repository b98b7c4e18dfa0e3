// Which face draws a font's Chinese text: the one it names when that can, else the default GUI
// face, Microsoft YaHei, SimSun, then any installed Chinese face; nothing when no face can. The
// system's answers come from a table here; the system's own (GDI, its font links) are held to a
// Windows without the Chinese fonts under Wine by tests/windows/fonts.sh.
#include "platform/draw/gdi/chinese_faces.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::FaceForChinese;

class TableOfFaces final : public platform::FaceQueries {
 public:
  TableOfFaces(std::set<std::wstring> drawing, std::vector<std::wstring> installed)
      : drawing_(std::move(drawing)), installed_(std::move(installed)) {}
  bool DrawsChinese(const std::wstring& face) override {
    asked_.push_back(face);
    return drawing_.count(face) > 0;
  }
  std::vector<std::wstring> ChineseFaces() override {
    ++listed_;
    return installed_;
  }
  std::vector<std::wstring> asked_;
  int listed_ = 0;

 private:
  std::set<std::wstring> drawing_;
  std::vector<std::wstring> installed_;
};

TEST(ChineseFacesTest, TheFirstFaceThatDrawsChineseInTheSystemsOrder) {
  const struct {
    const char* what;
    std::set<std::wstring> drawing;
    std::vector<std::wstring> installed;
    std::optional<std::wstring> chosen;
  } kCases[] = {
      {"the named face", {L"宋体", L"MS Shell Dlg"}, {}, L"宋体"},
      {"the GUI face", {L"MS Shell Dlg", L"Microsoft YaHei"}, {}, L"MS Shell Dlg"},
      {"Microsoft YaHei", {L"Microsoft YaHei", L"SimSun"}, {}, L"Microsoft YaHei"},
      {"SimSun", {L"SimSun", L"KaiTi"}, {L"KaiTi"}, L"SimSun"},
      {"any installed face",
       {L"KaiTi", L"FangSong"},
       {L"@KaiTi", L"FangSong", L"KaiTi"},
       L"FangSong"},
      {"none", {}, {L"KaiTi"}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TableOfFaces faces(c.drawing, c.installed);
    EXPECT_EQ(FaceForChinese(L"宋体", L"MS Shell Dlg", faces), c.chosen);
  }
}

TEST(ChineseFacesTest, TheInstalledFacesAreListedOnlyWhenTheUsualOnesFailAndNoFaceIsAskedTwice) {
  TableOfFaces found({L"SimSun"}, {L"KaiTi"});
  EXPECT_EQ(FaceForChinese(L"宋体", L"MS Shell Dlg", found), L"SimSun");
  EXPECT_EQ(found.listed_, 0);
  // The GUI face named by the form, and the installed list repeating the usual faces.
  TableOfFaces none({}, {L"Microsoft YaHei", L"KaiTi", L"KaiTi"});
  EXPECT_EQ(FaceForChinese(L"MS Shell Dlg", L"MS Shell Dlg", none), std::nullopt);
  EXPECT_EQ(none.asked_,
            (std::vector<std::wstring>{L"MS Shell Dlg", L"Microsoft YaHei", L"SimSun", L"KaiTi"}));
}

}  // namespace
