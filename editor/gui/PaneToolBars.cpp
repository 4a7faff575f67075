/*
 * Builds the editor's two memo tool bars in a given main window and returns plain pointers to the
 * bars and their controls. The picture functions near the top each hand DrawnIcon a painting
 * closure laid out on a grid of about 16 by 16 units. Tool() wraps such an icon in an action and
 * appends it to a bar, so the order of the calls in CreatePaneToolBars() is the order on screen.
 * No signals are connected here: beyond the alignment group, the controls do nothing until other
 * code wires them.
 */
#include "editor/gui/PaneToolBars.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QToolBar>
#include <functional>

#include "platform/widgets/DrawnIcon.h"

namespace nv {

namespace {

// Small pictures drawn by code, so that the bars look the same on every desktop.
const QColor kPaper(0xfc, 0xfc, 0xf8);
const QColor kAccent(0x2d, 0x6c, 0xc0);

// The closure captures its arguments by value, so it stays valid even if it is run after this
// function has returned.
QIcon Letter(const QString& letter, bool bold, bool italic, bool underline) {
  return DrawnIcon([=](QPainter& p, const TIconInk& colours) {
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(colours.ink);
    p.drawText(QRectF(0, -1, 16, 15), Qt::AlignCenter, letter);
    // The bar is drawn by hand, not by the font. It starts at y 14, exactly where the text
    // rectangle ends (-1 + 15), so it does not cut through the letter.
    if (underline) p.fillRect(QRectF(4, 14, 8, 1.2), colours.ink);
  });
}

// Draws four bars of unequal width so that the aligned edge stands out. For the 8 wide bar, x is 2
// for left, 14 - 8 = 6 for right and 8 - 4 = 4 for centre.
QIcon Lines(int align) {  // 0 left, 1 right, 2 centre
  return DrawnIcon([=](QPainter& p, const TIconInk& colours) {
    const double widths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
      const double w = widths[i];
      const double x = align == 0 ? 2 : align == 1 ? 14 - w : 8 - w / 2;
      p.fillRect(QRectF(x, 3 + i * 3, w, 1.4), colours.ink);
    }
  });
}

QIcon Bullets() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
      p.setBrush(kAccent);
      p.drawEllipse(QPointF(3.5, 4 + i * 4), 1.5, 1.5);
      // The 1.4 high bar starts 0.7 above the dot's centre, which keeps both on one line: 3.3 +
      // 0.7 = 4 for the first row.
      p.fillRect(QRectF(7, 3.3 + i * 4, 7, 1.4), colours.ink);
    }
  });
}

QIcon OpenFile() {
  return DrawnIcon([](QPainter& p, const TIconInk& /*colours*/) {
    p.setPen(QPen(QColor(0x9a, 0x74, 0x1c), 1));
    p.setBrush(QColor(0xf2, 0xc9, 0x4c));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 3, 5, 2));
    p.setPen(QPen(kAccent, 1.6));
    p.drawLine(QPointF(8, 11), QPointF(8, 6.5));
    p.drawLine(QPointF(6, 8.5), QPointF(8, 6.5));
    p.drawLine(QPointF(10, 8.5), QPointF(8, 6.5));
  });
}

QIcon SaveFile() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(colours.ink, 1));
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(0xdd, 0xdd, 0xdd));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
  });
}

QIcon Printer() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(colours.ink, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0xb8, 0xbc, 0xc4));
    // The body is painted over the lower edge of the sheet behind it, and the printed page is then
    // painted over the body. Changing the order changes what seems to lie in front.
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10, 7, 4.5));
  });
}

QIcon Undo() {
  return DrawnIcon([](QPainter& p, const TIconInk& /*colours*/) {
    QPainterPath arc;
    arc.moveTo(4, 7);
    arc.cubicTo(6, 3, 13, 3, 13, 9);
    arc.cubicTo(13, 12, 10, 13.5, 8, 13.5);
    p.setPen(QPen(kAccent, 1.8, Qt::SolidLine, Qt::RoundCap));
    // drawPath() fills even an open path as if it were closed, so the arc needs an empty brush to
    // remain a plain stroke.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(1.5, 7.5);
    head.lineTo(6.5, 3.5);
    head.lineTo(6.5, 10);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(head);
  });
}

QIcon Calendar() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(colours.ink, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    // The band keeps to x 2 to 14, inside the one unit wide outline, which covers 1 to 2 and 14 to
    // 15.
    p.fillRect(QRectF(2, 3, 12, 3), QColor(0xc8, 0x3c, 0x3c));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) p.fillRect(QRectF(3 + c * 3, 8 + r * 3, 2, 2), colours.ink);
  });
}

QIcon Scissors() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(colours.ink, 1.3));
    p.drawLine(QPointF(4, 1.5), QPointF(10.5, 10));
    p.drawLine(QPointF(12, 1.5), QPointF(5.5, 10));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kAccent, 1.4));
    p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
    p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
  });
}

QIcon Copy() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(colours.ink, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 8, 10));
    // The second sheet is filled with paper colour, so it hides the corner of the first and looks
    // as if it lies on top.
    p.drawRect(QRectF(6.5, 4.5, 8, 10));
    for (int i = 0; i < 3; ++i) p.fillRect(QRectF(8, 7 + i * 2.3, 5, 1), colours.ink);
  });
}

QIcon Paste() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(QColor(0x7a, 0x55, 0x20), 1));
    p.setBrush(QColor(0xc8, 0x96, 0x50));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12), 1, 1);
    p.setPen(QPen(colours.ink, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(5.5, 5.5, 8, 9));
    p.setBrush(QColor(0xb8, 0xbc, 0xc4));
    p.drawRect(QRectF(5.5, 1.5, 5, 2.5));
  });
}

