// The inactivity time-out: Timer1 counts down from the interval the settings give and starts
// again with every character typed in the main window; when it runs out, the document is saved
// or discarded as the settings say and the window closes.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "app/TDocViewState.h"
#include "platform/fs/FileSystem.h"
#include "settings/datetime/DateTimePattern.h"

class QTimer;

namespace nv {

enum class TSaveOutcome;

struct TTimeOutParts {
  QWidget& window;  // whose typed characters count; closed by a time-out
  QTimer& Timer1;
  const TViewSettings& settings;
  const TDocumentState& document;
  fs::TFileSystem& files;
  // Saves without asking anything, an unnamed document to the path given
  // (TDocumentCommands::SaveWithoutQuestions).
  std::function<TSaveOutcome(const std::string& unnamedPath)> saveWithoutQuestions;
  std::function<void(bool)> setModified;
  // Shows a message in the window's error box.
  std::function<void(const std::string&)> report;
  // The current local date and time.
  std::function<TDateTime()> now;
};

class TInactivityTimeOut final : public QObject {
  Q_OBJECT

 public:
  // Connects Timer1 and watches the application's key presses.
  explicit TInactivityTimeOut(TTimeOutParts parts);
  ~TInactivityTimeOut() override;

  // At start: the interval (minutes of the settings) and whether the timer runs.
  void Arm();
  // A character was typed in the window: the countdown starts again from the full interval.
  void FormKeyPress();
  // The countdown ran out: the action of the settings, read now.
  void Timer1Timer();
  // Saves (a named document to its file, an unnamed one with nodes to a file named from the
  // date and time in the current folder) and closes the window; an unnamed, empty document is
  // left alone. A save that fails keeps the window open with its changes.
  void TimeOutSave();
  // Closes the window without saving.
  void TimeOutDiscard();

  // The name of an unnamed document's file: day, month, year, hour, minute and second in two
  // digits each, then ".NVD".
  static std::string StampedFileName(const TDateTime& at);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TTimeOutParts fParts;
};

}  // namespace nv
