// Enciphering many short texts the way a document save does (vector and key set anew for every
// text) against enciphering the same bytes after a single key schedule.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "platform/msgbox/TScriptedMessageBox.h"

namespace nv {
namespace {

constexpr int kTexts = 10000;
constexpr size_t kTextBytes = 200;

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::string> out(kTexts, std::string(kTextBytes, '\0'));
    for (auto& t : out) {
      for (char& c : t) c = static_cast<char>(byte(rng));
    }
    return out;
  }();
  return texts;
}

// EncryptString for every text under one pass phrase.
void BM_EncryptStringPerText(benchmark::State& state) {
  TBlowfish fBlowfish;
  TEncryptionState encryption;
  encryption.fPassword = "a pass phrase of ordinary length";
  TScriptedMessageBox messages;
  for (auto _ : state) {
    for (const auto& text : Texts()) {
      benchmark::DoNotOptimize(EncryptString(fBlowfish, encryption, messages, text));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_EncryptStringPerText)->Unit(benchmark::kMillisecond);

// The same bytes: one SetKey, then the vector and EncryptText for every text.
void BM_SingleSetKey(benchmark::State& state) {
  TBlowfish fBlowfish;
  fBlowfish.SetKey("a pass phrase of ordinary length");
  fBlowfish.SetCipherMode(TCipherMode::CBC);
  fBlowfish.SetStringMode(TStringMode::smEncode);
  std::string out;
  for (auto _ : state) {
    for (const auto& text : Texts()) {
      fBlowfish.SetInitVector("Qmbr Zetlow");
      fBlowfish.EncryptText(text, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_SingleSetKey)->Unit(benchmark::kMillisecond);

// What every text would cost with a full key schedule each time: two pass phrases in turn.
void BM_EncryptStringNewKeyEachText(benchmark::State& state) {
  TBlowfish fBlowfish;
  TEncryptionState one;
  one.fPassword = "a pass phrase of ordinary length";
  TEncryptionState two;
  two.fPassword = "another pass phrase, just as long";
  TScriptedMessageBox messages;
  for (auto _ : state) {
    bool flip = false;
    for (const auto& text : Texts()) {
      benchmark::DoNotOptimize(EncryptString(fBlowfish, flip ? two : one, messages, text));
      flip = !flip;
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_EncryptStringNewKeyEachText)->Unit(benchmark::kMillisecond);

// DecryptString for every stored text, as the reader does.
void BM_DecryptStringPerText(benchmark::State& state) {
  TBlowfish fBlowfish;
  TEncryptionState encryption;
  encryption.fPassword = "a pass phrase of ordinary length";
  TScriptedMessageBox messages;
  std::vector<std::string> stored;
  for (const auto& text : Texts())
    stored.push_back(EncryptString(fBlowfish, encryption, messages, text));
  for (auto _ : state) {
    for (const auto& text : stored) {
      benchmark::DoNotOptimize(DecryptString(fBlowfish, encryption, messages, text));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_DecryptStringPerText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nv
