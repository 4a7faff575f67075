// The progress seam of the core shown on a progress bar.
#pragma once

#include <QCoreApplication>
#include <QProgressBar>

#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TProgressBarSink final : public TProgress {
 public:
  explicit TProgressBarSink(QProgressBar& bar) : fBar(bar) {}
  void SetMax(int max) override { fBar.setMaximum(max > 0 ? max : 0); }
  void SetPosition(int position) override {
    if (position != fBar.value()) fBar.setValue(position);
  }

 private:
  QProgressBar& fBar;
};

}  // namespace nv
