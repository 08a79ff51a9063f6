// Start-up, the start-screen layout, and the pages with their captions and
// colours.
#include <QStackedWidget>
#include <QTest>

#include "guihelpers.h"
#include "guitests.h"
#include "guiworld.h"
#include "ui/startbutton.h"

namespace kvt::test {

namespace {

// Object names of the three start buttons, top to bottom; StartButtonsFollowTheWindowSize indexes
// them so that button i is expected 59 pixels below button 0.
constexpr const char* kStartButtons[] = {"CreateImageButtom", "RestoreImageButtom",
                                         "CloneImageButtom"};

}  // namespace

class StartupTests : public QObject {
  Q_OBJECT

 private slots:
  // Without StoreLanguage, start-up lands on page 0 in English and writes the choice back as a
  // DWord whose four little-endian bytes are 2, the value the caption rows use for English.
  void FirstStartIsEnglishAndStoresTwo() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.main->show();
    QCOMPARE(windows.main->windowTitle(), QStringLiteral("NOLDAK Vuzed Orarevi 1.1"));
    QCOMPARE(windows.main->CurrentPage(), 0);
    QCOMPARE(windows.main->WindowColour(), QColor(127, 179, 211));
    QCOMPARE(world.languages.ActiveLanguage(), kLanguageEnglish);
    const auto stored = world.StoredLanguage();
    QVERIFY(stored.has_value());
    QCOMPARE(stored->type, ValueType::DWord);
    QCOMPARE(stored->data, (std::vector<uint8_t>{2, 0, 0, 0}));
    // Every window exists, hidden, with its name.
    QCOMPARE(windows.restore->objectName(), QStringLiteral("RestoreImgForm"));
    QCOMPARE(windows.create->objectName(), QStringLiteral("CreateImgForm"));
    QCOMPARE(windows.clone->objectName(), QStringLiteral("CloneRededFrm"));
    QCOMPARE(windows.info->objectName(), QStringLiteral("InfoFrm"));
    // All four windows are built at start-up but none is shown; windows.info is a plain pointer
    // while the others need get().
    for (QWidget* dialog :
         {static_cast<QWidget*>(windows.restore.get()), static_cast<QWidget*>(windows.create.get()),
          static_cast<QWidget*>(windows.clone.get()), static_cast<QWidget*>(windows.info)}) {
      QVERIFY(!dialog->isVisible());
    }
  }

