// Loading a file into the page pane and saving the pane's content to a file, as RTF or as
// plain text: the pane tools btnOpenMemo and btnMemoSave with their dialogs and questions.
#pragma once

#include <QString>
#include <functional>

#include "platform/fs/FileSystem.h"
#include "platform/widgets/TDialogHost.h"
#include "platform/widgets/TLazyDialog.h"

class QFileDialog;
class QTextEdit;

namespace nv {

struct TPageFileParts {
  const TDialogHost& dialogs;  // its owner owns the two file dialogs, made when first used
  QTextEdit& Memo1;
  fs::TFileSystem& files;
  std::function<void()> markModified;
  // Takes the pane's text into its page.
  std::function<void()> commitPage;
};

class TPageFiles {
 public:
  explicit TPageFiles(TPageFileParts parts);
  TPageFiles(const TPageFiles&) = delete;  // its dialogs are made for this object
  TPageFiles& operator=(const TPageFiles&) = delete;

  // Replaces the pane's content by a file chosen in MemoOpen, read as RTF or as plain text,
  // after the user confirmed; the page holds it at once. A file that cannot be read is
  // reported and changes nothing.
  void btnOpenMemoClick();
  // Writes the pane's content to a file chosen in SaveMemo, as RTF or as plain text as the
  // user answers; a name typed without an extension gets the one of that format. The file is
  // replaced only by a complete new one; the document is not changed.
  void btnMemoSaveClick();

 private:
  TMessageBox& Messages() const { return fParts.dialogs.Messages(); }
  // The file the export writes: `chosen`, with the format's extension when it has none;
  // empty when a file of that name exists and the user does not want it replaced.
  std::string ExportPath(const QString& chosen, bool rich) const;

  QFileDialog* MakeMemoOpen() const;
  QFileDialog* MakeSaveMemo() const;

  TPageFileParts fParts;
  TLazyDialog<QFileDialog> fMemoOpen;
  TLazyDialog<QFileDialog> fSaveMemo;
};

}  // namespace nv
