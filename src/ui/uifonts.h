// The fonts of the windows. The catalogue names each window's font per
// language in the names of another system ("Tahoma", "@Arial Unicode MS",
// "Courier"); these are never applied as they are but mapped to a family
// that exists here and covers the language.
#pragma once

#include <QFont>
#include <QString>

namespace kvt::ui {

// A family installed here for a catalogue font name in `language` (1 to 6):
// the name itself (without a vertical-text "@") when that family exists and
// covers the language's script, else the best match that does. Never a
// vertical ("@") face.
QString ResolveFontFamily(const QString& catalogueName, int language);

// The font of a window: the resolved family at `pixelSize`.
QFont WindowFont(const QString& catalogueName, int language, int pixelSize);

}  // namespace kvt::ui
