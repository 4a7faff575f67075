// File > Print, Print Preview and Export in the window: what is chosen reaches the printer or
// the file, in order, with its pictures.
#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

#include "app/TGuardedApplication.h"
#include "app/testing/TMainWindowHarness.h"

using namespace nv;
using nv::testing::TMainWindowHarness;
using nv::testing::TScriptedRunner;

namespace {

// A picture of 3 x 2 pixels as PNG bytes.
QByteArray PngPicture() {
  // The same bytes go into LetterPage and are compared with what the HTML and Markdown exports
  // write, so two calls must give identical output.
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// A page of three paragraphs, a picture between the first two.
std::unique_ptr<TPage> LetterPage() {
  // The picture's hex digits sit in a \pict group whose \picw3 and \pich2 match the 3 x 2 pixels
  // of PngPicture. With a \par on either side, the picture is a paragraph of its own between
  // "First line" and "Second line".
  const QByteArray rtf = "{\\rtf1\\ansi First line\\par{\\pict\\pngblip\\picw3\\pich2 " +
                         PngPicture().toHex() + "}\\par Second line\\par Third line\\par}";
  return std::make_unique<TPage>(std::vector<std::string>{rtf.toStdString()});
}

// The whole text becomes the page's single string, without RTF markup.
std::unique_ptr<TPage> TextPage(const char* text) {
  return std::make_unique<TPage>(std::vector<std::string>{text});
}

// Chooses the option named `option` of the scope dialog.
TScriptedRunner::Step ChooseScope(const char* option) {
  // The step runs later, when the dialog opens, and holds only the pointer, so `option` must still
  // be valid then. The callers pass string literals.
  return [option](QDialog& dialog) {
    auto* button = dialog.findChild<QRadioButton*>(QString::fromLatin1(option));
    // A missing or disabled option rejects the dialog instead of falling back to another scope, so
    // the mistake shows up as missing output.
    if (!button || !button->isEnabled()) return int(QDialog::Rejected);
    button->setChecked(true);
    return int(QDialog::Accepted);
  };
}

// Answers a file dialog with `path`. The step itself only selects the file and returns the result;
// it does not click the dialog's button.
TScriptedRunner::Step ChooseFile(const QString& path) {
  return [path](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return int(QDialog::Rejected);
    files->selectFile(path);
    return int(QDialog::Accepted);
  };
}

// The print dialog's printer writes into `pdf`.
TScriptedRunner::Step PrintInto(const QString& pdf) {
  return [pdf](QDialog& dialog) {
    auto* print = qobject_cast<QPrintDialog*>(&dialog);
    if (!print) return int(QDialog::Rejected);
    // A file name ending in .pdf makes QPrinter write a PDF to that file instead of sending the
    // job to a printer, so `pdf` should keep that suffix.
    print->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  };
}

// Gives the program's standard output, or a null string if it does not start, takes longer than 30
// seconds or exits with a code other than 0. A missing tool therefore looks like empty output, and
// the comparison in the test fails.
QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of a PDF's text, without blank lines and page numbers, ligatures spelled out.
QStringList PdfLines(const QString& pdf) {
  // The final "-" sends the text to standard output, where Run picks it up, rather than to a file
  // beside the PDF.
  QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"});
  text.replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl"));
  QStringList lines;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // pdftotext ends each page with a form feed, which lands in front of the next page's first
    // line. After the last page it stands alone, becomes empty here and is dropped.
    line = line.remove(QLatin1Char('\f')).trimmed();
    // Only a line made up wholly of digits counts as a page number. A test text such as "42" would
    // vanish too, so the pages' texts must contain something else.
    if (!line.isEmpty() && !QRegularExpression(QStringLiteral("^\\d+$")).match(line).hasMatch())
      lines << line;
  }
  return lines;
}

int PdfImages(const QString& pdf) {
  const QStringList rows = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                               .split('\n', Qt::SkipEmptyParts);
  // With one picture the list has three rows, which gives 1. Empty output from a failed run gives
  // 0, not -2.
  return rows.size() > 2 ? int(rows.size()) - 2 : 0;  // two header rows
}

// A file that cannot be opened reads as empty, which fails the comparisons with known contents.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each test opens a window of its own, queues the answers to the coming dialogs in the order they
// will appear, triggers the command and then examines the file or the messages. The answers must
// be queued first because the dialogs run while the command does. The tests share one scratch
// directory, so each uses file names of its own.
class PrintExportTest : public QObject {
  Q_OBJECT

