// Start clicked again and again while a run is going on (every time the run
// lets events through) never starts a second run: each dialog asks its
// question once, shows no error and finishes its one run whole.
#include <QTimer>

#include "flowworld.h"
#include "guitests.h"
#include "ui/restoredialog.h"

namespace kvt::test {

using ui::S;

namespace {

constexpr int64_t kSectors = 4096;  // 32 blocks, many chances to click
const QString kImage = QStringLiteral("/img/disk.img");

// Drive 0 of numbered sectors with C:, a blank drive 1 as a destination,
// and a raw image of drive 0's sectors.
void AddDrives(FlowWorld& f) {
  f.world.disks.AddDrive(0, kSectors * 512, "Alpha", "IDE", {{2048, 2048, 0x83, 1}})
      .SetBytes(0, NumberedSectors(0, kSectors));
  f.world.disks.AddDrive(1, kSectors * 512, "Beta", "USB");
  f.world.disks.AddVolume('C', 0, 0);
  f.world.disks.storage.AddFile(S(kImage), NumberedSectors(0, kSectors));
}

// Opens the task's dialog with drive 0 as the source (drive 1 as the
// destination of a clone or a restore) and returns it.
QWidget* OpenDialog(FlowWorld& f, const QString& task) {
  if (task == QStringLiteral("create")) {
    f.Press("CreateImageButtom");
    f.Tick("CI_HDDListView", 0);
    f.world.files.answers = {QStringLiteral("/img/new.img")};
    f.Next();
    return f.create();
  }
  if (task == QStringLiteral("clone")) {
    f.Press("CloneImageButtom");
    f.Tick("CI_HDDListView", 0);
    f.Next();
    f.Tick("CI_HDDListView", 0);
    f.Next();
    return f.clone();
  }
  f.world.files.answers = {kImage};
  f.Press("RestoreImageButtom");
  f.Tick("RI_HDDListView", 1);
  Click(Find<QWidget>(f.main, "RestoreNextLabel"));
  return f.windows.restore.get();
}

}  // namespace

class ReentryTests : public QObject {
  Q_OBJECT

 private slots:
  void StartDuringARunStartsNoSecondRun_data() {
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("questions");
    QTest::newRow("create") << "create" << 0;
    QTest::newRow("clone") << "clone" << 1;
    QTest::newRow("restore") << "restore" << 1;
  }
  void StartDuringARunStartsNoSecondRun() {
    QFETCH(QString, task);
    FlowWorld f;
    AddDrives(f);
    f.Start();
    QWidget* dialog = OpenDialog(f, task);
    QVERIFY(dialog != nullptr && dialog->isVisible());
    QWidget* start = Find<QWidget>(dialog, "RegOKLabel");
    f.world.boxes.answers = {Button::Yes};
    int clicks = 0;
    QTimer again;
    connect(&again, &QTimer::timeout, [&] {
      ++clicks;
      Click(start);
    });
    again.start(0);
    Click(start);
    again.stop();
    QVERIFY(clicks > 1);
    QTEST(static_cast<int>(f.world.boxes.shown.size()), "questions");

    if (task == QStringLiteral("create")) {
      Result<ImageReader> image = ImageReader::Open(f.world.disks.storage, "/img/new.img");
      QVERIFY(image.ok());
      QCOMPARE(image->Header().StoredSectors, kSectors);
    } else {
      fake::FakeDisk* dest = f.world.disks.storage.Disk(PhysicalRededPath(1));
      QVERIFY(dest->Bytes(0, kSectors * 512) == NumberedSectors(0, kSectors));
    }
  }
};

}  // namespace kvt::test

static kvt::test::RegisterGuiTests<kvt::test::ReentryTests> registerReentry;
#include "reentry_test.moc"
