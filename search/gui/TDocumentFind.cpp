/*
 * Searches the document's tree in short slices between window events and fills a list with the
 * hits. Start builds the search and starts a timer; each tick goes to Continue, which steps the
 * search and updates the list and the progress; Finish is the common way out for an ended, stopped
 * or empty search. A live fSearch is what Running means, so no other flag has to be kept in step.
 * ReplaceAll stops the search first, then changes the tree inside an undo record.
 */
#include "search/gui/TDocumentFind.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "document/gui/TDocTreeModel.h"
#include "editor/gui/TTreeUndo.h"
#include "platform/text/AnsiText.h"
#include "platform/threads/TWorkerPool.h"
#include "search/TReplace.h"
#include "search/gui/TSearchResultModel.h"

namespace nv::search {

namespace {

// A slice of the search between two turns of the event loop.
constexpr int kSliceMilliseconds = 30;

class TModelSink final : public TSearchSink {
 public:
  explicit TModelSink(TSearchResultModel& results) : fResults(results) {}
  bool Found(const TSearchHit& hit) override {
    fResults.Add(hit);
    return true;
  }

 private:
  TSearchResultModel& fResults;
};

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

TDocumentFind::TDocumentFind(TDocumentFindParts parts, TTreeUndo& undo, QWidget* parent)
    : QDockWidget(QStringLiteral("Find in Document"), parent),
      fParts(std::move(parts)),
      fUndo(undo) {
  setObjectName(QStringLiteral("DocumentFind"));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  auto* content = new QWidget;
  fPattern = new QLineEdit;
  fPattern->setObjectName(QStringLiteral("edtFindInDocument"));
  fPattern->setPlaceholderText(QStringLiteral("Find in the document"));
  fPattern->setClearButtonEnabled(true);
  fFind = new QPushButton(QStringLiteral("Find"));
  fFind->setObjectName(QStringLiteral("btnFindInDocument"));
  fMatchCase = new QCheckBox(QStringLiteral("Match case"));
  fMatchCase->setObjectName(QStringLiteral("chkDocMatchCase"));
  fWholeWord = new QCheckBox(QStringLiteral("Whole words"));
  fWholeWord->setObjectName(QStringLiteral("chkDocWholeWord"));
  fUnderSelected = new QCheckBox(QStringLiteral("Only under the selected item"));
  fUnderSelected->setObjectName(QStringLiteral("chkUnderSelected"));
  fProgress = new QProgressBar;
  fProgress->setObjectName(QStringLiteral("barFindProgress"));
  fProgress->setRange(0, 100);
  fProgress->setTextVisible(false);
  fProgress->setMaximumHeight(10);
  fStatus = new QLabel;
  fStatus->setObjectName(QStringLiteral("lblFindStatus"));
  fResults = new TSearchResultModel(fParts.tree, this);
  fList = new QListView;
  fList->setObjectName(QStringLiteral("lstFindResults"));
  fList->setModel(fResults);
  fList->setUniformItemSizes(true);  // a million rows are laid out lazily
  fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fList->setTextElideMode(Qt::ElideRight);
  fReplacement = new QLineEdit;
  fReplacement->setObjectName(QStringLiteral("edtReplaceInDocument"));
  fReplacement->setPlaceholderText(QStringLiteral("Replace with"));
  fReplaceAll = new QPushButton(QStringLiteral("Replace All"));
  fReplaceAll->setObjectName(QStringLiteral("btnReplaceAllInDocument"));

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(fPattern, 1);
  findRow->addWidget(fFind);
  auto* optionRow = new QHBoxLayout;
  optionRow->addWidget(fMatchCase);
  optionRow->addWidget(fWholeWord);
  optionRow->addStretch(1);
  auto* replaceRow = new QHBoxLayout;
  replaceRow->addWidget(fReplacement, 1);
  replaceRow->addWidget(fReplaceAll);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(findRow);
  layout->addLayout(optionRow);
  layout->addWidget(fUnderSelected);
  layout->addWidget(fProgress);
  layout->addWidget(fStatus);
  layout->addWidget(fList, 1);
  layout->addLayout(replaceRow);
  setWidget(content);
  hide();

  connect(fPattern, &QLineEdit::returnPressed, this, &TDocumentFind::Start);
  connect(fFind, &QPushButton::clicked, this, [this] { Running() ? Stop() : Start(); });
  connect(fList, &QListView::activated, this, [this](const QModelIndex& i) { ShowHit(i.row()); });
  connect(fList, &QListView::clicked, this, [this](const QModelIndex& i) { ShowHit(i.row()); });
  connect(fReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  // Down goes from the pattern to the list of hits.
  auto* down = new QShortcut(QKeySequence(Qt::Key_Down), fPattern);
  // Works only with the focus in the pattern itself, so that Down keeps its usual meaning in the
  // rest of the panel, such as moving through the list.
  down->setContext(Qt::WidgetShortcut);
  connect(down, &QShortcut::activated, this, [this] {
    if (fResults->rowCount() == 0) return;
    if (!fList->currentIndex().isValid()) fList->setCurrentIndex(fResults->index(0));
    fList->setFocus(Qt::TabFocusReason);
  });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    // The first Escape ends a running search and leaves the panel open with the hits so far; the
    // next one closes it and goes back to the tree.
    if (Running()) return Stop();
    hide();
    fParts.TV1.setFocus(Qt::OtherFocusReason);
  });
  // An interval of 0 fires once the waiting window events are handled, so the window stays
  // responsive between slices.
  fStepper.setInterval(0);
  connect(&fStepper, &QTimer::timeout, this, &TDocumentFind::Continue);
}

TDocumentFind::~TDocumentFind() = default;

void TDocumentFind::hideEvent(QHideEvent* event) {
  Stop();
  QDockWidget::hideEvent(event);
}

void TDocumentFind::Open() {
  const QString selected = fParts.Memo1.textCursor().selectedText();
  // A QTextCursor gives a paragraph break as U+2029; a selection across paragraphs leaves the last
  // pattern in place.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    fPattern->setText(selected);
  show();
  fPattern->setFocus(Qt::ShortcutFocusReason);
  fPattern->selectAll();
}

// Reads the fields at the time of the call, so Start and ReplaceAll each work on what the panel
// shows then, and a later edit does not reach a running search.
TSearchQuery TDocumentFind::Query() const {
  TSearchQuery query;
  query.pattern = Utf8(fPattern->text());
  query.match = {fMatchCase->isChecked(), fWholeWord->isChecked()};
  if (fUnderSelected->isChecked()) query.under = fParts.tree.Selected();
  return query;
}

void TDocumentFind::Start() {
  // The old search goes before the list is cleared, so none of its hits can land among the new
  // ones.
  Stop();
  fResults->Clear();
  if (fPattern->text().isEmpty()) return Finish({});
  fParts.takeInPane();
  // Made at the first search and kept for later ones. The search is given a bare pointer, so the
  // pool must outlive it; the member order sees to that, as fSearch is declared after fPool and
  // destroyed before it.
  if (!fPool) fPool = std::make_unique<TWorkerPool>();
  fSearch = std::make_unique<TDocumentSearch>(fParts.tree, Query(), fPool.get());
  fFind->setText(QStringLiteral("Stop"));
  fProgress->setValue(0);
  fStatus->setText(QStringLiteral("Searching\u2026"));
  fStepper.start();
}

void TDocumentFind::Stop() {
  // Keeps the status of a search that has ended by itself.
  if (!Running()) return;
  Finish(QStringLiteral("Stopped: %1 found").arg(fResults->rowCount()));
}

void TDocumentFind::Continue() {
  if (!fSearch) return;
  TModelSink sink(*fResults);
  QElapsedTimer slice;
  slice.start();
  // The time is checked only between steps, so one long step can overrun the slice.
  bool more = true;
  while (more && slice.elapsed() < kSliceMilliseconds) more = fSearch->Step(sink);
  fResults->Flush();
  // At least 1, as a total of 0 would divide by zero below. 50 of 200 nodes give 50 * 100 / 200 =
  // 25.
  const size_t total = std::max<size_t>(fSearch->NodesTotal(), 1);
  fProgress->setValue(static_cast<int>(fSearch->NodesDone() * 100 / total));
  const int hits = fResults->rowCount();
  if (!more) {
    fProgress->setValue(100);
    // The text is made, NodesTotal included, before Finish drops fSearch.
    return Finish(
        hits == 0 ? QStringLiteral("No matches")
                  : QStringLiteral("%1 found in %2 items").arg(hits).arg(fSearch->NodesTotal()));
  }
  fStatus->setText(QStringLiteral("Searching\u2026 %1 found").arg(hits));
}

void TDocumentFind::Finish(const QString& status) {
  fStepper.stop();
  fSearch.reset();
  fFind->setText(QStringLiteral("Find"));
  fStatus->setText(status);
  // Marks the first row without going to its item, as only a click or an activation calls ShowHit.
  // A row that is already current stays.
  if (fResults->rowCount() > 0 && !fList->currentIndex().isValid())
    fList->setCurrentIndex(fResults->index(0));
}

void TDocumentFind::ShowHit(int row) {
  if (row < 0 || row >= fResults->rowCount()) return;
  const TSearchResultModel::THit hit = fResults->HitAt(row);
  ShowNode(fParts.TV1, fParts.model, hit.node);
  // A hit outside a page has no place in the pane. The selection is checked too, since the
  // positions mean something only in the page of the hit's own node.
  if (hit.place != TMatchPlace::Page || fParts.tree.Selected() != hit.node) return;
  QTextCursor cursor(fParts.Memo1.document());
  // characterCount includes the closing paragraph mark, so "abc" counts 4 and its last position is
  // 3. Cutting both ends to it keeps them inside a page that was shortened after the search.
  const int end = fParts.Memo1.document()->characterCount() - 1;
  cursor.setPosition(std::min(static_cast<int>(hit.position), end));
  cursor.setPosition(std::min(static_cast<int>(hit.position + hit.size), end),
                     QTextCursor::KeepAnchor);
  fParts.Memo1.setTextCursor(cursor);
  fParts.Memo1.ensureCursorVisible();
}

int TDocumentFind::ReplaceAll() {
  if (fPattern->text().isEmpty()) return 0;
  // Stopped before the question, so it stays stopped after a No, and no slice reads the tree while
  // it is being changed.
  Stop();
  const QString question = QStringLiteral("Replace every \"%1\" in the document with \"%2\"?")
                               .arg(fPattern->text(), fReplacement->text());
  if (fParts.messages.Show(TMsgKind::Confirmation, text::Utf8ToAnsi(Utf8(question)),
                           TMsgButtons::YesNo) != TMsgResult::Yes) {
    return 0;
  }
  fParts.takeInPane();
  TReplaceAllResult result;
  fUndo.Record(QStringLiteral("Replace All '%1'").arg(fPattern->text()), [&](TTreeChange& change) {
    result = search::ReplaceAll(fParts.tree, Query(), Utf8(fReplacement->text()));
    // The old captions and pages are moved into the undo record. After this only the number of
    // changed nodes is used, which moving leaves alone.
    for (TReplacedNode& node : result.changed) {
      if (node.captionChanged) change.CaptionChanged(node.node, std::move(node.captionBefore));
      if (node.pageChanged) change.PageChanged(node.node, std::move(node.pageBefore));
    }
  });
  // Hits found earlier hold positions that the new text may have shifted.
  fResults->Clear();
  if (result.count > 0) {
    fParts.refreshPane();
    fParts.markModified();
  }
  fStatus->setText(
      QStringLiteral("Replaced %1 in %2 items").arg(result.count).arg(result.changed.size()));
  return static_cast<int>(result.count);
}

}  // namespace nv::search
