// Network reachability over fake /sys/class/net trees made of real files in a temporary folder.

#include "engine/net/NetworkReachability.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using engine::NetworkReachability;
using engine::ReadNetworkReachability;
using testing_support::TempDir;

// Builds small folder trees with attribute files and checks which reachability value
// ReadNetworkReachability derives from them. A FakeInterface describes one interface, MakeTree
// turns a list of them into folders under a root, and the test hands that root to the reader. The
// table test varies the state and kind of the interfaces, while the other two vary the shape of
// the tree itself. Each tree sits in its own TempDir, so nothing carries over from one case to the
// next.
struct FakeInterface {
  std::string name;
  std::string operstate;  // empty: no file
  std::string carrier;    // empty: no file (a down link's carrier cannot be read)
  // Text placed before the INTERFACE line. It has to bring its own newline, because MakeTree joins
  // the two directly: "DEVTYPE=wlan\n" for wlan0 gives the lines DEVTYPE=wlan and INTERFACE=wlan0.
  std::string uevent = "";
  std::string type = "1";  // ARPHRD_ETHER
};

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the reader opens it. The added newline means the reader has to cope with "up\n" rather than
// "up".
void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text << "\n";
}

void MakeTree(const std::filesystem::path& root, const std::vector<FakeInterface>& interfaces) {
  // Made even for an empty list, so the "nothing" case reads an existing but empty folder, unlike
  // MissingTreeIsNotReachable.
  std::filesystem::create_directories(root);
  for (const FakeInterface& fake : interfaces) {
    auto folder = root / fake.name;
    std::filesystem::create_directories(folder);
    Write(folder / "type", fake.type);
    Write(folder / "uevent", fake.uevent + "INTERFACE=" + fake.name);
    if (!fake.operstate.empty()) {
      Write(folder / "operstate", fake.operstate);
    }
    if (!fake.carrier.empty()) {
      Write(folder / "carrier", fake.carrier);
    }
  }
}

const FakeInterface kLoopbackUp{"lo", "unknown", "1", "", "772"};

TEST(NetworkReachabilityTest, ReadsInterfaceStates) {
  struct Case {
    std::string name;
    std::vector<FakeInterface> interfaces;
    NetworkReachability expected;
  };
  // Several rows differ in one respect only. wwan0 has the same fields as enp3s0, so its name
  // alone makes it a carrier network, while mbim0 gets there through DEVTYPE=wwan. lo0 is up with
  // a carrier, and only its name and type 772 set it apart from a working ethernet link.
  const std::vector<Case> cases = {
      {"nothing", {}, NetworkReachability::NotReachable},
      {"loopback only", {kLoopbackUp}, NetworkReachability::NotReachable},
      {"loopback under another name", {{"lo0", "up", "1", "", "772"}}, NetworkReachability::NotReachable},
      {"ethernet down", {kLoopbackUp, {"eth0", "down", ""}}, NetworkReachability::NotReachable},
      {"ethernet dormant, no carrier", {{"eth0", "dormant", "0"}}, NetworkReachability::NotReachable},
      {"ethernet up", {kLoopbackUp, {"enp3s0", "up", "1"}}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"wifi up", {{"wlan0", "up", "1", "DEVTYPE=wlan\n"}}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"tunnel with unknown state and a carrier", {{"tun0", "unknown", "1", "DEVTYPE=tun\n", "65534"}},
       NetworkReachability::ReachableViaLocalAreaNetwork},
      {"bridge up", {{"br0", "up", "1", "DEVTYPE=bridge\n"}}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"wwan by name", {{"wwan0", "up", "1"}}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {"ppp by name", {{"ppp0", "unknown", "1", "", "512"}}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {"wwan by uevent", {{"mbim0", "up", "1", "DEVTYPE=wwan\n"}}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {"wwan down", {{"wwan0", "down", "0"}}, NetworkReachability::NotReachable},
      {"local area wins over carrier", {{"wwan0", "up", "1"}, {"wlan0", "up", "1", "DEVTYPE=wlan\n"}},
       NetworkReachability::ReachableViaLocalAreaNetwork},
      {"carrier when local area is down", {{"eth0", "down", ""}, {"wwan0", "up", "1"}},
       NetworkReachability::ReachableViaCarrierDataNetwork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    MakeTree(folder / "net", c.interfaces);
    EXPECT_EQ(ReadNetworkReachability(folder / "net"), c.expected);
  }
}

TEST(NetworkReachabilityTest, LinkedInterfacesAndStrayFilesAsInSysfs) {
  // In sysfs each entry is a link to the device's folder, beside plain files.
  TempDir folder;
  MakeTree(folder / "devices", {{"eth0", "up", "1"}});
  std::filesystem::create_directories(folder / "net");
  // The real folder lies outside "net", so eth0 is found only if the reader follows the link.
  std::filesystem::create_directory_symlink(folder / "devices" / "eth0", folder / "net" / "eth0");
  // A plain file has no "type" or "operstate" beneath it; the reader must pass over it and still
  // report eth0.
  Write(folder / "net" / "bonding_masters", "");
  EXPECT_EQ(ReadNetworkReachability(folder / "net"), NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST(NetworkReachabilityTest, MissingTreeIsNotReachable) {
  TempDir folder;
  // The folder is never created. The answer has to be a value, since an escaping exception would
  // fail the test.
  EXPECT_EQ(ReadNetworkReachability(folder / "absent"), NetworkReachability::NotReachable);
}

}  // namespace
