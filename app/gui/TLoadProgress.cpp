#include "app/gui/TLoadProgress.h"

#include <QCoreApplication>

namespace nv {

TLoadProgress::TLoadProgress(QProgressBar& bar, QWidget& owner) : fBar(bar), fOwner(owner) {
  fClock.start();
}

TLoadProgress::~TLoadProgress() = default;

void TLoadProgress::SetMax(int max) {
  fBar.setMaximum(max > 0 ? max : 0);
  if (fDialog) fDialog->setMaximum(fBar.maximum());
}

void TLoadProgress::SetPosition(int position) {
  if (position != fBar.value()) fBar.setValue(position);
  if (fDialog) fDialog->setValue(position);
}

bool TLoadProgress::KeepGoing() {
  if (fCancelled) return false;
  const qint64 now = fClock.elapsed();
  if (now - fLastEvents < kEventsEveryMs) return true;
  fLastEvents = now;
  // Events are handled only under the Cancel box, which keeps every command (and the timers
  // that wait for no dialog to be open) from running on a half-read document.
  if (now < kShowAfterMs) return true;
  if (!fDialog) {
    fDialog =
        std::make_unique<QProgressDialog>(QStringLiteral("Reading the document..."),
                                          QStringLiteral("Cancel"), 0, fBar.maximum(), &fOwner);
    fDialog->setWindowTitle(QStringLiteral("Norvane"));
    fDialog->setWindowModality(Qt::WindowModal);
    fDialog->setMinimumDuration(0);
    fDialog->setAutoReset(false);
    fDialog->setAutoClose(false);
    fDialog->setValue(fBar.value());
    fDialog->show();
  }
  QCoreApplication::processEvents();
  fCancelled = fDialog->wasCanceled();
  return !fCancelled;
}

}  // namespace nv
