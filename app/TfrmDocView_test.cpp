/*
 * Drives a real main window through TMainWindowHarness and checks what a user meets: the first
 * start, menus and tool bar, keys, status panels, dialog placement, help, time stamps and errors.
 * Tests that need a window build their own harness, so none starts from another's document or
 * selection. Controls are looked up by object name, and a message box is answered by queueing the
 * reply on the harness's Runner before the step that opens it. main() sets up TGuardedApplication,
 * on which the last test relies.
 */
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>
#include <stdexcept>

#include "app/TGuardedApplication.h"
#include "app/gui/THelpWindow.h"
#include "app/testing/TMainWindowHarness.h"
#include "platform/widgets/testing/ShortcutClashes.h"
#include "settings/store/TSettingsFile.h"

using namespace nv;
using nv::testing::TMainWindowHarness;

namespace {

// Separators come out as "-" and texts keep their "&", so comparing with a literal list pins the
// grouping and the access keys as well as the order.
QStringList EntriesOf(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table for its
// namesake, which then runs once per row. A failed QCOMPARE or QVERIFY returns from the slot, so
// later lines may rely on the earlier checks.
class TfrmDocViewTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartShowsTheDefaultPlacementAndAnEmptyDocument() {
    // A first start: no settings stored by an earlier run.
    QFile::remove(QString::fromStdString(DefaultSettingsPath()));
    // Built only once the settings file is gone, since a stored placement could otherwise replace
    // the defaults checked below.
    TMainWindowHarness h;
    TfrmDocView& w = h.Window();
    // "[*]" is Qt's placeholder for the modified mark: windowTitle() returns it as it stands,
    // while the title bar shows an asterisk there only when the window is modified.
    QCOMPARE(w.windowTitle(), QStringLiteral("Untitled[*] - Norvane"));
    QCOMPARE(w.pos(), QPoint(10, 10));
    QCOMPARE(w.size(), QSize(520, 400));
    QCOMPARE(h.Control<QWidget>("Panel1")->width(), 180);
    QCOMPARE(h.Control<QTreeView>("TV1")->model()->rowCount(), 0);
    QVERIFY(!h.Control<QTextEdit>("Memo1")->isVisible());
    QVERIFY(!h.Control<QTextEdit>("Memo1")->isEnabled());
    for (int i = 0; i < 4; ++i) QCOMPARE(w.StatusPanelText(i), QString());
    QVERIFY(!w.Modified());
    QVERIFY(!h.Control<QAction>("mnuDocumentProperties")->isEnabled());
    QCOMPARE(h.Control<QSpinBox>("ctlFontSize")->value(), 11);
    QCOMPARE(h.Control<QComboBox>("cmbFont")->currentText(), QStringLiteral("Arial"));
    QCOMPARE(h.Control<QComboBox>("cmbFont")->count(), QFontDatabase::families().size());
  }

  void statusPanelsFollowTheModifiedFlagAndTheName() {
    TMainWindowHarness h;
    TfrmDocView& w = h.Window();
    w.SetModified(true);
    QCOMPARE(w.StatusPanelText(2), QStringLiteral("Modified"));
    QVERIFY(w.Modified());
    // The pane's QTextDocument has a modified state of its own, which must rise and fall together
    // with the window's flag.
    QVERIFY(h.Control<QTextEdit>("Memo1")->document()->isModified());
    w.SetModified(false);
    QCOMPARE(w.StatusPanelText(2), QString());
    QVERIFY(!h.Control<QTextEdit>("Memo1")->document()->isModified());
    w.SetDocumentName(QStringLiteral("/home/user/notes/work.nvd"));
    // The panel shows the file's name without its folder, while FileName() keeps the whole path.
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("work.nvd - Norvane"));
    QCOMPARE(w.FileName(), QStringLiteral("/home/user/notes/work.nvd"));
  }

  void removingAnItemWithAPageMarksTheDocumentModified() {
    TMainWindowHarness h;
    TfrmDocView& w = h.Window();
    TDocNode* p = w.Tree().AddProjectNode("P");
    w.Tree().AddItemNode("I", p, std::make_unique<TPage>());
    // Cleared after the tree is built, so that only the deletion can account for the text. The
    // page belongs to "I", which goes with its project.
    w.SetModified(false);
    w.Tree().Delete(p);
    QCOMPARE(w.StatusPanelText(2), QStringLiteral("Modified"));
  }

