// The create task from the start screen to the image file, by clicks: the
// hand-over of Next, the header by source, the dialog's options, and
// stopping a run by Abort or by closing the dialog.
#include <QLineEdit>
#include <QTest>

#include "flowworld.h"
#include "guitests.h"

namespace kvt::test {

using ui::S;

namespace {

// The partition starts at sector 2048 and holds 4096 sectors (2 MiB), so it ends at sector 6144 of
// the 16384-sector drive.
constexpr int64_t kPartStart = 2048;
constexpr int64_t kPartSectors = 4096;
const QString kImage = QStringLiteral("/img/part.img");

// Drive 0 (8 MiB) with one partition of numbered sectors holding C:.
void AddNumberedDrive(FlowWorld& f) {
  fake::FakeDisk& disk =
      f.world.disks.AddDrive(0, 16384 * 512, "Alpha", "IDE", {{kPartStart, kPartSectors, 0x83, 1}});
  // Only the partition's bytes are numbered, written at byte offset 2048 * 512 = 1,048,576. Image
  // data can then be compared with NumberedSectors(kPartStart, kPartSectors).
  disk.SetBytes(kPartStart * 512, NumberedSectors(kPartStart, kPartSectors));
  f.world.disks.AddVolume('C', 0, 0);
}

// Opens the create dialog for partition 0 of drive 0 with `image` answered
// in the save-file box.
void OpenCreateForPartition(FlowWorld& f, const QString& image = kImage) {
  f.Press("CreateImageButtom");
  f.Tick("CI_PartitionListView", 0);
  // The save-file answer is queued before Next, because Next asks for the image path.
  f.world.files.answers = {image};
  f.Next();
}

// Joins every block of the image's data. An open or block failure returns an empty vector, which
// never equals the numbered sectors it is compared with.
std::vector<uint8_t> ImageData(IStorage& storage, const std::string& path) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader) return {};
  std::vector<uint8_t> data;
  while (!reader->AtEnd()) {
    Result<std::span<const uint8_t>> block = reader->NextBlock();
    if (!block) return {};
    data.insert(data.end(), block->begin(), block->end());
  }
  return data;
}

}  // namespace

// Drives the create task by clicks over FlowWorld's fake disks, file boxes and message boxes, and
// checks the written image by reading it back.
class CreateFlowTests : public QObject {
  Q_OBJECT

 private slots:
  // Partition 0 is imaged end to end. The header must give 4096 sectors from 2048, all stored,
  // with one partition start, and the data must equal the numbered sectors.
  void ImagesAPartitionByClicks() {
    FlowWorld f;
    AddNumberedDrive(f);
    f.Start();
    OpenCreateForPartition(f);
    QVERIFY(f.create()->isVisible());
    // While the create dialog is open the main window is hidden.
    QVERIFY(!f.main->isVisible());
    const ui::FileBoxRequest& asked = f.world.files.asked.back();
    QCOMPARE(asked.title, QStringLiteral("Save Disk Image"));
    QCOMPARE(asked.defaultExtension, QStringLiteral("img"));
    QCOMPARE(f.InCreate<QLineEdit>("TempPathEdit")->text(), kImage);
    QVERIFY(f.CreateLog().startsWith(QStringLiteral("Source drive:: Alpha; Partition: 1;")));
    // With a partition ticked, the read-valid-partitions option stays disabled;
    // ReadOnlyValidPartitions shows it enabled for a whole drive.
    QVERIFY(!f.InCreate("LastPartitionSectorCheckBox")->isEnabled());

    Click(f.InCreate("RegOKLabel"));
    // A finished run closes the dialog and brings the main window back enabled.
    QVERIFY(!f.create()->isVisible());
    QVERIFY(f.main->isVisible() && f.main->isEnabled());
    Result<ImageReader> reader = ImageReader::Open(f.world.disks.storage, S(kImage));
    QVERIFY(reader.ok());
    QCOMPARE(reader->Header().SectorCount, kPartSectors);
    QCOMPARE(reader->Header().FirstSector, kPartStart);
    QCOMPARE(reader->Header().StoredSectors, kPartSectors);
    QCOMPARE(reader->Header().PartitionStarts, std::vector<int64_t>{kPartStart});
    QVERIFY(ImageData(f.world.disks.storage, S(kImage)) ==
            NumberedSectors(kPartStart, kPartSectors));
    // The run hands its log to the page's memo.
    QVERIFY(f.MainMemo().startsWith(QStringLiteral("Source drive:: Alpha")));
    QVERIFY(!f.InCreate<QLabel>("BytesRemainingLabel2")->text().isEmpty());
  }

