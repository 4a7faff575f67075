// A message box that notes every message as a problem of the element being worked on and
// passes it on, each text once: a damaged file or a full disk repeats the same fault for every
// element, and the user would have to dismiss one box per element.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/io/TDocIoContext.h"
#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TProblemTee final : public TMessageBox {
 public:
  // `where` names the element being worked on; `problems` may be null.
  TProblemTee(TMessageBox& inner, std::function<std::string()> where,
              std::vector<TDocProblem>* problems)
      : fInner(inner), fWhere(std::move(where)), fProblems(problems) {}

  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) override {
    if (fProblems) fProblems->push_back({fWhere(), text});
    return Pass(kind, text, buttons);
  }

  // Shows as Show does, for a message whose problem the caller notes itself.
  TMsgResult Pass(TMsgKind kind, const std::string& text, TMsgButtons buttons) {
    ++fCount;
    // Only a box with nothing to choose is left out when repeated.
    if (buttons == TMsgButtons::Ok && !fShown.insert(text).second) return TMsgResult::Ok;
    return fInner.Show(kind, text, buttons);
  }

  // Number of messages raised so far, repeated ones included.
  int Count() const { return fCount; }
  // The next message of every text is shown again.
  void ForgetShown() { fShown.clear(); }

 private:
  TMessageBox& fInner;
  std::function<std::string()> fWhere;
  std::vector<TDocProblem>* fProblems;
  int fCount = 0;
  std::set<std::string> fShown;
};

// A stored text quoted in a problem line, cut short when long.
inline std::string Quoted(const std::string& text) {
  constexpr size_t kShown = 40;
  return "\"" + (text.size() <= kShown ? text : text.substr(0, kShown) + "...") + "\"";
}

// Joins element names into "PROJECT0/NODE1/DATA".
inline std::string JoinPath(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

// Pushes one name onto a path for the length of a scope.
class TPathScope {
 public:
  TPathScope(std::vector<std::string>& path, std::string name) : fPath(path) {
    fPath.push_back(std::move(name));
  }
  ~TPathScope() { fPath.pop_back(); }
  TPathScope(const TPathScope&) = delete;
  TPathScope& operator=(const TPathScope&) = delete;

 private:
  std::vector<std::string>& fPath;
};

}  // namespace nv
