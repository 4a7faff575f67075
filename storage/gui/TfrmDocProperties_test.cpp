#include "storage/gui/TfrmDocProperties.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/gui/testing/TScriptedRunner.h"

using namespace nv;
using nv::testing::TMainWindowHarness;

class TfrmDocPropertiesTest : public QObject {
  Q_OBJECT

 private:
  static void Fill(TSummaryInformation& s) {
    s.SetTitle("Title \xE9");  // Windows-1252
    s.SetAuthor("Ann");
    s.SetSubject("Sub");
    s.SetKeyWords("k1 k2");
    s.SetComments("line 1\r\nline 2");
    s.SetTemplate("kept");
  }

 private slots:
  void isEnabledOnlyWhileTheDocumentIsNamed() {
    TMainWindowHarness h;
    QVERIFY(!h.Trigger("mnuDocumentProperties"));
    QCOMPARE(h.Runner().Runs(), 0);
  }

  void showsTheValuesAndOkCopiesThemBackAndMarksModified() {
    TMainWindowHarness h;
    Fill(h.Window().SummaryInfo());
    h.Control<QAction>("mnuDocumentProperties")->setEnabled(true);
    QString shownTitle, shownComments;
    h.Runner().Then([&](QDialog& dialog) {
      auto* form = qobject_cast<TfrmDocProperties*>(&dialog);
      if (!form) return -1;
      shownTitle = form->ctlTitle->text();
      shownComments = form->Memo1->toPlainText();
      form->ctlAuthor->setText(QString::fromUtf8("Zoë"));
      form->Memo1->setPlainText("new\nlines");
      form->btnOK->click();
      return form->result();
    });
    QVERIFY(h.Trigger("mnuDocumentProperties"));
    QCOMPARE(shownTitle, QString::fromUtf8("Title é"));
    QCOMPARE(shownComments, QStringLiteral("line 1\nline 2"));
    const TSummaryInformation& s = h.Window().SummaryInfo();
    QCOMPARE(s.Author(), std::string("Zo\xEB"));
    QCOMPARE(s.Comments(), std::string("new\r\nlines"));
    QCOMPARE(s.Title(), std::string("Title \xE9"));
    QCOMPARE(s.Template(), std::string("kept"));
    QVERIFY(h.Window().Modified());
  }

  void okWithUnchangedFieldsStillMarksModified() {
    TMainWindowHarness h;
    h.Control<QAction>("mnuDocumentProperties")->setEnabled(true);
    h.Runner().Then([](QDialog& dialog) {
      qobject_cast<TfrmDocProperties*>(&dialog)->btnOK->click();
      return dialog.result();
    });
    QVERIFY(h.Trigger("mnuDocumentProperties"));
    QVERIFY(h.Window().Modified());
  }

  void cancelAndEscapeChangeNothing() {
    for (bool escape : {false, true}) {
      TMainWindowHarness h;
      Fill(h.Window().SummaryInfo());
      h.Control<QAction>("mnuDocumentProperties")->setEnabled(true);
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
      QVERIFY(h.Trigger("mnuDocumentProperties"));
      QCOMPARE(h.Window().SummaryInfo().Title(), std::string("Title \xE9"));
      QVERIFY(!h.Window().Modified());
    }
  }

  void placesItsControlsAsDesigned() {
    TSummaryInformation s;
    TfrmDocProperties form(nullptr, s, {});
    QCOMPARE(form.size(), QSize(362, 275));
    QCOMPARE(form.windowTitle(), QStringLiteral("Document Properties"));
    QCOMPARE(form.ctlTitle->geometry(), QRect(70, 8, 270, 21));
    QCOMPARE(form.Memo1->geometry(), QRect(70, 138, 270, 89));
    QCOMPARE(form.btnOK->geometry(), QRect(91, 240, 75, 25));
    QCOMPARE(form.btnCancel->geometry(), QRect(195, 240, 75, 25));
    QVERIFY(form.btnOK->isDefault());
  }
};

QTEST_MAIN(TfrmDocPropertiesTest)
#include "TfrmDocProperties_test.moc"
