// Icons drawn at the density and in the colours of the moment, and the light or dark scheme
// chosen as the desktop asks, also through an appearance portal on a bus of the test's own.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPainter>
#include <QProcess>
#include <QStyle>
#include <QThread>
#include <QtTest>

#include "platform/widgets/ColourScheme.h"
#include "platform/widgets/DrawnIcon.h"

using namespace nv;

namespace {

QPalette Light() { return QApplication::style()->standardPalette(); }

// The appearance part of the desktop portal, answering with `scheme`.
class TFakePortal final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // Atomic because the test sets it while the slot reads it in the portal's thread.
  std::atomic<unsigned> scheme{1};

 public slots:
  // The portal wraps the value in a second variant.
  QDBusVariant Read(const QString& group, const QString& key) {
    if (group != "org.freedesktop.appearance" || key != "color-scheme") return {};
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme.load())));
  }
};

}  // namespace

// QtTest runs each private slot as a test of its own.
class AppearanceTest : public QObject {
  Q_OBJECT

 private slots:
  void iconsAreDrawnAtTheDensityShown() {
    QList<QSize> devices;
    QList<qreal> scales;
    // The callback records the device size and scale of each drawing, so the checks below see what
    // the painter was given as well as the finished pixmap.
    const QIcon icon = DrawnIcon([&](QPainter& p, const TIconInk&) {
      devices << QSize(p.device()->width(), p.device()->height());
      scales << p.worldTransform().m11();
      p.fillRect(QRectF(0, 0, 8, 16), Qt::black);
    });
    for (const qreal density : {1.0, 2.0, 3.0}) {
      const QPixmap pixmap = icon.pixmap(QSize(16, 16), density);
      QCOMPARE(pixmap.size(), QSize(16, 16) * density);
      QCOMPARE(devices.takeLast(), QSize(16, 16) * density);
      QCOMPARE(scales.takeLast(), density);
      // The edge between the drawn half and the empty one is sharp.
      const QImage image = pixmap.toImage();
      // The callback fills the left 8 of 16 units. At density 2 that ends at pixel 16, so pixel 15
      // must be opaque and pixel 16 clear.
      const int edge = int(8 * density);
      QCOMPARE(qAlpha(image.pixel(edge - 1, 0)), 255);
      QCOMPARE(qAlpha(image.pixel(edge, 0)), 0);
    }
  }

  void iconsTakeTheInkOfThePaletteOfTheMoment() {
    const QIcon icon = DrawnIcon([](QPainter& p, const TIconInk& colours) {
      p.fillRect(QRectF(0, 0, 16, 16), colours.ink);
    });
    // The palette belongs to the whole application, so it is put back after the loop for the tests
    // that follow.
    const QPalette before = QApplication::palette();
    for (const QPalette& palette : {Light(), DarkPalette()}) {
      QApplication::setPalette(palette);
      // The same icon serves both palettes, so a picture kept from the first would fail on the
      // second.
      QCOMPARE(icon.pixmap(16).toImage().pixelColor(8, 8), palette.color(QPalette::WindowText));
    }
    QApplication::setPalette(before);
    // Disabled, the same picture faded.
    QVERIFY(qAlpha(icon.pixmap(16, QIcon::Disabled).toImage().pixel(8, 8)) < 128);
  }

  void theFirstPreferenceDecides() {
    const QPalette light = Light();
    const QPalette dark = DarkPalette();
    QVERIFY(IsDark(dark));
    QVERIFY(!IsDark(light));
    using S = TColourScheme;
    // Each row gives the three sources in their order of rank. Portal values 1 and 2 win over a
    // contrary theme or palette; 0, 7 and no value pass the choice on. The theme's suffix counts
    // in either case of letters, and a theme without it leaves the decision to the palette.
    const struct {
      std::optional<unsigned> portal;
      const char* gtkTheme;
      const QPalette& platform;
      S expected;
    } cases[] = {
        {1, "", light, S::Dark},
        {2, "Adwaita:dark", dark, S::Light},
        {0, "Adwaita:dark", light, S::Dark},
        {std::nullopt, "Adwaita:DARK", light, S::Dark},
        {std::nullopt, "Adwaita", light, S::Light},
        {std::nullopt, "", dark, S::Dark},
        {7, "", light, S::Light},
    };
    for (const auto& c : cases)
      QVERIFY2(
          ChooseColourScheme(c.portal, QString::fromLatin1(c.gtkTheme), c.platform) == c.expected,
          c.gtkTheme);
  }

  // The desktop asks for dark, then for light: the application follows both times.
  void theApplicationFollowsThePortal() {
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    // Without a daemon to start, the test is skipped and not failed.
    if (!bus.waitForStarted() || !bus.waitForReadyRead(5000)) QSKIP("dbus-daemon is missing");
    const QByteArray address = bus.readLine().trimmed();
    // The application's session bus is this one, never the desktop's of the user.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    // The portal gets a connection of its own, apart from the session bus that the follower uses.
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("portal"));
    QVERIFY(portalBus.isConnected());
    // The follower's constructor blocks this thread while it waits for the reply to Read. The
    // portal therefore answers from another thread; served by this one, the call would run into
    // its timeout.
    QThread thread;
    TFakePortal portal;
    portal.moveToThread(&thread);
    thread.start();
    QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));

    const QString platformStyle = QApplication::style()->name();
    const QPalette platform = QApplication::palette();
    // The test needs a light platform look: only then does the dark scheme call for Fusion, and
    // the light one for a return to the platform's style.
    QVERIFY(!IsDark(platform));
    auto* follower = new TColourSchemeFollower(*qApp);
    QCOMPARE(follower->Scheme(), TColourScheme::Dark);
    QVERIFY(IsDark(QApplication::palette()));
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    // Setting the value alone tells the follower nothing. The signal below does, and carries the
    // new value itself.
    portal.scheme = 2;
    QDBusMessage changed = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(2U));
    QVERIFY(portalBus.send(changed));
    // The signal arrives through the event loop, so the comparison is repeated until it holds or
    // times out.
    QTRY_COMPARE(follower->Scheme(), TColourScheme::Light);
    // Light is what the platform already shows, so its own palette and style must be back, not a
    // light Fusion.
    QCOMPARE(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    QCOMPARE(QApplication::style()->name(), platformStyle);

    delete follower;
    // The thread must have ended before `portal` and `thread` go out of scope, as a QThread may
    // not be destroyed while it runs.
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    bus.kill();
    bus.waitForFinished();
  }
};

QTEST_MAIN(AppearanceTest)
#include "Appearance_test.moc"