  // Expected create-button position per outer size; the rows fit x = (width − 230) / 2 and y =
  // (height − 260) / 2 with a half rounded up, e.g. 800 x 600 gives (285, 170) and 597 x 522 gives
  // (183.5 → 184, 131).
  void StartButtonsFollowTheWindowSize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("createAt");
    QTest::newRow("800 x 600") << QSize(800, 600) << QPoint(285, 170);
    QTest::newRow("minimum 400 x 300") << QSize(400, 300) << QPoint(85, 20);
    QTest::newRow("first size 597 x 522") << QSize(597, 522) << QPoint(184, 131);
  }
  void StartButtonsFollowTheWindowSize() {
    QFETCH(QSize, size);
    QFETCH(QPoint, createAt);
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(windows.main.get()));
    // The rule takes the outer size, border included.
    const QSize border = windows.main->frameGeometry().size() - windows.main->size();
    // Resizing the client by the row's size minus the border makes the frame geometry equal that
    // size, which is checked before any button is measured.
    windows.main->resize(size - border);
    QCOMPARE(windows.main->frameGeometry().size(), size);
    // Each button sits 59 pixels below the previous one, so the whole column moves with the create
    // button.
    for (int i = 0; i < 3; ++i) {
      auto* button = Find<ui::StartButton>(windows.main.get(), kStartButtons[i]);
      QCOMPARE(button->pos(), createAt + QPoint(0, 59 * i));
    }
  }

  // After show the client size is 597 x 522; a 100 x 100 request ends at the 400 x 300 outer
  // minimum, putting the create button at the minimum row's (85, 20).
  void WindowSizes() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.main->show();
    QCOMPARE(windows.main->size(), QSize(597, 522));
    windows.main->resize(100, 100);
    QCOMPARE(windows.main->frameGeometry().size(), QSize(400, 300));
    QCOMPARE(Find<ui::StartButton>(windows.main.get(), "CreateImageButtom")->pos(), QPoint(85, 20));
  }

  // Each start button opens its page with its caption and colour; the
  // page's Cancel link leads back to the start screen.
  void PagesCaptionsAndColours_data() {
    // Language 2 rows are English and language 1 rows German; create and clone share page 1, the
    // start colour and CancelLabel, while restore has page 2, a white window and TntLabel4 as its
    // way back.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("cancel");
    const QColor start(127, 179, 211);
    const QString title = QStringLiteral("NOLDAK Vuzed Orarevi 1.1");
    QTest::newRow("en create") << 2 << "CreateImageButtom" << 1 << title + " - Create Image"
                               << start << "CancelLabel";
    QTest::newRow("en clone") << 2 << "CloneImageButtom" << 1 << title + " - Clone Image" << start
                              << "CancelLabel";
    QTest::newRow("en restore") << 2 << "RestoreImageButtom" << 2 << title + " - Restore Image"
                                << QColor(Qt::white) << "TntLabel4";
    QTest::newRow("de create") << 1 << "CreateImageButtom" << 1 << title + " - Erstelle Abbild"
                               << start << "CancelLabel";
    QTest::newRow("de clone") << 1 << "CloneImageButtom" << 1 << title + " - Platte spiegeln"
                              << start << "CancelLabel";
    QTest::newRow("de restore") << 1 << "RestoreImageButtom" << 2 << title + " - Schreibe Abbild"
                                << QColor(Qt::white) << "TntLabel4";
  }
  void PagesCaptionsAndColours() {
    QFETCH(int, language);
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QFETCH(QString, cancel);
    GuiWorld world;
    // The drive and the 1000000-byte image give the pages something to pick, and the scripted file
    // box answers restore's open-file request with that image, so restore reaches page 2 instead
    // of staying on the start screen.
    world.StoreLanguage(language);
    world.disks.AddDrive(0, 8 * GiB, "Disk", "IDE", {{2048, 1000000}});
    world.disks.storage.AddFile("/images/raw.img", std::vector<uint8_t>(1000000));
    world.files.answers = {QStringLiteral("/images/raw.img")};
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();

    // Object names arrive as QString from the data rows and Find takes a C string, hence the
    // Latin-1 conversion.
    Click(Find<ui::StartButton>(main, button.toLatin1().constData()));
    QCOMPARE(main->CurrentPage(), page);
    QCOMPARE(main->windowTitle(), caption);
    QCOMPARE(main->WindowColour(), colour);

    Click(Find<ui::ClickableLabel>(main, cancel.toLatin1().constData()));
    QCOMPARE(main->CurrentPage(), 0);
    QCOMPARE(main->windowTitle(), QStringLiteral("NOLDAK Vuzed Orarevi 1.1"));
    QCOMPARE(main->WindowColour(), QColor(127, 179, 211));
    // Going back must also drop any clone source or destination choice, and the whole round trip
    // must show no message box.
    QVERIFY(!main->CloneSource().SourceChosen);
    QVERIFY(!main->CloneSource().DestChosen);
    QVERIFY(world.boxes.shown.empty());
  }

  // Leaving the clone page and pressing the create button switches the
  // caption back.
  void CreateAfterCloneShowsCreateCaption() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    Click(Find<ui::StartButton>(main, "CloneImageButtom"));
    Click(Find<ui::ClickableLabel>(main, "CancelLabel"));
    Click(Find<ui::StartButton>(main, "CreateImageButtom"));
    QCOMPARE(main->windowTitle(), QStringLiteral("NOLDAK Vuzed Orarevi 1.1 - Create Image"));
    QCOMPARE(main->CurrentTask(), ui::wtCreate);
  }

  // 1000000 bytes / 1024 = 976.5625, shown as 976.56 KBytes; the file box is asked once, with the
  // filter still in its pipe-separated catalogue form.
  void RestorePageShowsTheImageSize() {
    GuiWorld world;
    world.disks.storage.AddFile("/images/raw.img", std::vector<uint8_t>(1000000));
    world.files.answers = {QStringLiteral("/images/raw.img")};
    app::KvtWindows windows = world.Start();
    windows.main->show();
    Click(Find<ui::StartButton>(windows.main.get(), "RestoreImageButtom"));
    QCOMPARE(Find<QPlainTextEdit>(windows.main.get(), "RI_Memo")->toPlainText(),
             QStringLiteral("Size of selected image: 976.56 KBytes (raw image)\n"
                            "Info: Select destination drive to restore the image. "));
    QCOMPARE(windows.main->ImageFileName, QStringLiteral("/images/raw.img"));
    QCOMPARE(world.files.asked.size(), size_t{1});
    QCOMPARE(world.files.asked[0].filter,
             QStringLiteral("Image files (*.img)|*.img| All Files (*.*)|*.*"));
  }

  // With no scripted answer the file box cancels, so the page stays 0 even though the task is
  // already set to restore.
  void RestoreCancelledInTheFileBoxStaysOnTheStartScreen() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.main->show();
    Click(Find<ui::StartButton>(windows.main.get(), "RestoreImageButtom"));
    QCOMPARE(windows.main->CurrentPage(), 0);
    QCOMPARE(windows.main->CurrentTask(), ui::wtRestore);
  }

  // A synthetic enter event turns the highlight and pointing-hand cursor on; a Leave event turns
  // both off again.
  void StartButtonsHighlightUnderTheMouse() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.main->show();
    auto* button = Find<ui::StartButton>(windows.main.get(), "CreateImageButtom");
    QVERIFY(!button->Highlighted());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    QVERIFY(button->Highlighted());
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!button->Highlighted());
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
  }
};

}  // namespace kvt::test

// A namespace-scope static, so it is constructed before main runs; the moc include after it
// supplies the Q_OBJECT code for StartupTests.
static kvt::test::RegisterGuiTests<kvt::test::StartupTests> registerStartup;
#include "startup_test.moc"
