// The drive lists on screen: ticks by real mouse clicks and Space follow
// the tick rules, and an empty drive list explains itself.
#include <QTest>
#include <QToolButton>
#include <sstream>

#include "guihelpers.h"
#include "guitests.h"
#include "guiworld.h"
#include "ui/startbutton.h"

namespace kvt::test {

namespace {

// Drive 0 with two partitions, the first holding C:, drive 1 with three.
// (Without a letter from C: up no drive is probed at all.)
void AddTwoDrives(GuiWorld& world) {
  // Each partition entry starts with its first sector and its sector count, so drive 0's two
  // partitions sit at sectors 2048 and 200000, each 100000 sectors long.
  world.disks.AddDrive(0, 4 * GiB, "Alpha", "IDE",
                       {{2048, 100000, 0x83, 1}, {200000, 100000, 0x07, 2}});
  // Drive 1 has three partitions, which is why ticking it gives the partition ticks "111" in the
  // table below.
  world.disks.AddDrive(
      1, 8 * GiB, "Beta", "USB",
      {{2048, 100000, 0x83, 1}, {200000, 100000, 0x83, 2}, {400000, 1000, 0x0C, 3}});
  // Puts C: on drive 0's first partition (index 0), so the letter that lets the drives be probed
  // is present.
  world.disks.AddVolume('C', 0, 0);
}

// Plays one step on a drive list ('d') or partition list ('p'): "d1x"
// clicks entry 1's check box, "d1c" its caption, "ds" presses Space on the
// focused entry, "pe" clicks an empty area.
void Play(ui::DriveListView* drives, ui::DriveListView* partitions, const std::string& step) {
  // Any first character other than 'd' picks the partition list, so a caller with a single list
  // can pass it as both views.
  ui::DriveListView* view = step[0] == 'd' ? drives : partitions;
  QWidget* viewport = view->viewport();
  // Focus is set first so that the key press reaches this list and acts on its current entry.
  if (step[1] == 's') {
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
  } else if (step[1] == 'e') {
    // Mid width, three pixels above the bottom edge: with only two or three entries this lies
    // below the last row, so the click hits no entry.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      QPoint(viewport->width() / 2, viewport->height() - 3));
  } else {
    // Only one digit is read, so rows 0 to 9 can be named; a third character 'x' aims at the check
    // box, any other at the caption.
    const int row = step[1] - '0';
    const QPoint at = step[2] == 'x' ? view->CheckBoxRect(row).center() : view->CaptionPoint(row);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  }
}

}  // namespace

// Every case starts from the start screen, opens one page with its start button and acts only
// through mouse and keyboard events sent to the list viewports.
class ListTests : public QObject {
  Q_OBJECT

