// The progress of reading a document in the window: the progress bar, with the window kept
// drawn and a Cancel box offered while a long read goes on.
//
// The read runs on the window's thread. Once it has taken a while a window-modal dialog with a
// Cancel button shows, and from then on the window's events are handled every few
// milliseconds between the read's steps: the window is drawn and can be moved, but no command
// of it can start while the document is half read. Cancel asks the read to stop.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>
#include <memory>

#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TLoadProgress final : public TProgress {
 public:
  // `owner` is the window the Cancel box belongs to.
  TLoadProgress(QProgressBar& bar, QWidget& owner);
  ~TLoadProgress() override;
  TLoadProgress(const TLoadProgress&) = delete;
  TLoadProgress& operator=(const TLoadProgress&) = delete;

  void SetMax(int max) override;
  void SetPosition(int position) override;
  bool KeepGoing() override;

  // The read was stopped with the Cancel box.
  bool Cancelled() const { return fCancelled; }

  // How long a read goes before the Cancel box shows, and how often events are handled.
  static constexpr int kShowAfterMs = 300;
  static constexpr int kEventsEveryMs = 25;

 private:
  QProgressBar& fBar;
  QWidget& fOwner;
  std::unique_ptr<QProgressDialog> fDialog;
  QElapsedTimer fClock;
  qint64 fLastEvents = 0;
  bool fCancelled = false;
};

}  // namespace nv