  //   Home
  //     Letter      three paragraphs and a picture (selected)
  //       Child     "Below the letter"
  //   Work
  //     Plan        "Plan text"
  void Fill(TMainWindowHarness& h) {
    TDocTree& tree = h.Window().Tree();
    // The order of creation matters: tests reach Home as Child(0) and Plan as Child(1)->Child(0).
    TDocNode* home = tree.AddProjectNode("Home");
    TDocNode* letter = tree.AddItemNode("Letter", home, LetterPage());
    tree.AddItemNode("Child", letter, TextPage("Below the letter"));
    tree.AddItemNode("Plan", tree.AddProjectNode("Work"), TextPage("Plan text"));
    // Letter is what the page and subtree scopes start from, and what the pane shows when a test
    // types into it without selecting another node.
    tree.Select(letter);
  }

  // Deletes itself and the exported files when the test object goes at the end of main.
  QTemporaryDir fScratch;

 private slots:
  void printingGivesTheChosenPagesTextInOrder() {
    // A node's caption is printed as a line above its text, so each expected list starts with the
    // caption.
    const QStringList letter = {"Letter", "First line", "Second line", "Third line"};
    const QStringList child = {"Child", "Below the letter"};
    const std::pair<const char*, QStringList> cases[] = {
        {"optPage", letter},
        {"optSubtree", letter + child},
        {"optDocument",
         QStringList{"Home"} + letter + child + QStringList{"Work", "Plan", "Plan text"}},
    };
    // A new window for each scope keeps the choice and the queued answers of one case out of the
    // next.
    for (const auto& [option, expected] : cases) {
      TMainWindowHarness h;
      Fill(h);
      const QString pdf = fScratch.filePath(QStringLiteral("%1.pdf").arg(option));
      // The scope is asked before the print dialog opens, so the two answers must be queued in
      // this order.
      h.Runner().Then(ChooseScope(option));
      h.Runner().Then(PrintInto(pdf));
      QVERIFY(h.Trigger("mnuPrint"));
      QVERIFY(h.Runner().Done());
      QCOMPARE(PdfLines(pdf), expected);
      // Only Letter has a picture and each of the three scopes includes Letter, so the count is 1
      // in every case.
      QCOMPARE(PdfImages(pdf), 1);
    }
  }

  // What the pane holds, also when not yet taken into its page, is what is printed.
  void printingTakesInThePanesEdits() {
    TMainWindowHarness h;
    Fill(h);
    h.Window().Tree().Select(h.Window().Tree().Child(1)->Child(0));
    auto* memo = h.Window().findChild<QTextEdit*>(QStringLiteral("Memo1"));
    memo->setFocus();
    // The cursor is not moved first: the expected "Plan text and more" needs the pane to have it
    // at the end of the text once Plan is selected. Nothing is saved or selected between typing
    // and printing.
    QTest::keyClicks(memo, " and more");
    const QString pdf = fScratch.filePath(QStringLiteral("edited.pdf"));
    h.Runner().Then(ChooseScope("optPage"));
    h.Runner().Then(PrintInto(pdf));
    QVERIFY(h.Trigger("mnuPrint"));
    QCOMPARE(PdfLines(pdf), (QStringList{"Plan", "Plan text and more"}));
  }

