#include "app/TInactivityTimeOut.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "app/TDocumentCommands.h"
#include "editor/gui/TPaneBinding.h"
#include "settings/gui/SettingsRules.h"

namespace nv {
namespace {

constexpr unsigned char kSaveChanges = 0;
constexpr unsigned char kDiscardChanges = 1;

// A key press or an input method's text that puts a character into a control.
bool TypesCharacter(const QEvent& event) {
  if (event.type() == QEvent::KeyPress)
    return TPaneBinding::ProducesCharacter(static_cast<const QKeyEvent&>(event));
  if (event.type() == QEvent::InputMethod)
    return !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
  return false;
}

}  // namespace

TInactivityTimeOut::TInactivityTimeOut(TTimeOutParts parts) : fParts(std::move(parts)) {
  setObjectName(QStringLiteral("TimeOut"));
  connect(&fParts.Timer1, &QTimer::timeout, this, &TInactivityTimeOut::Timer1Timer);
  qApp->installEventFilter(this);
}

TInactivityTimeOut::~TInactivityTimeOut() { qApp->removeEventFilter(this); }

void TInactivityTimeOut::Arm() {
  SetTimeOutInterval(fParts.Timer1, fParts.settings.fTimeOutInterval);
  RestartTimeOut(fParts.Timer1, fParts.settings.fTimeOutSetting);
}

void TInactivityTimeOut::FormKeyPress() {
  const unsigned char setting = fParts.settings.fTimeOutSetting;
  if (setting == kSaveChanges || setting == kDiscardChanges) RestartTimeOut(fParts.Timer1, setting);
}

bool TInactivityTimeOut::eventFilter(QObject* watched, QEvent* event) {
  // Counted once, where it reaches the control with the focus in the window (not again as it
  // goes up to the parents), and never in a dialog.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget == QApplication::focusWidget() && widget->window() == &fParts.window &&
        TypesCharacter(*event)) {
      FormKeyPress();
    }
  }
  return QObject::eventFilter(watched, event);
}

void TInactivityTimeOut::Timer1Timer() {
  // A dialog open over the window is a command under way; it is not cut short, and the
  // time-out comes again after another interval.
  if (QApplication::activeModalWidget()) return;
  switch (fParts.settings.fTimeOutSetting) {
    case kSaveChanges:
      TimeOutSave();
      break;
    case kDiscardChanges:
      TimeOutDiscard();
      break;
    default:
      break;
  }
}

std::string TInactivityTimeOut::StampedFileName(const TDateTime& at) {
  return FormatDateTime("ddmmyyhhnnss", at, TFormatSettings{}) + ".NVD";
}

void TInactivityTimeOut::TimeOutSave() {
  const TDocumentState& doc = fParts.document;
  if (doc.fFileName.empty() && doc.fTree.Count() == 0) return;
  // Nothing to write: the file is not rewritten (nor a backup of it pushed out).
  if (!doc.fModified) {
    fParts.window.close();
    return;
  }
  std::string unnamedPath;
  if (doc.fFileName.empty()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
      fParts.report("The document was not saved: the current folder is not available (" +
                    error.message() + ").");
      return;
    }
    unnamedPath = (folder / StampedFileName(fParts.now())).string();
    fs::TFileInfo info;
    if (fParts.files.Stat(unnamedPath, &info) != 0 || info.kind != fs::TFileKind::Missing) {
      fParts.report("The document was not saved: " + unnamedPath + " already exists.");
      return;
    }
  }
  if (fParts.saveWithoutQuestions(unnamedPath) == TSaveOutcome::Saved) fParts.window.close();
}

void TInactivityTimeOut::TimeOutDiscard() {
  fParts.setModified(false);
  fParts.window.close();
}

}  // namespace nv
