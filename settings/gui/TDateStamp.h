// The date-time stamp: the date, the time or both, as the settings say, put in place of the
// page pane's selection.
#pragma once

#include <functional>

#include "settings/datetime/DateTimePattern.h"
#include "settings/gui/TViewSettings.h"

class QTextEdit;

namespace nv {

struct TDateStampParts {
  QTextEdit& Memo1;
  const TViewSettings& settings;
  std::function<void()> markModified;
  // Takes the pane's text into its page.
  std::function<void()> commitPage;
};

class TDateStamp {
 public:
  TDateStamp(TDateStampParts parts, TFormatSettings regional);

  // Nothing happens unless the pane has the keyboard focus and can be edited.
  void btnDateStampClick();
  void btnDateStampClick(const TDateTime& now);

 private:
  TDateStampParts fParts;
  TFormatSettings fRegional;
};

}  // namespace nv
