/*
 * Tests the properties dialog mostly through the menu command that opens it. A scripted runner
 * receives the dialog in a lambda, which plays the user by reading fields, typing and clicking,
 * and returns the dialog's result. Afterwards each test checks the summary and the modified flag
 * held by the harness. The layout test builds the form directly and compares geometry.
 */
#include "storage/gui/TfrmDocProperties.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "platform/msgbox/TScriptedMessageBox.h"
#include "platform/widgets/testing/TScriptedRunner.h"
#include "storage/gui/TDocPropertiesCommand.h"
#include "storage/summary/TSummaryInformation.h"

using namespace nv;
using nv::testing::TScriptedRunner;

namespace {

// The command over a window of its own, with the summary it edits and the modified flag.
struct TCommandHarness {
  QWidget window;
  TScriptedRunner runner;
  TScriptedMessageBox messages;
  // Built from the three members above and used by the command below, so the declaration order
  // matters.
  TDialogHost dialogs{window, runner, messages};
  TSummaryInformation summary;
  bool modified = false;
  TDocPropertiesCommand command{dialogs, summary, [this] { modified = true; }};

  TScriptedRunner& Runner() { return runner; }
};

}  // namespace

class TfrmDocPropertiesTest : public QObject {
  Q_OBJECT

 private:
  static void Fill(TSummaryInformation& s) {
    s.SetTitle("Title \xE9");  // Windows-1252
    s.SetAuthor("Ann");
    s.SetSubject("Sub");
    s.SetKeyWords("k1 k2");
    s.SetComments("line 1\r\nline 2");
    // The dialog has no field for this value, so it must survive OK untouched.
    s.SetTemplate("kept");
  }

 private slots:
  void showsTheValuesAndOkCopiesThemBackAndMarksModified() {
    TCommandHarness h;
    Fill(h.summary);
    QString shownTitle, shownComments;
    h.Runner().Then([&](QDialog& dialog) {
      auto* form = qobject_cast<TfrmDocProperties*>(&dialog);
      // On a wrong dialog type the shown strings stay empty, and the comparisons below fail.
      if (!form) return -1;
      shownTitle = form->ctlTitle->text();
      shownComments = form->Memo1->toPlainText();
      form->ctlAuthor->setText(QString::fromUtf8("Zoë"));
      form->Memo1->setPlainText("new\nlines");
      form->btnOK->click();
      return form->result();
    });
    h.command.mnuDocumentPropertiesClick();
    QCOMPARE(shownTitle, QString::fromUtf8("Title é"));
    QCOMPARE(shownComments, QStringLiteral("line 1\nline 2"));
    const TSummaryInformation& s = h.summary;
    // The typed ë comes back as the single byte 0xEB, not as its two UTF-8 bytes.
    QCOMPARE(s.Author(), std::string("Zo\xEB"));
    QCOMPARE(s.Comments(), std::string("new\r\nlines"));
    QCOMPARE(s.Title(), std::string("Title \xE9"));
    QCOMPARE(s.Template(), std::string("kept"));
    QVERIFY(h.modified);
  }

  void okWithUnchangedFieldsStillMarksModified() {
    TCommandHarness h;
    h.Runner().Then([](QDialog& dialog) {
      // Nothing was typed, yet OK must set the flag, as btnOKClick does not compare old and new
      // values.
      qobject_cast<TfrmDocProperties*>(&dialog)->btnOK->click();
      return dialog.result();
    });
    h.command.mnuDocumentPropertiesClick();
    QVERIFY(h.modified);
  }

  void cancelAndEscapeChangeNothing() {
    for (bool escape : {false, true}) {
      TCommandHarness h;
      Fill(h.summary);
      h.Runner().Then([escape](QDialog& dialog) {
        auto* form = qobject_cast<TfrmDocProperties*>(&dialog);
        form->ctlTitle->setText("changed");
        if (escape) {
          form->show();
          QTest::keyClick(form, Qt::Key_Escape);
        } else {
          form->btnCancel->click();
        }
        return form->result();
      });
      h.command.mnuDocumentPropertiesClick();
      QCOMPARE(h.summary.Title(), std::string("Title \xE9"));
      QVERIFY(!h.modified);
    }
  }

  // The designed rows and sizes, with the label column as wide as its widest label needs.
  void placesItsControlsAsDesigned() {
    TSummaryInformation s;
    TfrmDocProperties form(nullptr, s, {});
    QCOMPARE(form.height(), 275);
    QCOMPARE(form.windowTitle(), QStringLiteral("Document Properties"));
    const int left = form.ctlTitle->x();
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"}) {
      auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
      QVERIFY2(label->sizeHint().width() <= label->width(), name);
      // QRect::right() is x + width - 1, hence the + 1 where button edges are measured below.
      QVERIFY2(label->geometry().right() < left, name);
    }
    QCOMPARE(form.ctlTitle->geometry(), QRect(left, 8, 270, 21));
    QCOMPARE(form.Memo1->geometry(), QRect(left, 138, 270, 89));
    QCOMPARE(form.width(), left + 270 + 22);
    QCOMPARE(form.btnOK->geometry().size(), QSize(75, 25));
    QCOMPARE(form.btnOK->y(), 240);
    // The buttons sit centred, 29 pixels apart.
    QCOMPARE(form.btnCancel->x() - form.btnOK->geometry().right() - 1, 29);
    // Halving an odd remainder loses a pixel: a width of 362 leaves 91 on the left and 92 on the
    // right.
    QVERIFY(qAbs(form.btnOK->x() + form.btnCancel->geometry().right() + 1 - form.width()) <= 1);
    QVERIFY(form.btnOK->isDefault());
  }
};

QTEST_MAIN(TfrmDocPropertiesTest)
#include "TfrmDocProperties_test.moc"
