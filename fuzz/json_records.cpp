// The JSON records as the event server and the featured-link file answer them: any bytes go
// through FromJson of every record type. A read never throws, and a record that was read
// writes back to text that reads as the same record (ToJson(FromJson(ToJson(r))) == ToJson(r)).

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/data/JsonRecord.h"
#include "services/KidsUrlJson.h"
#include "services/SendAdMobJson.h"
#include "services/SendAppIdJson.h"
#include "services/SendNationJson.h"
#include "services/playCountJson.h"

namespace {

template <typename Record>
void ReadAndRewrite(std::string_view text, const char* name) {
  engine::Result<Record> read = engine::FromJson<Record>(text);
  if (!read.ok()) {
    fuzz_support::Check(!read.error().empty(), std::string(name) + ": a refused body says why");
    return;
  }
  std::string written = engine::ToJson(read.value());
  engine::Result<Record> again = engine::FromJson<Record>(written);
  fuzz_support::Check(again.ok(), std::string(name) + ": its own output reads back: " + written);
  fuzz_support::Check(engine::ToJson(again.value()) == written,
                      std::string(name) + ": the record survives a round trip: " + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz_support::AsText(data, size);
  ReadAndRewrite<Nevo::KidsUrlJson>(text, "KidsUrlJson");
  ReadAndRewrite<Nevo::playCountJson>(text, "playCountJson");
  ReadAndRewrite<Nevo::SendNationJson>(text, "SendNationJson");
  ReadAndRewrite<Nevo::SendAppIdJson>(text, "SendAppIdJson");
  ReadAndRewrite<Nevo::SendAdMobJson>(text, "SendAdMobJson");
  return 0;
}
