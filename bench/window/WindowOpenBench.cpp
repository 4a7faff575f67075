// Opens a document in the main window as the program does from its command line and prints,
// in milliseconds since the program began, when the window was first drawn, when the read of
// the document began (the open clears the tree) and ended (the tree view takes the document
// in), and when the window was usable (the tree drawn with the
// document and the event loop back), then leaves at once.
//
//   nv_window_open_bench DOCUMENT [--read-pages]
//
// --read-pages reads every page once the window is usable, for the peak memory of a window
// whose pages are all in memory. Run it under /usr/bin/time for the peak memory.
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <string>
#include <vector>

#include "app/TfrmDocView.h"
#include "document/model/TDocTree.h"

namespace {

class TMilestones final : public QObject, private nv::TDocTreeObserver {
 public:
  TMilestones(const QElapsedTimer& clock, nv::TfrmDocView& window, bool readPages)
      : fClock(clock), fWindow(window), fReadPages(readPages) {
    fTree = window.findChild<QTreeView*>(QStringLiteral("TV1"));
    window.Tree().AddObserver(this);  // the open clears the tree first
    QAbstractItemModel* model = fTree->model();
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
      if (fReadEnded < 0) fReadEnded = fClock.elapsed();
    });
    qApp->installEventFilter(this);
  }

  ~TMilestones() override { fWindow.Tree().RemoveObserver(this); }
  TMilestones(const TMilestones&) = delete;
  TMilestones& operator=(const TMilestones&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (fDrawn < 0 && widget->window() == &fWindow) fDrawn = fClock.elapsed();
    if (fReadEnded >= 0 && fUsable < 0 && widget == fTree->viewport()) {
      fUsable = fClock.elapsed();
      QTimer::singleShot(0, this, &TMilestones::Finish);  // once the loop is back
    }
    return false;
  }

 private:
  void TreeCleared() override {
    if (fReadBegan < 0) fReadBegan = fClock.elapsed();
  }

  void Finish() {
    const qint64 back = fClock.elapsed();
    std::size_t pages = 0;
    if (fReadPages) {
      for (const nv::TDocNode* node : fWindow.Tree().TreeOrder()) {
        if (const nv::TPage* page = node->Page()) pages += page->Lines().empty() ? 0 : 1;
      }
    }
    std::printf(
        "drawn_ms=%lld read_began_ms=%lld read_ended_ms=%lld usable_ms=%lld items=%d"
        " pages_read=%zu\n",
        static_cast<long long>(fDrawn), static_cast<long long>(fReadBegan),
        static_cast<long long>(fReadEnded), static_cast<long long>(back),
        fWindow.Tree().TotalCount(), pages);
    std::fflush(stdout);
    _exit(0);  // the teardown is no part of the open
  }

  const QElapsedTimer& fClock;
  nv::TfrmDocView& fWindow;
  bool fReadPages;
  QTreeView* fTree = nullptr;
  qint64 fDrawn = -1, fReadBegan = -1, fReadEnded = -1, fUsable = -1;
};

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DOCUMENT [--read-pages]\n", argv[0]);
    return 2;
  }
  const bool readPages = argc > 2 && std::string(argv[2]) == "--read-pages";
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Norvane"));
  nv::TfrmDocView window(std::vector<std::string>{argv[0], argv[1]});
  TMilestones milestones(clock, window, readPages);
  window.show();
  return QApplication::exec();
}
