// The recent-files list at the end of the File menu (MRU1): after a separator, one entry per
// path, captioned with its accelerator and the path, rebuilt whenever the list changes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "settings/recent/TRecentFiles.h"

class QAction;
class QMenu;

namespace nv {

class TRecentFilesMenu {
 public:
  // `onClick` receives the path of the chosen entry.
  TRecentFilesMenu(QMenu& menu, std::function<void(const QString&)> onClick);

  QStringList Paths() const;
  void Add(const QString& path);
  void Remove(const QString& path);
  TRecentFiles& List() { return fList; }
  // Shows the list as it stands now.
  void Rebuild();

 private:
  QMenu& fMenu;
  std::function<void(const QString&)> fOnClick;
  TRecentFiles fList;
  std::vector<QAction*> fEntries;  // the separator first
};

}  // namespace nv