 private slots:
  // Each row names the page, the steps separated by spaces, and the expected ticks as one
  // character per entry. For example "d0c p0x p1x" clicks drive 0's caption, which ticks nothing
  // but lists its two partitions; ticking partition 0 and then 1 leaves "01". In "d1x p0x" drive
  // 1's tick first ticks all three of its partitions, and the click on partition 0 then leaves
  // both lists unticked.
  void ClicksFollowTheTickRules_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("driveTicks");
    QTest::addColumn<QString>("partitionTicks");
    QTest::newRow("tick drive 1") << "create"
                                  << "d1x"
                                  << "01"
                                  << "111";
    QTest::newRow("tick drive 0, then drive 1") << "create"
                                                << "d0x d1x"
                                                << "01"
                                                << "111";
    QTest::newRow("untick the only ticked drive") << "create"
                                                  << "d1x d1x"
                                                  << "00"
                                                  << "000";
    QTest::newRow("caption of an unticked drive") << "create"
                                                  << "d1c"
                                                  << "00"
                                                  << "000";
    QTest::newRow("a partition unticks the drives") << "create"
                                                    << "d1x p0x"
                                                    << "00"
                                                    << "000";
    QTest::newRow("partitions tick like radio buttons") << "create"
                                                        << "d0c p0x p1x"
                                                        << "00"
                                                        << "01";
    QTest::newRow("Space on the focused drive") << "create"
                                                << "ds"
                                                << "10"
                                                << "11";
    QTest::newRow("Space twice") << "create"
                                 << "ds ds"
                                 << "00"
                                 << "00";
    QTest::newRow("an empty area changes nothing") << "create"
                                                   << "d1x pe"
                                                   << "01"
                                                   << "111";
    QTest::newRow("clone: drive ticks") << "clone"
                                        << "d1x"
                                        << "01"
                                        << "111";
    QTest::newRow("restore: caption, then check box") << "restore"
                                                      << "d1c d1x"
                                                      << "01"
                                                      << "111";
    QTest::newRow("restore: a partition") << "restore"
                                          << "d1c p2x"
                                          << "00"
                                          << "001";
  }
  // The shown ticks are compared with the model ticks as well, so a model change the view does not
  // show also fails.
  void ClicksFollowTheTickRules() {
    QFETCH(QString, page);
    QFETCH(QString, steps);
    QFETCH(QString, driveTicks);
    QFETCH(QString, partitionTicks);
    GuiWorld world;
    AddTwoDrives(world);
    // The restore page asks for an image file before it opens, so the file box is scripted to
    // answer with this 4096-byte file; the other pages do not use it.
    world.disks.storage.AddFile("/raw.img", std::vector<uint8_t>(4096));
    world.files.answers = {QStringLiteral("/raw.img")};
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    // Waiting until the window is exposed gives the viewports their size, which the click points
    // are computed from.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const bool restore = page == QLatin1String("restore");
    // Create and clone share the CI_ lists, and only restore has its own RI_ lists.
    const char* button = restore                          ? "RestoreImageButtom"
                         : page == QLatin1String("clone") ? "CloneImageButtom"
                                                          : "CreateImageButtom";
    Click(Find<ui::StartButton>(main, button));
    auto* drives = Find<ui::DriveListView>(main, restore ? "RI_HDDListView" : "CI_HDDListView");
    auto* partitions =
        Find<ui::DriveListView>(main, restore ? "RI_PartitionListView" : "CI_PartitionListView");
    QCOMPARE(drives->topLevelItemCount(), 2);

    // The steps are split on whitespace and played in order.
    std::istringstream sequence(steps.toStdString());
    for (std::string step; sequence >> step;) Play(drives, partitions, step);

    QCOMPARE(QString::fromStdString(Ticks(drives->Model())), driveTicks);
    QCOMPARE(QString::fromStdString(Ticks(partitions->Model())), partitionTicks);
    QCOMPARE(ShownTicks(*drives), Ticks(drives->Model()));
    QCOMPARE(ShownTicks(*partitions), Ticks(partitions->Model()));
    // The drive list must still take input after the steps.
    QVERIFY(drives->isEnabled());
  }

  // With a partition chosen as clone source a drive cannot be ticked.
  void CloneWithAPartitionSourceRefusesDriveTicks() {
    GuiWorld world;
    AddTwoDrives(world);
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    Click(Find<ui::StartButton>(main, "CloneImageButtom"));
    // The source is drive 0's first partition: start 2048 and end 102048, which is 2048 plus its
    // 100000 sectors.
    main->CloneSource().SetSource(PhysicalRededPath(0), dkPartition, 2048, 102048);
    auto* drives = Find<ui::DriveListView>(main, "CI_HDDListView");
    auto* partitions = Find<ui::DriveListView>(main, "CI_PartitionListView");
    // A click on drive 0's check box while a partition is the source.
    Play(drives, partitions, "d0x");
    QCOMPARE(Ticks(drives->Model()), std::string("00"));
    // Drive 0 has two partitions; with the source left out, one entry remains.
    QCOMPARE(partitions->Model().Count(), 1);  // the source partition is left out
  }

