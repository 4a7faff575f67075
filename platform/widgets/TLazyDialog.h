// A dialog made the first time it is used. A file dialog scans its folder and loads its icons
// when it is made, which a window need not pay for at its start when it may never show it.
#pragma once

#include <functional>
#include <utility>

namespace nv {

template <class Dialog>
class TLazyDialog {
 public:
  // `make` returns a new dialog owned by its Qt parent, which outlives this object's use.
  explicit TLazyDialog(std::function<Dialog*()> make) : fMake(std::move(make)) {}
  TLazyDialog(const TLazyDialog&) = delete;
  TLazyDialog& operator=(const TLazyDialog&) = delete;

  Dialog& operator*() {
    if (fDialog == nullptr) fDialog = fMake();
    return *fDialog;
  }
  Dialog* operator->() { return &**this; }
  bool Made() const { return fDialog != nullptr; }

 private:
  std::function<Dialog*()> fMake;
  Dialog* fDialog = nullptr;
};

}  // namespace nv