  // The pane tool bar's Print asks no scope: the shown page, with the pane's edits, is printed.
  void printButtonPrintsTheShownPage() {
    TMainWindowHarness h;
    Fill(h);
    auto* memo = h.Window().findChild<QTextEdit*>(QStringLiteral("Memo1"));
    memo->setFocus();
    // Puts the typed text after "Third line", the last paragraph, which then reads "Third line
    // too".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " too");
    const QString pdf = fScratch.filePath(QStringLiteral("button.pdf"));
    // Only the print dialog is answered. A scope dialog would get this step instead, which rejects
    // anything that is not a QPrintDialog.
    h.Runner().Then(PrintInto(pdf));
    QVERIFY(nv::testing::ClickTool(h, "btnPrint"));
    QVERIFY(h.Runner().Done());
    QCOMPARE(PdfLines(pdf), (QStringList{"Letter", "First line", "Second line", "Third line too"}));
    QCOMPARE(PdfImages(pdf), 1);

    // Cancelling the print dialog prints nothing.
    QFile::remove(pdf);
    h.Runner().Then([](QDialog&) { return int(QDialog::Rejected); });
    QVERIFY(nv::testing::ClickTool(h, "btnPrint"));
    QVERIFY(h.Runner().Done());
    // This tells something only because the file of the first print was removed above.
    QVERIFY(!QFile::exists(pdf));
  }

  void previewShowsThePages() {
    TMainWindowHarness h;
    Fill(h);
    int pages = 0;
    h.Runner().Then(ChooseScope("optDocument"));
    h.Runner().Then([&pages](QDialog& dialog) {
      auto* preview = dialog.findChild<QPrintPreviewWidget*>();
      if (!preview) return int(QDialog::Rejected);
      // Lays the pages out at once, so that the count is ready before the step closes the dialog.
      preview->updatePreview();
      pages = preview->pageCount();
      return int(QDialog::Rejected);
    });
    QVERIFY(h.Trigger("mnuPrintPreview"));
    QVERIFY(h.Runner().Done());
    // The whole document is ten short lines and a tiny picture, which fit on one page. If the
    // preview widget were not found, the count would still be 0.
    QCOMPARE(pages, 1);
  }

  // One file that holds its pictures: a reader of HTML finds each one in the file itself.
  void htmlExportCarriesItsPictures() {
    TMainWindowHarness h;
    Fill(h);
    const QString path = fScratch.filePath(QStringLiteral("letter.html"));
    h.Runner().Then(ChooseScope("optPage"));
    h.Runner().Then(ChooseFile(path));
    QVERIFY(h.Trigger("mnuExportHtml"));
    QVERIFY(h.Runner().Done());
    const QString html = QString::fromUtf8(ReadAll(path));
    const auto image =
        QRegularExpression(QStringLiteral("<img [^>]*src=\"(data:image/png;base64,([^\"]+))\""))
            .match(html);
    QVERIFY2(image.hasMatch(), qPrintable(html));
    // The second capture is the base64 text alone. Decoded, it must equal the original PNG byte
    // for byte, so a picture encoded anew could fail here.
    QCOMPARE(QByteArray::fromBase64(image.captured(2).toLatin1()), PngPicture());
    QTextDocument shown;
    shown.setHtml(html);
    // The first capture is the whole data URI, the name under which the document looks the picture
    // up. A size of 3 x 2 shows that the picture also decodes.
    const QVariant picture = shown.resource(QTextDocument::ImageResource, QUrl(image.captured(1)));
    QCOMPARE(picture.value<QImage>().size(), QSize(3, 2));
    QVERIFY(html.indexOf("First line") < html.indexOf("<img") &&
            html.indexOf("<img") < html.indexOf("Second line"));
  }

