// The window program on a real display over real loop disks, used by
// clicks as a person uses it: an ext4 partition imaged and a disk cloned
// onto another, an image restored onto a disk, and a restore onto a disk
// with a mounted partition refused with the disk unchanged.
#include <QDir>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/guardedapplication.h"
#include "e2e_support.h"
#include "imaging/imagereader.h"
#include "linuxwindows.h"
#include "loopdisk.h"
#include "ui/drivelistview.h"

namespace kvt::test {

using ui::Q;

namespace {

// Why these tests cannot run here; empty when they can.
std::string FacilityMissing() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    return "no X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
  }
  std::string why = DevicesMissing();
  if (!why.empty()) return why;
  for (const char* tool :
       {"mkfs.ext4", "e2fsck", "mkfs.vfat", "mcopy", "diff", "cmp", "blockdev"}) {
    if (RunCommand(std::string("command -v ") + tool) != 0)
      return std::string(tool) + " is missing";
  }
  return {};
}

template <typename T = QWidget>
T* Named(QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromLatin1(name));
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The row of a list whose entry designates `node` ("/dev/loop3",
// "/dev/loop3p1"), -1 when none does.
int RowOf(ui::DriveListView* view, const std::string& node) {
  DriveList& list = view->Model();
  for (int row = 0; row < list.Count(); ++row) {
    const TBigRededInformation* record = list.At(row).Record.get();
    if (record != nullptr && record->DeviceNode == node) return row;
  }
  return -1;
}

// The sectors an image holds, in order; empty when it cannot be read.
std::string ImageData(IStorage& storage, const std::string& path) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader) return {};
  std::string data;
  while (!reader->AtEnd()) {
    Result<std::span<const uint8_t>> block = reader->NextBlock();
    if (!block) return {};
    data.append(reinterpret_cast<const char*>(block->data()), block->size());
  }
  return data;
}

// The program over the machine's disks, with the clicks of the three tasks.
class Session {
 public:
  LinuxWindows w;

  ui::TKVTMainForm* main() { return w.windows.main.get(); }
  void Press(const char* button) { Click(Named(main(), button)); }

