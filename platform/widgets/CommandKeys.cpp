/*
 * Gives commands their keys and names them in button hints. The list from StandardKeys goes to
 * SetCommandKeys, and BindKeysTo then narrows where those keys act.
 */
#include "platform/widgets/CommandKeys.h"

#include <QAction>
#include <QWidget>

namespace nv {

QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(key);
  if (keys.isEmpty() && !fallback.isEmpty()) keys.append(fallback);
  return keys;
}

void SetCommandKeys(QAction& command, const QList<QKeySequence>& keys,
                    std::initializer_list<QAction*> buttons) {
  command.setShortcuts(keys);
  // An empty list has by now cleared the command's old keys; the hints stay as they are.
  if (keys.isEmpty()) return;
  const QString named = keys.first().toString(QKeySequence::NativeText);
  for (QAction* button : buttons) {
    QString hint = button->toolTip();
    if (hint.isEmpty()) hint = button->text();
    // Both values go in at once, so a "%2" inside a hint stays text.
    button->setToolTip(QStringLiteral("%1 (%2)").arg(hint, named));
  }
}

void BindKeysTo(QAction& command, QWidget& widget) {
  command.setShortcutContext(Qt::WidgetShortcut);
  widget.addAction(&command);
}

}  // namespace nv
