#include "settings/gui/TDateStamp.h"

#include <QDateTime>
#include <QTextEdit>

#include "settings/gui/RegionalSettings.h"
#include "settings/gui/SettingsIo.h"

namespace nv {

TDateStamp::TDateStamp(TDateStampParts parts, TFormatSettings regional)
    : fParts(std::move(parts)), fRegional(std::move(regional)) {}

void TDateStamp::btnDateStampClick() {
  btnDateStampClick(DateTimeOf(QDateTime::currentDateTime()));
}

void TDateStamp::btnDateStampClick(const TDateTime& now) {
  // A read-only pane shows an item without a page: there is nowhere to keep a stamp.
  if (!fParts.Memo1.hasFocus() || fParts.Memo1.isReadOnly()) return;
  const TViewSettings& s = fParts.settings;
  const auto pattern =
      StampPattern(s.fDateTimeOption, TextToStore(s.fDateFormat), TextToStore(s.fTimeFormat));
  if (pattern) {
    fParts.Memo1.insertPlainText(QString::fromStdString(FormatDateTime(*pattern, now, fRegional)));
  }
  fParts.markModified();
  fParts.commitPage();
}

}  // namespace nv