  void menusHoldTheirEntriesInOrder() {
    TMainWindowHarness h;
    QStringList tops;
    for (QAction* a : h.Window().menuBar()->actions()) tops << a->text();
    QCOMPARE(tops, (QStringList{"&File", "&Edit", "T&able", "&Tools", "&Help"}));
    QCOMPARE(EntriesOf(h.Control<QMenu>("mnuFile")),
             (QStringList{"&Open", "&New", "&Save", "Save &As", "&Restore from Backup...", "-",
                          "&Print\u2026", "Print Pre&view\u2026", "Expor&t", "-", "&Close",
                          "&Hide Text", "E&xit"}));
    QCOMPARE(EntriesOf(h.Control<QMenu>("mnuExport")),
             (QStringList{"&PDF\u2026", "&HTML\u2026", "&Markdown\u2026"}));
    QCOMPARE(
        EntriesOf(h.Control<QMenu>("mnuEdit")),
        (QStringList{"&Undo", "&Redo", "-", "&Cut", "Co&py", "&Paste", "Select &All", "-", "&Font",
                     "-", "F&ind\u2026", "Find &Next", "Find Pre&vious", "&Replace\u2026",
                     "Find in &Document\u2026", "-", "Undo Tree Change", "Redo Tree Change"}));
    QCOMPARE(EntriesOf(h.Control<QMenu>("mnuTable")),
             (QStringList{"Insert &Table", "-", "Insert Row &Above", "Insert Row &Below",
                          "Insert Column &Left", "Insert Column &Right", "-", "&Delete Row",
                          "Delete &Column"}));
    QCOMPARE(EntriesOf(h.Control<QMenu>("mnuTools")),
             (QStringList{"New &Project", "New &Item", "&Delete Item", "&Rename", "-", "&Sorted",
                          "Unsorted", "&Encrypt", "&Change Password", "E&ncryption",
                          "Clear Documents &Menu", "&Date and Time Stamp", "Document &Properties",
                          "&Options"}));
    QCOMPARE(EntriesOf(h.Control<QMenu>("mnuEncryption")), (QStringList{"&Compatible", "&Strong"}));
    QCOMPARE(EntriesOf(h.Control<QMenu>("mnuHelp")), (QStringList{"Help &Index", "&About"}));
    // Both check marks are read, because a checked Sorted alone would not prove that Unsorted is
    // off.
    QVERIFY(h.Control<QAction>("mnuSorted")->isChecked());
    QVERIFY(!h.Control<QAction>("mnuUnsorted")->isChecked());
  }

  void treePopUpHoldsItsEntries() {
    TMainWindowHarness h;
    QCOMPARE(
        EntriesOf(h.Control<QMenu>("TVPopup")),
        (QStringList{"New Project", "New Item", "-", "Move &Up", "Move Do&wn", "-", "&Hide Text"}));
    for (const char* name :
         {"popNewProj", "popNewItem", "popMoveUp", "popMoveDown", "mnuToggleMemo"})
      QVERIFY(h.Control<QAction>(name));
    QStringList tools;
    for (QAction* a : h.Control<QToolBar>("TVToolbar")->actions())
      if (!a->isSeparator()) tools << a->objectName();
    // Separators are dropped before counting, so positions 3 to 6 are the four node buttons that
    // follow New, Open and Save.
    QCOMPARE(tools.mid(3, 4),
             (QStringList{"btnNewProject", "btnNewItem", "btnRenameNode", "btnDelItem"}));
  }

  void documentPropertiesAreEnabledOnlyWhileTheDocumentIsNamed() {
    TMainWindowHarness h;
    // A new document has no name, so the action is disabled, Trigger returns false and no dialog
    // runs. The named case is met in keysReachTheirCommands, where Alt+Return must fire.
    QVERIFY(!h.Trigger("mnuDocumentProperties"));
    QCOMPARE(h.Runner().Runs(), 0);
  }

  void treeToolBarHasItsHintsLeftToRight() {
    TMainWindowHarness h;
    auto* bar = h.Control<QToolBar>("TVToolbar");
    QCOMPARE(bar->windowTitle(), QStringLiteral("Treeview Toolbar"));
    QStringList hints;
    for (QAction* a : bar->actions()) {
      if (!a->isSeparator()) hints << a->toolTip();
    }
    QCOMPARE(hints, (QStringList{"New document (Ctrl+N)", "Open (Ctrl+O)", "Save (Ctrl+S)",
                                 "New Project (Ctrl+Shift+P)", "New Item (Ctrl+Shift+N)",
                                 "Rename selected node. (F2)", "Delete Project/Item (Del)",
                                 "Exit (Ctrl+Q)"}));
  }

