// The accessible tree a screen reader is given: the application, its windows named by their
// titles, the labels by their captions in reading order, the button with its click action, and
// the states that follow the program (sensitivity under the modal window, focus, activation).
#include "program/program.h"
#include "tests/support/runtime_support.h"

namespace {

using namespace test;
using platform::AccessibleNode;
using platform::AccessibleRole;

// Collects the names of direct children with the given role, in tree order. That order is what the
// reading-order check below compares.
std::vector<std::string> NamesOf(const AccessibleNode& n, AccessibleRole role) {
  std::vector<std::string> names;
  for (const AccessibleNode& c : n.children)
    if (c.role == role) names.push_back(c.name);
  return names;
}

// Finds a direct child by exact name, or nullptr when none matches, so callers assert before
// dereferencing.
const AccessibleNode* Child(const AccessibleNode& n, const std::string& name) {
  for (const AccessibleNode& c : n.children)
    if (c.name == name) return &c;
  return nullptr;
}

// Each Then step runs inside the program's loop after the previous step's input has been handled.
// So the dialog opened by the action is already present in the second step.
TEST(AccessibleTest, TheWindowsReadAsTheyShowAndTheButtonsClickOpensTheDialog) {
  RuntimeHarness t;
  runtime::Runtime& rt = t.Start();
  t.backend().Then([&] {
    AccessibleNode app = t.p().AccessibleTree();
    EXPECT_EQ(app.role, AccessibleRole::kApplication);
    EXPECT_EQ(app.name, "蓝砂纪礼包大全");
    ASSERT_EQ(app.children.size(), 1u) << "one window shows; the invisible owner is not one";
    const AccessibleNode& main = app.children[0];
    EXPECT_EQ(main.role, AccessibleRole::kFrame);
    EXPECT_EQ(main.name, "蓝砂纪礼包大全");
    EXPECT_TRUE(main.state.active);
    EXPECT_EQ(NamesOf(main, AccessibleRole::kLabel).size(), 4u);
    const AccessibleNode* button = Child(main, "单击我获取礼包");
    ASSERT_TRUE(button) << "named without the mnemonic marker";
    EXPECT_EQ(button->role, AccessibleRole::kPushButton);
    EXPECT_EQ(button->actions, std::vector<std::string>{"click"});
    EXPECT_TRUE(button->state.focused && button->state.focusable && button->state.sensitive);
    // The action succeeds here because the main window is enabled. The same action is refused
    // below while the dialog is modal.
    EXPECT_TRUE(t.p().DoAccessibleAction(button->id, "click"));
  });
  t.backend().Then([&] {
    AccessibleNode app = t.p().AccessibleTree();
    ASSERT_EQ(app.children.size(), 2u);
    const AccessibleNode* main = Child(app, "蓝砂纪礼包大全");
    const AccessibleNode* gifts = Child(app, "部分礼包仅供参考");
    ASSERT_TRUE(main && gifts);
    EXPECT_EQ(gifts->role, AccessibleRole::kDialog);
    // Opening the dialog moves activation to it and makes every control of the main window
    // insensitive.
    EXPECT_TRUE(gifts->state.modal && gifts->state.active && gifts->state.showing);
    EXPECT_FALSE(main->state.active);
    for (const AccessibleNode& c : main->children)
      EXPECT_FALSE(c.state.sensitive) << c.name << ": insensitive while the dialog is open";
    EXPECT_FALSE(t.p().DoAccessibleAction(Child(*main, "单击我获取礼包")->id, "click"))
        << "a click the user could not make is refused";
    // Top to bottom: 标签11 (at 264) comes before 标签9 (288) and 标签10 (320).
    const std::vector<std::string> want = {
        "微信礼包",
        "打开微信，添加蓝砂纪微信公众号！即可领取，目前有国庆礼包 tfhmzc 具体以当前官方微信为准",
        "手机APP礼包",
        "可手机安装 九游 大手礼包 手游礼包大全  等等  可以百度搜索  不一一列举",
        "手机平台礼包",
        "蓝砂纪平台众多！ 每个平台几乎有自己的礼包可以领取！ 还有一些手机礼包通用！例如OPPO "
        "兑换码所有版本通用",
        "另",
        "本人诚信代充蓝砂纪元宝 首冲42折  后续44折  可进群询问信誉，也可以前往 58 59 35 75 76 "
        "等区询问棠棠代充信誉",
        "淘宝店铺后续开通中  敬请期待！",
        "如有不懂，欢迎大家进群或者添加我好友交流",
        "QQ 1357924680    群246813579",
    };
    // The labels follow their vertical position, not their creation order.
    EXPECT_EQ(NamesOf(*gifts, AccessibleRole::kLabel), want);
    // Escape closes the dialog. The next Escape, in the third step, closes the main window and
    // ends the program with 0.
    t.backend().Key(platform::key::kEscape);
  });
  t.backend().Then([&] {
    AccessibleNode app = t.p().AccessibleTree();
    ASSERT_EQ(app.children.size(), 1u);
    const AccessibleNode& main = app.children[0];
    EXPECT_TRUE(main.state.active);
    for (const AccessibleNode& c : main.children) EXPECT_TRUE(c.state.sensitive) << c.name;
    t.backend().Key(platform::key::kEscape);
  });
  EXPECT_EQ(rt.RunProgram(StartUp), 0);
}

}  // namespace
