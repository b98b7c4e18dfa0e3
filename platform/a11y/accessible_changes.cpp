/*
 * Compares two snapshots of the accessible tree and lists the differences in the order the header
 * gives. Both trees are first indexed by window id into flat maps of node and parent pointers that
 * point into the trees, so every change returned is valid only while both trees live. Removals
 * come first, then additions in a pre-order walk of the new tree, then one pass over the new
 * tree's nodes for each kind of state or name change.
 */
#include "platform/a11y/accessible_changes.h"

#include <functional>

namespace platform {
namespace {

// Each node with the node it lies under.
void Index(const AccessibleNode& n, std::map<WindowId, const AccessibleNode*>* nodes,
           std::map<WindowId, const AccessibleNode*>* parents) {
  // The root itself is never recorded, only what lies under it; if an id occurs twice, the node
  // visited last wins.
  for (const AccessibleNode& c : n.children) {
    (*nodes)[c.id] = &c;
    if (parents) (*parents)[c.id] = &n;
    Index(c, nodes, parents);
  }
}

}  // namespace

std::map<WindowId, const AccessibleNode*> NodesUnder(const AccessibleNode& root) {
  std::map<WindowId, const AccessibleNode*> nodes;
  Index(root, &nodes, nullptr);
  return nodes;
}

std::vector<AccessibleChange> ChangesBetween(const AccessibleNode& before,
                                             const AccessibleNode& after) {
  std::map<WindowId, const AccessibleNode*> old_nodes, old_parents, nodes, parents;
  Index(before, &old_nodes, &old_parents);
  Index(after, &nodes, &parents);
  std::vector<AccessibleChange> changes;

  std::function<void(const AccessibleNode&)> added = [&](const AccessibleNode& parent) {
    for (size_t i = 0; i < parent.children.size(); ++i) {
      const AccessibleNode& c = parent.children[i];
      // Pre-order: a new window is reported before its children, and index is its position in the
      // parent's children vector.
      if (!old_nodes.count(c.id))
        changes.push_back({AccessibleChange::kAdded, &c, &parent, int(i)});
      added(c);
    }
  };
  // Removed nodes come out in ascending id order, because the map is ordered, each with its parent
  // from the old tree.
  for (auto [id, n] : old_nodes)
    if (!nodes.count(id)) changes.push_back({AccessibleChange::kRemoved, n, old_parents[id]});
  added(after);

  // A node's state field that differs from the old tree's (a new node's old state is all false).
  auto changed = [&](const AccessibleNode& n, bool AccessibleState::*field) {
    auto it = old_nodes.find(n.id);
    const bool was = it != old_nodes.end() && it->second->state.*field;
    return was != n.state.*field;
  };
  // Each pass visits the new tree's nodes in ascending id order. Running one pass per kind puts
  // every deactivation before any activation, and all focus changes last.
  auto each = [&](auto f) {
    for (auto [id, n] : nodes) f(*n);
  };
  each([&](const AccessibleNode& n) {
    if (changed(n, &AccessibleState::active) && !n.state.active)
      changes.push_back({AccessibleChange::kDeactivated, &n});
  });
  each([&](const AccessibleNode& n) {
    if (changed(n, &AccessibleState::showing))
      changes.push_back({AccessibleChange::kShowing, &n, nullptr, 0, n.state.showing});
    if (changed(n, &AccessibleState::sensitive))
      changes.push_back({AccessibleChange::kSensitive, &n, nullptr, 0, n.state.sensitive});
  });
  each([&](const AccessibleNode& n) {
    if (changed(n, &AccessibleState::active) && n.state.active)
      changes.push_back({AccessibleChange::kActivated, &n});
  });
  each([&](const AccessibleNode& n) {
    auto it = old_nodes.find(n.id);
    // A node that is new in this tree never yields kRenamed, since it has no old name to differ
    // from.
    if (it != old_nodes.end() && it->second->name != n.name)
      changes.push_back({AccessibleChange::kRenamed, &n});
  });
  each([&](const AccessibleNode& n) {
    if (changed(n, &AccessibleState::focused))
      changes.push_back({AccessibleChange::kFocused, &n, nullptr, 0, n.state.focused});
  });
  return changes;
}

}  // namespace platform