  // Each key, pressed where the focus is in the tree, gives its command once.
  void keysReachTheirCommands() {
    using K = QKeySequence;
    // Keys given as a StandardKey follow the platform's own binding, the rest are fixed. A
    // standard key can stand for several sequences, of which K(...) takes the first; hence the
    // test below looks for it with contains().
    const std::pair<const char*, K> keys[] = {
        {"mnuNew", K(K::New)},
        {"mnuOpen", K(K::Open)},
        {"mnuSave", K(K::Save)},
        {"mnuSaveAs", K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"mnuPrint", K(K::Print)},
        {"mnuHideText", K(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
        {"Exit1", K(Qt::CTRL | Qt::Key_Q)},
        {"mnuNewProject", K(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"mnuNewItem", K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {"mnuRenameNode", K(Qt::Key_F2)},
        {"mnuDelItem", K(Qt::Key_Delete)},
        {"mnuDocumentProperties", K(Qt::ALT | Qt::Key_Return)},
        {"mnuOptions", K(Qt::CTRL | Qt::Key_Comma)},
        {"mnuHelpIndex", K(K::HelpContents)},
        {"mnuClose", K(K::Close)},
        {"mnuDateTimeStamp", K(Qt::Key_F5)},
        {"mnuFind", K(K::Find)},
        {"mnuFindNext", K(K::FindNext)},
        {"mnuFindPrevious", K(K::FindPrevious)},
        {"mnuFindInDocument", K(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
    };
    for (const auto& [name, key] : keys) {
      // A fresh window for each key, because commands such as Delete, Close or Exit change or
      // close the one they act on.
      TMainWindowHarness h;
      // Document Properties is disabled without a name, and Rename and Delete need a selected
      // node; both are set up here for every key.
      h.Window().SetDocumentName(QStringLiteral("/nowhere/notes.nvd"));
      h.Window().Tree().Select(h.Window().Tree().AddProjectNode("P"));
      auto* tree = h.Control<QTreeView>("TV1");
      tree->setFocus();
      QSignalSpy given(h.Control<QAction>(name), &QAction::triggered);
      // Checked apart from the key press, so that a missing binding can be told from a key that is
      // bound but does not arrive.
      QVERIFY2(h.Control<QAction>(name)->shortcuts().contains(key), name);
      QTest::keySequence(tree, key);
      QVERIFY2(given.count() == 1, name);
    }
  }

  // The tree's keys act on the tree only: Delete in the pane edits the text.
  void treeKeysActWhereTheyBelong() {
    TMainWindowHarness h;
    TDocTree& tree = h.Window().Tree();
    TDocNode* item = tree.AddItemNode("I", tree.AddProjectNode("P"), std::make_unique<TPage>());
    tree.Select(item);
    auto* memo = h.Control<QTextEdit>("Memo1");
    memo->setFocus();
    // Watches the action and not the tree, so a deletion that was asked for and then refused would
    // be noticed too.
    QSignalSpy deleted(h.Control<QAction>("mnuDelItem"), &QAction::triggered);
    QTest::keyClick(memo, Qt::Key_Delete);
    QCOMPARE(deleted.count(), 0);
    auto* view = h.Control<QTreeView>("TV1");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    // The caption's editor is open in the tree.
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QVERIFY(view->isAncestorOf(QApplication::focusWidget()));
    // Escape must close the caption's editor and hand the focus back to the tree, or the Delete
    // below would not test the tree's own key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), view);
    // Queued first, because the deletion asks in a message box while keyClick is still running.
    // TotalCount then falls from 2, the project and its item, to 1.
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(h.Runner().Messages().size(), 1);
    QCOMPARE(tree.TotalCount(), 1);
  }

  // Qt fires neither of two actions that share a key.
  void noKeyIsTakenTwice() {
    TMainWindowHarness h;
    // The clashes are joined into the failure message, so the log names the keys to change.
    const QStringList clashes = nv::testing::ShortcutClashes(h.Window());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
  }

  void exitClosesTheWindow() {
    TMainWindowHarness h;
    QVERIFY(h.Trigger("btnExit"));
    QVERIFY(!h.Window().isVisible());
  }

  void centreDialogPlacesADialogOverTheWindow() {
    TMainWindowHarness h;
    QDialog dialog(&h.Window());
    dialog.setFixedSize(200, 100);
    h.Window().CentreDialog(dialog);
    const QRect main = h.Window().frameGeometry();
    // Centred across the window, with its top a quarter of the way down. For a frame of 520 by 400
    // at (10, 10), the 200 wide dialog goes to x = 10 + 260 - 100 = 170 and y = 10 + 100 = 110.
    QCOMPARE(dialog.pos(), QPoint(main.left() + main.width() / 2 - dialog.width() / 2,
                                  main.top() + main.height() / 4));
    QCOMPARE(dialog.size(), QSize(200, 100));
  }

  void centreDialogKeepsAWideDialogOnTheScreen_data() {
    QTest::addColumn<bool>("atRight");
    QTest::newRow("window at the left edge") << false;
    QTest::newRow("window at the right edge") << true;
  }
  void centreDialogKeepsAWideDialogOnTheScreen() {
    QFETCH(bool, atRight);
    TMainWindowHarness h;
    const QRect screen = h.Window().screen()->availableGeometry();
    h.Window().resize(300, 200);
    // QRect::right() is the last column inside the rectangle, so the edge is right() + 1. On a
    // screen 1920 wide from 0, a window 300 wide goes to 1920 - 300 = 1620.
    h.Window().move(
        atRight ? screen.right() + 1 - h.Window().frameGeometry().width() : screen.left(),
        screen.top() + 10);
    QDialog dialog(&h.Window());
    dialog.setFixedSize(500, 100);
    h.Window().CentreDialog(dialog);
    const QRect main = h.Window().frameGeometry();
    QVERIFY(main.width() < 500);  // centred, the dialog would stand out at the edge
    // On such a screen plain centring would put the dialog at 0 + 150 - 250 = -100 on the left, or
    // at 1620 + 150 - 250 = 1520 on the right, where it would end at 2020. It must be held at 0 or
    // at 1920 - 500 = 1420 instead.
    QCOMPARE(dialog.x(), atRight ? screen.right() + 1 - 500 : screen.left());
    QCOMPARE(dialog.y(), main.top() + main.height() / 4);
  }

  void helpIndexShowsTheHelpFile() {
    TMainWindowHarness h;
    QVERIFY(h.Trigger("mnuHelpIndex"));
    // THelpWindow shows itself even when the help file is not found, with a message in it, so this
    // proves the window and not the page.
    auto* help = h.Window().findChild<THelpWindow*>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
  }

  // The help file beside the program in the build tree, in <prefix>/share/norvane when installed.
  void helpFileIsFoundInTheBuildTreeAndInThePrefix() {
    QTemporaryDir top;
    QVERIFY(QDir(top.path()).mkpath("build") && QDir(top.path()).mkpath("usr/bin") &&
            QDir(top.path()).mkpath("usr/share/norvane") && QDir(top.path()).mkpath("bare/bin"));
    // Empty files will do, since HelpFilePath looks only at whether a file exists. Nothing is put
    // under "bare", which is the case without help.
    for (const char* file : {"build/Norvane.html", "usr/share/norvane/Norvane.html"}) {
      QFile help(top.filePath(file));
      QVERIFY(help.open(QIODevice::WriteOnly));
    }
    QCOMPARE(THelpWindow::HelpFilePath(top.filePath("build")), top.filePath("build/Norvane.html"));
    QCOMPARE(THelpWindow::HelpFilePath(top.filePath("usr/bin")),
             top.filePath("usr/share/norvane/Norvane.html"));
    // Where there is none, the message names where it belongs.
    QCOMPARE(THelpWindow::HelpFilePath(top.filePath("bare/bin")),
             top.filePath("bare/share/norvane/Norvane.html"));
  }

  // Every panel's longest text fits in the platform's font.
  void statusPanelsAreWideEnoughForTheirTexts() {
    TMainWindowHarness h;
    TDocNode* p = h.Window().Tree().AddProjectNode("P");
    h.Window().Tree().Select(h.Window().Tree().AddItemNode("I", p, std::make_unique<TPage>()));
    auto* memo = h.Control<QTextEdit>("Memo1");
    memo->setFocus();
    memo->setLineWrapMode(QTextEdit::NoWrap);  // the column counts within one unwrapped line
    for (int line = 0; line < 120; ++line) QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QString(120, QLatin1Char('x')));  // the caret at line 121, column 121
    // contentsRect() leaves out the label's frame and margins, so the text is measured against the
    // room it really has.
    auto fits = [](QLabel* panel) {
      return panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width();
    };
    auto* caret = h.Control<QLabel>("StatusPanel1");
    QVERIFY2(caret->text().contains(QStringLiteral("121")), qPrintable(caret->text()));
    QVERIFY2(fits(caret), qPrintable(caret->text()));
    // The toggle and the modified flag between them give the other two panels their texts. An
    // empty panel would fit at any width, so each is first checked to hold something.
    QVERIFY(h.Trigger("mnuToggleMemo"));
    h.Window().SetModified(true);
    for (const char* name : {"StatusPanel2", "StatusPanel3"}) {
      auto* panel = h.Control<QLabel>(name);
      QVERIFY(!panel->text().isEmpty());
      QVERIFY2(fits(panel), name);
    }
  }

  // The stamp's three controls; each stamps only into a focused pane and keeps it in the page.
  void everyStampControlStampsTheFocusedPane_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Tools menu") << "mnuDateTimeStamp";
    QTest::newRow("tool bar") << "btnDateStamp";
    QTest::newRow("pane pop-up") << "mnuPopupTimeStamp";
  }
  void everyStampControlStampsTheFocusedPane() {
    QFETCH(QString, control);
    TMainWindowHarness h;
    TDocNode* project = h.Window().Tree().AddProjectNode("P");
    TDocNode* item = h.Window().Tree().AddItemNode(
        "I", project, std::make_unique<TPage>(std::vector<std::string>{"x"}));
    h.Window().Tree().Select(item);
    h.Window().SetModified(false);
    auto* memo = h.Control<QTextEdit>("Memo1");
    auto* tree = h.Control<QTreeView>("TV1");
    tree->setFocus();
    // The action is enabled and Trigger succeeds even with the focus in the tree, so that nothing
    // was stamped shows only in the text and the flag.
    QVERIFY(h.Trigger(control.toLatin1().constData()));
    QCOMPARE(memo->toPlainText(), QStringLiteral("x"));
    QVERIFY(!h.Window().Modified());

    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QVERIFY(h.Trigger(control.toLatin1().constData()));
    const QString stamped = memo->toPlainText();
    // The stamp's format is left open: the text must have grown after the "x" and hold a digit.
    QVERIFY2(stamped.size() > 1 && stamped.startsWith('x') &&
                 stamped.contains(QRegularExpression("\\d")),
             qPrintable(stamped));
    QVERIFY(h.Window().Modified());
    // The page began as the plain line "x"; one line of RTF in its place shows that the pane's
    // text was stored at once, without another node being selected.
    QCOMPARE(item->Page()->Lines().size(), size_t{1});
    QVERIFY(QString::fromStdString(item->Page()->Lines()[0]).startsWith("{\\rtf"));
  }

  // An error that escapes a handler is shown, and the program goes on.
  void anErrorEscapingAHandlerIsShownAndTheWindowGoesOn() {
    // Throws only for QEvent::User and lets other events through, so the tree still works normally
    // while the filter is installed.
    struct TThrowing : QObject {
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("Disk on fire.");
        return false;
      }
    } throwing;
    TMainWindowHarness h;
    auto* tree = h.Control<QTreeView>("TV1");
    tree->installEventFilter(&throwing);
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QEvent event(QEvent::User);
    // sendEvent delivers through the application object before it returns, so the message box is
    // answered inside this call and its text can be read right after.
    QApplication::sendEvent(tree, &event);
    QCOMPARE(h.Runner().Messages(), QStringList{"Disk on fire."});
    QVERIFY(h.Window().isVisible());
    h.Window().Tree().AddProjectNode("Still working");
    QCOMPARE(tree->model()->rowCount(), 1);
  }
};

// The program's own application object, which shows errors escaping a handler.
int main(int argc, char** argv) {
  TGuardedApplication app(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  TfrmDocViewTest test;
  // qExec returns the number of failed tests, which becomes the exit code: 0 when all passed.
  return QTest::qExec(&test, argc, argv);
}
#include "TfrmDocView_test.moc"
