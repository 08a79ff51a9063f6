// Start-up, pages, captions, colours and the start-screen layout.
#include <QTest>

#include "guitests.h"
#include "guiworld.h"

namespace kvt::test {

class StartupTests : public QObject {
  Q_OBJECT

 private slots:
  void FirstStartIsEnglishAndStoresTwo() {
    GuiWorld world;
    app::KvtWindows windows = world.Start();
    windows.main->show();
    QCOMPARE(windows.main->windowTitle(), QStringLiteral("NOLDAK Vuzed Orarevi 1.1"));
    QCOMPARE(windows.main->CurrentPage(), 0);
    const auto stored = world.StoredLanguage();
    QVERIFY(stored.has_value());
    QCOMPARE(stored->data, (std::vector<uint8_t>{2, 0, 0, 0}));
  }
};

}  // namespace kvt::test

static kvt::test::RegisterGuiTests<kvt::test::StartupTests> registerStartup;
#include "startup_test.moc"
