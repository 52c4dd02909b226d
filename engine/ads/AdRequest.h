#pragma once
// AdRequest: what an ad load asks for. This network takes no options (no keywords, no
// targeting), so a request carries nothing; it is built the way mobile ad SDKs build theirs:
//
//   AdRequest request = AdRequest::Builder().Build();
//
// A plain value; any thread.

namespace engine {

class AdRequest {
 public:
  class Builder {
   public:
    // Any thread.
    AdRequest Build() const { return AdRequest(); }
  };

 private:
  AdRequest() = default;
};

}  // namespace engine