  void markdownExportWritesItsPicturesBesideIt() {
    TMainWindowHarness h;
    Fill(h);
    const QString path = fScratch.filePath(QStringLiteral("notes.md"));
    h.Runner().Then(ChooseScope("optSubtree"));
    h.Runner().Then(ChooseFile(path));
    QVERIFY(h.Trigger("mnuExportMarkdown"));
    const QString markdown = QString::fromUtf8(ReadAll(path));
    // Heading levels count from the chosen node: Letter gets one # and its Child two, though
    // Letter itself lies below Home.
    QVERIFY2(markdown.startsWith("# Letter\n\nFirst line\n"), qPrintable(markdown));
    // The folder takes its name from the exported file, so notes.md gives notes-pictures. The link
    // is relative, and the angle brackets let such a path contain spaces.
    QVERIFY2(markdown.contains("](<notes-pictures/picture-1.png>)"), qPrintable(markdown));
    QVERIFY(markdown.contains("## Child\n\nBelow the letter\n"));
    QCOMPARE(ReadAll(fScratch.filePath("notes-pictures/picture-1.png")), PngPicture());
  }

  void pdfExportOfAnEncryptedDocumentIsTheUsersOnly() {
    TMainWindowHarness h;
    Fill(h);
    h.Control<QCheckBox>("chkEncrypt")->setChecked(true);
    const QString path = fScratch.filePath(QStringLiteral("private.pdf"));
    h.Runner().Then(ChooseScope("optDocument"));
    h.Runner().Then(ChooseFile(path));
    QVERIFY(h.Trigger("mnuExportPdf"));
    // pdftotext reads the file without a password: the PDF's content stays readable, and the file
    // permissions below are what limits access.
    QCOMPARE(PdfLines(path).first(), QStringLiteral("Home"));
    // QFile::permissions also reports the current user's own rights in separate bits. The mask
    // leaves only owner, group and others, so the result can be compared with read and write for
    // the owner.
    const QFileDevice::Permissions everyone =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  void anExportNeverReplacesTheDocument() {
    TMainWindowHarness h;
    Fill(h);
    const QString document = fScratch.filePath(QStringLiteral("doc.nvd"));
    QFile file(document);
    // The content need not be a real document, since only its eight bytes are compared afterwards.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("document") == 8);
    file.close();
    h.Window().SetDocumentName(document);
    h.Runner().Then(ChooseScope("optDocument"));
    h.Runner().Then(ChooseFile(document));
    // Answers the refusal, which comes after the file dialog because only then is the chosen path
    // known.
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(h.Trigger("mnuExportHtml"));
    QCOMPARE(ReadAll(document), QByteArray("document"));
    // value(0) gives an empty string when there was no message, so the check fails instead of
    // reading past the end of the list.
    QVERIFY(h.Runner().Messages().value(0).contains("is the document itself"));
  }

  void anEmptyDocumentHasNothingToPrint() {
    TMainWindowHarness h;
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(h.Trigger("mnuPrint"));
    QCOMPARE(h.Runner().Messages(),
             QStringList{"The document is empty: there is nothing to print or export."});
    // One run leaves room for the message alone: no scope or print dialog came before or after it.
    QCOMPARE(h.Runner().Runs(), 1);
  }

  // Only what is selected can be chosen; the choice of the last time is offered again.
  void theScopeOffersWhatIsSelected() {
    TMainWindowHarness h;
    Fill(h);
    // Home is a project node, added without a page, so the single page option has nothing to
    // print.
    h.Window().Tree().Select(h.Window().Tree().Child(0));
    QStringList enabled;
    h.Runner().Then([&enabled](QDialog& dialog) {
      // The names are collected in the order in which the dialog holds its buttons, and the
      // comparison below depends on that order.
      for (auto* option : dialog.findChildren<QRadioButton*>())
        if (option->isEnabled()) enabled << option->objectName();
      return int(QDialog::Rejected);
    });
    QVERIFY(h.Trigger("mnuPrint"));
    QCOMPARE(enabled, (QStringList{"optSubtree", "optDocument"}));
  }
};

int main(int argc, char** argv) {
  // Written out instead of QTEST_MAIN so that the tests run under this application class. It must
  // exist before a test creates the first widget.
  TGuardedApplication app(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  PrintExportTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "PrintExport_test.moc"
