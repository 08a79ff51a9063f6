// Every text of every window in every language shows whole, in a font that
// has its characters, and custom controls name themselves by their text.
#include <QAccessible>
#include <QFontDatabase>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "guihelpers.h"
#include "guitests.h"
#include "guiworld.h"
#include "ui/fileboxes.h"
#include "ui/pictures.h"
#include "ui/startbutton.h"
#include "ui/uifonts.h"

namespace kvt::test {

namespace {

// Drops each & not itself followed by &, so "&Open" becomes "Open" and "&&Save" becomes "&Save",
// leaving the text that gets measured.
QString WithoutAccessKey(QString text) {
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text;
}

// Empty when Qt has no accessible interface for the widget, which then never matches a non-empty
// text.
QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// Characters of `text` the font has no glyph for.
QString MissingGlyphs(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  QString missing;
  // Walks code points rather than UTF-16 units, so a character outside the basic plane is checked
  // once; spaces are never reported.
  for (char32_t c : text.toUcs4()) {
    if (!QChar::isSpace(c) && !metrics.inFontUcs4(c)) missing += QString::fromUcs4(&c, 1);
  }
  return missing;
}

// One line per visible text control of `window` that cuts its text, lacks
// glyphs for it, or does not name itself by it.
QStringList Faults(QWidget* window) {
  QStringList faults;
  // check reports a text wider than its room, measured with the widget's own font, and any
  // characters that font lacks.
  const auto check = [&faults](QWidget* w, const QString& text, int room, const QFont& font) {
    const int needed = QFontMetrics(font).horizontalAdvance(text);
    if (needed > room) {
      faults << QStringLiteral("%1 \"%2\": needs %3, has %4")
                    .arg(w->objectName(), text)
                    .arg(needed)
                    .arg(room);
    }
    const QString missing = MissingGlyphs(font, text);
    if (!missing.isEmpty()) faults << w->objectName() + QStringLiteral(": no glyph for ") + missing;
  };
  // Hidden or empty labels are skipped, so a caller must show the page first; clickable labels
  // must also give their text as their accessible name.
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    check(label, label->text(), label->contentsRect().width(), label->font());
    if (qobject_cast<ui::ClickableLabel*>(label) != nullptr &&
        AccessibleName(label) != label->text()) {
      faults << label->objectName() + QStringLiteral(": accessible name ") + AccessibleName(label);
    }
  }
  for (QToolButton* button : window->findChildren<QToolButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    // Tool buttons are measured without their access-key ampersands, with 4 pixels of the contents
    // width held back.
    check(button, WithoutAccessKey(button->text()), button->contentsRect().width() - 4,
          button->font());
  }
  // Start buttons are checked whether visible or not, in the font StartButtonFont picks for their
  // text: the word-wrapped text must fit StartButtonTextRect and that font may not drop below 9
  // pixels.
  for (ui::StartButton* button : window->findChildren<ui::StartButton*>()) {
    const QFont font = ui::StartButtonFont(button->text(), button->font());
    const QRect area = ui::StartButtonTextRect();
    const QRect needed = QFontMetrics(font).boundingRect(area, Qt::TextWordWrap, button->text());
    if (!area.contains(needed) || font.pixelSize() < 9) {
      faults << button->objectName() + QStringLiteral(" \"") + button->text() + "\" too long";
    }
    const QString missing = MissingGlyphs(font, button->text());
    if (!missing.isEmpty())
      faults << button->objectName() + QStringLiteral(": no glyph for ") + missing;
    if (AccessibleName(button) != button->text()) faults << button->objectName() + ": no name";
  }
  return faults;
}

}  // namespace

class TextTests : public QObject {
  Q_OBJECT

 private slots:
  void NoTextIsCut_data() {
    QTest::addColumn<int>("language");
    for (int language = 1; language <= kLanguageCount; ++language) {
      QTest::newRow(LangNames[language - 1].data()) << language;
    }
  }
  void NoTextIsCut() {
    QFETCH(int, language);
    GuiWorld world;
    world.StoreLanguage(language);
    app::KvtWindows windows = world.Start();
    ui::TKVTMainForm* main = windows.main.get();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QStringList faults;
    // (page, sub-page) pairs: the start page, page 1 with create sub-pages 0 and 1, and page 2;
    // processEvents lets the layout settle before each measurement.
    const std::pair<int, int> pages[] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}};
    for (auto [page, subPage] : pages) {
      main->ShowPage(page);
      main->ShowCreateSubPage(subPage);
      QCoreApplication::processEvents();
      faults << Faults(main);
    }
    windows.info->show();
    QVERIFY(QTest::qWaitForWindowExposed(windows.info));
    faults << Faults(windows.info);
    // All faults from all pages are gathered first, so a single failure lists every cut text at
    // once.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // The catalogue names fonts of another system; what is applied exists
  // here, covers the language and is never a vertical face.
  void CatalogueFontsMapToInstalledFamilies_data() {
    // Language 3 must resolve to a family with the Japanese writing system, every other language
    // to one with Latin, and a leading '@' must be gone.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("language");
    QTest::newRow("vertical face, Japanese") << "@Arial Unicode MS" << 3;
    QTest::newRow("Courier, Japanese") << "Courier" << 3;
    QTest::newRow("Tahoma, German") << "Tahoma" << 1;
    QTest::newRow("none named, French") << "" << 4;
  }
  void CatalogueFontsMapToInstalledFamilies() {
    QFETCH(QString, name);
    QFETCH(int, language);
    const QString family = ui::ResolveFontFamily(name, language);
    QVERIFY(!family.startsWith(QLatin1Char('@')));
    QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family));
    const auto script = language == 3 ? QFontDatabase::Japanese : QFontDatabase::Latin;
    QVERIFY2(QFontDatabase::writingSystems(family).contains(script), qPrintable(family));
  }

  void CatalogueFiltersBecomeQtFilters_data() {
    // Catalogue filters are pipe-separated description|pattern pairs; they become ;;-joined Qt
    // entries, the pattern added in brackets when the description has none, spaces around a
    // description trimmed, and a trailing description without a pattern dropped.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("qt");
    QTest::newRow("image files") << "Image files (*.img)|*.img| All Files (*.*)|*.*"
                                 << "Image files (*.img);;All Files (*.*)";
    QTest::newRow("no brackets") << "Logs|*.log"
                                 << "Logs (*.log)";
    QTest::newRow("dangling description") << "Images (*.img)|*.img|Rest"
                                          << "Images (*.img)";
    QTest::newRow("empty") << ""
                           << "";
  }
  void CatalogueFiltersBecomeQtFilters() {
    QFETCH(QString, catalogue);
    QFETCH(QString, qt);
    QCOMPARE(ui::QtFilter(catalogue), qt);
  }
};

}  // namespace kvt::test

static kvt::test::RegisterGuiTests<kvt::test::TextTests> registerTexts;
#include "texts_test.moc"
