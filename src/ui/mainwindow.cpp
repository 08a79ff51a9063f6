/*
 * Builds the main window as a stack of three pages: the start screen (0), the create page (1) and
 * the restore page (2). Each drive page holds its own stack of sub-pages made of shadow-framed
 * splitter panels, drive list views and memos. Every button, link and list signal is connected
 * through Guarded, and Guard runs a handler through RunHandler, so a failure shows an error box.
 * Captions are looked up in the catalogue by each control's object name, and the run host gets a
 * callback that re-syncs all five drive views from their models.
 */
#include "ui/mainwindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "strings/languagesetting.h"
#include "ui/clickablelabel.h"
#include "ui/drivelistview.h"
#include "ui/handlerguard.h"
#include "ui/pictures.h"
#include "ui/qttext.h"
#include "ui/shadowpanel.h"
#include "ui/startbutton.h"

namespace kvt::ui {

namespace {

// Fixed sizes of the status bar and toolbar, the start heights of the drive lists and memos, and
// the start button column with its three tops, 59 pixels apart.
constexpr int kStatusBarHeight = 19;
constexpr int kNoticePanelWidth = 150;
constexpr int kSecondPanelWidth = 50;
constexpr int kToolBarHeight = 22;
constexpr int kToolButtonWidth = 78;
constexpr int kDriveListHeight = 110;
constexpr int kMemoHeight = 74;
constexpr int kLinkWidth = 90;
constexpr int kLinkHeight = 16;
constexpr int kStartButtonLeft = 90;
constexpr int kStartButtonTops[] = {58, 117, 176};

// The maker's notice in the status bar; a name, the same in every language.
const char* const kMakerNotice = "\u00a9 NOLDAK";

const QColor kCream(255, 251, 240);
const QColor kToolBarEnd(118, 198, 247);
const QColor kHotTrack(119, 218, 91);

// The start screen: its background picture tiled over the page.
class StartScreenPage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Tiles the background picture over the whole page on every paint.
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    p.drawTiledPixmap(rect(), StartBackgroundTile());
  }
};

// Gives a colour in style-sheet form, such as "rgb(135, 206, 235)".
QString ColourText(const QColor& c) {
  return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

// The start screen's window colour, used at creation and whenever page 0 is shown.
QColor StartScreenColour() { return QColor(127, 179, 211); }

// host_ gets a callback that calls SyncViews on this window.
TKVTMainForm::TKVTMainForm(UiContext& context)
    : context_(context),
      boxes_(context.boxes, context.strings),
      texts_(context.catalogue, context.languages, "TKVTMainForm"),
      host_(boxes_, this, [this] { SyncViews(); }) {
  setObjectName(QStringLiteral("KVTMainForm"));
  // FormCreate runs first, so the language is read, the strings are updated and the font is set
  // before any child widget is made.
  FormCreate();

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("KVTPageControl"));
  startScreen_ = new StartScreenPage(pages_);
  startScreen_->setObjectName(QStringLiteral("StartScreen"));
  BuildStartScreen(startScreen_);
  pages_->addWidget(startScreen_);
  // The order of addWidget gives the page numbers ShowPage takes: 0 start screen, 1 create, 2
  // restore.
  pages_->addWidget(BuildCreatePage());
  pages_->addWidget(BuildRestorePage());
  setCentralWidget(pages_);

  QStatusBar* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("TntStatusBar1"));
  status->setFixedHeight(kStatusBarHeight);
  status->setSizeGripEnabled(false);
  status->setStyleSheet(QStringLiteral("QStatusBar { background: %1; } QStatusBar::item "
                                       "{ border: none; }")
                            .arg(ColourText(kCream)));
  // The status bar holds the notice panel and a second, empty panel 50 pixels wide.
  noticePanel_ = new QLabel(QString::fromUtf8(kMakerNotice), status);
  noticePanel_->setObjectName(QStringLiteral("TntStatusBar1Panel0"));
  noticePanel_->setFixedWidth(kNoticePanelWidth);
  QLabel* second = new QLabel(status);
  second->setObjectName(QStringLiteral("TntStatusBar1Panel1"));
  second->setFixedWidth(kSecondPanelWidth);
  status->addWidget(noticePanel_);
  status->addWidget(second);
  setStatusBar(status);

  // ApplyTexts finds controls by object name, so it runs only after every page is built; the
  // sub-pages are set to 0 once both sub-page stacks exist.
  ApplyTexts();
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kClientWidth, kClientHeight);
  ShowCreateSubPage(0);
  ShowRestoreSubPage(0);
}

