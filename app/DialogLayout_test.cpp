// The window's fixed dialogs as a person sees them: no text cut off in the platform's font, and
// the frame of a dialog that cannot be resized has no minimise or maximise buttons.
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include "app/TGuardedApplication.h"
#include "app/testing/TMainWindowHarness.h"

using namespace nv;
using nv::testing::TMainWindowHarness;

namespace {

// The controls of `dialog` placed at fixed positions whose text does not fit their place.
QStringList ClippedTexts(QDialog& dialog) {
  QStringList clipped;
  for (QWidget* control : dialog.findChildren<QWidget*>()) {
    QString text;
    QSize needed;
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap()) {
      text = label->text();
      needed = label->sizeHint();
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      // A push button's hint holds a minimum width of the style; its text needs less.
      text = button->text();
      const QFontMetrics metrics(button->font());
      needed = QSize(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
    } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
      text = box->text();
      needed = box->sizeHint();
    }
    QWidget* parent = control->parentWidget();
    if (text.isEmpty() || (parent && parent->layout() && parent->layout()->indexOf(control) >= 0))
      continue;
    if (needed.width() > control->width() || needed.height() > control->height())
      clipped << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                     .arg(control->objectName(), text)
                     .arg(needed.width())
                     .arg(needed.height())
                     .arg(control->width())
                     .arg(control->height());
  }
  return clipped;
}

}  // namespace

class DialogLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void fixedDialogsShowAllTheirTextAndOnlyAClosingButton() {
    const char* commands[] = {"mnuDocumentProperties",
                              "ChangePassword1",
                              "mnuNewProject",
                              "mnuNewItem",
                              "mnuOptions",
                              "mnuAbout",
                              "mnuPrint"};
    for (const char* command : commands) {
      TMainWindowHarness h;
      h.Window().SetDocumentName(QStringLiteral("/nowhere/notes.nvd"));
      TDocTree& tree = h.Window().Tree();
      tree.Select(tree.AddProjectNode("P"));
      h.Control<QTreeView>("TV1")->setFocus();
      QStringList clipped;
      Qt::WindowFlags flags;
      bool fixed = false;
      h.Runner().Then([&](QDialog& dialog) {
        dialog.show();
        clipped = ClippedTexts(dialog);
        flags = dialog.windowFlags();
        fixed = dialog.minimumSize() == dialog.maximumSize();
        return int(QDialog::Rejected);
      });
      QVERIFY2(h.Trigger(command), command);
      QVERIFY2(h.Runner().Done(), command);
      QVERIFY2(clipped.isEmpty(), qPrintable(command + QStringLiteral(": ") + clipped.join("; ")));
      QVERIFY2(fixed, command);
      QVERIFY2(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)), command);
    }
  }
};

int main(int argc, char** argv) {
  TGuardedApplication app(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  DialogLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "DialogLayout_test.moc"
