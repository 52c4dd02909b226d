#pragma once
// The machine id that the device identifiers are derived from: the text of the first readable
// file of a list (by default /etc/machine-id, then D-Bus's /var/lib/dbus/machine-id), without
// surrounding whitespace. It is a secret of the machine: callers only ever pass it through a
// keyed hash (KeyedHash.h), never show or send it. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Where the machine id is looked for, in order.
std::vector<std::filesystem::path> DefaultMachineIdFiles();

// The machine id from the first of `files` that holds one; none when every file is missing,
// empty or holds systemd's "uninitialized" placeholder of an early first boot. Any thread.
std::optional<std::string> ReadMachineId(const std::vector<std::filesystem::path>& files);

}  // namespace engine