// The bar is the action's parent and deletes it. The hint serves as both text and tool tip, so an
// empty hint leaves the action with neither.
QAction* Tool(QToolBar& bar, const char* name, const QString& hint, const QIcon& icon) {
  auto* action = new QAction(icon, hint, &bar);
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(hint);
  bar.addAction(action);
  return action;
}

}  // namespace

// Actions and widgets share only QObject as a base, so callers must cast to use them. On a struct
// that CreatePaneToolBars() has not filled, the entries are null.
std::array<QObject*, 16> TPaneToolBars::Tools() const {
  return {btnOpenMemo, btnMemoSave, btnPrint,     btnLeft,   btnCentre,    btnRight,
          btnBold,     btnItalic,   btnUnderline, btnBullet, btnDateStamp, cmbFont,
          ctlFontSize, btnCut,      btnCopy,      btnPaste};
}

// The window owns both bars and the bars own their controls, so the returned pointers dangle once
// the window is destroyed. Copying the struct copies only pointers.
TPaneToolBars CreatePaneToolBars(QMainWindow& host) {
  TPaneToolBars out;

  auto* rtf = new QToolBar(QStringLiteral("Memo Toolbar"), &host);
  // QMainWindow's saveState() and restoreState() recognise tool bars by object name, so renaming
  // one loses its saved position.
  rtf->setObjectName(QStringLiteral("RTFTBar"));
  rtf->setIconSize(QSize(16, 16));
  host.addToolBar(Qt::TopToolBarArea, rtf);
  // The break must come between the two addToolBar() calls, or both bars would share one row.
  host.addToolBarBreak(Qt::TopToolBarArea);
  auto* format = new QToolBar(QStringLiteral("Memo Format Bar"), &host);
  format->setObjectName(QStringLiteral("MemoFormatBar"));
  format->setIconSize(QSize(16, 16));
  host.addToolBar(Qt::TopToolBarArea, format);
  out.RTFTBar = rtf;
  out.MemoFormatBar = format;

  out.btnOpenMemo = Tool(*rtf, "btnOpenMemo", QStringLiteral("Load file into memo"), OpenFile());
  out.btnMemoSave = Tool(*rtf, "btnMemoSave", QStringLiteral("Save memo to disk"), SaveFile());
  out.btnPrint = Tool(*rtf, "btnPrint", QStringLiteral("Print"), Printer());
  out.btnUndo = Tool(*rtf, "btnUndo", QStringLiteral("Undo"), Undo());
  // Undo starts disabled and is missing from Tools(), so code that enables the controls in that
  // list leaves it alone. It has to be switched on separately.
  out.btnUndo->setEnabled(false);
  out.btnLeft = Tool(*rtf, "btnLeft", QStringLiteral("Left Justify"), Lines(0));
  out.btnCentre = Tool(*rtf, "btnCentre", QStringLiteral("Centre Text"), Lines(2));
  out.btnRight = Tool(*rtf, "btnRight", QStringLiteral("Right Justify"), Lines(1));
  auto* alignment = new QActionGroup(rtf);
  alignment->setExclusive(true);
  // The data values are the same codes that Lines() takes, not positions on the bar: centre sits
  // in the middle but carries 2. None of the three is checked yet.
  for (auto [action, value] : {std::pair{out.btnLeft, 0}, {out.btnRight, 1}, {out.btnCentre, 2}}) {
    action->setCheckable(true);
    action->setData(value);
    alignment->addAction(action);
  }
  out.btnBold = Tool(*rtf, "btnBold", QStringLiteral("Bold"),
                     Letter(QStringLiteral("B"), true, false, false));
  out.btnItalic = Tool(*rtf, "btnItalic", QStringLiteral("Italic"),
                       Letter(QStringLiteral("I"), true, true, false));
  out.btnUnderline = Tool(*rtf, "btnUnderline", QStringLiteral("Underline"),
                          Letter(QStringLiteral("U"), false, false, true));
  // No hint: an action without text shows no tool tip.
  out.btnBullet = Tool(*rtf, "btnBullet", QString(), Bullets());
  // These toggles belong to no group, so they can be on in any combination, unlike the alignment
  // buttons.
  for (QAction* toggle : {out.btnBold, out.btnItalic, out.btnUnderline, out.btnBullet})
    toggle->setCheckable(true);
  out.btnDateStamp = Tool(*rtf, "btnDateStamp", QStringLiteral("Date stamp"), Calendar());

  // Created without a parent; addWidget() below hands it to the bar. The list is left empty here.
  out.cmbFont = new QComboBox;
  out.cmbFont->setObjectName(QStringLiteral("cmbFont"));
  out.cmbFont->setToolTip(QStringLiteral("Font"));
  out.cmbFont->setEditable(true);
  // Text typed by the user is not added to the list when Enter is pressed.
  out.cmbFont->setInsertPolicy(QComboBox::NoInsert);
  out.cmbFont->setFixedWidth(145);
  format->addWidget(out.cmbFont);
  out.ctlFontSize = new QSpinBox;
  out.ctlFontSize->setObjectName(QStringLiteral("ctlFontSize"));
  // The box holds whole numbers only and clamps what setValue() gives it: 0 becomes 1 and 2000
  // becomes 1638.
  out.ctlFontSize->setRange(1, 1638);
  out.ctlFontSize->setFixedWidth(40);
  out.ctlFontSize->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  format->addWidget(out.ctlFontSize);
  format->addSeparator();
  out.btnCut = Tool(*format, "btnCut", QStringLiteral("Cut selected text"), Scissors());
  out.btnCopy = Tool(*format, "btnCopy", QStringLiteral("Copy"), Copy());
  out.btnPaste = Tool(*format, "btnPaste", QStringLiteral("Paste"), Paste());
  return out;
}

}  // namespace nv
