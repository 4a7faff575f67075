// File > Print, Print Preview and Export: the selected item's page, the selected node with
// the nodes below it, or the whole document, laid out from the HTML export of nvd (paper and
// PDF) or written as nvd writes HTML and Markdown.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "editor/print/TfrmPrintScope.h"
#include "platform/widgets/TCommandRouter.h"
#include "platform/widgets/TDialogHost.h"
#include "tools/nvd/Export.h"

class QAction;
class QPrinter;

namespace nv {

class TDocTree;

struct TPrintActions {
  QAction* mnuPrint = nullptr;
  // The pane tool bar's Print: the page shown in the pane, without asking what to print.
  QAction* btnPrint = nullptr;
  QAction* mnuPrintPreview = nullptr;
  QAction* mnuExportPdf = nullptr;
  QAction* mnuExportHtml = nullptr;
  QAction* mnuExportMarkdown = nullptr;
};

struct TPrintParts {
  const TDialogHost& dialogs;
  const TDocTree& tree;
  // The document's file (system bytes; empty while unnamed) and its title property.
  const std::string& fileName;
  std::function<std::string()> title;
  // Whether the document is saved encrypted: its exports are then readable by the user only.
  std::function<bool()> encrypted;
  // The pane's edits reach their page before a page is printed.
  std::function<void()> takeInPane;
  TPrintActions actions;
};

class TPrintCommands {
 public:
  TPrintCommands(TPrintParts parts, const TCommandRouter& router);

  void mnuPrintClick();
  void btnPrintClick();
  void mnuPrintPreviewClick();
  void Export(nvd::TExportFormat format);

 private:
  // Asks what to print or export; none when the user cancelled or there is nothing.
  std::optional<nvd::TExportScope> AskScope(const QString& caption);
  // Prints `scope` on the printer the user chooses in the print dialog.
  void Print(const nvd::TExportScope& scope);
  // The title of a printout or export of `scope`.
  QString Title(const nvd::TExportScope& scope) const;
  QString Html(const nvd::TExportScope& scope) const;
  // Asks for the file of an export; empty when the user cancelled.
  QString AskExportFile(const QString& caption, const QString& suffix, const QString& filter);
  // Writes `bytes` into `path` whole or not at all; false with the error shown.
  bool WriteExport(const QString& path, const QByteArray& bytes) const;
  bool WritePictures(const nvd::TMarkdownPictures& pictures) const;
  void ShowError(const QString& text) const;

  TPrintParts fParts;
  TPrintScope fLastScope = TPrintScope::Page;
};

}  // namespace nv