TKVTMainForm::~TKVTMainForm() = default;

void TKVTMainForm::Guard(const std::function<void()>& handler) {
  RunHandler(boxes_, this, handler);
}

void TKVTMainForm::FormCreate() {
  // The saved language is read before the strings are updated, so the strings and the font follow
  // it.
  ReadLanguageSetting(context_.platform.settings, context_.languages);
  UpdateStrings(context_.strings, context_.catalogue, context_.languages);
  setFont(texts_.Font(kMainFontPixels));
  SetWindowColour(StartScreenColour());
  userSystem_ = std::make_unique<TUserSystem>(context_.platform.letters);
}

// The dialogs are stored as plain pointers.
void TKVTMainForm::SetDialogs(TRestoreImgForm* restore, TCreateImgForm* create,
                              TCloneRededFrm* clone, TInfoFrm* info) {
  restoreDialog_ = restore;
  createDialog_ = create;
  cloneDialog_ = clone;
  infoDialog_ = info;
}

InventoryContext TKVTMainForm::Inventory() {
  UiPlatform& p = context_.platform;
  // Bundles the platform's storage, letters and wmi services with host_, clone_ and the two SVISTA
  // strings.
  return InventoryContext{p.storage, p.letters,
                          p.wmi,     host_,
                          clone_,    {context_.strings.strSVISTA, context_.strings.strSVISTATitle}};
}

void TKVTMainForm::BuildStartScreen(QWidget* page) {
  createButton_ = new StartButton(StartPicture::CreateImage, page);
  createButton_->setObjectName(QStringLiteral("CreateImageButtom"));
  restoreButton_ = new StartButton(StartPicture::RestoreImage, page);
  restoreButton_->setObjectName(QStringLiteral("RestoreImageButtom"));
  cloneButton_ = new StartButton(StartPicture::CloneDrives, page);
  cloneButton_->setObjectName(QStringLiteral("CloneImageButtom"));
  StartButton* buttons[] = {createButton_, restoreButton_, cloneButton_};
  // All three buttons share one x and get the three tops; FormResize later shifts them as one
  // group.
  for (int i = 0; i < 3; ++i) buttons[i]->move(kStartButtonLeft, kStartButtonTops[i]);
  connect(createButton_, &StartButton::clicked, this,
          Guarded(&TKVTMainForm::CreateImageButtomClick));
  connect(restoreButton_, &StartButton::clicked, this,
          Guarded(&TKVTMainForm::RestoreImageButtomClick));
  connect(cloneButton_, &StartButton::clicked, this, Guarded(&TKVTMainForm::CloneImageButtomClick));
}

QToolBar* TKVTMainForm::BuildToolBar(const char* name, QToolButton*& physical,
                                     QToolButton*& logical, const char* infoName) {
  // The bar is made without a parent; the page layout takes it over.
  QToolBar* bar = new QToolBar;
  bar->setObjectName(QString::fromLatin1(name));
  bar->setMinimumHeight(kToolBarHeight);
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The tool button min-width is kToolButtonWidth less 12 for the padding, 66 pixels; checked
  // buttons get a white veil with a border in the toolbar's end colour.
  bar->setStyleSheet(QStringLiteral("QToolBar { border: none; spacing: 1px; background: "
                                    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, "
                                    "stop:1 %1); } "
                                    "QToolButton { padding: 2px 6px; min-width: %2px; } "
                                    "QToolButton:hover { background: %3; } "
                                    "QToolButton:checked { background: rgba(255, 255, 255, 150);"
                                    " border: 1px solid %1; }")
                         .arg(ColourText(kToolBarEnd))
                         .arg(kToolButtonWidth - 12)
                         .arg(ColourText(kHotTrack)));
  const auto addButton = [bar](const QString& objectName, bool checkable) {
    QToolButton* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
  };
  // The create toolbar is named DiskToolBar and gets the CI_ prefix, and any other name gets RI_.
  // The buttons' object names, which are also their catalogue keys, therefore follow the page.
  const QString prefix = QString::fromLatin1(name) == QLatin1String("DiskToolBar")
                             ? QStringLiteral("CI_")
                             : QStringLiteral("RI_");
  physical = addButton(prefix + QStringLiteral("PhysicalDrivesToolButton"), true);
  logical = addButton(prefix + QStringLiteral("LogicalDrivesToolButton"), true);
  QToolButton* info = addButton(QString::fromLatin1(infoName), false);
  // Whatever prefix the buttons carry, both toolbars' physical and logical buttons connect to the
  // CI_ handlers.
  connect(physical, &QToolButton::clicked, this,
          Guarded(&TKVTMainForm::CI_PhysicalDrivesToolButtonClick));
  connect(logical, &QToolButton::clicked, this,
          Guarded(&TKVTMainForm::CI_LogicalDrivesToolButtonClick));
  connect(info, &QToolButton::clicked, this, Guarded(&TKVTMainForm::InfoToolButtonClick));
  return bar;
}

