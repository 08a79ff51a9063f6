// The clone task by clicks: the wizard's two steps and its states after
// Cancel and the close button, and two clones in one program run sharing
// one log.
#include <QCheckBox>
#include <QDir>
#include <QTest>

#include "flowworld.h"
#include "guitests.h"
#include "imaging/clonerun.h"

namespace kvt::test {

using ui::S;

namespace {

constexpr int64_t kSourceSectors = 4096;

// Drive 0 (numbered sectors, one partition holding C:) and a larger drive 1.
void AddCloneDrives(FlowWorld& f) {
  f.world.disks.AddDrive(0, kSourceSectors * 512, "Alpha", "IDE", {{2048, 2048, 0x83, 1}})
      .SetBytes(0, NumberedSectors(0, kSourceSectors));
  f.world.disks.AddDrive(1, 2 * kSourceSectors * 512, "Beta", "USB");
  f.world.disks.AddVolume('C', 0, 0);
}

// Clone button, drive 0 as source, the remaining drive as destination.
void ChooseBoth(FlowWorld& f) {
  f.Press("CloneImageButtom");
  f.Tick("CI_HDDListView", 0);
  f.Next();
  f.Tick("CI_HDDListView", 0);
  f.Next();
}

}  // namespace

class CloneFlowTests : public QObject {
  Q_OBJECT

 private slots:
  void TheWizardsTwoSteps() {
    FlowWorld f;
    AddCloneDrives(f);
    f.Start();
    f.Press("CloneImageButtom");
    QVERIFY(!Find<QWidget>(f.main, "CI_LogicalDrivesToolButton")->isVisible());
    f.Tick("CI_HDDListView", 0);
    f.Next();
    TCloneSource& wizard = f.clone()->Clone();
    QVERIFY(wizard.SourceChosen && !wizard.DestChosen);
    QCOMPARE(wizard.Source.DevicePath, PhysicalRededPath(0));
    // The source left its list; its partitions went with it.
    QCOMPARE(f.View("CI_HDDListView")->Model().Count(), 1);
    QCOMPARE(f.View("CI_PartitionListView")->Model().Count(), 0);
    const QStringList memo = f.MainMemo().split(QLatin1Char('\n'));
    QVERIFY(memo.at(1).startsWith(QStringLiteral("Source drive:")));
    QCOMPARE(memo.at(2), QStringLiteral("Step 2: Select destination drive for cloning."));
    QVERIFY(!f.clone()->isVisible());

    f.Tick("CI_HDDListView", 0);
    f.Next();
    QVERIFY(wizard.DestChosen);
    QCOMPARE(wizard.Destination.DevicePath, PhysicalRededPath(1));
    QVERIFY(f.clone()->isVisible());
    QVERIFY(!f.main->isVisible());
    QVERIFY(f.CloneLog().contains(QStringLiteral("Destination Reded")));
    QVERIFY(f.InClone<QLabel>("DestinationRededLabel")->text().startsWith(QStringLiteral("Beta")));
  }

  // Cancel starts the wizard over; the close button keeps both choices and
  // Next shows the clone dialog again (never the create dialog).
  void StatesAfterTheDialogCloses_data() {
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close button") << false;
  }
  void StatesAfterTheDialogCloses() {
    QFETCH(bool, byCancel);
    FlowWorld f;
    AddCloneDrives(f);
    f.Start();
    ChooseBoth(f);
    if (byCancel) {
      Click(f.InClone("RegCancelLabel"));
    } else {
      f.clone()->close();
    }
    QVERIFY(!f.clone()->isVisible());
    QVERIFY(f.main->isVisible() && f.main->isEnabled());
    TCloneSource& wizard = f.clone()->Clone();
    QCOMPARE(wizard.SourceChosen, !byCancel);
    QCOMPARE(wizard.DestChosen, !byCancel);
    const CloneRange destination = wizard.Destination;
    // The destination's tick is still there.
    f.Next();
    QVERIFY(!f.create()->isVisible());
    QVERIFY(f.world.files.asked.empty());
    QCOMPARE(f.clone()->isVisible(), !byCancel);
    if (byCancel) {
      QVERIFY(wizard.SourceChosen && !wizard.DestChosen);
    } else {
      QVERIFY(wizard.Destination == destination);
    }
  }

  void ASecondCloneKeepsTheFirstOnesLog() {
    FlowWorld f;
    AddCloneDrives(f);
    f.Start();
    ChooseBoth(f);
    QWidget* logBox = f.InClone("LogFileCheckBox");
    QTest::mouseClick(logBox, Qt::LeftButton, Qt::NoModifier, QPoint(8, logBox->height() / 2));
    const std::string logFile =
        CloneLogFilePath(S(QDir::currentPath()), f.world.locale.ShortDate(f.world.locale.Now()));
    QVERIFY(f.CloneLog().endsWith(QStringLiteral(".txt.log")));
    f.world.boxes.answers = {Button::Yes};
    Click(f.InClone("RegOKLabel"));
    QVERIFY(f.clone()->isVisible());
    fake::FakeDisk* dest = f.world.disks.storage.Disk(PhysicalRededPath(1));
    QVERIFY(dest->Bytes(0, kSourceSectors * 512) == NumberedSectors(0, kSourceSectors));
    const QString firstLog = f.CloneLog();

    Click(f.InClone("RegCancelLabel"));
    ChooseBoth(f);
    f.world.boxes.answers = {Button::Yes};
    Click(f.InClone("RegOKLabel"));
    const QString secondLog = f.CloneLog();
    QVERIFY(secondLog.startsWith(firstLog));
    QVERIFY(secondLog.size() > firstLog.size());
    const std::vector<uint8_t>* saved = f.world.disks.storage.FileBytes(logFile);
    QVERIFY(saved != nullptr);
    // UTF-16 with CR LF: the file holds as many lines as the dialog's log.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(saved->data() + 2),
                                            static_cast<qsizetype>((saved->size() - 2) / 2));
    QCOMPARE(text.count(QStringLiteral("\r\n")) + (text.endsWith(QStringLiteral("\r\n")) ? 0 : 1),
             static_cast<qsizetype>(secondLog.split(QLatin1Char('\n')).size()));
  }
};

}  // namespace kvt::test

static kvt::test::RegisterGuiTests<kvt::test::CloneFlowTests> registerCloneFlow;
#include "cloneflow_test.moc"
