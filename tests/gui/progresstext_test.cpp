// The bytes-remaining value with throughput and time left.
#include <QTest>

#include "guitests.h"
#include "ui/progresstext.h"

namespace kvt::test {

class ProgressTextTests : public QObject {
  Q_OBJECT

 private slots:
  void RateAndTimeLeftFromTheFirstValue() {
    ui::RemainingText text("%s/s, %s left", ".");
    // Nothing gone by yet: the bare number.
    QCOMPARE(text.Update("1048576000", 0), QStringLiteral("1048576000"));
    // 100 MiB in 2 s: 50 MiB/s, 900 MiB left take 18 s.
    QCOMPARE(text.Update("943718400", 2000),
             QStringLiteral("943718400   50.00 MBytes/s, 0:00:18 left"));
    QCOMPARE(text.Update("", 3000), QString());
    QCOMPARE(ui::ClockText(3 * 3600 + 62), QStringLiteral("3:01:02"));
  }
};

}  // namespace kvt::test

static kvt::test::RegisterGuiTests<kvt::test::ProgressTextTests> registerProgressText;
#include "progresstext_test.moc"
