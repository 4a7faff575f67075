// The desktop's choice between a light and a dark look, and the application following it: the
// freedesktop appearance portal's preference, read at start and followed when it changes.
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

class QApplication;
class QDBusVariant;

namespace nv {

enum class TColourScheme { Light, Dark };

// Whether `palette` shows light text on a dark window.
bool IsDark(const QPalette& palette);

// The scheme the desktop asks for; the first that has a preference decides: the appearance
// portal's "color-scheme" (`portal`: 1 prefers dark, 2 prefers light, 0 or none no
// preference), a GTK theme named with its dark variant (`gtkTheme`, "Adwaita:dark"), and
// last the palette the platform gives.
TColourScheme ChooseColourScheme(std::optional<unsigned> portal, const QString& gtkTheme,
                                 const QPalette& platform);

// The dark palette drawn by the Fusion style.
QPalette DarkPalette();

// Keeps the application in the desktop's scheme. The platform's own look stays wherever it
// already is of that scheme; otherwise the Fusion style draws the scheme.
class TColourSchemeFollower final : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: before the first window is created.
  explicit TColourSchemeFollower(QApplication& app);

  TColourScheme Scheme() const { return fScheme; }
  void Apply(TColourScheme scheme);

 private slots:
  void PortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  QString fPlatformStyle;
  QPalette fPlatformPalette;
  bool fRestyled = false;  // Fusion draws the scheme instead of the platform's look
  TColourScheme fScheme = TColourScheme::Light;
};

}  // namespace nv
