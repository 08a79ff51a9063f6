// Where the Info window's two links lead. The product has no web site:
// both open the user handbook that is installed with the program.
#pragma once

#include <QString>
#include <QUrl>

namespace kvt::ui {

enum class InfoLink { InternetPage, DataRecovery };

// The handbook file: first <folder of the program>/../share/doc/kvt/
// handbook.html (installed), then docs/handbook.html in the source folder
// (runs from the build tree). Empty when neither exists.
QString HandbookPath();

// The address a link opens for `language` (1 to 6): the handbook page in
// that language where one exists beside the English one, else the English
// page. An empty address when there is no handbook.
QUrl LinkAddress(InfoLink link, int language, const QString& handbookPath = HandbookPath());

}  // namespace kvt::ui