  // Ticks the entry of list `name` that designates `node`.
  bool Tick(const char* name, const std::string& node) {
    auto* view = Named<ui::DriveListView>(main(), name);
    const int row = view != nullptr ? RowOf(view, node) : -1;
    if (row < 0) return false;
    view->scrollToItem(view->topLevelItem(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->CheckBoxRect(row).center());
    return view->Model().At(row).Checked;
  }
  // Selects the entry of list `name` that designates `node` by its caption.
  bool Select(const char* name, const std::string& node) {
    auto* view = Named<ui::DriveListView>(main(), name);
    const int row = view != nullptr ? RowOf(view, node) : -1;
    if (row < 0) return false;
    view->scrollToItem(view->topLevelItem(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->CaptionPoint(row));
    return true;
  }
};

}  // namespace

class WindowsOnLoopDisks : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const std::string why = FacilityMissing();
    if (why.empty()) {
      QVERIFY(scratch_.ok());
      QVERIFY(QDir::setCurrent(Q(scratch_.dir())));  // the clone's log file goes here
      std::string failure;
      QVERIFY2(MakeSampleTree(scratch_.dir(), &tree_, &failure), failure.c_str());
      return;
    }
    const char* required = std::getenv("KVT_REQUIRE_DEVICES");
    if (required != nullptr && std::string(required) == "1") QFAIL(why.c_str());
    QSKIP(why.c_str());
  }

  // Page 1, the create dialog and the clone dialog: partition 1 of the
  // sample disk into an image, then the whole disk onto a second one.
  void ImagesAPartitionAndClonesTheDisk() {
    std::unique_ptr<LoopDisk> source = SampleDisk();
    QVERIFY(source != nullptr);
    std::string why;
    std::unique_ptr<LoopDisk> copy = LoopDisk::Create(kSampleDiskBytes, "", &why);
    QVERIFY2(copy != nullptr, why.c_str());
    Session s;
    QVERIFY(s.w.Start());

    s.Press("CreateImageButtom");
    QVERIFY(s.Select("CI_HDDListView", source->device()));
    QVERIFY(s.Tick("CI_PartitionListView", source->Partition(1)));
    const std::string image = scratch_.Path("part1.img");
    s.w.files.answers = {Q(image)};
    Click(Named(s.main(), "HDDNextLabel"));
    ui::TCreateImgForm* create = s.w.windows.create.get();
    QVERIFY(QTest::qWaitForWindowExposed(create));
    Click(Named(create, "RegOKLabel"));
    QVERIFY2(!create->isVisible() && s.main()->isVisible(), qPrintable(s.w.boxes.Texts()));

    const std::string data = ImageData(s.w.storage, image);
    const std::string partition =
        ReadBytes(source->file(), kSampleExtStart * 512, kSampleExtSectors * 512);
    QCOMPARE(static_cast<int64_t>(data.size()), kSampleExtSectors * 512);
    QCOMPARE(FirstDifference(data, partition), int64_t{-1});
    const std::string unpacked = scratch_.Path("part1.ext4");
    QVERIFY(MakeFilledFile(unpacked, 0, 0));
    QVERIFY(WriteBytes(unpacked, 0, data));
    QVERIFY2(RunChecked("e2fsck -fn " + ShellQuote(unpacked), &why), why.c_str());

    s.Press("CloneImageButtom");
    QVERIFY(s.Tick("CI_HDDListView", source->device()));
    Click(Named(s.main(), "HDDNextLabel"));
    QVERIFY(s.Tick("CI_HDDListView", copy->device()));
    Click(Named(s.main(), "HDDNextLabel"));
    ui::TCloneRededFrm* clone = s.w.windows.clone.get();
    QVERIFY(QTest::qWaitForWindowExposed(clone));
    s.w.boxes.answers = {Button::Yes};
    Click(Named(clone, "RegOKLabel"));
    // The clone dialog stays with its log until the user closes it.
    QVERIFY2(clone->isVisible() && Named(clone, "RegOKLabel")->isEnabled(),
             qPrintable(s.w.boxes.Texts()));
    Click(Named(clone, "RegCancelLabel"));
    QVERIFY(!clone->isVisible() && s.main()->isVisible() && s.main()->isEnabled());

    QCOMPARE(FirstDifference(ReadBytes(copy->file()), ReadBytes(source->file())), int64_t{-1});
    QVERIFY2(copy->Rescan(&why), why.c_str());
    const std::string problems = CheckExt4(copy->Partition(1), tree_.ext4, scratch_.Path("cloned"));
    QVERIFY2(problems.empty(), problems.c_str());
  }

  // The restore page and dialog: an image kvtimg made, restored onto a
  // blank disk; then onto a disk with a mounted partition, refused.
  void RestoresAnImageAndRefusesAMountedDisk() {
    std::unique_ptr<LoopDisk> source = SampleDisk();
    QVERIFY(source != nullptr);
    const std::string image = scratch_.Path("disk.img");
    const KvtimgRun made = scratch_.Kvtimg({"create", source->device(), image});
    QVERIFY2(made.status == 0, made.Text().c_str());
    std::string why;
    std::unique_ptr<LoopDisk> target = LoopDisk::Create(kSampleDiskBytes, "", &why);
    QVERIFY2(target != nullptr, why.c_str());
    Session s;
    QVERIFY(s.w.Start());

    QVERIFY2(Restore(s, image, target->device()), qPrintable(s.w.boxes.Texts()));
    QCOMPARE(FirstDifference(ReadBytes(target->file()), ReadBytes(source->file())), int64_t{-1});
    QVERIFY2(target->Rescan(&why), why.c_str());
    const std::string problems =
        CheckExt4(target->Partition(1), tree_.ext4, scratch_.Path("restored"));
    QVERIFY2(problems.empty(), problems.c_str());

    std::unique_ptr<LoopDisk> busy = LoopDisk::Create(kSampleDiskBytes, SampleLayout(), &why);
    QVERIFY2(busy != nullptr, why.c_str());
    QVERIFY2(busy->MakeFilesystem(1, "ext4", &why), why.c_str());
    QVERIFY2(!busy->Mount(1, &why, "ro").empty(), why.c_str());
    const std::string before = ReadBytes(busy->file());
    const size_t boxesBefore = s.w.boxes.shown.size();
    Restore(s, image, busy->device());
    QCOMPARE(FirstDifference(ReadBytes(busy->file()), before), int64_t{-1});
    QVERIFY(s.w.boxes.shown.size() > boxesBefore);
    const QString refusal = s.w.boxes.shown.back().text;
    QVERIFY2(refusal.contains(QStringLiteral("mounted or in use")) &&
                 refusal.contains(Q(busy->Partition(1))),
             qPrintable(s.w.boxes.Texts()));
    // The dialog stays open for another choice; Cancel goes back.
    ui::TRestoreImgForm* dialog = s.w.windows.restore.get();
    QVERIFY(dialog->isVisible() && Named(dialog, "RegOKLabel")->isEnabled());
    Click(Named(dialog, "RegCancelLabel"));
    QVERIFY(!dialog->isVisible() && s.main()->isVisible() && s.main()->isEnabled());
  }

 private:
  // A loop disk laid out and filled like the sample disk.
  std::unique_ptr<LoopDisk> SampleDisk() {
    std::string why;
    std::unique_ptr<LoopDisk> disk = LoopDisk::Create(kSampleDiskBytes, SampleLayout(), &why);
    if (disk == nullptr || !FillSampleDisk(*disk, tree_, &why)) {
      qWarning("sample disk: %s", why.c_str());
      return nullptr;
    }
    return disk;
  }

  // Restore button, `image` in the open-file box, `device` ticked, Next,
  // Start and Yes to the question. True when the restore dialog closed
  // with the main window usable again.
  static bool Restore(Session& s, const std::string& image, const std::string& device) {
    s.w.files.answers = {Q(image)};
    s.Press("RestoreImageButtom");
    if (s.main()->CurrentPage() != 2 || !s.Tick("RI_HDDListView", device)) return false;
    Click(Named(s.main(), "RestoreNextLabel"));
    ui::TRestoreImgForm* dialog = s.w.windows.restore.get();
    if (!QTest::qWaitForWindowExposed(dialog)) return false;
    s.w.boxes.answers = {Button::Yes};
    Click(Named(dialog, "RegOKLabel"));
    return !dialog->isVisible() && s.main()->isVisible() && s.main()->isEnabled();
  }

  Scratch scratch_;
  SampleTree tree_;
};

}  // namespace kvt::test

int main(int argc, char** argv) {
  kvt::app::GuardedApplication application(argc, argv);
  kvt::test::WindowsOnLoopDisks tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "windows_loopdisks_test.moc"
