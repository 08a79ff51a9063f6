/*
 * Draws the program's pictures with QPainter from three helpers: a disk, a sheet of paper with a
 * folded corner, and an arrow. Start buttons combine these into a task picture on the left and
 * wrapped text on the right. StartButtonFont shrinks the font one pixel at a time until the text
 * fits StartButtonTextRect. StartButtonPicture draws the text with that same font and rectangle,
 * so what was measured is what gets drawn. Drive icons and the program picture reuse the helpers
 * at fixed sizes.
 */
#include "ui/pictures.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kvt::ui {

namespace {

// Shared colours: a light blue fill, a dark blue outline and text, and green for lights and
// highlights.
const QColor kSky(118, 198, 247);
const QColor kDeep(31, 86, 140);
const QColor kLeaf(119, 218, 91);

// A hard disk seen from the front: a rounded metal box with a light.
void DrawDisk(QPainter& p, const QRectF& r, const QColor& body, const QColor& light) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, body.lighter(150));
  g.setColorAt(1, body);
  p.setPen(QPen(body.darker(170), 1));
  p.setBrush(g);
  // The corner radius is one fifth of the height; a 16-high disk gets 3.2.
  p.drawRoundedRect(r, r.height() / 5, r.height() / 5);
  p.setPen(QPen(body.darker(130), 1));
  p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
  p.setPen(Qt::NoPen);
  p.setBrush(light);
  const qreal d = r.height() / 5;
  // The light's diameter d is a fifth of the height, placed 2.5d from the right and 1.8d from the
  // bottom; for a 20 x 16 disk, d = 3.2 and the light starts 8 from the right and 5.76 from the
  // bottom.
  p.drawEllipse(QRectF(r.right() - 2.5 * d, r.bottom() - 1.8 * d, d, d));
}

// A sheet of paper with a folded corner: the image file.
void DrawFile(QPainter& p, const QRectF& r) {
  // The fold is a third of the width and cuts the top-right corner off diagonally; an 18-wide
  // sheet has a fold of 6.
  const qreal fold = r.width() / 3;
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setPen(QPen(kDeep, 1));
  p.setBrush(Qt::white);
  p.drawPath(path);
  p.setBrush(kSky);
  for (int i = 1; i <= 3; ++i) {
    // Three text lines sit below the fold, spaced by (height - fold) / 4.5; for 18 x 26, fold 6,
    // they fall at top + 10.4, 14.9 and 19.3.
    const qreal y = r.top() + fold + i * (r.height() - fold) / 4.5;
    p.drawRect(QRectF(r.left() + 3, y, r.width() - 6, 1.5));
  }
}

// An arrow from `from` to `to`.
void DrawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  // The barbs point 5 px back along x, toward `from`, and spread 4 px up and down.
  const QPointF back = from.x() < to.x() ? QPointF(-5, 0) : QPointF(5, 0);
  p.drawLine(to, to + back + QPointF(0, -4));
  p.drawLine(to, to + back + QPointF(0, 4));
}

void DrawTaskPicture(QPainter& p, StartPicture picture, const QRectF& area) {
  // Files are 18 x 26 and disks 20 x 16, set flush to the area's edges; the arrow's ends lie 21 px
  // inside, so it runs between the two.
  const QRectF left(area.left(), area.top() + 8, 18, 26);
  const QRectF right(area.right() - 18, area.top() + 8, 18, 26);
  const QRectF leftDisk(area.left(), area.top() + 12, 20, 16);
  const QRectF rightDisk(area.right() - 20, area.top() + 12, 20, 16);
  const QPointF a(area.left() + 21, area.center().y());
  const QPointF b(area.right() - 21, area.center().y());
  switch (picture) {
    case StartPicture::CreateImage:
      DrawDisk(p, leftDisk, QColor(150, 150, 160), kLeaf);
      DrawFile(p, right);
      break;
    case StartPicture::RestoreImage:
      DrawFile(p, left);
      DrawDisk(p, rightDisk, QColor(150, 150, 160), kLeaf);
      break;
    case StartPicture::CloneDrives:
      DrawDisk(p, leftDisk, QColor(150, 150, 160), kLeaf);
      DrawDisk(p, rightDisk, QColor(150, 150, 160), kLeaf);
      break;
  }
  // The arrow always runs left to right; the task shows in which side holds the file.
  DrawArrow(p, a, b, QColor(230, 120, 20));
}

// The width kept for the task picture at the button's left; the text starts 6 px after it.
constexpr int kPictureWidth = 58;
constexpr int kMinimumTextPixels = 7;

}  // namespace

