// The About dialog: the product's picture and name, the version of the program file, and two
// links that open in the browser.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

#include "settings/version/TVersionInfo.h"

class QPushButton;

namespace nv {

class TMessageBox;

// The home page and the licence that the About dialog links to.
inline const QString kHomePageUrl = QStringLiteral("https://norvane.example.org/");
inline const QString kLicenceUrl = QStringLiteral("https://norvane.example.org/licence");

// A label that opens its target (or, without one, its caption, blanks trimmed) when clicked,
// shown purple while the left button is held down on it.
class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  using Opener = std::function<void(const QUrl&)>;
  TLinkLabel(const QString& caption, QString target, Opener open, QWidget* parent);
  QString Target() const { return fTarget; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetColour(const QString& colour);

  QString fTarget;
  Opener fOpen;
};

// The product's picture, drawn at `size`.
QPixmap DrawProductPicture(QSize size);

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  // `open` opens a link (the browser when none is given); `messages` reports a version
  // resource that cannot be read.
  TfrmAbout(QWidget* owner, TMessageBox& messages, const TLinkLabel::Opener& open = {});

  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* lblVersion = nullptr;
  TLinkLabel* lblHomePage = nullptr;
  TLinkLabel* lblLicence = nullptr;
  QPushButton* btnClose = nullptr;
  TVersionInfo VersionInfo1;

 private:
  void FormCreate(TMessageBox& messages);
};

}  // namespace nv
