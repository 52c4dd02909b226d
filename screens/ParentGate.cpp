/*
 * Puts a short number puzzle in front of an action and runs the action only when it is solved. Ask
 * picks the digits, stores the caller's callback and opens the popup; OnGateKey checks each key
 * against the next digit asked, and WrongTry counts the misses. A pass, too many misses and a
 * close all end in Finish, which clears the callback. A separate notice with its own countdown
 * reports a page that did not open.
 */
#include "screens/ParentGate.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ScreenUtil.h"

namespace UXUI {

namespace {

constexpr std::array<const char*, 10> kEnglishWords{"zero", "one", "two",   "three", "four",
                                                     "five", "six", "seven", "eight", "nine"};
// Sino-Korean numerals, as digits are read aloud.
constexpr std::array<const char*, 10> kKoreanWords{"영", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};

bool Korean() { return EpisodeCatalogue::IsKorean(ScreenUtil::LanguageCode()); }

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* target = text.get()) {
    target->SetText(value);
  }
}

}  // namespace

// Spells the digits out while the keys show numerals: 3, 0, 7 reads "To go on, tap the numbers
// three, zero, seven". Each digit must be 0 to 9, as it indexes the word table.
std::string ParentGate::Question(const std::array<int, kAskedDigits>& digits, bool korean) {
  const auto& words = korean ? kKoreanWords : kEnglishWords;
  std::string list;
  for (int digit : digits) {
    list += (list.empty() ? "" : ", ") + std::string(words[static_cast<size_t>(digit)]);
  }
  return korean ? "계속하려면 숫자 " + list + " 순서대로 누르세요" : "To go on, tap the numbers " + list;
}

void ParentGate::Awake() {
  // Seeded from the system, not the engine's random state: the numbers of one run must not tell
  // those of the next.
  std::random_device seed;
  _random.seed(seed());
  ScreenUtil::SetActive(_gatePopup, false);
  ScreenUtil::SetActive(_notice, false);
  LeaveApp::Register(*this);
}

void ParentGate::OnDestroy() { LeaveApp::Unregister(*this); }

void ParentGate::Update() {
  // Once the notice has run out the time left stays at or below zero, so later frames stop here.
  if (_noticeLeft <= 0) {
    return;
  }
  _noticeLeft -= static_cast<float>(engine::Time::deltaTime());
  if (_noticeLeft <= 0) {
    ScreenUtil::SetActive(_notice, false);
  }
}

void ParentGate::Ask(std::function<void()> go) {
  std::array<int, kKeys> digits{};
  std::iota(digits.begin(), digits.end(), 0);
  // Shuffling all ten digits and taking the first few means no digit is asked twice.
  std::shuffle(digits.begin(), digits.end(), _random);
  std::copy_n(digits.begin(), kAskedDigits, _asked.begin());
  // Replaces a callback still waiting from an earlier Ask, which is then never run.
  _go = std::move(go);
  _entered = 0;
  _wrongTries = 0;
  PlaceKeys();
  Draw();
  SetText(_hintText, "");
  ScreenUtil::SetActive(_gatePopup, true);
  engine::Log::Info("ParentGate asks " + std::to_string(_asked[0]) + " " + std::to_string(_asked[1]) + " " +
                    std::to_string(_asked[2]));
}

// The ten digits in new places, each key bound to the digit it shows.
void ParentGate::PlaceKeys() {
  std::array<int, kKeys> places{};
  std::iota(places.begin(), places.end(), 0);
  std::shuffle(places.begin(), places.end(), _random);
  for (size_t place = 0; place < kKeys; ++place) {
    const std::string digit = std::to_string(places[place]);
    SetText(_keyTexts[place], digit);
    if (engine::Button* key = _keys[place].get()) {
      // Without this a key would also report the digits it was bound to in earlier rounds.
      key->onClick.RemoveAllListeners();
      key->onClick.AddListener(*this, "ParentGate.OnGateKey", digit, [this, digit] { OnGateKey(digit); });
    }
  }
}

void ParentGate::Draw() { SetText(_questionText, Question(_asked, Korean())); }

bool ParentGate::IsOpen() const { return ScreenUtil::IsActive(_gatePopup); }

void ParentGate::OnGateKey(std::string_view digit) {
  if (!IsOpen() || digit.size() != 1 || digit[0] < '0' || digit[0] > '9') {
    return;
  }
  // The index stays in range because the last right digit closes the gate and Finish sets the
  // count back to 0.
  if (digit[0] - '0' != _asked[static_cast<size_t>(_entered)]) {
    WrongTry();
    return;
  }
  if (++_entered < kAskedDigits) {
    return;
  }
  // Taken out first because Finish clears the stored callback. It runs last, with the popup
  // already closed, so it can call Ask again without its new question being shut.
  std::function<void()> go = std::move(_go);
  Finish("ParentGate passed");
  if (go) {
    go();
  }
}

// A click delivered to the gate itself counts as a miss, just like a wrong key.
void ParentGate::OnPointerClick(engine::PointerEventData&) {
  if (IsOpen()) {
    WrongTry();
  }
}

// A miss restarts the sequence but keeps the same question and key places. Misses add up until the
// next Ask, even when right digits come between them.
void ParentGate::WrongTry() {
  ++_wrongTries;
  _entered = 0;
  engine::Log::Info("ParentGate wrong try " + std::to_string(_wrongTries) + " of " + std::to_string(kTries));
  if (_wrongTries >= kTries) {
    Finish("ParentGate closed");
    return;
  }
  SetText(_hintText, Korean() ? "처음부터 다시 눌러 보세요" : "Not quite. Start again from the first number");
}

void ParentGate::OnGateClose() {
  if (IsOpen()) {
    Finish("ParentGate closed");
  }
}

void ParentGate::Close() { OnGateClose(); }

// Drops the callback without running it; only OnGateKey takes it out beforehand.
void ParentGate::Finish(const char* line) {
  _go = nullptr;
  _entered = 0;
  ScreenUtil::SetActive(_gatePopup, false);
  engine::Log::Info(line);
}

void ParentGate::ShowOpenFailed() {
  engine::Log::Info("ParentGate shows: Couldn't open the page");
  SetText(_noticeText, Korean() ? kOpenFailedKorean : kOpenFailedEnglish);
  ScreenUtil::SetActive(_notice, true);
  // A second failure while the notice is showing starts the full time again.
  _noticeLeft = kNoticeSeconds;
}

}  // namespace UXUI
