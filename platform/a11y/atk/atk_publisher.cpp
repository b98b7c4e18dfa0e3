/*
 * Publishes the platform's accessible tree as ATK objects for the at-spi2 bridge. Start opens the
 * bridge and ATK at run time, binds the function table, and overrides AtkUtil so that the bridge
 * finds the root object and can hook its signal listeners. It then starts the bridge and runs the
 * first Sync. Each Sync takes a new snapshot, creates objects for new nodes, and turns the
 * ChangesBetween list into ATK signals and state notifications. The objects keep no state of their
 * own: each query goes through the owner to the current snapshot by window id. Prepare and
 * Dispatch drive GLib's default main context from the program's poll loop.
 */
#include "platform/a11y/atk/atk_publisher.h"

#include <atk/atk.h>
#include <glib.h>

#include <functional>
#include <map>
#include <utility>

#include "platform/a11y/accessible_changes.h"
#include "platform/core/platform.h"
#include "platform/system/system.h"

// ATK itself is opened with its bridge, when there is a bus to publish on: the program does not
// link it, so a start without a screen reader maps neither. Its functions are called through
// this table, bound once by AtkPublisher::Start before any of them is used.
namespace {
// Filled by BindAtk. The type getters here are called when the GObject types below are first
// registered, so binding must come first.
struct AtkApi {
  decltype(&::atk_object_get_type) object_get_type;
  decltype(&::atk_component_get_type) component_get_type;
  decltype(&::atk_action_get_type) action_get_type;
  decltype(&::atk_window_get_type) window_get_type;
  decltype(&::atk_util_get_type) util_get_type;
  decltype(&::atk_state_set_new) state_set_new;
  decltype(&::atk_state_set_add_state) state_set_add_state;
  decltype(&::atk_object_notify_state_change) object_notify_state_change;
  decltype(&::atk_object_set_name) object_set_name;
  decltype(&::atk_object_get_name) object_get_name;
  decltype(&::atk_object_set_role) object_set_role;
  decltype(&::atk_object_set_parent) object_set_parent;
  decltype(&::atk_object_get_parent) object_get_parent;
};
// Its pointers stay null until Start binds them.
AtkApi atk;
}  // namespace

// One ATK object per node: the application (window id 0), a window (which also implements
// AtkWindow, whose signals announce activation), a label or a button (AtkAction).
struct LsAccessible {
  // Must stay first, so that the callbacks can reinterpret an AtkObject* as an LsAccessible*.
  AtkObject parent;
  // Set to null when the publisher drops the object or is destroyed; every callback checks it, so
  // an orphaned object answers as having no node.
  platform::AtkPublisher::Impl* owner;
  // 0 is the application object, which NodeOf maps to the whole tree.
  platform::WindowId id;
};
struct LsAccessibleClass {
  AtkObjectClass parent_class;
};
struct LsWindow {
  LsAccessible parent;
};
struct LsWindowClass {
  LsAccessibleClass parent_class;
};

namespace platform {

// The state shared by the callbacks, Sync and the poll source: the current snapshot, an index of
// its nodes, the objects by id, and the GLib poll bookkeeping kept from Prepare to Dispatch.
struct AtkPublisher::Impl {
  Platform* platform = nullptr;
  AtkObject* app = nullptr;
  std::map<WindowId, AtkObject*> objects;
  AccessibleNode tree;
  // Points into tree, so it must be rebuilt whenever tree is replaced.
  std::map<WindowId, const AccessibleNode*> nodes;
  GMainContext* context = nullptr;
  std::vector<GPollFD> gfds;
  // Where this source's descriptors begin in the shared pollfd vector, so that Dispatch can copy
  // their revents back.
  size_t first_fd = 0;
  // Priority from g_main_context_prepare, passed again to query and check.
  gint max_priority = 0;

  // Null for an id that is not in the current snapshot; the callbacks treat that as a node that
  // has gone.
  const AccessibleNode* NodeOf(WindowId id) const {
    if (id == 0) return &tree;
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : it->second;
  }
  AtkObject* ObjectOf(WindowId id) {
    if (id == 0) return app;
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
  }
};

}  // namespace platform

