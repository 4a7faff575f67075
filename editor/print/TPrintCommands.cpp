/*
 * Turns the print and export actions into paper, a preview or files. The menu commands get their
 * scope from AskScope, which refuses an empty tree and takes in the pane's edits before anything
 * is rendered; the tool bar's button goes straight to the selected page. Paper, preview and PDF
 * share the HTML that Html builds, while Markdown has its own exporter. Export files and Markdown
 * pictures alike are written by WriteExport, so the rule for encrypted documents holds for both.
 */
#include "editor/print/TPrintCommands.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <sstream>

#include "document/model/TDocTree.h"
#include "editor/print/HtmlPrint.h"
#include "platform/text/QtText.h"
#include "platform/widgets/StartFolder.h"

namespace nv {
namespace {

using nvd::TExportFormat;

const QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

// The routed handlers capture `this`, and fParts holds references to the dialog host, the tree and
// the file name. This object must therefore live as long as the routes can fire, and those three
// must outlive it.
TPrintCommands::TPrintCommands(TPrintParts parts, const TCommandRouter& router)
    : fParts(std::move(parts)) {
  const TPrintActions& a = fParts.actions;
  router.Route(a.mnuPrint, [this] { mnuPrintClick(); });
  if (a.btnPrint) router.Route(a.btnPrint, [this] { btnPrintClick(); });
  router.Route(a.mnuPrintPreview, [this] { mnuPrintPreviewClick(); });
  router.Route(a.mnuExportPdf, [this] { Export(TExportFormat::Pdf); });
  router.Route(a.mnuExportHtml, [this] { Export(TExportFormat::Html); });
  router.Route(a.mnuExportMarkdown, [this] { Export(TExportFormat::Markdown); });
}

std::optional<nvd::TExportScope> TPrintCommands::AskScope(const QString& caption) {
  if (fParts.tree.Count() == 0) {
    fParts.dialogs.Messages().Show(TMsgKind::Information,
                                   "The document is empty: there is nothing to print or export.",
                                   TMsgButtons::Ok);
    return std::nullopt;
  }
  // Runs before the selection is read, so the export that follows walks pages that already hold
  // what was typed in the pane.
  fParts.takeInPane();
  const TDocNode* selected = fParts.tree.Selected();
  TfrmPrintScope dialog(&fParts.dialogs.Owner(), caption, selected, fLastScope);
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) return std::nullopt;
  // Stored only after OK: a cancelled dialog leaves the earlier choice as the next default.
  fLastScope = dialog.Scope();
  switch (fLastScope) {
    case TPrintScope::Page:
      return nvd::TExportScope{selected, false};
    case TPrintScope::Subtree:
      return nvd::TExportScope{selected, true};
    case TPrintScope::Document:
      break;
  }
  // The whole document is a scope without a root, which sends Title on to the document's own
  // title.
  return nvd::TExportScope{};
}

// Tries the root node's caption, then the title property, then the file name. completeBaseName
// drops only the last suffix, so a file "plan.v2.ext" gives "plan.v2".
QString TPrintCommands::Title(const nvd::TExportScope& scope) const {
  if (scope.root) return text::FromAnsi(scope.root->Caption());
  QString title = text::FromAnsi(fParts.title());
  if (!title.isEmpty()) return title;
  if (fParts.fileName.empty()) return QStringLiteral("Untitled");
  return QFileInfo(text::PathFromSystem(fParts.fileName)).completeBaseName();
}

// The text passes through the stream as UTF-8: toStdString encodes the title and fromStdString
// decodes the exporter's output.
QString TPrintCommands::Html(const nvd::TExportScope& scope) const {
  std::ostringstream html;
  nvd::ExportHtml(fParts.tree, Title(scope).toStdString(), html, scope);
  return QString::fromStdString(html.str());
}

void TPrintCommands::mnuPrintClick() {
  if (const auto scope = AskScope(QStringLiteral("Print"))) Print(*scope);
}

// Asks for no scope, so fLastScope stays as it was. Nothing happens, and no message appears, when
// no node is selected or the selected one has no page.
void TPrintCommands::btnPrintClick() {
  fParts.takeInPane();
  const TDocNode* selected = fParts.tree.Selected();
  if (selected && selected->Page()) Print(nvd::TExportScope{selected, false});
}

void TPrintCommands::Print(const nvd::TExportScope& scope) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Title(scope));
  QPrintDialog dialog(&printer, &fParts.dialogs.Owner());
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) return;
  // Rendered only once the dialog is accepted, so cancelling costs no export.
  PrintHtml(Html(scope), printer);
  if (printer.printerState() == QPrinter::Error) ShowError(QStringLiteral("Printing failed."));
}

void TPrintCommands::mnuPrintPreviewClick() {
  const auto scope = AskScope(QStringLiteral("Print Preview"));
  if (!scope) return;
  // Rendered once and kept in a local: the preview asks for a repaint each time its page settings
  // change, and each repaint lays out this same string on the new page. The lambda holds it by
  // reference, which works because Run returns before the string goes away.
  const QString html = Html(*scope);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Title(*scope));
  QPrintPreviewDialog preview(&printer, &fParts.dialogs.Owner());
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                   [&html](QPrinter* device) { PrintHtml(html, *device); });
  fParts.dialogs.Run(preview);
}