  // A logical drive is read from its own start, whatever its place on the
  // drive.
  void ImagesALogicalDrive() {
    FlowWorld f;
    // The partition's type differs from AddNumberedDrive's, and the data lives on the volume's own
    // device from offset 0. Matching NumberedSectors(0, 4096) therefore shows the read started at
    // the volume's start, not at sector 2048 of the drive.
    f.world.disks.AddDrive(0, 16384 * 512, "Alpha", "IDE", {{kPartStart, kPartSectors, 0x07, 1}});
    f.world.disks.letters.AddPartitionVolume('C', REDED_FIXED, PhysicalRededPath(0), 0)
        .SetBytes(0, NumberedSectors(0, kPartSectors));
    f.Start();
    f.Press("CreateImageButtom");
    f.Press("CI_LogicalDrivesToolButton");
    f.Tick("CI_LogicalDrivesListView", 0);
    f.world.files.answers = {kImage};
    Click(Find<QWidget>(f.main, "TntLabel1"));
    QVERIFY(f.create()->isVisible());
    Click(f.InCreate("RegOKLabel"));
    QVERIFY(ImageData(f.world.disks.storage, S(kImage)) == NumberedSectors(0, kPartSectors));
  }

  // A floppy with a medium is listed before the drives and imaged whole,
  // from sector 0 of its own device.
  void ImagesAFloppy() {
    FlowWorld f;
    // 1,474,560 bytes are 2880 sectors of 512.
    f.world.disks.letters.AddMediumVolume('A', REDED_REMOVABLE, 1474560)
        .SetBytes(0, NumberedSectors(0, 2880));
    AddNumberedDrive(f);
    f.Start();
    f.Press("CreateImageButtom");
    // Row 0 of the drive list is the floppy, because it is listed before drive 0.
    f.Tick("CI_HDDListView", 0);
    f.world.files.answers = {kImage};
    f.Next();
    QVERIFY(f.create()->isVisible());
    QVERIFY(f.InCreate<QLabel>("HarddriveLabel")->text().startsWith(QStringLiteral("Floppy ")));
    Click(f.InCreate("RegOKLabel"));
    Result<ImageReader> reader = ImageReader::Open(f.world.disks.storage, S(kImage));
    QVERIFY(reader.ok());
    QCOMPARE(reader->Header().FirstSector, int64_t{0});
    QCOMPARE(reader->Header().SectorCount, int64_t{2880});
    QCOMPARE(reader->Header().StoredSectors, int64_t{2880});
    QCOMPARE(reader->Header().PartitionStarts, std::vector<int64_t>{0});
    QCOMPARE(reader->Header().SourceKind, uint8_t{0x70});
    QVERIFY(ImageData(f.world.disks.storage, S(kImage)) == NumberedSectors(0, 2880));
  }

