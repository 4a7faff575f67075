// Keyboard shortcuts of commands: the platform's standard keys where it has them, shown in the
// menus (Qt writes them beside the entry) and in the hints of the tool buttons that give the
// same command.
#pragma once

#include <QKeySequence>
#include <QList>
#include <initializer_list>

class QAction;
class QWidget;

namespace nv {

// The platform's keys for `key`; `fallback` where the platform has none.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key,
                                 const QKeySequence& fallback = QKeySequence());

// Gives `command` its keys and names the first of them in the hint of each of `buttons`
// ("Save (Ctrl+S)"). The buttons take no keys themselves: a key bound to two actions of one
// window fires neither.
void SetCommandKeys(QAction& command, const QList<QKeySequence>& keys,
                    std::initializer_list<QAction*> buttons = {});

// The keys of `command` act only while `widget` has the focus (Delete deletes an item in the
// tree, never while the pane edits text). The menu still shows them.
void BindKeysTo(QAction& command, QWidget& widget);

}  // namespace nv