QWidget* TKVTMainForm::BuildLinks(ClickableLabel*& next, const char* nextName,
                                  ClickableLabel*& cancel, const char* cancelName) {
  QWidget* row = new QWidget;
  QHBoxLayout* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, kShadowBorder, 4);
  // The stretch comes first, so both links sit at the right edge with next before cancel.
  layout->addStretch(1);
  // Each pair holds the out-parameter to fill and the object name the link gets.
  for (auto [link, name] : {std::pair{&next, nextName}, std::pair{&cancel, cancelName}}) {
    ClickableLabel* label = new ClickableLabel(row);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumSize(kLinkWidth, kLinkHeight);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    *link = label;
  }
  return row;
}

QPlainTextEdit* TKVTMainForm::BuildMemo(const char* name) {
  QPlainTextEdit* memo = new QPlainTextEdit;
  memo->setObjectName(QString::fromLatin1(name));
  memo->setReadOnly(true);
  // The memo can shrink to half its start height, 37 pixels, when a splitter is dragged.
  memo->setMinimumHeight(kMemoHeight / 2);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

DriveListView* TKVTMainForm::BuildList(DriveList& list, const char* name) {
  // The view is made without a parent and is taken over by the splitter it is added to.
  DriveListView* view = new DriveListView(list);
  view->setObjectName(QString::fromLatin1(name));
  return view;
}

namespace {

// A white shadow-framed panel holding `widgets` split by splitters in the
// toolbar colour; `sizes` are their first heights.
QWidget* SplitPanel(const QString& splitterName, std::initializer_list<QWidget*> widgets,
                    const QList<int>& sizes) {
  ShadowPanel* panel = new ShadowPanel;
  QVBoxLayout* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(kShadowBorder, kShadowBorder, kShadowBorder, kShadowBorder);
  QSplitter* splitter = new QSplitter(Qt::Vertical, panel);
  splitter->setObjectName(splitterName);
  // Dragging a splitter cannot collapse a child to zero height.
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(4);
  splitter->setStyleSheet(
      QStringLiteral("QSplitter::handle { background: %1; }").arg(ColourText(kToolBarEnd)));
  for (QWidget* widget : widgets) splitter->addWidget(widget);
  // setSizes runs after all widgets are added, since the sizes apply to the widgets present.
  splitter->setSizes(sizes);
  // Only the second widget gets extra height. On the physical page that is the partition list, the
  // middle of {110, 200, 74}; on the logical page it is the memo after the 300-pixel list.
  for (int i = 0; i < splitter->count(); ++i) splitter->setStretchFactor(i, i == 1 ? 1 : 0);
  layout->addWidget(splitter);
  return panel;
}

QWidget* Page(const char* name, std::initializer_list<QWidget*> rows, int stretchRow) {
  QWidget* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  QVBoxLayout* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  int i = 0;
  // Only the row at stretchRow grows. The create and restore pages give it to the sub-page stack
  // below the toolbar, and their sub-pages give it to the splitter panel above the links.
  for (QWidget* row : rows) layout->addWidget(row, i++ == stretchRow ? 1 : 0);
  return page;
}

}  // namespace

QWidget* TKVTMainForm::BuildCreatePage() {
  // Each view keeps a reference to one of the window's DriveList members and shows it through
  // Sync.
  ciHddView_ = BuildList(ciHdd_, "CI_HDDListView");
  ciPartitionView_ = BuildList(ciPartitions_, "CI_PartitionListView");
  ciLogicalView_ = BuildList(ciLogical_, "CI_LogicalDrivesListView");
  ciHddMemo_ = BuildMemo("CI_HDDMemo");
  ciLogicalMemo_ = BuildMemo("CI_LogicalMemo");

  createPages_ = new QStackedWidget;
  createPages_->setObjectName(QStringLiteral("CreateImagePageControl"));
  // Sub-page 0 of the create stack is the physical-drive page and sub-page 1 the logical-drive
  // page.
  createPages_->addWidget(
      Page("CI_PhysDrivesTntTabSheet",
           {SplitPanel(QStringLiteral("CI_Splitter"), {ciHddView_, ciPartitionView_, ciHddMemo_},
                       {kDriveListHeight, 200, kMemoHeight}),
            BuildLinks(hddNext_, "HDDNextLabel", cancel_, "CancelLabel")},
           0));
  createPages_->addWidget(Page("CI_LogicalDrivesTabSheet",
                               {SplitPanel(QStringLiteral("CI_LogicalSplitter"),
                                           {ciLogicalView_, ciLogicalMemo_}, {300, kMemoHeight}),
                                BuildLinks(logicalNext_, "TntLabel1", logicalCancel_, "TntLabel2")},
                               0));

  QToolBar* bar =
      BuildToolBar("DiskToolBar", ciPhysicalButton_, ciLogicalButton_, "TntToolButton1");
  connect(ciHddView_, &DriveListView::entryClicked, this,
          Guarded(&TKVTMainForm::CI_HDDListViewClick));
  connect(ciPartitionView_, &DriveListView::entryClicked, this,
          Guarded(&TKVTMainForm::CI_PartitionListViewClick));
  connect(ciLogicalView_, &DriveListView::entryClicked, this,
          Guarded(&TKVTMainForm::CI_LogicalDrivesListViewClick));
  connect(hddNext_, &ClickableLabel::clicked, this, Guarded(&TKVTMainForm::HDDNextLabelClick));
  // Both Next links go to the same handler.
  connect(logicalNext_, &ClickableLabel::clicked, this, Guarded(&TKVTMainForm::HDDNextLabelClick));
  connect(cancel_, &ClickableLabel::clicked, this, Guarded(&TKVTMainForm::CancelLabelClick));
  // The physical page's cancel goes to CancelLabelClick, the logical page's to TntLabel2Click.
  connect(logicalCancel_, &ClickableLabel::clicked, this, Guarded(&TKVTMainForm::TntLabel2Click));
  return Page("CreateImageTabSheet", {bar, createPages_}, 1);
}

QWidget* TKVTMainForm::BuildRestorePage() {
  riHddView_ = BuildList(riHdd_, "RI_HDDListView");
  riPartitionView_ = BuildList(riPartitions_, "RI_PartitionListView");
  riMemo_ = BuildMemo("RI_Memo");

  restorePages_ = new QStackedWidget;
  restorePages_->setObjectName(QStringLiteral("RestoreImagePageControl"));
  restorePages_->addWidget(
      Page("TntTabSheet2",
           {SplitPanel(QStringLiteral("RI_Splitter"), {riHddView_, riPartitionView_, riMemo_},
                       {kDriveListHeight, 200, kMemoHeight}),
            BuildLinks(restoreNext_, "RestoreNextLabel", restoreCancel_, "TntLabel4")},
           0));

  QToolBar* bar =
      BuildToolBar("TntToolBar1", riPhysicalButton_, riLogicalButton_, "InfoToolButton");
  // Action 1 is the one QToolBar made for the second added widget, the logical-drives button, so
  // the restore toolbar shows only the physical and info buttons.
  bar->actions().at(1)->setVisible(false);
  connect(riHddView_, &DriveListView::entryClicked, this,
          Guarded(&TKVTMainForm::RI_HDDListViewClick));
  connect(riPartitionView_, &DriveListView::entryClicked, this,
          Guarded(&TKVTMainForm::RI_PartitionListViewClick));
  connect(restoreNext_, &ClickableLabel::clicked, this,
          Guarded(&TKVTMainForm::RestoreNextLabelClick));
  // The restore page's cancel shares CancelLabelClick with the create page.
  connect(restoreCancel_, &ClickableLabel::clicked, this, Guarded(&TKVTMainForm::CancelLabelClick));
  return Page("RestoreImageTabSheet", {bar, restorePages_}, 1);
}

void TKVTMainForm::ApplyTexts() {
  const auto caption = [this](const char* control) { return texts_.Text(control); };
  createButton_->SetCaption(caption("CreateImageTabSheet"));
  restoreButton_->SetCaption(caption("RestoreImageTabSheet"));
  // The clone button's caption is the Caption of the TCloneRededFrm section, not a key of this
  // window.
  cloneButton_->SetCaption(
      Q(WindowText(context_.catalogue, context_.languages, "TCloneRededFrm", "", "Caption")));
  // findChildren searches the whole tree, so every tool button and clickable link in the window
  // gets the text stored under its object name.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    const QString text = caption(button->objectName().toLatin1().constData());
    button->setText(text);
  }
  for (ClickableLabel* link : findChildren<ClickableLabel*>()) {
    link->SetCaption(caption(link->objectName().toLatin1().constData()));
  }
  // Both HDD views share one column title; an empty text hides their headers.
  const QString column = texts_.Text("CI_HDDListView.Column0");
  ciHddView_->SetColumnTitle(column);
  riHddView_->SetColumnTitle(column);
}

