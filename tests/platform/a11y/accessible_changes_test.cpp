// The changes every publisher tells, in the order listeners should hear them, for a modal window
// opening over the main window and closing again.
#include "platform/a11y/accessible_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::AccessibleChange;
using platform::AccessibleNode;
using platform::AccessibleRole;

AccessibleNode Node(platform::WindowId id, AccessibleRole role, bool sensitive,
                    bool focused = false, std::vector<AccessibleNode> children = {}) {
  AccessibleNode n;
  n.id = id;
  n.role = role;
  n.name = std::to_string(id);
  n.state.showing = true;
  n.state.sensitive = sensitive;
  n.state.focused = focused;
  n.children = std::move(children);
  return n;
}

// The application with the main window (1: a label 2 and the button 3) and, when `modal`, the
// gift-sources dialog (4: labels 5 and 6) over it, active and holding the focus.
AccessibleNode Tree(bool modal) {
  AccessibleNode app = Node(0, AccessibleRole::kApplication, true);
  AccessibleNode main = Node(1, AccessibleRole::kFrame, !modal, false,
                             {Node(2, AccessibleRole::kLabel, !modal),
                              Node(3, AccessibleRole::kPushButton, !modal, !modal)});
  main.state.active = !modal;
  app.children.push_back(main);
  if (modal) {
    AccessibleNode dialog =
        Node(4, AccessibleRole::kDialog, true, true,
             {Node(5, AccessibleRole::kLabel, true), Node(6, AccessibleRole::kLabel, true)});
    dialog.state.active = true;
    app.children.push_back(dialog);
  }
  return app;
}

std::vector<std::string> Told(const AccessibleNode& before, const AccessibleNode& after) {
  static const char* const kKinds[] = {"removed",   "added",     "deactivated", "showing",
                                       "sensitive", "activated", "renamed",     "focused"};
  std::vector<std::string> told;
  for (const AccessibleChange& c : platform::ChangesBetween(before, after)) {
    std::string s = std::string(kKinds[c.kind]) + " " + std::to_string(c.node->id);
    if (c.kind == AccessibleChange::kAdded)
      s += " under " + std::to_string(c.parent->id) + " at " + std::to_string(c.index);
    if (c.kind == AccessibleChange::kShowing || c.kind == AccessibleChange::kSensitive ||
        c.kind == AccessibleChange::kFocused)
      s += c.on ? " on" : " off";
    told.push_back(s);
  }
  return told;
}

TEST(AccessibleChangesTest, AModalWindowOpeningAndClosing) {
  const std::vector<std::string> opening = {
      "added 4 under 0 at 1",  // the dialog, then what is in it
      "added 5 under 4 at 0", "added 6 under 4 at 1",
      "deactivated 1",  //
      "sensitive 1 off", "sensitive 2 off", "sensitive 3 off",
      // a new node's states are news too: it was nothing before
      "showing 4 on", "sensitive 4 on", "showing 5 on", "sensitive 5 on", "showing 6 on",
      "sensitive 6 on",
      "activated 4",                    //
      "focused 3 off", "focused 4 on",  // focus last
  };
  EXPECT_EQ(Told(Tree(false), Tree(true)), opening);
  const std::vector<std::string> closing = {
      "removed 4",      "removed 5",      "removed 6",  // what went first
      "sensitive 1 on", "sensitive 2 on", "sensitive 3 on", "activated 1", "focused 3 on",
  };
  EXPECT_EQ(Told(Tree(true), Tree(false)), closing);
  EXPECT_TRUE(Told(Tree(true), Tree(true)).empty()) << "nothing changed, nothing told";

  AccessibleNode renamed = Tree(false);
  renamed.children[0].children[0].name = "another caption";
  EXPECT_EQ(Told(Tree(false), renamed), std::vector<std::string>{"renamed 2"});
}

}  // namespace
