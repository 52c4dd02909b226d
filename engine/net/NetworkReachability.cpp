/*
 * Classifies the machine's network link by walking the interface folders and reading small text
 * files in them. ReadNetworkReachability passes each folder to KindOf, which rules out loopback
 * and downed interfaces before asking IsWwan for the kind. A local area link ends the walk at
 * once, while a carrier link is just remembered, so the listing order does not affect the answer.
 * Nothing is cached; each call reads the files anew.
 */
#include "engine/net/NetworkReachability.h"

#include <fstream>
#include <string>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view kLoopbackType = "772";  // ARPHRD_LOOPBACK

enum class LinkKind { None, Carrier, LocalArea };

// The first line of a sysfs attribute, without surrounding blanks; empty when unreadable (a
// down interface's carrier file refuses to be read).
std::string ReadAttribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) {
    return {};
  }
  size_t end = line.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// Both files are needed because some drivers, tunnels for example, leave operstate at "unknown"
// while the carrier file reads 1.
bool IsUp(const std::filesystem::path& interface) {
  return ReadAttribute(interface / "operstate") == "up" || ReadAttribute(interface / "carrier") == "1";
}

bool IsWwan(const std::filesystem::path& interface, std::string_view name) {
  if (name.starts_with("wwan") || name.starts_with("ppp")) {
    return true;
  }
  std::ifstream uevent(interface / "uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    if (line == "DEVTYPE=wwan") {
      return true;
    }
  }
  return false;
}

LinkKind KindOf(const std::filesystem::path& interface) {
  const std::string name = interface.filename().string();
  // The type test also catches a loopback interface that is not named lo.
  if (name == "lo" || ReadAttribute(interface / "type") == kLoopbackType || !IsUp(interface)) {
    return LinkKind::None;
  }
  return IsWwan(interface, name) ? LinkKind::Carrier : LinkKind::LocalArea;
}

}  // namespace

std::string_view NetworkReachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
  }
  return "unknown";
}

NetworkReachability ReadNetworkReachability(const std::filesystem::path& sysClassNet) {
  std::error_code ec;
  bool carrier = false;
  for (auto it = std::filesystem::directory_iterator(sysClassNet, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // Follows links, as sysfs lists interfaces as links to folders. An error here is overwritten
    // by the next increment, so an interface that vanishes does not end the walk.
    if (!it->is_directory(ec)) {
      continue;  // stray files beside the interfaces (bonding_masters)
    }
    switch (KindOf(it->path())) {
      case LinkKind::LocalArea: return NetworkReachability::ReachableViaLocalAreaNetwork;
      case LinkKind::Carrier: carrier = true; break;
      case LinkKind::None: break;
    }
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                 : NetworkReachability::NotReachable;
}

}  // namespace engine
