/*
 * Builds a new properties dialog for each click and runs it through the dialog host.
 */
#include "storage/gui/TDocPropertiesCommand.h"

#include "storage/gui/TfrmDocProperties.h"

namespace nv {

void TDocPropertiesCommand::mnuDocumentPropertiesClick() {
  TfrmDocProperties dialog(&fDialogs.Owner(), fSummary, fMarkModified);
  fDialogs.RunPlaced(dialog);
}

}  // namespace nv
