/*
 * Runs the import and export of the page pane from the button click to the finished file or page.
 * Import goes through file dialog, confirmation and reading before it touches the pane, then fills
 * the document, marks it modified and commits the pane to its page. Export asks for a name, then
 * for the format, settles the final path and writes the bytes made from the pane's document. Both
 * stop quietly when the user cancels the file dialog and report a failed read or write in a
 * message box.
 */
#include "editor/gui/TPageFiles.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextEdit>

#include "editor/export/PageFile.h"
#include "editor/gui/RichTextDocument.h"
#include "settings/store/PosixFile.h"

namespace nv {
namespace {

// A loaded page is shown whole in the pane; larger files are refused with a message.
constexpr size_t kMaxImportBytes = size_t{256} << 20;

const char kImportQuestion[] =
    "Loading a file into the Memo will erase\r\nany text already in the memo. Continue?";
const char kExportQuestion[] =
    "Save the text in Rich Text Format\r\nor as plain text (no formatting).";

std::string SystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The one file chosen in `dialog`, or none when it was cancelled.
QString ChosenFile(const TDialogHost& dialogs, QFileDialog& dialog) {
  // A cancelled dialog gives an empty string, which both click handlers take as the sign to stop.
  if (dialogs.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

TPageFiles::TPageFiles(TPageFileParts parts)
    : fParts(std::move(parts)),
      fMemoOpen([this] { return MakeMemoOpen(); }),
      fSaveMemo([this] { return MakeSaveMemo(); }) {}

QFileDialog* TPageFiles::MakeMemoOpen() const {
  auto* dialog = new QFileDialog(&fParts.dialogs.Owner(), QStringLiteral("Import File Into Memo"));
  dialog->setObjectName(QStringLiteral("MemoOpen"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters(
      {QStringLiteral("All Files (*)"), QStringLiteral("Norvane Files (*.nvd)")});
  return dialog;
}

QFileDialog* TPageFiles::MakeSaveMemo() const {
  // No default extension and no question about replacing a file: the format, chosen after
  // the dialog, gives the extension, and ExportPath asks about the name it makes.
  auto* dialog = new QFileDialog(&fParts.dialogs.Owner(), QStringLiteral("Save Memo"));
  dialog->setObjectName(QStringLiteral("SaveMemo"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setNameFilters(
      {QStringLiteral("Rich Text Files (*.rtf)"), QStringLiteral("Text File (*.txt)")});
  return dialog;
}

void TPageFiles::btnOpenMemoClick() {
  // An item without a page has nowhere to keep what is loaded.
  if (fParts.Memo1.isReadOnly()) return;
  const QString chosen = ChosenFile(fParts.dialogs, *fMemoOpen);
  if (chosen.isEmpty()) return;
  if (Messages().Show(TMsgKind::Confirmation, kImportQuestion, TMsgButtons::OkCancel) !=
      TMsgResult::Ok) {
    return;
  }
  const std::string path = SystemPath(chosen);
  std::string error;
  const std::optional<std::string> bytes =
      ReadWholeFile(path, kMaxImportBytes, &error, fParts.files);
  // No bytes together with an empty error is taken as a missing file, so the message gets its own
  // wording here.
  if (!bytes) {
    if (error.empty()) error = path + " does not exist";
    Messages().Show(TMsgKind::Error, "The file was not loaded: " + error + ".", TMsgButtons::Ok);
    return;
  }
  // The pane's change binds it to the shown page.
  bool plain = false;
  // The reader is handed just the bytes, so neither the file's extension nor the chosen filter
  // affects whether it is read as RTF or plain text.
  rtf::TRichText text = exporting::ReadPageFile(*bytes, &plain);
  QTextDocument& doc = *fParts.Memo1.document();
  if (plain) {
    editor::FillDocumentWithPlainText(doc, std::move(text));
  } else {
    editor::FillDocument(doc, text);
  }
  // The pane must be filled before this point, because commitPage takes the page's new text from
  // it.
  fParts.markModified();
  fParts.commitPage();
}

std::string TPageFiles::ExportPath(const QString& chosen, bool rich) const {
  std::string path = SystemPath(chosen);
  // An extension that was typed stays, even if it belongs to the other format: "page" saved as RTF
  // becomes "page.rtf", while "page.rtf" saved as plain text remains "page.rtf".
  if (QFileInfo(chosen).suffix().isEmpty()) path += rich ? ".rtf" : ".txt";
  fs::TFileInfo info;
  // The check uses the completed name, since that is the file to be replaced. A path that cannot
  // be examined is passed on without a question, which leaves it to the write to report the
  // trouble.
  if (fParts.files.Stat(path, &info) != 0 || info.kind == fs::TFileKind::Missing) return path;
  const TMsgResult answer =
      Messages().Show(TMsgKind::Warning, path + " already exists.\r\nDo you want to replace it?",
                      TMsgButtons::YesNo);
  return answer == TMsgResult::Yes ? path : std::string();
}

void TPageFiles::btnMemoSaveClick() {
  const QString chosen = ChosenFile(fParts.dialogs, *fSaveMemo);
  if (chosen.isEmpty()) return;
  // The format has to be known before ExportPath runs, as it decides the extension.
  const bool rich = Messages().Show(TMsgKind::Information, kExportQuestion, TMsgButtons::YesNo) ==
                    TMsgResult::Yes;
  const std::string path = ExportPath(chosen, rich);
  if (path.empty()) return;
  const QTextDocument& doc = *fParts.Memo1.document();
  const std::string bytes =
      rich ? editor::DocumentToRtf(doc) : exporting::PagePlainText(editor::DocumentToRichText(doc));
  std::string error;
  if (!ReplaceFile(fParts.files.Resolve(path), bytes, &error, fParts.files)) {
    Messages().Show(TMsgKind::Error, "The memo was not saved: " + error + ".", TMsgButtons::Ok);
  }
}

}  // namespace nv
