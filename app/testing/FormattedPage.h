// A page given every attribute of the pane's tool bars and the Font dialog through the window's
// real controls, for the tests that save it, reopen it and hand it to other readers. The helpers
// report failures as text, so that Qt Test and GoogleTest programs can use them alike.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include "app/testing/TMainWindowHarness.h"
#include "editor/gui/TfrmFont.h"
#include "editor/rtf/PlainText.h"
#include "editor/rtf/RichText.h"

namespace nv::testing {

// The page's paragraphs, one a line: what each word is given is named by the word.
inline const QStringList kFormattedParagraphs = {
    QStringLiteral("Bold Italic Underline plain"), QStringLiteral("Red Large Face Struck centred"),
    QStringLiteral("Right aligned"), QStringLiteral("Bulleted point")};

// An installed face for the font box to give, other than the pane's default.
inline QString FaceForFormatting() {
  const QStringList families = QFontDatabase::families();
  return families.contains(QStringLiteral("DejaVu Serif")) ? QStringLiteral("DejaVu Serif")
                                                           : families.value(families.size() - 1);
}

// Selects the first occurrence of `word` in the pane; false when there is none.
inline bool SelectWord(QTextEdit& memo, const QString& word) {
  const QTextCursor found = memo.document()->find(word);
  if (found.isNull()) return false;
  memo.setTextCursor(found);
  return true;
}

// Runs the Font dialog from the Edit menu with `choose` applied to it, and confirms it.
inline bool ChooseInFontDialog(TMainWindowHarness& h, std::function<void(TfrmFont&)> choose) {
  bool ran = false;
  h.Runner().Then([&ran, choose](QDialog& dialog) {
    auto* font = qobject_cast<TfrmFont*>(&dialog);
    if (!font) return int(QDialog::Rejected);
    choose(*font);
    ran = true;
    return int(QDialog::Accepted);
  });
  return h.Trigger("mnuFont") && ran;
}

// Types kFormattedParagraphs into the pane of the item shown in `h` and formats them through
// the controls: bold, italic and underline from the tool bar, red and strike-out from the Font
// dialog, 20 points from the size box, the face `face` from the font box, the second paragraph
// centred, the third right-aligned, the fourth bulleted. Returns what failed, or an empty text.
inline QString FormatEveryAttribute(TMainWindowHarness& h, const QString& face) {
  auto& memo = *h.Control<QTextEdit>("Memo1");
  memo.setFocus();
  for (qsizetype i = 0; i < kFormattedParagraphs.size(); ++i) {
    if (i > 0) QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, kFormattedParagraphs[i]);
  }
  if (memo.toPlainText() != kFormattedParagraphs.join(QChar('\n')))
    return QStringLiteral("typed: ") + memo.toPlainText();

  for (auto [word, button] :
       {std::pair{"Bold", "btnBold"}, {"Italic", "btnItalic"}, {"Underline", "btnUnderline"}}) {
    if (!SelectWord(memo, QString::fromLatin1(word)) || !ClickTool(h, button))
      return QString::fromLatin1(button);
  }
  if (!SelectWord(memo, QStringLiteral("Red")) || !ChooseInFontDialog(h, [](TfrmFont& font) {
        auto* colour = font.findChild<QComboBox*>(QStringLiteral("cmbColour"));
        colour->setCurrentIndex(colour->findText(QStringLiteral("Red")));
      }))
    return QStringLiteral("colour");
  if (!SelectWord(memo, QStringLiteral("Struck")) || !ChooseInFontDialog(h, [](TfrmFont& font) {
        QFont struck = font.SelectedFont();
        struck.setStrikeOut(true);
        font.SetFont(struck);
      }))
    return QStringLiteral("strike-out");

  if (!SelectWord(memo, QStringLiteral("Large"))) return QStringLiteral("size");
  QLineEdit* size = h.Control<QSpinBox>("ctlFontSize")->findChild<QLineEdit*>();
  size->selectAll();
  QTest::keyClicks(size, QStringLiteral("20"));

  if (!SelectWord(memo, QStringLiteral("Face"))) return QStringLiteral("face");
  QLineEdit* faceText = h.Control<QComboBox>("cmbFont")->lineEdit();
  faceText->selectAll();
  QTest::keyClicks(faceText, face);
  QTest::keyClick(faceText, Qt::Key_Return);

  for (auto [word, button] :
       {std::pair{"centred", "btnCentre"}, {"Right", "btnRight"}, {"Bulleted", "btnBullet"}}) {
    if (!SelectWord(memo, QString::fromLatin1(word)) || !ClickTool(h, button))
      return QString::fromLatin1(button);
  }
  return {};
}

// What of the text and formatting that FormatEveryAttribute gives `face` is missing from `page`,
// or an empty text.
inline QString MissingFormatting(const rtf::TRichText& page, const QString& face) {
  const std::string expected = kFormattedParagraphs.join(QChar('\n')).toStdString() + "\n";
  if (rtf::PlainText(page) != expected) return QStringLiteral("text");
  const auto formatOf = [&page](const std::string& word) -> const rtf::TCharFormat* {
    for (const rtf::TParagraph& paragraph : page.paragraphs)
      for (const rtf::TRun& run : paragraph.runs)
        if (run.text.find(word) != std::string::npos) return &run.format;
    return nullptr;
  };
  const auto plain = [](const rtf::TCharFormat& f) {
    return !f.bold && !f.italic && !f.underline && !f.strikeOut && !f.colour;
  };
  const std::string faceName = face.toStdString();
  const std::pair<std::string, std::function<bool(const rtf::TCharFormat&)>> checks[] = {
      {"Bold", [](const rtf::TCharFormat& f) { return f.bold && !f.italic && !f.underline; }},
      {"Italic", [](const rtf::TCharFormat& f) { return f.italic && !f.bold && !f.underline; }},
      {"Underline", [](const rtf::TCharFormat& f) { return f.underline && !f.bold && !f.italic; }},
      {"plain", plain},
      {"Red",
       [](const rtf::TCharFormat& f) {
         return f.colour == rtf::TColour{255, 0, 0};
       }},
      {"Large", [](const rtf::TCharFormat& f) { return f.sizeHalfPoints == 40; }},
      {"Face", [faceName](const rtf::TCharFormat& f) { return f.fontName == faceName; }},
      {"Struck", [](const rtf::TCharFormat& f) { return f.strikeOut && !f.colour; }},
  };
  for (const auto& [word, holds] : checks) {
    const rtf::TCharFormat* format = formatOf(word);
    if (!format || !holds(*format)) return QString::fromStdString(word);
  }
  const std::vector<rtf::TParagraph>& p = page.paragraphs;
  if (p.size() != 4) return QStringLiteral("paragraphs");
  if (p[0].format.alignment != rtf::TAlignment::Left || p[0].format.bullet)
    return QStringLiteral("first paragraph");
  if (p[1].format.alignment != rtf::TAlignment::Centre) return QStringLiteral("centred");
  if (p[2].format.alignment != rtf::TAlignment::Right) return QStringLiteral("right");
  if (!p[3].format.bullet || p[2].format.bullet) return QStringLiteral("bullet");
  return {};
}

}  // namespace nv::testing