void TKVTMainForm::SetWindowColour(const QColor& colour) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colour);
  setPalette(palette);
  // Without auto-fill the window would not paint its palette's Window colour.
  setAutoFillBackground(true);
}

QColor TKVTMainForm::WindowColour() const { return palette().color(QPalette::Window); }

int TKVTMainForm::CurrentPage() const { return pages_->currentIndex(); }

void TKVTMainForm::ShowPage(int index) {
  pages_->setCurrentIndex(index);
  // The title is the product title plus the version, followed on pages 1 and 2 by the task's name.
  const std::string& title = context_.strings.strSKVTTitle;
  const std::string base = title + context_.strings.strSKVTVersion;
  switch (index) {
    case 0:
      SetWindowColour(StartScreenColour());
      setWindowTitle(Q(base));
      break;
    case 1:
      // Page 1 keeps the current window colour; it names the clone task when currentTask_ is
      // wtClone, else the create task.
      setWindowTitle(Q(base + (currentTask_ == wtClone ? context_.strings.strSKVTCloneImage
                                                       : context_.strings.strSKVTCreateImage)));
      break;
    case 2:
      SetWindowColour(Qt::white);
      setWindowTitle(Q(base + context_.strings.strSKVTRestoreImage));
      break;
    // Any other index switches the stack but leaves the title and colour as they were.
    default:
      break;
  }
}

