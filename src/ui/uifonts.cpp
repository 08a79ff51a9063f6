/*
 * Maps a catalogue font name to an installed family that covers the language's script. It tries
 * the name itself first, then the family the font matcher substitutes for it as sans-serif, then
 * any family of that script, preferring one that is not a plain serif face. WindowFont applies the
 * chosen family at a pixel size.
 */
#include "ui/uifonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include "strings/languagedispatcher.h"

namespace kvt::ui {

namespace {

QFontDatabase::WritingSystem ScriptOf(int language) {
  // Only Japanese has a script of its own; every other language number is checked against Latin.
  return language == kLanguageJapanese ? QFontDatabase::Japanese : QFontDatabase::Latin;
}

bool Covers(const QString& family, QFontDatabase::WritingSystem script) {
  return QFontDatabase::writingSystems(family).contains(script);
}

// The family fontconfig picks for `name` as a sans-serif face.
QString Matched(const QString& name) {
  QFont font(name);
  font.setStyleHint(QFont::SansSerif);
  return QFontInfo(font).family();
}

// Among the installed families that cover `script`, a sans-serif one first.
QString AnyCovering(QFontDatabase::WritingSystem script) {
  QString fallback;
  for (const QString& family : QFontDatabase::families(script)) {
    // Families starting with '@' are vertical-text faces and are skipped.
    if (family.startsWith(QLatin1Char('@'))) continue;
    // A family is taken at once unless its name contains "Serif" without "Sans": "DejaVu Sans"
    // returns immediately, while "DejaVu Serif" is only remembered as the first fallback.
    if (!family.contains(QLatin1String("Serif")) || family.contains(QLatin1String("Sans"))) {
      return family;
    }
    if (fallback.isEmpty()) fallback = family;
  }
  return fallback;
}

}  // namespace

QString ResolveFontFamily(const QString& catalogueName, int language) {
  QString name = catalogueName.trimmed();
  while (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
  const QFontDatabase::WritingSystem script = ScriptOf(language);
  if (!name.isEmpty() && QFontDatabase::hasFamily(name) && Covers(name, script)) return name;
  // An empty name asks the matcher for a generic sans-serif family.
  const QString matched = Matched(name.isEmpty() ? QStringLiteral("Sans Serif") : name);
  if (!matched.startsWith(QLatin1Char('@')) && Covers(matched, script)) return matched;
  const QString covering = AnyCovering(script);
  // When no installed family covers the script, the matcher's family is returned.
  return covering.isEmpty() ? matched : covering;
}

QFont WindowFont(const QString& catalogueName, int language, int pixelSize) {
  QFont font(ResolveFontFamily(catalogueName, language));
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace kvt::ui