  // Ticks in the logical drive list replace each other, so at most one letter stays ticked.
  void LogicalDrivesTickLikeRadioButtons() {
    GuiWorld world;
    AddTwoDrives(world);
    // E: is a removable volume on drive 1's second partition, which gives the list a second letter
    // next to C:.
    world.disks.AddVolume('E', 1, 1, REDED_REMOVABLE);
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    Click(Find<ui::StartButton>(main, "CreateImageButtom"));
    // This tool button switches page 1 from the drive and partition lists to the list of letters.
    Click(Find<QToolButton>(main, "CI_LogicalDrivesToolButton"));
    auto* logical = Find<ui::DriveListView>(main, "CI_LogicalDrivesListView");
    QVERIFY(logical->isVisible());
    QCOMPARE(logical->topLevelItemCount(), 2);
    QCOMPARE(Find<QPlainTextEdit>(main, "CI_LogicalMemo")->toPlainText(),
             QStringLiteral("Select drive letter"));
    // The same list is passed as both views, since a step starting with 'd' uses the first one.
    Play(logical, logical, "d0x");
    Play(logical, logical, "d1x");
    QCOMPARE(Ticks(logical->Model()), std::string("01"));
    QCOMPARE(ShownTicks(*logical), std::string("01"));
  }

  // The columns give whether C: exists, whether a drive exists, the admin rights, and whether the
  // rights box is expected. Here the box appears when letters are present but no drive, or when
  // nothing is present and the rights are missing; with no letter at all and admin rights, or with
  // a drive present, no box is shown.
  void EmptyDriveListSaysWhy_data() {
    QTest::addColumn<bool>("letterC");
    QTest::addColumn<bool>("drive");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("box");
    QTest::newRow("letters but no drive") << true << false << true << true;
    QTest::newRow("no letter at all, administrator") << false << false << true << false;
    QTest::newRow("no letter at all, no rights") << false << false << false << true;
    QTest::newRow("a drive, no rights") << false << true << false << false;
  }
  void EmptyDriveListSaysWhy() {
    QFETCH(bool, letterC);
    QFETCH(bool, drive);
    QFETCH(bool, administrator);
    QFETCH(bool, box);
    GuiWorld world;
    // The platform's administrator flag is the rights value that the program sees at start.
    world.platform.administrator = administrator;
    // Only a letter is added here, with no drive behind it.
    if (letterC) world.disks.letters.AddLetter('C', REDED_FIXED);
    if (drive) {
      // One drive with a single partition at sector 2048, and C: on it; this also supplies a
      // letter, so letterC is false in this row.
      world.disks.AddDrive(0, GiB, "Disk", "IDE", {{2048, 10000}});
      world.disks.AddVolume('C', 0, 0);
    }
    app::KvtWindows windows = world.Start();
    windows.main->show();
    Click(Find<ui::StartButton>(windows.main.get(), "CreateImageButtom"));
    // The expected box count is either zero or one.
    QCOMPARE(world.boxes.shown.size(), size_t{box ? 1u : 0u});
    if (box) {
      const ui::BoxRequest& shown = world.boxes.shown[0];
      QCOMPARE(shown.title,
               QStringLiteral("You don't have enough admin rights for this operation"));
      QVERIFY(shown.text.startsWith(QStringLiteral("You need admin rights for this operation!")));
      QCOMPARE(shown.icon, ui::BoxIcon::Information);
      // The box must be owned by the main window.
      QCOMPARE(shown.owner, static_cast<QWidget*>(windows.main.get()));
    }
    // The links work again once the fill is over.
    QVERIFY(Find<ui::ClickableLabel>(windows.main.get(), "HDDNextLabel")->isEnabled());
  }
};

}  // namespace kvt::test

// Registers these tests before main runs, through the constructor of a static object.
static kvt::test::RegisterGuiTests<kvt::test::ListTests> registerLists;
#include "lists_test.moc"
