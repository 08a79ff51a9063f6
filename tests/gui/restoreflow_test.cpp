// The restore task by clicks: the size line of the chosen file, the target
// Next hands over, and the restore dialog's runs, stops and log.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "flowworld.h"
#include "guitests.h"
#include "imaging/kvttypes.h"
#include "ui/restoredialog.h"

namespace kvt::test {

using ui::S;

namespace {

// A block is 128 sectors here, which the check of a Cancel during a run depends on.
constexpr int64_t kImageSectors = 512;  // four full blocks
const QString kRawImage = QStringLiteral("/img/raw.img");

// Drive 0 with a partition at 32,256 bytes of 1,000,000,000 holding C:,
// drive 1 as target.
void AddRestoreDrives(FlowWorld& f) {
  // Partition 1 starts at sector 63 and spans 1953125 sectors, so it ends at sector 1953188, the
  // value the partition test expects.
  f.world.disks.AddDrive(0, int64_t{4} * GiB, "Alpha", "IDE", {{63, 1953125, 0x07, 1}});
  // Drive 1 has 2048 sectors, more than the 512 sectors of the image, so the sectors after the
  // written part can be checked for zeros.
  f.world.disks.AddDrive(1, 2048 * 512, "Beta", "USB");
  f.world.disks.AddVolume('C', 0, 0);
  // The numbered sectors let every sector written to a target be checked for the right source
  // position.
  f.world.disks.storage.AddFile(S(kRawImage), NumberedSectors(0, kImageSectors));
}

// The answer is queued before the press, because pressing the button opens the file box at once.
void OpenRestorePage(FlowWorld& f, const QString& image) {
  f.world.files.answers = {image};
  f.Press("RestoreImageButtom");
}

QString RestoreMemo(FlowWorld& f) { return Find<QPlainTextEdit>(f.main, "RI_Memo")->toPlainText(); }

// Opens the restore dialog for entry `row` of `list` with the raw image.
ui::TRestoreImgForm* OpenDialogFor(FlowWorld& f, const char* list, int row) {
  // The file box answers with the raw image, so page 2 opens before an entry is ticked.
  OpenRestorePage(f, kRawImage);
  f.Tick(list, row);
  Click(Find<QWidget>(f.main, "RestoreNextLabel"));
  return f.windows.restore.get();
}

ui::TRestoreImgForm* OpenDialogForDrive1(FlowWorld& f) {
  return OpenDialogFor(f, "RI_HDDListView", 1);
}

}  // namespace

class RestoreFlowTests : public QObject {
  Q_OBJECT

