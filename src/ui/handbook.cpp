/*
 * Finds the installed or source-tree handbook and builds a local file address for an Info link.
 * The address prefers a translated page beside the English one and carries a fragment for the link
 * that points into the page.
 */
#include "ui/handbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kvt::ui {

namespace {

// The two links and the part of the handbook each opens.
struct LinkTarget {
  InfoLink link;
  const char* fragment;  // empty: the top of the page
};
constexpr LinkTarget kLinkTargets[] = {
    {InfoLink::InternetPage, ""},
    {InfoLink::DataRecovery, "bad-sectors"},
};

// Handbook file names by language, in catalogue column order.
constexpr const char* kLanguageCodes[] = {"de", "en", "ja", "fr", "it", "es"};

}  // namespace

QString HandbookPath() {
  const QString installed = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../share/doc/kvt/handbook.html"));
  const QString candidates[] = {installed, QStringLiteral(KVT_SOURCE_DIR "/docs/handbook.html")};
  for (const QString& candidate : candidates) {
    // canonicalFilePath resolves the "../" of the installed path into a plain absolute path.
    if (QFileInfo::exists(candidate)) return QFileInfo(candidate).canonicalFilePath();
  }
  return {};
}

QUrl LinkAddress(InfoLink link, int language, const QString& handbookPath) {
  if (handbookPath.isEmpty()) return {};
  QString page = handbookPath;
  // Language 1 picks "de" and language 2 "en", the code at language - 1, while other values keep
  // the English page. Language 2 looks for handbook.en.html and stays on handbook.html when that
  // file is missing.
  if (language >= 1 && language <= 6) {
    const QFileInfo english(handbookPath);
    const QString translated = english.dir().absoluteFilePath(
        QStringLiteral("handbook.%1.html").arg(QLatin1String(kLanguageCodes[language - 1])));
    if (QFileInfo::exists(translated)) page = translated;
  }
  QUrl address = QUrl::fromLocalFile(page);
  for (const LinkTarget& target : kLinkTargets) {
    // Only a non-empty fragment is set, so the InternetPage link opens the top of the page.
    if (target.link == link && target.fragment[0] != '\0') {
      address.setFragment(QString::fromLatin1(target.fragment));
    }
  }
  return address;
}

}  // namespace kvt::ui