void TPrintCommands::Export(TExportFormat format) {
  struct TKind {
    QString caption, suffix, filter;
  };
  const TKind kind = format == TExportFormat::Pdf
                         ? TKind{QStringLiteral("Export to PDF"), QStringLiteral("pdf"),
                                 QStringLiteral("PDF (*.pdf)")}
                     : format == TExportFormat::Html
                         ? TKind{QStringLiteral("Export to HTML"), QStringLiteral("html"),
                                 QStringLiteral("HTML (*.html *.htm)")}
                         : TKind{QStringLiteral("Export to Markdown"), QStringLiteral("md"),
                                 QStringLiteral("Markdown (*.md)")};
  const auto scope = AskScope(kind.caption);
  if (!scope) return;
  const QString path = AskExportFile(kind.caption, kind.suffix, kind.filter);
  if (path.isEmpty()) return;
  // An export must not replace the open document. Canonical paths resolve links and "..", so the
  // document is recognised under another spelling of its path too; an export file that does not
  // exist yet has an empty canonical path.
  if (!fParts.fileName.empty() &&
      QFileInfo(path).canonicalFilePath() ==
          QFileInfo(text::PathFromSystem(fParts.fileName)).canonicalFilePath()) {
    ShowError(QStringLiteral("%1 is the document itself; it is not overwritten.").arg(path));
    return;
  }
  switch (format) {
    case TExportFormat::Pdf:
      WriteExport(path, HtmlToPdf(Html(*scope), Title(*scope)));
      break;
    case TExportFormat::Markdown: {
      // The sink collects the pictures while the text is exported. They are written only after the
      // text file succeeded, so a failed text export creates no picture folder.
      nvd::TMarkdownPictures pictures(text::PathToSystem(path));
      std::ostringstream markdown;
      nvd::ExportMarkdown(fParts.tree, markdown, pictures.Sink(), *scope);
      if (WriteExport(path, QByteArray::fromStdString(markdown.str()))) WritePictures(pictures);
      break;
    }
    case TExportFormat::Html:
    case TExportFormat::Text:
      WriteExport(path, Html(*scope).toUtf8());
      break;
  }
}

QString TPrintCommands::AskExportFile(const QString& caption, const QString& suffix,
                                      const QString& filter) {
  const QString document = text::PathFromSystem(fParts.fileName);
  QFileDialog dialog(&fParts.dialogs.Owner(), caption);
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(suffix);
  dialog.setNameFilter(filter);
  dialog.setDirectory(StartFolder(document));
  // The proposed name is the document's with its last suffix exchanged: "plan.ext" is offered as
  // "plan.pdf" for a PDF.
  const QString stem =
      document.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(document).completeBaseName();
  dialog.selectFile(stem + QLatin1Char('.') + suffix);
  if (fParts.dialogs.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().first();
}

bool TPrintCommands::WriteExport(const QString& path, const QByteArray& bytes) const {
  // QSaveFile writes to a temporary file that takes the place of `path` only on commit. The &&
  // chain below stops at the first failure, and an existing file then stays as it was. Permissions
  // are narrowed before the write, so the bytes do not first lie there under wider ones.
  QSaveFile file(path);
  // The clear text of an encrypted document is not left readable by others.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       (!fParts.encrypted() || file.setPermissions(kPrivateFile)) &&
                       file.write(bytes) == bytes.size() && file.commit();
  // The two-argument arg() fills both markers in one pass, so a "%2" inside the file name is not
  // taken for a marker.
  if (!written) ShowError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  return written;
}

bool TPrintCommands::WritePictures(const nvd::TMarkdownPictures& pictures) const {
  if (pictures.Files().empty()) return true;
  const QString folder = text::PathFromSystem(pictures.Folder());
  if (!QDir().mkpath(folder)) {
    ShowError(QStringLiteral("Cannot create the folder %1.").arg(folder));
    return false;
  }
  // A folder needs the execute bit before its owner can reach the files in it, hence the addition
  // to the read and write bits.
  if (fParts.encrypted()) QFile::setPermissions(folder, kPrivateFile | QFileDevice::ExeOwner);
  for (const nvd::TMarkdownPictures::TFile& picture : pictures.Files()) {
    const QString path = folder + QLatin1Char('/') + text::PathFromSystem(picture.name);
    // WriteExport has already shown the error, so this only stops. Pictures written before the
    // failure stay in the folder.
    if (!WriteExport(path, QByteArray::fromStdString(picture.bytes))) return false;
  }
  return true;
}

void TPrintCommands::ShowError(const QString& text) const {
  fParts.dialogs.Messages().Show(TMsgKind::Error, text::ToAnsi(text), TMsgButtons::Ok);
}

}  // namespace nv
