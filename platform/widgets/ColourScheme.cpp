/*
 * Picks a light or dark scheme from the portal, the GTK_THEME variable and the platform's palette,
 * and restyles the application to match. The follower notes the platform's style and palette
 * before it changes anything, applies the scheme read at start, and repeats the choice for each
 * change the portal signals. Choices are made against the noted palette, not the current one,
 * which after a dark restyle would itself speak for dark.
 */
#include "platform/widgets/ColourScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

namespace nv {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColourSchemeKey = QStringLiteral("color-scheme");
constexpr int kPortalTimeoutMs = 500;  // the start waits no longer for a portal that hangs
constexpr unsigned kPrefersDark = 1;
constexpr unsigned kPrefersLight = 2;

// A value of the portal, which arrives wrapped in one or two variants.
std::optional<unsigned> PortalNumber(QVariant value) {
  // Unwraps as many layers as there are, so it serves both the reply to Read and the value of a
  // signal, whose outer layer the slot has already removed.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const unsigned number = value.toUInt(&ok);
  return ok ? std::optional(number) : std::nullopt;
}

std::optional<unsigned> ReadPortalColourScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A missing bus, an error, a timeout and an empty reply all count as no preference, so the
  // choice passes to the theme and the palette.
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
  call << kAppearance << kColourSchemeKey;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;
  return PortalNumber(reply.arguments().constFirst());
}

}  // namespace

bool IsDark(const QPalette& palette) {
  // Compares the two colours with each other and not with a fixed limit. DarkPalette has a window
  // lightness of about 45 against 230 for its text, so it is dark; equal values count as light.
  return palette.color(QPalette::Window).lightness() <
         palette.color(QPalette::WindowText).lightness();
}

TColourScheme ChooseColourScheme(std::optional<unsigned> portal, const QString& gtkTheme,
                                 const QPalette& platform) {
  // An empty `portal` equals neither constant, so it falls through just as 0 or an unknown number
  // does.
  if (portal == kPrefersDark) return TColourScheme::Dark;
  if (portal == kPrefersLight) return TColourScheme::Light;
  if (gtkTheme.endsWith(QStringLiteral(":dark"), Qt::CaseInsensitive)) return TColourScheme::Dark;
  return IsDark(platform) ? TColourScheme::Dark : TColourScheme::Light;
}

QPalette DarkPalette() {
  const QColor window(0x2b, 0x2d, 0x30);
  const QColor base(0x1f, 0x20, 0x22);
  const QColor text(0xe6, 0xe6, 0xe6);
  const QColor muted(0x80, 0x82, 0x86);
  const QColor highlight(0x3d, 0x7a, 0xd6);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window.lighter(115));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, window.lighter(150));
  p.setColor(QPalette::Midlight, window.lighter(125));
  p.setColor(QPalette::Mid, window.darker(120));
  p.setColor(QPalette::Dark, window.darker(160));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, highlight.lighter(140));
  p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xe0));
  // The calls above name no colour group and so set every group, disabled included. These
  // overrides must come after them or they would be overwritten.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  p.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
  return p;
}

// The style name and palette are stored in the initialiser list, before Apply can replace them;
// they are the only way back to the platform's look.
TColourSchemeFollower::TColourSchemeFollower(QApplication& app)
    : QObject(&app),
      fPlatformStyle(QApplication::style()->name()),
      fPlatformPalette(QApplication::palette()) {
  Apply(ChooseColourScheme(ReadPortalColourScheme(), qEnvironmentVariable("GTK_THEME"),
                           fPlatformPalette));
  // Qt finds the slot by the type names written here at run time, so they must agree with its
  // declaration.
  QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalSettings,
                                        QStringLiteral("SettingChanged"), this,
                                        SLOT(PortalSettingChanged(QString, QString, QDBusVariant)));
}

void TColourSchemeFollower::Apply(TColourScheme scheme) {
  fScheme = scheme;
  const bool dark = scheme == TColourScheme::Dark;
  // The platform's look already has the wanted scheme. It is restored only if Fusion had replaced
  // it, so a repeated signal does not set the style again.
  if (dark == IsDark(fPlatformPalette)) {
    if (fRestyled) {
      QApplication::setStyle(fPlatformStyle);
      QApplication::setPalette(fPlatformPalette);
      fRestyled = false;
    }
    return;
  }
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Must follow setStyle: the light palette is taken from the style now in force, which is Fusion.
  QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
  fRestyled = true;
}

void TColourSchemeFollower::PortalSettingChanged(const QString& group, const QString& key,
                                                 const QDBusVariant& value) {
  // The portal sends this signal for its other settings too.
  if (group != kAppearance || key != kColourSchemeKey) return;
  // Uses the value the signal carries, without asking the portal again. A value that is not a
  // number counts as no preference.
  Apply(ChooseColourScheme(PortalNumber(value.variant()), qEnvironmentVariable("GTK_THEME"),
                           fPlatformPalette));
}

}  // namespace nv
