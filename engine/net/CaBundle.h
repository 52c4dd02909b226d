#pragma once
// The certificates an HTTPS transfer trusts: the system's bundle, plus the PEM file named by
// ca_file when it is set. The HTTP client takes one CA file, which replaces its built-in
// bundle, so for an extra file the two are joined into a combined file written once per
// distinct content into a private temporary folder (removed with this object). A file path
// that stays the same for the same content also lets the client keep its parsed certificate
// store between connections. Network thread only.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Result.h"

namespace engine {

class CaBundle {
 public:
  // `systemBundle` is the system's PEM bundle; empty: the client's own default location.
  explicit CaBundle(std::filesystem::path systemBundle = {});
  ~CaBundle();
  CaBundle(const CaBundle&) = delete;
  CaBundle& operator=(const CaBundle&) = delete;

  // The system's bundle file; empty when none was found (the client's defaults then apply).
  const std::filesystem::path& systemBundle() const { return _systemBundle; }

  // The CA file to use for a transfer: the system bundle when `extraFile` is empty, else a
  // file holding the system's certificates followed by those of `extraFile`. Fails with a
  // message naming the file when it cannot be read or holds no PEM certificate.
  Result<std::filesystem::path> FileFor(const std::string& extraFile);

 private:
  Result<std::string> ReadSystemBundle();
  Result<std::filesystem::path> WriteCombined(const std::string& extra);

  std::filesystem::path _systemBundle;
  std::optional<std::string> _systemText;  // read on first use of an extra file
  std::filesystem::path _folder;           // made on first combined file
  std::map<std::string, std::filesystem::path> _combined;  // extra file content -> combined file
};

}  // namespace engine
