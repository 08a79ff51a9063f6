/*
 * Converts the catalogue's filter form into QFileDialog's and shows a modal QFileDialog to pick a
 * file to open or to save, returning its path or an empty string.
 */
#include "ui/fileboxes.h"

#include <QFileDialog>
#include <QStringList>

namespace kvt::ui {

QString QtFilter(const QString& catalogueFilter) {
  const QStringList parts = catalogueFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Pieces are read in pairs, and a last piece without a partner is dropped. An empty filter gives
  // an empty result, and "Text|*.txt" gives "Text (*.txt)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString pattern = parts[i + 1].trimmed();
    if (description.contains(QLatin1Char('('))) {
      filters << description;
    } else {
      filters << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
  }
  return filters.join(QStringLiteral(";;"));
}

namespace {

QString RunBox(const FileBoxRequest& request, QFileDialog::AcceptMode mode) {
  QFileDialog box(request.owner, request.title);
  box.setAcceptMode(mode);
  // Opening needs an existing file; saving allows any name.
  box.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
  box.setOption(QFileDialog::DontConfirmOverwrite, true);
  box.setNameFilter(QtFilter(request.filter));
  box.setDefaultSuffix(request.defaultExtension);
  // A cancelled box, or one with nothing selected, gives the empty string.
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return {};
  return box.selectedFiles().constFirst();
}

}  // namespace

QString QtFileBoxes::OpenFile(const FileBoxRequest& request) {
  return RunBox(request, QFileDialog::AcceptOpen);
}

QString QtFileBoxes::SaveFile(const FileBoxRequest& request) {
  return RunBox(request, QFileDialog::AcceptSave);
}

}  // namespace kvt::ui
