#pragma once
// Whether the machine has a usable network link, read from the kernel's interface list
// (/sys/class/net). This says a link is up, not that a given server answers.
//
// An interface counts when it is up with a carrier: its operstate is "up", or its carrier
// file reads 1. The loopback interface never counts. wwan* and ppp* interfaces, and those whose
// uevent says DEVTYPE=wwan, are the carrier's data network; every other kind (ethernet,
// wireless, bridges, tunnels, ...) is a local area network, which wins when both are up.
// Any thread.

#include <filesystem>
#include <string_view>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// "NotReachable", "ReachableViaCarrierDataNetwork" or "ReachableViaLocalAreaNetwork".
std::string_view NetworkReachabilityName(NetworkReachability reachability);

// Reads the interfaces under `sysClassNet` (one folder, or link to one, per interface). A
// missing or unreadable folder gives NotReachable.
NetworkReachability ReadNetworkReachability(
    const std::filesystem::path& sysClassNet = "/sys/class/net");

}  // namespace engine
