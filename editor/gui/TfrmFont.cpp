#include "editor/gui/TfrmFont.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QPixmap>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cstdlib>

namespace nv {
namespace {

// The sixteen colours of the classic font dialog.
struct TNamedColour {
  const char* name;
  QRgb rgb;
};
constexpr TNamedColour kColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Grey", 0x808080},
    {"Silver", 0xc0c0c0}, {"Red", 0xff0000},     {"Lime", 0x00ff00},  {"Yellow", 0xffff00},
    {"Blue", 0x0000ff},   {"Fuchsia", 0xff00ff}, {"Aqua", 0x00ffff},  {"White", 0xffffff}};

QIcon Swatch(const QColor& colour) {
  QPixmap pixmap(16, 12);
  pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
  return QIcon(pixmap);
}

bool Widened(const QString& style) {
  static const QRegularExpression kWidths(
      QStringLiteral("condensed|expanded|narrow|wide|extended|compressed"),
      QRegularExpression::CaseInsensitiveOption);
  return style.contains(kWidths);
}

// `font` named by the installed style of its family nearest to its slant and weight, a style
// of normal width before a condensed or expanded one. Qt's dialog finds a font's style by its
// name and otherwise shows the family's first style, which for a family whose upright style is
// called "Book" may be "Condensed Italic".
QFont WithStyleName(const QFont& font) {
  if (!font.styleName().isEmpty()) return font;
  const QString family = font.family();
  QString best;
  int bestCost = 0;
  for (const QString& style : QFontDatabase::styles(family)) {
    const int cost = (QFontDatabase::italic(family, style) != font.italic() ? 10000 : 0) +
                     std::abs(QFontDatabase::weight(family, style) - font.weight()) * 2 +
                     (Widened(style) ? 1 : 0);
    if (best.isEmpty() || cost < bestCost) {
      best = style;
      bestCost = cost;
    }
  }
  QFont named = font;
  if (!best.isEmpty()) named.setStyleName(best);
  return named;
}

}  // namespace

TfrmFont::TfrmFont(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FontDialog1"));
  setWindowTitle(QStringLiteral("Font"));

  // Qt's dialog as a part of this one, without buttons of its own.
  fFontChoice = new QFontDialog(this);
  fFontChoice->setObjectName(QStringLiteral("FontChoice"));
  fFontChoice->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
  fFontChoice->setWindowFlags(Qt::Widget);
  fFontChoice->setSizeGripEnabled(false);
  // Escape in the embedded part closes the whole dialog instead of hiding that part.
  connect(fFontChoice, &QDialog::rejected, this, &QDialog::reject);

  cmbColour = new QComboBox;
  cmbColour->setObjectName(QStringLiteral("cmbColour"));
  cmbColour->addItem(Swatch(QColor()), QStringLiteral("Automatic"), QColor());
  for (const TNamedColour& c : kColours)
    cmbColour->addItem(Swatch(QColor(c.rgb)), QString::fromLatin1(c.name), QColor(c.rgb));
  auto* colourRow = new QFormLayout;
  colourRow->addRow(QStringLiteral("&Colour:"), cmbColour);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fFontChoice);
  layout->addLayout(colourRow);
  layout->addWidget(buttons);
}

void TfrmFont::SetFont(const QFont& font) { fFontChoice->setCurrentFont(WithStyleName(font)); }

QFont TfrmFont::SelectedFont() const { return fFontChoice->currentFont(); }

void TfrmFont::SetColour(const QColor& colour) {
  const QColor wanted = colour.isValid() ? colour.toRgb() : QColor();
  int index = cmbColour->findData(wanted);
  if (index < 0) {
    // A colour of the page that is not one of the list is offered as it is.
    cmbColour->addItem(Swatch(wanted), wanted.name(), wanted);
    index = cmbColour->count() - 1;
  }
  cmbColour->setCurrentIndex(index);
}

QColor TfrmFont::SelectedColour() const { return cmbColour->currentData().value<QColor>(); }

}  // namespace nv