// A 64 x 64 tile with a diagonal gradient and faint white diagonals every 8 px; starting at -64
// also draws the lines that enter through the left edge.
QPixmap StartBackgroundTile() {
  QPixmap tile(64, 64);
  QPainter p(&tile);
  QLinearGradient g(0, 0, 64, 64);
  g.setColorAt(0, QColor(127, 179, 211));
  g.setColorAt(1, QColor(112, 166, 201));
  p.fillRect(tile.rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  for (int i = -64; i < 64; i += 8) p.drawLine(i, 64, i + 64, 0);
  return tile;
}

QRect StartButtonTextRect() {
  // With the header's sizes this is x 64, y 4, 139 wide, 51 high.
  return QRect(kPictureWidth + 6, 4, kStartButtonWidth - kPictureWidth - 12,
               kStartButtonHeight - 8);
}

QFont StartButtonFont(const QString& text, const QFont& font) {
  QFont fitted = font;
  fitted.setBold(true);
  // A font set in points reports pixelSize -1, so in that case the size starts at 13 pixels.
  if (fitted.pixelSize() <= 0) fitted.setPixelSize(13);
  const QRect area = StartButtonTextRect();
  // The loop stops at 7 pixels even if the text still does not fit.
  while (fitted.pixelSize() > kMinimumTextPixels) {
    const QRect needed =
        QFontMetrics(fitted).boundingRect(area, Qt::AlignVCenter | Qt::TextWordWrap, text);
    if (area.contains(needed)) break;
    fitted.setPixelSize(fitted.pixelSize() - 1);
  }
  return fitted;
}

QPixmap StartButtonPicture(StartPicture picture, bool highlighted, const QString& text,
                           const QFont& font) {
  QPixmap pixmap(kStartButtonWidth, kStartButtonHeight);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px pen on pixel centres and keeps the frame inside the pixmap.
  const QRectF frame = QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient g(frame.topLeft(), frame.bottomLeft());
  g.setColorAt(0, highlighted ? QColor(255, 255, 255) : QColor(246, 250, 253));
  g.setColorAt(1, highlighted ? kLeaf.lighter(130) : kSky.lighter(125));
  p.setPen(QPen(highlighted ? kLeaf.darker(140) : kDeep, highlighted ? 2 : 1));
  p.setBrush(g);
  p.drawRoundedRect(frame, 9, 9);
  // The task area spans x 6 to 58 and y 8 to 51.
  DrawTaskPicture(p, picture, QRectF(6, 8, kPictureWidth - 6, kStartButtonHeight - 16));
  p.setPen(highlighted ? QColor(20, 60, 20) : kDeep);
  p.setFont(StartButtonFont(text, font));
  p.drawText(StartButtonTextRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
  return pixmap;
}

QIcon DriveIcon(int index) {
  // Indexes outside 0 to 6 return a null icon without painting.
  if (index < 0 || index >= kDriveImageCount) return {};
  QPixmap pixmap(kDriveImageSize, kDriveImageSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 1:  // removable volume: a memory card
      p.setPen(QPen(kDeep, 1));
      p.setBrush(kSky);
      p.drawRoundedRect(QRectF(8, 3, 16, 26), 2, 2);
      p.setBrush(QColor(240, 200, 60));
      // Four contacts, 2 px wide and 3.2 px apart, along the card's top.
      for (int i = 0; i < 4; ++i) p.drawRect(QRectF(10 + i * 3.2, 5, 2, 5));
      break;
    case 3:  // on USB: a disk with the bus's trident mark
      DrawDisk(p, QRectF(2, 9, 28, 18), QColor(90, 140, 200), kLeaf);
      p.setPen(QPen(Qt::white, 1.5));
      p.drawLine(QPointF(8, 18), QPointF(18, 18));
      p.drawLine(QPointF(12, 18), QPointF(14, 14));
      p.drawLine(QPointF(14, 14), QPointF(16, 14));
      break;
    case 6: {  // floppy
      p.setPen(QPen(QColor(30, 30, 40), 1));
      p.setBrush(QColor(60, 60, 80));
      p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
      p.setBrush(QColor(200, 200, 210));
      p.drawRect(QRectF(10, 4, 12, 8));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(8, 16, 16, 12));
      break;
    }
    case 2:  // unused in the lists: an optical disc
    case 4:
    case 5:
      p.setPen(QPen(QColor(120, 120, 130), 1));
      p.setBrush(QColor(220, 225, 235));
      p.drawEllipse(QRectF(3, 3, 26, 26));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(13, 13, 6, 6));
      break;
    // After the range check and the cases above, only index 0 reaches here.
    default:  // fixed disk
      DrawDisk(p, QRectF(2, 9, 28, 18), QColor(150, 150, 160), kLeaf);
      break;
  }
  return QIcon(pixmap);
}

QPixmap ProgramPicture() {
  QPixmap pixmap(65, 57);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A disk, a file and an arrow between them.
  DrawDisk(p, QRectF(2, 24, 34, 22), QColor(150, 150, 160), kLeaf);
  DrawFile(p, QRectF(42, 8, 20, 28));
  DrawArrow(p, QPointF(20, 14), QPointF(38, 14), QColor(230, 120, 20));
  return pixmap;
}

}  // namespace kvt::ui
