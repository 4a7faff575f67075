/*
 * Checks that the router reports a throwing handler through the message box and still serves later
 * commands. Actions are triggered in code and a scripted message box records the texts, so no
 * dialog opens.
 */
#include "platform/widgets/TCommandRouter.h"

#include <QtTest>
#include <stdexcept>

#include "platform/msgbox/TScriptedMessageBox.h"

using namespace nv;

class TCommandRouterTest : public QObject {
  Q_OBJECT

 private slots:
  void anErrorFromAHandlerIsShownAndTheNextCommandRuns() {
    TScriptedMessageBox messages;
    int updates = 0;
    TCommandRouter router(messages, [&updates] { ++updates; });
    QAction failing;
    QAction working;
    QAction checkable;
    checkable.setCheckable(true);
    bool ran = false;
    bool checkedSeen = false;
    router.Route(&failing, [] { throw std::runtime_error("The disk is full."); });
    router.Route(&working, [&ran] { ran = true; });
    router.RouteChecked(&checkable, [&checkedSeen](bool checked) { checkedSeen = checked; });
    failing.trigger();
    QCOMPARE(messages.texts(), std::vector<std::string>{"The disk is full."});
    QCOMPARE(messages.shown().front().kind, TMsgKind::Error);
    working.trigger();
    // Triggering an unchecked checkable action checks it first, so the handler receives true.
    checkable.trigger();
    QVERIFY(ran);
    QVERIFY(checkedSeen);
    QCOMPARE(updates, 3);  // after every command, the failed one too
    // An int is no std::exception, so this reaches the catch-all branch. It comes after the count
    // of updates, which it would raise to 4.
    QVERIFY(!router.Run([] { throw 42; }));
    QCOMPARE(messages.texts().back(), std::string("An unexpected error occurred."));
  }
};

QTEST_MAIN(TCommandRouterTest)
#include "TCommandRouter_test.moc"