void TKVTMainForm::ShowCreateSubPage(int index) { createPages_->setCurrentIndex(index); }

void TKVTMainForm::ShowRestoreSubPage(int index) { restorePages_->setCurrentIndex(index); }

void TKVTMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow runs on the first show only; later shows run just the base handler.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TKVTMainForm::FormShow() {
  if (QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // The minimum holds for the outer size, border included.
  const QSize border = frameGeometry().size() - size();
  setMinimumSize(QSize(kMinimumWidth, kMinimumHeight) - border);
  ShowPage(0);
  // Lays the start screen out before the first paint.
  resize(width() + 1, height());
  // The size ends where it began; only the two resize events, which run FormResize, are wanted.
  resize(width() - 1, height());
}

void TKVTMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TKVTMainForm::FormResize() {
  // The outer size, border included.
  const QSize outer = frameGeometry().size();
  // Sets the create button 10 pixels left of the horizontal centre of the outer width, so an
  // 800-wide frame and a 200-wide button give x 290. The top keeps 200 pixels in reserve, so a
  // 600-high frame and a 50-high button give y 175.
  const int newLeft = (outer.width() - createButton_->width() - 20) / 2;
  const int newTop = (outer.height() - createButton_->height() - 200) / 2;
  // The same offset moves all three buttons, so the spacing from BuildStartScreen is kept.
  const int dx = createButton_->x() - newLeft;
  const int dy = createButton_->y() - newTop;
  for (StartButton* button : {createButton_, restoreButton_, cloneButton_}) {
    button->move(button->x() - dx, button->y() - dy);
  }
}

void TKVTMainForm::SyncViews() {
  // All five views, on both the create and restore pages, are re-synced from their models.
  for (DriveListView* view :
       {ciHddView_, ciPartitionView_, ciLogicalView_, riHddView_, riPartitionView_}) {
    view->Sync();
  }
}

void TKVTMainForm::SetLinksEnabled(bool enabled) {
  // Only the physical-drive page's Next and Cancel links are switched.
  hddNext_->setEnabled(enabled);
  cancel_->setEnabled(enabled);
}

}  // namespace kvt::ui
