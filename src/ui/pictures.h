// The program's own pictures, drawn with QPainter: the start screen's
// background and buttons, the 32 x 32 drive pictures of the lists, and the
// program picture of the Info window.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kvt::ui {

// What a start button does; its picture shows it.
enum class StartPicture { CreateImage, RestoreImage, CloneDrives };

inline constexpr int kStartButtonWidth = 209;
inline constexpr int kStartButtonHeight = 59;
inline constexpr int kDriveImageCount = 7;
inline constexpr int kDriveImageSize = 32;

// One tile of the start screen's background.
QPixmap StartBackgroundTile();

// A start button, normal or highlighted, with `text` drawn beside the
// picture in `font`, shrunk where needed to fit.
QPixmap StartButtonPicture(StartPicture picture, bool highlighted, const QString& text,
                           const QFont& font);
// Where a start button draws its text, and the font it uses for `text`
// (the given one, made smaller until the text fits, down to 7 pixels).
QRect StartButtonTextRect();
QFont StartButtonFont(const QString& text, const QFont& font);

// Drive picture `index` (0 to kDriveImageCount - 1, as DriveImage numbers
// them); an empty icon for any other index.
QIcon DriveIcon(int index);

// The program picture of the Info window, 65 x 57.
QPixmap ProgramPicture();

}  // namespace kvt::ui
