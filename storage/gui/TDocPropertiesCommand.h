// Tools > Document Properties: the document's summary information edited in its dialog.
#pragma once

#include <functional>

#include "platform/widgets/TDialogHost.h"

namespace nv {

class TSummaryInformation;

class TDocPropertiesCommand {
 public:
  // `markModified` is called when OK stored the fields into `summary`.
  TDocPropertiesCommand(const TDialogHost& dialogs, TSummaryInformation& summary,
                        std::function<void()> markModified)
      : fDialogs(dialogs), fSummary(summary), fMarkModified(std::move(markModified)) {}

  void mnuDocumentPropertiesClick();

 private:
  const TDialogHost& fDialogs;
  TSummaryInformation& fSummary;
  std::function<void()> fMarkModified;
};

}  // namespace nv