  // The header Next fills for a whole drive and for a partition.
  void HeaderByTheTickedEntry_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<qint64>("sectorCount");
    QTest::addColumn<qint64>("firstSector");
    QTest::addColumn<qint64>("validEnd");
    QTest::addColumn<QList<qint64>>("starts");
    // The third partition ends at 900063 + 99938 = 1,000,001, past the 1,000,000-sector drive.
    // Only the first two starts are kept, and the valid end is the second's end, 500063 + 400000 =
    // 900063.
    QTest::newRow("drive: two partitions, a third past its end")
        << "CI_HDDListView" << qint64{1000000} << qint64{0} << qint64{900063}
        << QList<qint64>{63, 500063};
    // Sector 63 * 512 = 32,256 bytes; 1,000,000,000 / 512 = 1,953,125 sectors, ending at 63 +
    // 1953125 = 1953188.
    QTest::newRow("partition at 32,256 bytes of 1,000,000,000")
        << "CI_PartitionListView" << qint64{1953125} << qint64{63} << qint64{1953188}
        << QList<qint64>{63};
  }
  void HeaderByTheTickedEntry() {
    QFETCH(QString, list);
    FlowWorld f;
    const bool drive = list == QStringLiteral("CI_HDDListView");
    if (drive) {
      f.world.disks.AddDrive(
          0, int64_t{1000000} * 512, "Alpha", "IDE",
          {{63, 500000, 0x07, 1}, {500063, 400000, 0x07, 2}, {900063, 99938, 0x07, 3}});
    } else {
      f.world.disks.AddDrive(0, int64_t{4} * GiB, "Alpha", "IDE", {{63, 1953125, 0x07, 1}});
    }
    f.world.disks.AddVolume('C', 0, 0);
    f.Start();
    f.Press("CreateImageButtom");
    f.Tick(list.toLatin1().constData(), 0);
    f.world.files.answers = {kImage};
    f.Next();
    QVERIFY(f.create()->isVisible());
    const TKVTHeader& header = f.create()->Header();
    QTEST(static_cast<qint64>(header.SectorCount), "sectorCount");
    QTEST(static_cast<qint64>(header.FirstSector), "firstSector");
    QTEST(static_cast<qint64>(header.ValidEndSector), "validEnd");
    QFETCH(QList<qint64>, starts);
    // The stored count must agree with the number of starts, and the starts must match in order.
    QCOMPARE(header.PartitionStartCount, static_cast<uint32_t>(starts.size()));
    QCOMPARE(QList<qint64>(header.PartitionStarts.begin(), header.PartitionStarts.end()), starts);
  }

  // Partitions ending at sector 1,000,000 of a 2,000,000-sector drive: the
  // option's log lines and the range the run reads.
  void ReadOnlyValidPartitions() {
    FlowWorld f;
    // The partition ends at 2048 + 997952 = 1,000,000, half of the 2,000,000-sector drive.
    fake::FakeDisk& disk = f.world.disks.AddDrive(0, int64_t{2000000} * 512, "Alpha", "IDE",
                                                  {{2048, 997952, 0x83, 1}});
    // Bad sectors on either side of the partition end show in the log which sectors the dry run
    // actually reads.
    disk.AddBadSector(999999);
    disk.AddBadSector(1000000);
    f.world.disks.AddVolume('C', 0, 0);
    f.Start();
    f.Press("CreateImageButtom");
    f.Tick("CI_HDDListView", 0);
    f.world.files.answers = {kImage};
    f.Next();
    auto* option = f.InCreate<QCheckBox>("LastPartitionSectorCheckBox");
    QVERIFY(option->isEnabled());
    Click(option);
    // With the option on, the source stops at the partition end: 1,000,000 * 512 bytes / 1,048,576
    // = 488.28 MBytes, as logged. The whole drive is 976.56.
    QCOMPARE(f.create()->SourceEnd(), int64_t{1000000});
    QVERIFY(f.CreateLog().endsWith(QStringLiteral("Reading 488.28 MBytes  up to sector: 1000000")));
    Click(option);
    QCOMPARE(f.create()->SourceEnd(), int64_t{2000000});
    QVERIFY(f.CreateLog().endsWith(QStringLiteral("Reading 976.56 MBytes  from source drive")));
    // A third click turns the option on again for the dry run.
    Click(option);
    // A raw dry run reads the range without storing it.
    Click(f.InCreate("RAWButton"));
    Click(f.InCreate("VirtuellCheckBox"));
    Click(f.InCreate("RegOKLabel"));
    const QString log = f.main->findChild<QPlainTextEdit*>("CI_HDDMemo")->toPlainText();
    // Sector 999999 is reported and 1000000 is not, so the read stopped at the end set by the
    // option.
    QVERIFY2(log.contains(QStringLiteral("@:999999")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("@:1000000")), qPrintable(log));
  }

  // Abort or the close button during a run: the run stops after the block
  // in progress and asks whether to delete the image.
  void StopDuringARun_data() {
    QTest::addColumn<bool>("byClose");
    QTest::addColumn<bool>("deleteIt");
    QTest::newRow("Abort, keep the image") << false << false;
    QTest::newRow("close button, delete the image") << true << true;
  }
  void StopDuringARun() {
    QFETCH(bool, byClose);
    QFETCH(bool, deleteIt);
    FlowWorld f;
    AddNumberedDrive(f);
    f.Start();
    OpenCreateForPartition(f);
    ui::TCreateImgForm* dialog = f.create();
    // The stop is set up before OK and carried out during the run that OK starts.
    FlowWorld::DuringRun([&] {
      if (byClose) {
        dialog->close();
      } else {
        Click(f.InCreate("RegCancelLabel"));
      }
    });
    // The answer to the delete-image question is queued before the run begins.
    f.world.boxes.answers = {deleteIt ? Button::Yes : Button::No};
    Click(f.InCreate("RegOKLabel"));
    QVERIFY(!dialog->isVisible());
    QVERIFY(f.main->isVisible() && f.main->isEnabled());
    QVERIFY(!f.world.boxes.shown.empty());
    QCOMPARE(f.world.boxes.shown.front().text, QStringLiteral("User abort. Delete image file?"));
    QCOMPARE(f.world.disks.storage.Exists(S(kImage)), !deleteIt);
    if (!deleteIt) {
      // A valid shorter image of the blocks read before the stop.
      Result<ImageReader> reader = ImageReader::Open(f.world.disks.storage, S(kImage));
      QVERIFY(reader.ok());
      QVERIFY(reader->Header().StoredSectors > 0);
      // The stop after the block in progress leaves fewer sectors than the partition's 4096.
      QVERIFY(reader->Header().StoredSectors < kPartSectors);
    }
  }

  // The source goes away mid-run (unplugged): a box and the log name the
  // system's reason, the image keeps the blocks read before, and the dialog
  // stays usable.
  void ASourceThatGoesAwayEndsTheRunVisibly() {
    FlowWorld f;
    AddNumberedDrive(f);
    // Reads fail from partition sector 300 onward. The image then holds 256 sectors, so a block
    // read only in part is not stored.
    f.world.disks.storage.Disk(PhysicalRededPath(0))->Faults().VanishAtSector = kPartStart + 300;
    f.Start();
    OpenCreateForPartition(f);
    Click(f.InCreate("RegOKLabel"));
    QVERIFY(f.create()->isVisible());
    QCOMPARE(f.world.boxes.shown.size(), size_t{1});
    const QString text = f.world.boxes.shown.front().text;
    QVERIFY2(text.contains(QStringLiteral("the device is no longer available: No such device")),
             qPrintable(text));
    QVERIFY(f.CreateLog().contains(text));
    // A vanished device must not be reported as bad sectors.
    QVERIFY(!f.CreateLog().contains(QStringLiteral("bad sector")));
    Result<ImageReader> reader = ImageReader::Open(f.world.disks.storage, S(kImage));
    QVERIFY(reader.ok());
    QCOMPARE(reader->Header().StoredSectors, int64_t{256});
    QVERIFY(ImageData(f.world.disks.storage, S(kImage)) == NumberedSectors(kPartStart, 256));
    // The dialog stays open with OK enabled after the failure.
    QVERIFY(f.InCreate("RegOKLabel")->isEnabled());
    Click(f.InCreate("RegCancelLabel"));
    QVERIFY(!f.create()->isVisible() && f.main->isVisible() && f.main->isEnabled());
  }

  void BrowseToAnExistingFileAndAnswerNo() {
    FlowWorld f;
    AddNumberedDrive(f);
    // A file already at the browsed path triggers the overwrite question.
    f.world.disks.storage.AddFile("/img/old.img", {1, 2, 3});
    f.Start();
    OpenCreateForPartition(f);
    f.world.files.answers = {QStringLiteral("/img/old.img")};
    f.world.boxes.answers = {Button::No};
    Click(f.InCreate("openfile"));
    QCOMPARE(f.world.boxes.shown.back().text,
             QStringLiteral("File /img/old.img exists. Override?"));
    // Answering No keeps the path chosen when the dialog opened.
    QCOMPARE(f.InCreate<QLineEdit>("TempPathEdit")->text(), kImage);
  }

  void AnUnwritableFolderLeavesNothingBehind() {
    FlowWorld f;
    AddNumberedDrive(f);
    // Opening the image fails with ENOENT, as for a folder that does not exist.
    f.world.disks.storage.FailOpen("/nowhere/x.img", ENOENT);
    f.Start();
    OpenCreateForPartition(f, QStringLiteral("/nowhere/x.img"));
    Click(f.InCreate("RegOKLabel"));
    QVERIFY(f.create()->isVisible());
    QCOMPARE(f.world.boxes.shown.size(), size_t{1});
    // A failed open creates no file, and the dialog stays usable.
    QVERIFY(!f.world.disks.storage.Exists("/nowhere/x.img"));
    QVERIFY(f.InCreate("RegOKLabel")->isEnabled());
  }
};

}  // namespace kvt::test

// The static registrar adds these tests to the GUI test run.
static kvt::test::RegisterGuiTests<kvt::test::CreateFlowTests> registerCreateFlow;
#include "createflow_test.moc"