namespace {

using platform::AccessibleNode;
using platform::AccessibleRole;
using platform::AtkPublisher;

void ComponentInit(gpointer g, gpointer) {
  auto* iface = static_cast<AtkComponentIface*>(g);
  // Reports the node's screen rectangle whatever coordinate type is asked for; a gone node reports
  // an all-zero rectangle.
  iface->get_extents = [](AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
    auto* self = reinterpret_cast<LsAccessible*>(c);
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    platform::Rect r = n ? n->screen : platform::Rect{};
    *x = r.x, *y = r.y, *w = r.w, *h = r.h;
  };
}

void ActionInit(gpointer g, gpointer) {
  auto* iface = static_cast<AtkActionIface*>(g);
  // Action counts and names come straight from the node's actions list; an index out of range gets
  // no name.
  iface->get_n_actions = [](AtkAction* a) -> gint {
    auto* self = reinterpret_cast<LsAccessible*>(a);
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    return n ? gint(n->actions.size()) : 0;
  };
  iface->get_name = [](AtkAction* a, gint i) -> const gchar* {
    auto* self = reinterpret_cast<LsAccessible*>(a);
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    return n && i >= 0 && size_t(i) < n->actions.size() ? n->actions[size_t(i)].c_str() : nullptr;
  };
  // Carried out from the program's own loop, as a click would be, not inside the bus call.
  iface->do_action = [](AtkAction* a, gint i) -> gboolean {
    auto* self = reinterpret_cast<LsAccessible*>(a);
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    // Refused for a gone node, an index out of range or an insensitive node. Otherwise it is
    // posted as a kAccessibleAction message with the action's index as code, and TRUE only means
    // that it was queued.
    if (!n || i < 0 || size_t(i) >= n->actions.size() || !n->state.sensitive) return FALSE;
    self->owner->platform->Post(
        {.type = platform::MessageType::kAccessibleAction, .window = self->id, .code = i});
    return TRUE;
  };
}

// AtkWindow has no methods to fill; implementing it gives window objects the activate, deactivate,
// create and destroy signals that Sync emits.
void WindowInit(gpointer, gpointer) {}

// The parent and interface types are looked up the first time ls_accessible_get_type runs, so that
// call must come after BindAtk.
G_DEFINE_TYPE_WITH_CODE(LsAccessible, ls_accessible, atk.object_get_type(),
                        G_IMPLEMENT_INTERFACE(atk.component_get_type(), ComponentInit)
                            G_IMPLEMENT_INTERFACE(atk.action_get_type(), ActionInit))

void ls_accessible_init(LsAccessible*) {}

void ls_accessible_class_init(LsAccessibleClass* klass) {
  AtkObjectClass* k = &klass->parent_class;
  k->get_n_children = [](AtkObject* o) -> gint {
    auto* self = reinterpret_cast<LsAccessible*>(o);
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    return n ? gint(n->children.size()) : 0;
  };
  // Returns a child only if it already has an object, with a new reference that the caller owns.
  // Sync's walk creates objects before any event names them.
  k->ref_child = [](AtkObject* o, gint i) -> AtkObject* {
    auto* self = reinterpret_cast<LsAccessible*>(o);
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    if (!n || i < 0 || size_t(i) >= n->children.size()) return nullptr;
    AtkObject* child = self->owner->ObjectOf(n->children[size_t(i)].id);
    return child ? static_cast<AtkObject*>(g_object_ref(child)) : nullptr;
  };
  // Finds this id's position among the parent node's children; gives -1 without an owner or a
  // parent, or when the id is not found.
  k->get_index_in_parent = [](AtkObject* o) -> gint {
    auto* self = reinterpret_cast<LsAccessible*>(o);
    AtkObject* parent = atk.object_get_parent(o);
    if (!self->owner || !parent) return -1;
    const AccessibleNode* p = self->owner->NodeOf(reinterpret_cast<LsAccessible*>(parent)->id);
    for (size_t i = 0; p && i < p->children.size(); ++i)
      if (p->children[i].id == self->id) return gint(i);
    return -1;
  };
  k->ref_state_set = [](AtkObject* o) -> AtkStateSet* {
    auto* self = reinterpret_cast<LsAccessible*>(o);
    AtkStateSet* set = atk.state_set_new();
    const AccessibleNode* n = self->owner ? self->owner->NodeOf(self->id) : nullptr;
    // A node missing from the snapshot reports only DEFUNCT.
    if (!n) {
      atk.state_set_add_state(set, ATK_STATE_DEFUNCT);
      return set;
    }
    const platform::AccessibleState& s = n->state;
    // Showing maps to SHOWING and VISIBLE, and sensitive to SENSITIVE and ENABLED; each other flag
    // maps to one ATK state.
    if (s.showing) atk.state_set_add_state(set, ATK_STATE_SHOWING);
    if (s.showing) atk.state_set_add_state(set, ATK_STATE_VISIBLE);
    if (s.sensitive) atk.state_set_add_state(set, ATK_STATE_SENSITIVE);
    if (s.sensitive) atk.state_set_add_state(set, ATK_STATE_ENABLED);
    if (s.focusable) atk.state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (s.focused) atk.state_set_add_state(set, ATK_STATE_FOCUSED);
    if (s.active) atk.state_set_add_state(set, ATK_STATE_ACTIVE);
    if (s.modal) atk.state_set_add_state(set, ATK_STATE_MODAL);
    return set;
  };
}

G_DEFINE_TYPE_WITH_CODE(LsWindow, ls_window, ls_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(atk.window_get_type(), WindowInit))
void ls_window_init(LsWindow*) {}
void ls_window_class_init(LsWindowClass*) {}

// kNone becomes ATK_ROLE_UNKNOWN.
AtkRole AtkRoleOf(AccessibleRole r) {
  switch (r) {
    case AccessibleRole::kApplication:
      return ATK_ROLE_APPLICATION;
    case AccessibleRole::kFrame:
      return ATK_ROLE_FRAME;
    case AccessibleRole::kDialog:
      return ATK_ROLE_DIALOG;
    case AccessibleRole::kLabel:
      return ATK_ROLE_LABEL;
    case AccessibleRole::kPushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::kNone:
      break;
  }
  return ATK_ROLE_UNKNOWN;
}

// The bridge listens to ATK's signals through the toolkit's AtkUtil: "Atk:AtkObject:state-change"
// names a type and a signal, and the listener becomes an emission hook on it (as GTK does).
std::map<guint, std::pair<guint, gulong>>& Listeners() {
  // Maps each listener id handed out to the signal id and emission-hook id that removing the hook
  // needs.
  static std::map<guint, std::pair<guint, gulong>> listeners;
  return listeners;
}

guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* event_type) {
  // For example, "Atk:AtkObject:state-change" splits into three parts: parts[1] names the type and
  // parts[2] the signal. Any other shape, or an unknown type or signal, returns 0.
  gchar** parts = g_strsplit(event_type, ":", 3);
  guint id = 0;
  if (g_strv_length(parts) == 3) {
    GType type = g_type_from_name(parts[1]);
    if (type) {
      // The class is referenced so that its signals are registered before the lookup; an interface
      // has no class to reference.
      gpointer klass = G_TYPE_IS_INTERFACE(type) ? nullptr : g_type_class_ref(type);
      guint signal = g_signal_lookup(parts[2], type);
      if (signal) {
        // A copy of the event string becomes the hook's data, handed to the listener, and g_free
        // releases it when the hook is removed.
        gulong hook = g_signal_add_emission_hook(signal, 0, listener, g_strdup(event_type), g_free);
        static guint next = 1;
        // Ids start at 1, so 0 can mean failure.
        id = next++;
        Listeners()[id] = {signal, hook};
      }
      if (klass) g_type_class_unref(klass);
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalEventListener(guint id) {
  auto it = Listeners().find(id);
  if (it == Listeners().end()) return;
  // An unknown id is ignored.
  g_signal_remove_emission_hook(it->second.first, it->second.second);
  Listeners().erase(it);
}

// Lets the get_root callback, which takes no user data, reach the live publisher; it is null after
// the destructor runs.
AtkPublisher::Impl* g_impl = nullptr;

// Frames and dialogs get the LsWindow type and its window signals; every other node gets the plain
// type.
bool IsWindow(const AccessibleNode& n) {
  return n.role == AccessibleRole::kFrame || n.role == AccessibleRole::kDialog;
}

}  // namespace

namespace platform {
namespace {

bool BindAtk(const os::Library& l) {
  // Stops at the first symbol that fails to bind, which leaves the table partly filled; Start then
  // gives up.
  return l.Bind("atk_object_get_type", &atk.object_get_type) &&
         l.Bind("atk_component_get_type", &atk.component_get_type) &&
         l.Bind("atk_action_get_type", &atk.action_get_type) &&
         l.Bind("atk_window_get_type", &atk.window_get_type) &&
         l.Bind("atk_util_get_type", &atk.util_get_type) &&
         l.Bind("atk_state_set_new", &atk.state_set_new) &&
         l.Bind("atk_state_set_add_state", &atk.state_set_add_state) &&
         l.Bind("atk_object_notify_state_change", &atk.object_notify_state_change) &&
         l.Bind("atk_object_set_name", &atk.object_set_name) &&
         l.Bind("atk_object_get_name", &atk.object_get_name) &&
         l.Bind("atk_object_set_role", &atk.object_set_role) &&
         l.Bind("atk_object_set_parent", &atk.object_set_parent) &&
         l.Bind("atk_object_get_parent", &atk.object_get_parent);
}

}  // namespace

std::unique_ptr<AtkPublisher> AtkPublisher::Start(Platform* platform) {
  // Without the bridge library there is no publisher, and ATK is not opened either.
  auto bridge = os::Library::Open("libatk-bridge-2.0.so.0", nullptr);
  if (!bridge) return nullptr;
  auto init = reinterpret_cast<int (*)(int*, char***)>(bridge->Symbol("atk_bridge_adaptor_init"));
  // The bridge has loaded ATK: this is the same library, bound once and kept.
  auto library = os::Library::Open("libatk-1.0.so.0", nullptr);
  if (!init || !library || !BindAtk(*library)) return nullptr;
  bridge->Keep();   // the bridge's threads and D-Bus objects live as long as the process
  library->Keep();  // its types are registered with GObject for good

  auto impl = std::make_unique<Impl>();
  impl->platform = platform;
  impl->context = g_main_context_default();
  // Acquiring the default context lets this thread run prepare, query, check and dispatch on it;
  // the destructor releases it.
  g_main_context_acquire(impl->context);
  // Set before the AtkUtil overrides are installed, because their callbacks read it.
  g_impl = impl.get();

  // The class reference is not dropped in this file, so the overrides stay in place.
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(atk.util_get_type()));
  util->get_root = []() -> AtkObject* { return g_impl ? g_impl->app : nullptr; };
  util->get_toolkit_name = []() -> const gchar* { return os::ProgramName().c_str(); };
  util->get_toolkit_version = []() -> const gchar* { return "1.0"; };
  util->add_global_event_listener = AddGlobalEventListener;
  util->remove_global_event_listener = RemoveGlobalEventListener;

  // The application object is made here instead of in Sync, with id 0 and no entry in objects, so
  // Sync never removes it.
  auto* app = static_cast<LsAccessible*>(g_object_new(ls_accessible_get_type(), nullptr));
  app->owner = impl.get();
  app->id = 0;
  impl->app = &app->parent;
  atk.object_set_role(impl->app, ATK_ROLE_APPLICATION);
  // This snapshot becomes the first Sync's before, so windows already open at start get objects
  // without children-changed events.
  impl->tree = platform->AccessibleTree();
  atk.object_set_name(impl->app, impl->tree.name.c_str());
  auto publisher = std::unique_ptr<AtkPublisher>(new AtkPublisher(std::move(impl)));
  // The bridge starts only after get_root can return the application object.
  if (init(nullptr, nullptr) != 0) return nullptr;
  publisher->Sync();
  return publisher;
}

AtkPublisher::AtkPublisher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AtkPublisher::~AtkPublisher() {
  for (auto& [id, o] : impl_->objects) {
    reinterpret_cast<LsAccessible*>(o)->owner = nullptr;
    g_object_unref(o);
  }
  reinterpret_cast<LsAccessible*>(impl_->app)->owner = nullptr;
  g_main_context_release(impl_->context);
  g_impl = nullptr;
}

void AtkPublisher::Sync() {
  Impl& m = *impl_;
  // The old snapshot lives until Sync returns, because kRemoved changes point into it.
  AccessibleNode before = std::move(m.tree);
  m.tree = m.platform->AccessibleTree();
  // Rebuilt straight away, since the old index points into the old tree.
  m.nodes = NodesUnder(m.tree);
  if (before.name != m.tree.name) atk.object_set_name(m.app, m.tree.name.c_str());

  // Objects for new nodes first, so that every event names an object that can be asked about;
  // roles and names of every node as they are now.
  std::function<void(const AccessibleNode&)> walk = [&](const AccessibleNode& parent) {
    for (const AccessibleNode& c : parent.children) {
      AtkObject* o = m.ObjectOf(c.id);
      if (!o) {
        GType type = IsWindow(c) ? ls_window_get_type() : ls_accessible_get_type();
        auto* a = static_cast<LsAccessible*>(g_object_new(type, nullptr));
        a->owner = &m;
        a->id = c.id;
        o = &a->parent;
        m.objects[c.id] = o;
      }
      // The parent is set again on every Sync; top-level windows get the application object
      // through ObjectOf(0).
      atk.object_set_parent(o, m.ObjectOf(parent.id));
      atk.object_set_role(o, AtkRoleOf(c.role));
      // The name is set only when it differs, since setting it notifies the listeners.
      if (const char* name = atk.object_get_name(o); !name || c.name != name)
        atk.object_set_name(o, c.name.c_str());
      walk(c);
    }
  };
  walk(m.tree);

  for (const AccessibleChange& c : ChangesBetween(before, m.tree)) {
    AtkObject* o = m.ObjectOf(c.node->id);
    // A change for a node without an object is skipped; for kRemoved the object is still present
    // at this point.
    if (!o) continue;
    switch (c.kind) {
      case AccessibleChange::kRemoved:
        // Only windows announce that they are going. Every removed object loses its owner and the
        // publisher's reference.
        if (IsWindow(*c.node)) {
          if (c.node->state.active) g_signal_emit_by_name(o, "deactivate");
          g_signal_emit_by_name(o, "destroy");
          // Index -1, because the old position is not looked up.
          g_signal_emit_by_name(m.app, "children-changed::remove", -1, o);
        }
        reinterpret_cast<LsAccessible*>(o)->owner = nullptr;
        g_object_unref(o);
        m.objects.erase(c.node->id);
        break;
      case AccessibleChange::kAdded:
        // The parent's object exists, because the walk above has already made objects for all
        // nodes in the new tree.
        g_signal_emit_by_name(m.ObjectOf(c.parent->id), "children-changed::add", c.index, o);
        if (IsWindow(*c.node)) g_signal_emit_by_name(o, "create");
        break;
      case AccessibleChange::kDeactivated:
        atk.object_notify_state_change(o, ATK_STATE_ACTIVE, FALSE);
        g_signal_emit_by_name(o, "deactivate");
        break;
      case AccessibleChange::kShowing:
        atk.object_notify_state_change(o, ATK_STATE_VISIBLE, c.on);
        atk.object_notify_state_change(o, ATK_STATE_SHOWING, c.on);
        break;
      case AccessibleChange::kSensitive:
        atk.object_notify_state_change(o, ATK_STATE_SENSITIVE, c.on);
        atk.object_notify_state_change(o, ATK_STATE_ENABLED, c.on);
        break;
      case AccessibleChange::kActivated:
        g_signal_emit_by_name(o, "activate");
        atk.object_notify_state_change(o, ATK_STATE_ACTIVE, TRUE);
        break;
      case AccessibleChange::kRenamed:
        break;  // set in the walk above, which tells the listeners
      case AccessibleChange::kFocused:
        atk.object_notify_state_change(o, ATK_STATE_FOCUSED, c.on);
        break;
    }
  }
}

int AtkPublisher::Prepare(std::vector<pollfd>* fds) {
  Impl& m = *impl_;
  // Prepare, query, check and dispatch are GLib's four steps of one main-loop iteration, split
  // here around the program's own poll.
  g_main_context_prepare(m.context, &m.max_priority);
  gint timeout = -1;
  // Starts with room for 8. Query returns how many descriptors it needs, so the buffer grows until
  // they fit, then is trimmed to that count.
  if (m.gfds.empty()) m.gfds.resize(8);
  gint n;
  while ((n = g_main_context_query(m.context, m.max_priority, &timeout, m.gfds.data(),
                                   gint(m.gfds.size()))) > gint(m.gfds.size()))
    m.gfds.resize(size_t(n));
  m.gfds.resize(size_t(n));
  m.first_fd = fds->size();
  // These are appended after whatever other sources put in fds; revents starts at 0 until poll
  // fills it in.
  for (const GPollFD& g : m.gfds) fds->push_back({g.fd, short(g.events), 0});
  return timeout;
}

void AtkPublisher::Dispatch(const std::vector<pollfd>& fds) {
  Impl& m = *impl_;
  // Copies revents back by position, stopping early if fds is now shorter than when it was
  // prepared.
  for (size_t i = 0; i < m.gfds.size() && m.first_fd + i < fds.size(); ++i)
    m.gfds[i].revents = gushort(fds[m.first_fd + i].revents);
  // Dispatches only when check reports a source that is ready.
  if (g_main_context_check(m.context, m.max_priority, m.gfds.data(), gint(m.gfds.size())))
    g_main_context_dispatch(m.context);
}

}  // namespace platform
