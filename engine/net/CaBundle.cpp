/*
 * Picks the CA file for a transfer and, when an extra PEM file is configured, produces one that
 * joins both sets. FileFor reads the extra file on each call and looks its content up in
 * _combined; on a miss WriteCombined fetches the system text and writes a new file. Because the
 * key is the content and not the path, an edited extra file gets a new combined file. Nothing is
 * locked, so calls must stay on one thread.
 */
#include "engine/net/CaBundle.h"

#include <curl/curl.h>
#include <stdlib.h>

#include <system_error>

#include "engine/core/Log.h"
#include "engine/data/EngineConfigKeys.h"
#include "engine/data/FileIo.h"
#include "engine/data/SmallFile.h"

namespace engine {

namespace {

std::filesystem::path ClientDefaultBundle() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  std::error_code ec;
  if (info && info->cainfo && std::filesystem::is_regular_file(info->cainfo, ec)) {
    return info->cainfo;
  }
  return {};
}

}  // namespace

CaBundle::CaBundle(std::filesystem::path systemBundle)
    : _systemBundle(systemBundle.empty() ? ClientDefaultBundle() : std::move(systemBundle)) {}

CaBundle::~CaBundle() {
  if (!_folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
  }
}

Result<std::filesystem::path> CaBundle::FileFor(const std::string& extraFile) {
  if (extraFile.empty()) {
    return _systemBundle;
  }
  Result<std::string> extra = ReadCaFile(extraFile);
  if (!extra) {
    return Failure{extra.error()};
  }
  auto known = _combined.find(extra.value());
  if (known != _combined.end()) {
    return known->second;
  }
  return WriteCombined(extra.value());
}

Result<std::string> CaBundle::ReadSystemBundle() {
  if (_systemText) {
    return *_systemText;
  }
  if (_systemBundle.empty()) {
    Log::Warning("no system CA bundle found; HTTPS trusts only ca_file");
    // An empty text is stored too, so later calls return at once and the warning is logged once
    // per object.
    _systemText = std::string();
    return *_systemText;
  }
  Result<std::string> text = ReadSmallFile(_systemBundle, kCaBundleFile);
  if (!text) {
    return Failure{"cannot read the system CA bundle " + _systemBundle.string() + ": " +
                   text.error()};
  }
  _systemText = text.value();
  return *_systemText;
}

Result<std::filesystem::path> CaBundle::WriteCombined(const std::string& extra) {
  Result<std::string> system = ReadSystemBundle();
  if (!system) {
    return Failure{system.error()};
  }
  if (_folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-ca-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      return Failure{"cannot make a folder for the combined CA bundle: " +
                     std::generic_category().message(errno)};
    }
    _folder = pattern;
  }
  // Entries are added only after a successful write and never removed, so the size gives an unused
  // number: bundle-0.pem, then bundle-1.pem.
  std::filesystem::path file = _folder / ("bundle-" + std::to_string(_combined.size()) + ".pem");
  // The newline keeps the extra file's first PEM line off the end of a system bundle that lacks a
  // final line break.
  Result<void> written = WriteFileAtomically(file, system.value() + "\n" + extra);
  if (!written) {
    return Failure{"cannot write the combined CA bundle " + file.string() + ": " +
                   written.error()};
  }
  _combined.emplace(extra, file);
  return file;
}

}  // namespace engine
