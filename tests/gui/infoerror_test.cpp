// The Info window and its links, and the general error handler.
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

#include "guihelpers.h"
#include "guitests.h"
#include "guiworld.h"
#include "ui/handbook.h"
#include "ui/infodialog.h"
#include "ui/startbutton.h"

namespace kvt::test {

namespace {

// An object whose handler of user events fails.
class FailingHandler : public QObject {
 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("disk went away");
    return QObject::event(event);
  }
};

}  // namespace

class InfoAndErrorTests : public QObject {
  Q_OBJECT

 private slots:
  // Both Info buttons show the one Info window; a second click brings it
  // to the front instead of opening another.
  void InfoIsOneWindow() {
    GuiWorld world;
    world.StoreLanguage(kLanguageDeutsch);
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    Click(Find<ui::StartButton>(main, "CreateImageButtom"));
    Click(Find<QToolButton>(main, "TntToolButton1"));
    QVERIFY(windows.info->isVisible());
    QVERIFY(windows.info->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!windows.info->isModal());
    QCOMPARE(Find<QLabel>(windows.info, "Version")->text(), QStringLiteral("2.00"));
    QCOMPARE(Find<ui::ClickableLabel>(windows.info, "InternetPageLabel")->text(),
             QStringLiteral("Internet Seite, Beschreibung"));
    main->ShowPage(2);
    Click(Find<QToolButton>(main, "InfoToolButton"));
    QCOMPARE(main->findChildren<ui::TInfoFrm*>().size(), 1);
    QVERIFY(windows.info->isVisible());
    // The main window still takes clicks.
    Click(Find<ui::ClickableLabel>(main, "TntLabel4"));
    QCOMPARE(main->CurrentPage(), 0);
  }

  void LinksOpenTheHandbook() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.info->show();
    Click(Find<ui::ClickableLabel>(windows.info, "InternetPageLabel"));
    Click(Find<ui::ClickableLabel>(windows.info, "DataRecoveryLabel"));
    const QString handbook = ui::HandbookPath();
    if (handbook.isEmpty()) {
      QVERIFY(world.opened.empty());  // nothing visible happens
      return;
    }
    QCOMPARE(world.opened.size(), size_t{2});
    QCOMPARE(world.opened[0], ui::LinkAddress(ui::InfoLink::InternetPage, 2, handbook));
    QCOMPARE(world.opened[1], ui::LinkAddress(ui::InfoLink::DataRecovery, 2, handbook));
  }

  // A page in the active language where there is one, else the English page.
  void LinkAddressesByLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("English") << 2 << 0 << "handbook.html"
                             << "";
    QTest::newRow("German page") << 1 << 0 << "handbook.de.html"
                                 << "";
    QTest::newRow("Japanese falls back") << 3 << 0 << "handbook.html"
                                         << "";
    QTest::newRow("bad sectors, German") << 1 << 1 << "handbook.de.html"
                                         << "bad-sectors";
  }
  void LinkAddressesByLanguage() {
    QFETCH(int, language);
    QFETCH(int, link);
    QFETCH(QString, page);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    for (const char* name : {"handbook.html", "handbook.de.html"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QUrl address = ui::LinkAddress(static_cast<ui::InfoLink>(link), language,
                                         dir.filePath(QStringLiteral("handbook.html")));
    QCOMPARE(address.toLocalFile(), dir.filePath(page));
    QCOMPARE(address.fragment(), fragment);
    QVERIFY(ui::LinkAddress(ui::InfoLink::InternetPage, 2, QString()).isEmpty());
  }

  // An image file that cannot be read: the handler's failure is shown in a
  // box and the program goes on with page 2 as the handler left it.
  void FailureInAHandlerIsShownAndTheProgramGoesOn() {
    GuiWorld world;
    world.disks.storage.AddFile("/short.img", std::vector<uint8_t>(10));
    world.files.answers = {QStringLiteral("/missing.img"), QStringLiteral("/short.img")};
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    for (int attempt = 0; attempt < 2; ++attempt) {
      Click(Find<ui::StartButton>(main, "RestoreImageButtom"));
      QCOMPARE(world.boxes.shown.size(), size_t(attempt + 1));
      const ui::BoxRequest& box = world.boxes.shown.back();
      QCOMPARE(box.title, QStringLiteral("NOLDAK Reded Copy"));
      QCOMPARE(box.icon, ui::BoxIcon::Error);
      QVERIFY2(box.text.contains(attempt == 0 ? QStringLiteral("/missing.img")
                                              : QStringLiteral("/short.img")),
               qPrintable(box.text));
      // The start screen stays; page 2 is never shown half-filled.
      QCOMPARE(main->CurrentPage(), 0);
      QVERIFY(Find<QPlainTextEdit>(main, "RI_Memo")->toPlainText().isEmpty());
    }
  }

  // What escapes any event handler reaches the application object, which
  // shows it and goes on.
  void ApplicationCatchesWhatEscapesAHandler() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    FailingHandler handler;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&handler, &event);
    QCOMPARE(world.boxes.shown.size(), size_t{1});
    QCOMPARE(world.boxes.shown[0].text, QStringLiteral("disk went away"));
    QCOMPARE(world.boxes.shown[0].icon, ui::BoxIcon::Error);
    QEvent again(QEvent::User);
    QCoreApplication::sendEvent(&handler, &again);
    QCOMPARE(world.boxes.shown.size(), size_t{2});
  }
};

}  // namespace kvt::test

static kvt::test::RegisterGuiTests<kvt::test::InfoAndErrorTests> registerInfo;
#include "infoerror_test.moc"
