// A message box for tests: records every message and answers from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TScriptedMessageBox final : public TMessageBox {
 public:
  struct Shown {
    TMsgKind kind;
    std::string text;
    TMsgButtons buttons;
  };

  // Queues the answer to the next message; without one the first button of the set is pressed.
  void Answer(TMsgResult result) { fAnswers.push_back(result); }

  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) override {
    fShown.push_back({kind, text, buttons});
    if (!fAnswers.empty()) {
      TMsgResult r = fAnswers.front();
      fAnswers.pop_front();
      return r;
    }
    return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                                : TMsgResult::Ok;
  }

  const std::vector<Shown>& shown() const { return fShown; }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& s : fShown) out.push_back(s.text);
    return out;
  }
  void Clear() { fShown.clear(); }

 private:
  std::deque<TMsgResult> fAnswers;
  std::vector<Shown> fShown;
};

// Records every progress step.
class TRecordingProgress final : public TProgress {
 public:
  void SetMax(int max) override { fMax.push_back(max); }
  void SetPosition(int position) override { fPositions.push_back(position); }
  std::vector<int> fMax;
  std::vector<int> fPositions;
};

}  // namespace nv
