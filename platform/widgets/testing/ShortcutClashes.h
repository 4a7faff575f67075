// For tests: the keys of a window that two actions or shortcuts would take at once. Qt fires
// neither of two shortcuts that match the same key where the focus is, so each is a fault.
#pragma once

#include <QAction>
#include <QShortcut>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace nv::testing {

namespace detail {

struct TBinding {
  QString owner;
  QKeySequence key;
  Qt::ShortcutContext context;
  const QWidget* scope;  // the widget (or window) where the key acts
};

inline const QWidget* WidgetOf(const QObject* object) {
  while (object && !object->isWidgetType()) object = object->parent();
  return static_cast<const QWidget*>(object);
}

// Whether `a` and `b` can both match one key press: they act in one window and, unless one of
// them acts in the whole window, where the focus can be in both scopes.
inline bool Overlap(const TBinding& a, const TBinding& b) {
  if (a.context == Qt::ApplicationShortcut || b.context == Qt::ApplicationShortcut) return true;
  if (!a.scope || !b.scope || a.scope->window() != b.scope->window()) return false;
  if (a.context == Qt::WindowShortcut || b.context == Qt::WindowShortcut) return true;
  auto covers = [](const TBinding& outer, const TBinding& inner) {
    return outer.scope == inner.scope || (outer.context == Qt::WidgetWithChildrenShortcut &&
                                          outer.scope->isAncestorOf(inner.scope));
  };
  return covers(a, b) || covers(b, a);
}

inline void AddAction(std::vector<TBinding>& out, const QAction& action) {
  std::vector<const QWidget*> scopes;
  if (action.shortcutContext() == Qt::WidgetShortcut ||
      action.shortcutContext() == Qt::WidgetWithChildrenShortcut) {
    // Menus and tool bars show the action; the key acts where the focus is in the others.
    for (const QObject* object : action.associatedObjects()) {
      const auto* widget = qobject_cast<const QWidget*>(object);
      if (widget && !widget->inherits("QMenu") && !widget->inherits("QToolBar"))
        scopes.push_back(widget);
    }
  } else {
    scopes.push_back(WidgetOf(&action));
  }
  const QString name = action.objectName().isEmpty() ? action.text() : action.objectName();
  for (const QKeySequence& key : action.shortcuts())
    for (const QWidget* scope : scopes) out.push_back({name, key, action.shortcutContext(), scope});
}

}  // namespace detail

// "<key>: <first> and <second>" for each key that two bindings of `window` share. Dialogs and
// other windows owned by it are windows of their own, with keys of their own.
inline QStringList ShortcutClashes(const QWidget& window) {
  std::vector<detail::TBinding> bindings;
  for (const QAction* action : window.findChildren<QAction*>())
    detail::AddAction(bindings, *action);
  for (const QShortcut* shortcut : window.findChildren<QShortcut*>()) {
    const QString name = shortcut->objectName().isEmpty() ? shortcut->parent()->objectName()
                                                          : shortcut->objectName();
    for (const QKeySequence& key : shortcut->keys())
      bindings.push_back({name, key, shortcut->context(), detail::WidgetOf(shortcut->parent())});
  }
  std::erase_if(bindings, [&window](const detail::TBinding& b) {
    return b.context != Qt::ApplicationShortcut && (!b.scope || b.scope->window() != &window);
  });
  QStringList clashes;
  for (size_t i = 0; i < bindings.size(); ++i)
    for (size_t j = i + 1; j < bindings.size(); ++j)
      if (bindings[i].key == bindings[j].key && bindings[i].owner != bindings[j].owner &&
          detail::Overlap(bindings[i], bindings[j]))
        clashes << QStringLiteral("%1: %2 and %3")
                       .arg(bindings[i].key.toString(), bindings[i].owner, bindings[j].owner);
  return clashes;
}

}  // namespace nv::testing
