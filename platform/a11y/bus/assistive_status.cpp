/*
 * Asks the accessibility bus whether assistive technologies are enabled, over a D-Bus connection
 * driven by the program's poll loop. The constructor subscribes to PropertiesChanged for the
 * status interface, then sends GetAll without auto-start. Handle reads the reply, and later
 * changes from the same sender, into enabled_ and settles the answer. Settle closes the connection
 * for any answer but kNo, so only a kNo keeps listening for later changes. If no reply arrives,
 * the answer is settled as kUnknown once deadline_ passes.
 */
#include "platform/a11y/bus/assistive_status.h"

#include <algorithm>
#include <map>

namespace platform {
namespace {

constexpr const char* kStatusService = "org.a11y.Bus";
constexpr const char* kStatusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// A call to the message bus itself, as AddMatch needs.
dbus::MethodCall BusCall(const char* member, std::vector<std::string> args) {
  return {.destination = "org.freedesktop.DBus",
          .path = "/org/freedesktop/DBus",
          .interface = "org.freedesktop.DBus",
          .member = member,
          .args = std::move(args)};
}

}  // namespace

std::unique_ptr<AssistiveStatus> AssistiveStatus::Ask(const std::string& address) {
  std::unique_ptr<dbus::BusConnection> bus = dbus::BusConnection::Connect(address);
  if (!bus) return nullptr;
  return std::unique_ptr<AssistiveStatus>(new AssistiveStatus(std::move(bus)));
}

std::unique_ptr<AssistiveStatus> AssistiveStatus::AskOver(int fd, uid_t uid) {
  return std::unique_ptr<AssistiveStatus>(
      new AssistiveStatus(std::make_unique<dbus::BusConnection>(fd, uid)));
}

AssistiveStatus::AssistiveStatus(std::unique_ptr<dbus::BusConnection> bus)
    : bus_(std::move(bus)), deadline_(std::chrono::steady_clock::now() + kAnswerWait) {
  // Matches only PropertiesChanged signals on the status path whose first argument is the status
  // interface name.
  const std::string rule = std::string("type='signal',interface='") + kProperties +
                           "',member='PropertiesChanged',path='" + kStatusPath + "',arg0='" +
                           kStatusInterface + "'";
  bus_->Call(BusCall("AddMatch", {rule}));
  AskStatus();
}

AssistiveStatus::~AssistiveStatus() = default;

void AssistiveStatus::AskStatus() {
  // Not started for the question: without a launcher running there is no bus to publish on.
  status_serial_ = bus_->Call({.destination = kStatusService,
                               .path = kStatusPath,
                               .interface = kProperties,
                               .member = "GetAll",
                               .args = {kStatusInterface},
                               .no_auto_start = true});
}

int AssistiveStatus::Prepare(std::vector<pollfd>* fds) {
  // A closed bus adds no descriptors and no timeout.
  if (!bus_->open()) return -1;
  bus_->Prepare(fds);
  // Once settled, the connection is still polled, but with no timeout.
  if (answer_ != Answer::kWaiting) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  // The time left is rounded up to whole milliseconds so poll does not wake just before the
  // deadline; a deadline already past gives 0.
  return int(std::max<long long>(0, left.count()));
}

void AssistiveStatus::Dispatch(const std::vector<pollfd>& fds) {
  bus_->Dispatch(fds, [this](const dbus::Message& m) { Handle(m); });
  // The connection broke, or the bus broke the protocol.
  if (!bus_->open() && answer_ == Answer::kWaiting) answer_ = Answer::kUnknown;
  // Settled as unknown on the first Dispatch after the deadline.
  if (answer_ == Answer::kWaiting && std::chrono::steady_clock::now() >= deadline_) {
    Settle(Answer::kUnknown);
  }
}

void AssistiveStatus::Handle(const dbus::Message& message) {
  const dbus::Message* m = &message;
  dbus::WireReader body(m->body, m->big_endian);
  std::map<std::string, bool> status;
  // This is the reply to the latest GetAll. Clearing the serial stops the same reply from being
  // taken twice and allows a new question.
  if (m->reply_serial != 0 && m->reply_serial == status_serial_) {
    status_serial_ = 0;
    if (m->type == dbus::MessageType::kError || m->signature != "a{sv}" ||
        !dbus::ReadBoolProperties(body, &status)) {
      // No status service (it is not started for the question), or an answer that says nothing.
      if (answer_ == Answer::kWaiting) Settle(Answer::kUnknown);
      return;
    }
    // Later PropertiesChanged signals count only if they come from the service that answered here.
    status_service_ = m->sender;
  } else if (m->type == dbus::MessageType::kSignal && m->member == "PropertiesChanged" &&
             m->interface == kProperties && m->path == kStatusPath && m->signature == "sa{sv}as" &&
             !status_service_.empty() && m->sender == status_service_) {
    std::string interface;
    if (!body.String(&interface) || interface != kStatusInterface) return;
    uint32_t invalidated = 0;
    // The invalidated "as" array is read only as its u32 byte length, so any non-zero value means
    // some properties were named.
    if (!dbus::ReadBoolProperties(body, &status) || !body.U32(&invalidated)) return;
    // Named without their values: asked again.
    if (invalidated != 0 && status_serial_ == 0) AskStatus();
  } else {
    return;  // the bus's own replies and signals, or anything another client sends
  }
  // Values persist in enabled_ across messages, so a signal that changes one property keeps the
  // other's last value. For example, IsEnabled true from earlier and ScreenReaderEnabled false now
  // still gives kYes.
  for (const char* name : {"IsEnabled", "ScreenReaderEnabled"}) {
    if (auto it = status.find(name); it != status.end()) enabled_[name] = it->second;
  }
  const bool yes = std::any_of(enabled_.begin(), enabled_.end(), [](auto& e) { return e.second; });
  // A message with neither property, and none seen before, leaves enabled_ empty and settles kNo.
  Settle(yes ? Answer::kYes : Answer::kNo);
}

void AssistiveStatus::Settle(Answer answer) {
  answer_ = answer;
  // A kYes or kUnknown closes the bus; only kNo keeps listening for assistive technologies being
  // switched on later.
  if (answer != Answer::kNo) bus_->Close();
}

}  // namespace platform
