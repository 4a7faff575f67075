/*
 * Mirrors the recent-files list as entries at the end of a menu. Add and Remove change the list in
 * its stored text form and then call Rebuild, which throws the old entries away and makes new
 * ones; code that changes the list through List() has to call Rebuild itself.
 */
#include "settings/gui/TRecentFilesMenu.h"

#include <QAction>
#include <QMenu>

#include "settings/gui/SettingsIo.h"

namespace nv {

TRecentFilesMenu::TRecentFilesMenu(QMenu& menu, std::function<void(const QString&)> onClick)
    : fMenu(menu), fOnClick(std::move(onClick)) {}

QStringList TRecentFilesMenu::Paths() const {
  QStringList paths;
  for (const std::string& path : fList.Paths()) paths << PathFromStore(path);
  return paths;
}

void TRecentFilesMenu::Add(const QString& path) {
  fList.Add(PathToStore(path));
  Rebuild();
}

void TRecentFilesMenu::Remove(const QString& path) {
  fList.Remove(PathToStore(path));
  Rebuild();
}

void TRecentFilesMenu::Rebuild() {
  for (QAction* entry : fEntries) {
    fMenu.removeAction(entry);
    // A removed entry lives on as the menu's child until it is deleted; without a name, findChild
    // finds the new one.
    entry->setObjectName(QString());
    entry->deleteLater();  // it may be the entry whose click is being handled
  }
  fEntries.clear();
  if (fList.Empty()) return;
  fEntries.push_back(fMenu.addSeparator());
  fEntries.back()->setObjectName(QStringLiteral("MRU1Separator"));
  const auto& paths = fList.Paths();
  for (size_t i = 0; i < paths.size(); ++i) {
    const QString path = PathFromStore(paths[i]);
    QAction* entry = fMenu.addAction(PathFromStore(TRecentFiles::Caption(i, paths[i])));
    entry->setObjectName(QStringLiteral("MRU1Item%1").arg(i));
    entry->setToolTip(path);
    entry->setStatusTip(path);
    QObject::connect(entry, &QAction::triggered, &fMenu, [this, path] { fOnClick(path); });
    fEntries.push_back(entry);
  }
}

}  // namespace nv