 private slots:
  // The compressed row gives 204800 stored sectors, and 204800 × 512 = 104857600 bytes, shown as
  // 100.00 MBytes. The raw row is 1000000 bytes, and 1000000 / 1024 = 976.5625, shown as 976.56
  // KBytes. The header's sector count of 409600 does not show in the line.
  void SizeOfTheChosenFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line");
    TKVTHeader header;
    header.StoredSectors = 204800;
    header.SectorCount = 409600;
    const auto bytes = SerializeHeader(header);
    QTest::newRow("compressed: its stored sectors")
        << QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size())
        << "Size of selected image: 100.00 MBytes ";
    QTest::newRow("raw: the file size")
        << QByteArray(1000000, 'x') << "Size of selected image: 976.56 KBytes (raw image)";
  }
  void SizeOfTheChosenFile() {
    QFETCH(QByteArray, content);
    FlowWorld f;
    AddRestoreDrives(f);
    f.world.disks.storage.AddFile("/img/x.img",
                                  std::vector<uint8_t>(content.begin(), content.end()));
    f.Start();
    OpenRestorePage(f, QStringLiteral("/img/x.img"));
    // Page 2 is the restore page, so the file was accepted.
    QCOMPARE(f.main->CurrentPage(), 2);
    // Only the memo's first line, the size line, is compared.
    QTEST(RestoreMemo(f).split(QLatin1Char('\n')).front(), "line");
    // The button that switches to the logical drive list is not visible on this page.
    QVERIFY(!Find<QWidget>(f.main, "RI_LogicalDrivesToolButton")->isVisible());
  }

  void AFileShorterThanAHeaderKeepsTheStartScreen() {
    FlowWorld f;
    AddRestoreDrives(f);
    // The file is three bytes long, too short for any header, so it is refused.
    f.world.disks.storage.AddFile("/img/tiny.img", {1, 2, 3});
    f.Start();
    OpenRestorePage(f, QStringLiteral("/img/tiny.img"));
    // The start screen stays and a box names the file and the reason.
    QCOMPARE(f.main->CurrentPage(), 0);
    QVERIFY(!f.world.boxes.shown.empty());
    QVERIFY(f.world.boxes.shown.back().text.contains(QStringLiteral("/img/tiny.img")));
    QVERIFY(
        f.world.boxes.shown.back().text.contains(QStringLiteral("shorter than an image header")));
  }

  void APartitionHandsOverItsRangeOnItsDrive() {
    FlowWorld f;
    AddRestoreDrives(f);
    f.Start();
    ui::TRestoreImgForm* dialog = OpenDialogFor(f, "RI_PartitionListView", 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->TargetPath(), PhysicalRededPath(0));
    // The partition's range is handed over: start 63, and end 63 + 1953125 = 1953188.
    QCOMPARE(dialog->TargetStart(), int64_t{63});
    QCOMPARE(dialog->TargetEnd(), int64_t{1953188});
  }

  // A floppy as destination: its own device and its whole medium, and a
  // restore onto it writes the image there.
  void AFloppyHandsOverItsWholeMedium() {
    FlowWorld f;
    // The floppy is added before the drives so that it is the first entry, row 0, of the drive
    // list. Its 1474560 bytes are 2880 sectors of 512, the end the dialog must report.
    fake::FakeDisk& floppy = f.world.disks.letters.AddMediumVolume('A', REDED_REMOVABLE, 1474560);
    AddRestoreDrives(f);
    f.Start();
    ui::TRestoreImgForm* dialog = OpenDialogFor(f, "RI_HDDListView", 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->TargetPath(), std::string("\\\\.\\A:"));
    QCOMPARE(dialog->TargetStart(), int64_t{0});
    QCOMPARE(dialog->TargetEnd(), int64_t{2880});
    QVERIFY(Find<QLabel>(dialog, "HarddriveLabel")->text().startsWith(QStringLiteral("Floppy ")));
    // The confirmation question before the restore is answered Yes.
    f.world.boxes.answers = {Button::Yes};
    Click(Find<QWidget>(dialog, "RegOKLabel"));
    // The image is written at the start of the floppy, and the sector after it stays zero.
    QVERIFY(floppy.Bytes(0, kImageSectors * 512) == NumberedSectors(0, kImageSectors));
    QVERIFY(floppy.Bytes(kImageSectors * 512, 512) == std::vector<uint8_t>(512, 0));
  }

  // Cancel before a run writes nothing; Cancel during a run stops after
  // the block being written; a second restore keeps the first one's log.
  void RunsStopsAndTheLog() {
    FlowWorld f;
    AddRestoreDrives(f);
    f.Start();
    fake::FakeDisk* target = f.world.disks.storage.Disk(PhysicalRededPath(1));
    ui::TRestoreImgForm* dialog = OpenDialogForDrive1(f);
    // Cancel before Start closes the dialog, and the zero first sector shows that nothing was
    // written.
    Click(Find<QWidget>(dialog, "RegCancelLabel"));
    QVERIFY(!dialog->isVisible() && f.main->isVisible());
    QVERIFY(target->Bytes(0, 512) == std::vector<uint8_t>(512, 0));

    OpenDialogForDrive1(f);
    f.world.boxes.answers = {Button::Yes};
    // The Cancel click is queued for the first event processing inside the run that the next click
    // starts.
    FlowWorld::DuringRun([&] { Click(Find<QWidget>(dialog, "RegCancelLabel")); });
    Click(Find<QWidget>(dialog, "RegOKLabel"));
    QVERIFY(!dialog->isVisible() && f.main->isVisible() && f.main->isEnabled());
    // Only the first block of 128 sectors reached the target, and the sector after it is still
    // zero.
    QVERIFY(target->Bytes(0, 128 * 512) == NumberedSectors(0, 128));
    QVERIFY(target->Bytes(128 * 512, 512) == std::vector<uint8_t>(512, 0));
    // The dialog object is reused for later runs, so its log can be compared across them.
    const QString firstLog = Find<QPlainTextEdit>(dialog, "CreateImageMemo")->toPlainText();
    QVERIFY(!firstLog.isEmpty());

    OpenDialogForDrive1(f);
    f.world.boxes.answers = {Button::Yes};
    Click(Find<QWidget>(dialog, "RegOKLabel"));
    // The uninterrupted run writes all 512 image sectors.
    QVERIFY(target->Bytes(0, kImageSectors * 512) == NumberedSectors(0, kImageSectors));
    const QString log = Find<QPlainTextEdit>(dialog, "CreateImageMemo")->toPlainText();
    // The log keeps the first run's text at its start and adds to it.
    QVERIFY(log.startsWith(firstLog) && log.size() > firstLog.size());
  }
};

}  // namespace kvt::test

// Registers these tests before main runs, like the other test files.
static kvt::test::RegisterGuiTests<kvt::test::RestoreFlowTests> registerRestoreFlow;
#include "restoreflow_test.moc"
