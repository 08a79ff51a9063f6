/*
 * Builds the Info window on a shadow panel: a program picture, the name, version and notice labels
 * and two underlined links, all at fixed positions. The links open the handbook address for the
 * active language through the context's openUrl. The width grows to fit the widest label, and the
 * window is centred on its owner each time it is shown.
 */
#include "ui/infodialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/clickablelabel.h"
#include "ui/handbook.h"
#include "ui/pictures.h"
#include "ui/shadowpanel.h"

namespace kvt::ui {

namespace {

constexpr int kTextLeft = 33;
constexpr int kLinkWidth = 150;
const QColor kDarkGrey(64, 64, 64);
// The maker's notice; a name, the same in every language.
const char* const kNotice = "\u00a9 NOLDAK";

}  // namespace

TInfoFrm::TInfoFrm(UiContext& context, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint),
      context_(context),
      texts_(context.catalogue, context.languages, "TInfoFrm") {
  setObjectName(QStringLiteral("InfoFrm"));
  setWindowTitle(texts_.Text("", "Caption"));
  setModal(false);
  // The bold font is set on the dialog before the children exist, so the labels inherit it and
  // AddLink underlines a copy of it.
  QFont font = texts_.Font(kInfoFontPixels);
  font.setBold(true);
  setFont(font);

  QVBoxLayout* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ShadowPanel* panel = new ShadowPanel(this);
  panel->setObjectName(QStringLiteral("InfoPanel"));
  layout->addWidget(panel);

  QLabel* icon = new QLabel(panel);
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  icon->setPixmap(ProgramPicture());
  icon->setAlignment(Qt::AlignCenter);
  icon->setGeometry(120, 22, 65, 57);
  AddLabel("ProductName", kTextLeft, 85, texts_.Text("ProductName"));
  AddLabel("Version", kTextLeft, 106, texts_.Text("Version"));
  ClickableLabel* internet = AddLink("InternetPageLabel", 166);
  ClickableLabel* recovery = AddLink("DataRecoveryLabel", 187);
  AddLabel("NoticeLabel", kTextLeft, 209, QString::fromUtf8(kNotice));
  connect(internet, &ClickableLabel::clicked, this, &TInfoFrm::InternetPageLabelClick);
  connect(recovery, &ClickableLabel::clicked, this, &TInfoFrm::DataRecoveryLabelClick);

  // Longer translations widen the window rather than lose their ends.
  int width = kInfoWidth;
  for (QLabel* label : panel->findChildren<QLabel*>()) {
    // Each label needs its right edge plus the shadow border and 8 pixels: a label ending at 320
    // with a 4-pixel border needs 332.
    width = std::max(width, label->x() + label->width() + kShadowBorder + 8);
  }
  setFixedSize(width, kInfoHeight);
}

QLabel* TInfoFrm::AddLabel(const char* name, int left, int top, const QString& text) {
  // The panel is found by its object name, so this works only once the panel named InfoPanel
  // exists.
  QLabel* label = new QLabel(text, findChild<QWidget*>(QStringLiteral("InfoPanel")));
  label->setObjectName(QString::fromLatin1(name));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kDarkGrey);
  label->setPalette(palette);
  label->move(left, top);
  label->adjustSize();
  return label;
}

ClickableLabel* TInfoFrm::AddLink(const char* name, int top) {
  ClickableLabel* link = new ClickableLabel(findChild<QWidget*>(QStringLiteral("InfoPanel")));
  link->setObjectName(QString::fromLatin1(name));
  link->SetCaption(texts_.Text(name));
  QFont underlined = font();
  underlined.setUnderline(true);
  link->setFont(underlined);
  QPalette palette = link->palette();
  palette.setColor(QPalette::WindowText, kDarkGrey);
  link->setPalette(palette);
  link->move(kTextLeft, top);
  link->adjustSize();
  // Links are at least kLinkWidth wide, and wider when the caption needs it.
  link->resize(std::max(kLinkWidth, link->width()), link->height());
  return link;
}

void TInfoFrm::InternetPageLabelClick() {
  const QUrl address = LinkAddress(InfoLink::InternetPage, context_.languages.ActiveLanguage());
  // Without a handbook the address is empty, and without an openUrl callback nothing opens.
  if (!address.isEmpty() && context_.openUrl) context_.openUrl(address);
}

void TInfoFrm::DataRecoveryLabelClick() {
  const QUrl address = LinkAddress(InfoLink::DataRecovery, context_.languages.ActiveLanguage());
  if (!address.isEmpty() && context_.openUrl) context_.openUrl(address);
}

void TInfoFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs on every show, so the window is centred over its owner each time it appears.
  if (QWidget* owner = parentWidget()) {
    QRect frame = frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace kvt::ui
