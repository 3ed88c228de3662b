// Form1: layout, dragging, the clock, per-cell settings and what the board shows.
#include "panel/Form1.h"

#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "controls/Zoom.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "panel/mdlK31_000.h"
#include "support/ApiLib.h"
#include "support/Fonts.h"
#include "support/ScreenFit.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kLabelPixels = 13;  // the labels' digit face at 1x
constexpr int kCornerRadius = 6;  // half the corner ellipse of 12 x 12 at 1x

QString fullWidthNumber(int n) {
  QString s = QString::number(n);
  for (QChar& c : s) c = QChar(c.unicode() - u'0' + 0xFF10);
  return s;
}
}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Form2"));
  setFixedSize(PanelLayout::ClientSize());
  setAccessibleName(QStringLiteral("運賃表示器パネル"));
  // Every pixel is the face's own (in full screen the black around it too): the window's
  // background is never seen, so it is not filled first, a whole window's pass at a large zoom.
  setAttribute(Qt::WA_OpaquePaintEvent);

  QFont labelFont(Fonts::DigitFace);
  labelFont.setPixelSize(kLabelPixels);
  for (int i = 0; i <= PanelLayout::CellCount; ++i) {
    auto* cell = new M_Degit(this);
    cell->loadDesign(4);
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(labelFont);
    label->setAutoFillBackground(false);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ApiLib::ColorFromBgr(0x8000));
    label->setPalette(pal);
    if (i == 0) {
      cell->hide();
      label->hide();
    } else {
      label->setText(fullWidthNumber(i));
      cell->setAccessibleName(QStringLiteral("運賃 %1").arg(i));
      label->setAccessibleName(QStringLiteral("整理券番号 %1").arg(i));
      connect(cell, &M_Degit::DblClick, this, [this, i] { Degit_DblClick(i); });
    }
    degit_[size_t(i)] = cell;
    labels_[size_t(i)] = label;
  }
  for (int i = 0; i < 2; ++i) {
    auto* t = new M_Degit(this);
    t->loadDesign(2);
    t->setAccessibleName(i == 0 ? QStringLiteral("時計 時") : QStringLiteral("時計 分"));
    t->hide();  // this model's layout has no clock
    timeDegit_[size_t(i)] = t;
  }
  chimei_ = new ChimeiCtl_A(this);
  chimei_->setAccessibleName(QStringLiteral("停名表示"));
  // Behind the board's glass the strip has no edge of its own.
  chimei_->setFrameEdge(false);
  layoutBoard();

  timer1_.setInterval(1000);
  connect(&timer1_, &ClockTimer::timeout, this, &Form1::Timer1_Timer);
  followClock();

  // The keys work while the panel is the active window; the console keeps its own.
  auto addKeys = [this](QAction* a, QList<QKeySequence> keys) {
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
  };
  zoomInAction_ = addKeys(new QAction(QStringLiteral("拡大"), this),
                          {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Semicolon)});
  // From a factor between whole ones, the next whole one up or down.
  connect(zoomInAction_, &QAction::triggered, this, [this] { setZoom(zoom_ + 1); });
  zoomOutAction_ = addKeys(new QAction(QStringLiteral("縮小"), this),
                           {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  connect(zoomOutAction_, &QAction::triggered, this,
          [this] { setZoom(int(std::ceil(scale_)) - 1); });
  zoomResetAction_ = addKeys(new QAction(QStringLiteral("等倍に戻す"), this),
                             {QKeySequence(Qt::CTRL | Qt::Key_0)});
  connect(zoomResetAction_, &QAction::triggered, this, [this] { setZoom(1); });
  fitAction_ = new QAction(QStringLiteral("画面に合わせる"), this);
  fitAction_->setCheckable(true);
  addAction(fitAction_);
  connect(fitAction_, &QAction::triggered, this, [this](bool on) { setFitToScreen(on); });
  fullScreenAction_ = addKeys(new QAction(QStringLiteral("全画面表示"), this),
                              {QKeySequence(Qt::Key_F11)});
  fullScreenAction_->setCheckable(true);
  connect(fullScreenAction_, &QAction::triggered, this,
          [this] { setFullScreenBoard(!fullScreen_); });
  leaveFullScreenAction_ = addKeys(new QAction(QStringLiteral("全画面表示を終了"), this),
                                   {QKeySequence(Qt::Key_Escape)});
  leaveFullScreenAction_->setEnabled(false);
  connect(leaveFullScreenAction_, &QAction::triggered, this, [this] { setFullScreenBoard(false); });
  // Asked before the window system's fallback, which would keep a full-screen panel's state
  // and cover the console on the screen that is left.
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Form1::screenGone);
}

void Form1::layoutBoard() {
  using PanelLayout::Zoomed;
  const QSize board = PanelLayout::ScaledSize(PanelLayout::ClientSize(), scale_);
  if (fullScreen_) {
    origin_ = QPoint((width() - board.width()) / 2, (height() - board.height()) / 2);
  } else {
    origin_ = QPoint(0, 0);
    setFixedSize(board);
  }
  auto place = [this](const QRect& r) { return Zoomed(r, scale_).translated(origin_); };
  const int labelPixels = Scaled(kLabelPixels, scale_);
  for (int i = 0; i <= PanelLayout::CellCount; ++i) {
    M_Degit* cell = degit_[size_t(i)];
    QLabel* label = labels_[size_t(i)];
    cell->setScale(scale_);
    QFont f = label->font();
    if (f.pixelSize() != labelPixels) {
      f.setPixelSize(labelPixels);
      label->setFont(f);
    }
    if (i == 0) {
      cell->move(place(QRect(ApiLib::TwipsToPx(2100), ApiLib::TwipsToPx(30), 1, 1)).topLeft());
    } else {
      cell->move(place(PanelLayout::CellRect(i)).topLeft());
      label->setGeometry(place(PanelLayout::LabelRect(i)));
    }
  }
  for (int i = 0; i < 2; ++i) {
    timeDegit_[size_t(i)]->setScale(scale_);
    timeDegit_[size_t(i)]->move(place(PanelLayout::TimeCellRect(i)).topLeft());
  }
  chimei_->setScale(scale_);
  chimei_->setGeometry(place(PanelLayout::StripRect()));
  update();
}

QRect Form1::boardRect() const {
  return QRect(origin_, PanelLayout::ScaledSize(PanelLayout::ClientSize(), scale_));
}

void Form1::setScale(double scale) {
  scale_ = ClampScale(scale);
  zoom_ = int(std::floor(scale_));
}

int Form1::largestWindowedZoom() const {
  QScreen* screen = boardScreen();
  return screen ? PanelLayout::FitZoom(screen->availableGeometry().size()) : MaxZoom;
}

void Form1::setZoom(int zoom) {
  // A window larger than the screen's free area would run off it and over the console.
  zoom = std::min(ClampZoom(zoom), largestWindowedZoom());
  // In full screen the factor follows the monitor.
  if (fullScreen_ || (zoom == zoom_ && !fit_)) return;
  fit_ = false;
  fitAction_->setChecked(false);
  setScale(zoom);
  layoutBoard();
  if (regionSet_) ShapeRegion();
  keepOnScreen();
  emit displayChanged();
}

double Form1::fitScale() const {
  QScreen* screen = boardScreen();
  if (!screen) return 1;
  // A frameless panel's frame is the panel itself.
  return PanelLayout::FitScale(fullScreen_ ? screen->geometry().size()
                                           : screen->availableGeometry().size());
}

void Form1::setFitToScreen(bool on) {
  fitAction_->setChecked(on);
  if (on == fit_) return;
  fit_ = on;
  if (fullScreen_) {
    setScale(on ? fitScale() : PanelLayout::FitZoom(size()));
    layoutBoard();
    if (regionSet_) ShapeRegion();
    emit displayChanged();
    return;
  }
  // Off again, the board keeps the whole factor below the one that fitted.
  setScale(on ? fitScale() : double(zoom_));
  layoutBoard();
  if (regionSet_) ShapeRegion();
  keepOnScreen();
  emit displayChanged();
}

QScreen* Form1::boardScreen() const {
  // The window's own screen: separate X screens all start at (0, 0), so a position alone
  // cannot tell them apart.
  QScreen* s = screen();
  return s ? s : QGuiApplication::primaryScreen();
}

void Form1::keepOnScreen() {
  // A panel grown past the screen's edge comes back onto it.
  QList<QRect> screens;
  for (QScreen* s : QGuiApplication::screens()) screens.append(s->availableGeometry());
  const QPoint to = ScreenFit::BringOnScreen(frameGeometry(), screens);
  if (to != frameGeometry().topLeft()) move(to);
}

void Form1::setFullScreenBoard(bool on) {
  if (on == fullScreen_) return;
  if (on) {
    QScreen* screen = boardScreen();
    normalZoom_ = zoom_;
    normalPos_ = pos();
    dragging_ = false;
    fullScreen_ = true;
    fullScreenOn_ = screen;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), size());
    setScale(fit_ ? PanelLayout::FitScale(area.size()) : PanelLayout::FitZoom(area.size()));
    // The window system is asked for full screen; without a window manager to grant it, the
    // window simply covers the monitor.
    setWindowState(windowState() | Qt::WindowFullScreen);
    setGeometry(area);
    layoutBoard();
    if (regionSet_) ShapeRegion();
    raise();
  } else {
    fullScreen_ = false;
    fullScreenOn_ = nullptr;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setScale(fit_ ? fitScale() : normalZoom_);
    layoutBoard();
    move(normalPos_);
    if (regionSet_) ShapeRegion();
  }
  fullScreenAction_->setChecked(fullScreen_);
  leaveFullScreenAction_->setEnabled(fullScreen_);
  zoomInAction_->setEnabled(!fullScreen_);
  zoomOutAction_->setEnabled(!fullScreen_);
  zoomResetAction_->setEnabled(!fullScreen_);
  emit displayChanged();
}

void Form1::moveToScreen(QScreen* screen) {
  if (!screen || screen == boardScreen()) return;
  const bool wasFull = fullScreen_;
  if (wasFull) setFullScreenBoard(false);
  const QRect from = boardScreen() ? boardScreen()->availableGeometry() : QRect();
  const QRect to = screen->availableGeometry();
  const QRect frame = frameGeometry();
  const QRect there(to.topLeft() + (frame.topLeft() - from.topLeft()), frame.size());
  // Across separate X screens the window is made anew on the other one, unmapped: show it
  // again there, with its shape.
  const bool shown = isVisible();
  setScreen(screen);
  if (fit_ && !wasFull) {
    // Fitted to the free area of the monitor it is on now.
    setScale(fitScale());
    layoutBoard();
  } else if (!fit_ && zoom_ > largestWindowedZoom()) {
    // A smaller monitor: the largest whole factor that fits there.
    setScale(largestWindowedZoom());
    if (wasFull) normalZoom_ = zoom_;
    layoutBoard();
  }
  move(ScreenFit::BringOnScreen(QRect(there.topLeft(), frameGeometry().size()), {to}));
  if (shown && windowHandle() && !windowHandle()->isVisible()) {
    hide();
    show();
  }
  if (regionSet_) ShapeRegion();
  if (wasFull) setFullScreenBoard(true);
  else emit displayChanged();
}

void Form1::screenGone(QScreen* gone) {
  if (!gone || (gone != fullScreenOn_ && screen() != gone)) return;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary || primary == gone) {
    const QList<QScreen*> left = QGuiApplication::screens();
    primary = left.isEmpty() ? nullptr : left.first();
  }
  if (fullScreen_) setFullScreenBoard(false);
  if (!primary) return;
  const bool shown = isVisible();
  setScreen(primary);
  if (fit_) setScale(fitScale());
  else if (zoom_ > largestWindowedZoom()) setScale(largestWindowedZoom());
  layoutBoard();
  const QRect area = primary->availableGeometry();
  move(ScreenFit::BringOnScreen(QRect(area.topLeft(), frameGeometry().size()), {area}));
  if (shown && windowHandle() && !windowHandle()->isVisible()) {
    hide();
    show();
  }
  if (regionSet_) ShapeRegion();
  emit displayChanged();
}

QMenu* Form1::buildContextMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(zoomInAction_);
  menu->addAction(zoomOutAction_);
  menu->addAction(zoomResetAction_);
  menu->addAction(fitAction_);
  QMenu* factors = menu->addMenu(QStringLiteral("表示倍率"));
  factors->setEnabled(!fullScreen_);
  auto* group = new QActionGroup(factors);
  const int fits = largestWindowedZoom();
  for (int z = 1; z <= MaxZoom; ++z) {
    QAction* a = factors->addAction(QStringLiteral("%1 倍").arg(z));
    a->setCheckable(true);
    // Larger ones would not fit the screen.
    a->setEnabled(z <= fits);
    a->setChecked(!fit_ && z == zoom_);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, z] { setZoom(z); });
  }
  menu->addSeparator();
  menu->addAction(fullScreenAction_);
  QMenu* monitors = menu->addMenu(QStringLiteral("表示するモニター"));
  QScreen* current = boardScreen();
  // Monitors by the names they are kept by, so two of one name can be told apart.
  QStringList names;
  for (QScreen* s : QGuiApplication::screens()) names << s->name();
  const QStringList keys = ScreenFit::MonitorKeys(names);
  int index = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    QAction* a = monitors->addAction(
        QStringLiteral("%1 (%2 x %3)").arg(keys.value(index++)).arg(g.width()).arg(g.height()));
    a->setCheckable(true);
    a->setChecked(s == current);
    QPointer<QScreen> target(s);
    connect(a, &QAction::triggered, this, [this, target] {
      if (target) moveToScreen(target);
    });
  }
  return menu;
}

void Form1::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  buildContextMenu()->popup(e->globalPos());
}

void Form1::lampTest() {
  for (int i = 1; i <= PanelLayout::CellCount; ++i) degit_[size_t(i)]->ResetDegit(true);
}

void Form1::showZeros() {
  for (int i = 1; i <= PanelLayout::CellCount; ++i) degit_[size_t(i)]->setValue(0);
}

void Form1::showCell(int cell, const DegitValue& value) {
  if (cell >= 1 && cell <= PanelLayout::CellCount) degit_[size_t(cell)]->setValue(value);
}

void Form1::showChimei(const QString& name) { chimei_->SetChimei(name); }

void Form1::setDisplayCleared(bool cleared) {
  if (cleared) {
    chimei_->SetChimei(QString());
    for (int i = 1; i <= PanelLayout::CellCount; ++i) degit_[size_t(i)]->ResetDegit(false);
    cleared_ = true;
    followClock();
    timeDegit_[0]->setValue(QString());
    timeDegit_[1]->setValue(QString());
    return;
  }
  cleared_ = false;
  followClock();
}

void Form1::followClock() {
  // Only a board with a clock runs one: this model's layout has none, so it never wakes.
  const bool shown = !timeDegit_[0]->isHidden() || !timeDegit_[1]->isHidden();
  if (shown && !cleared_) {
    if (!timer1_.isActive()) timer1_.start();
  } else {
    timer1_.stop();
  }
}

void Form1::setClock(Clock& clock) {
  timer1_.setClock(clock);
  chimei_->setClock(clock);
}

void Form1::setScroll(int16_t speed, int32_t startWait) {
  chimei_->setSpeed(speed);
  chimei_->setScrollStartWait(startWait);
}

const QPixmap& Form1::builtinFace(int backlight) const {
  QPixmap& face = builtin_[size_t(backlight)];
  if (face.isNull()) face = QPixmap::fromImage(BuiltinPanelFace(1, backlight));
  return face;
}

void Form1::showBuiltinFace(int index) {
  if (index < 0 || index > 2) return;
  picture_ = QPixmap();
  builtinShown_ = index;
  update();
}

void Form1::showPictureFace(const QImage& picture) {
  for (const auto& [key, face] : userFaces_)
    if (key == picture.cacheKey()) {
      setPicture(face);
      return;
    }
  // The three backlight states, and one picture being tried.
  if (userFaces_.size() >= 4) userFaces_.erase(userFaces_.begin());
  const QSize panel = PanelLayout::ClientSize();
  const QImage shown = picture.width() > panel.width() || picture.height() > panel.height()
                           ? picture.copy(QRect(QPoint(0, 0), picture.size().boundedTo(panel)))
                           : picture;
  userFaces_.emplace_back(picture.cacheKey(), QPixmap::fromImage(shown));
  setPicture(userFaces_.back().second);
}

void Form1::setLabelColor(const QColor& color) {
  for (int i = 1; i <= PanelLayout::CellCount; ++i) {
    QLabel* label = labels_[size_t(i)];
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
  }
}

void Form1::applyLook(const PanelLook& look) {
  for (int i = 1; i <= PanelLayout::CellCount; ++i) labels_[size_t(i)]->setVisible(look.labelsVisible);
  mdlK31_000::SeirikenNumSet(*this, look.labelMode, look.labelZeroPad);
  setLabelColor(look.labelColor);
  auto colour = [&](M_Degit* cell) {
    cell->setBackColor(look.degitBack);
    cell->setBaseForeColor(look.degitBaseFore);
    cell->setDegitForeColor(look.degitFore);
  };
  for (int i = 1; i <= PanelLayout::CellCount; ++i) colour(degit_[size_t(i)]);
  colour(timeDegit_[0]);
  colour(timeDegit_[1]);
  chimei_->setBackColor(look.stripBack);
  chimei_->setForeColor(look.stripFore);
  chimei_->setFontMode(look.stripFontMode);
  chimei_->setFontBold(look.stripBold);
}

// The cells show only their unlit segments in the stored colours, whatever they showed.
void Form1::applyCellSettings(const std::array<CellSetting, 50>& cells, uint32_t back,
                              uint32_t baseFore, uint32_t fore, uint32_t stripBack,
                              uint32_t stripFore) {
  for (int i = 1; i <= PanelLayout::CellCount; ++i) {
    M_Degit* cell = degit_[size_t(i)];
    const CellSetting& e = cells[size_t(i - 1)];
    cell->setZeroMode(e.ZeroMode);
    cell->setShift(e.Shift);
    cell->setFillZero(e.FillZero);
    cell->setBackColor(back);
    cell->setBaseForeColor(baseFore);
    cell->setDegitForeColor(fore);
    cell->setValue(DegitValue(QStringLiteral(" ")));
  }
  for (M_Degit* clock : timeDegit_) {
    clock->setBackColor(back);
    clock->setBaseForeColor(baseFore);
    clock->setDegitForeColor(fore);
  }
  chimei_->setBackColor(stripBack);
  chimei_->setForeColor(stripFore);
}

std::array<CellSetting, 50> Form1::cellSettings() const {
  std::array<CellSetting, 50> out{};
  for (int i = 1; i <= PanelLayout::CellCount; ++i) {
    const M_Degit* cell = degit_[size_t(i)];
    out[size_t(i - 1)] = CellSetting{cell->Shift(), cell->ZeroMode(), cell->FillZero()};
  }
  return out;
}

void Form1::setPicture(const QPixmap& picture) {
  const auto builtin = std::find_if(builtin_.begin(), builtin_.end(), [&](const QPixmap& face) {
    return !face.isNull() && face.cacheKey() == picture.cacheKey();
  });
  if (builtin != builtin_.end()) {
    showBuiltinFace(int(builtin - builtin_.begin()));
    return;
  }
  picture_ = picture;
  builtinShown_ = -1;
  update();
}

const QPixmap& Form1::picture() const {
  return builtinShown_ >= 0 ? builtinFace(builtinShown_) : picture_;
}

void Form1::closeEvent(QCloseEvent* e) {
  // A panel gone while the program runs on could only be had back by quitting: the close is
  // the owner's to decide, with the same question as the console's.
  e->ignore();
  emit closeRequested();
}

void Form1::paintEvent(QPaintEvent* e) {
  paintFace(e->region());
  // Only once the face has really been drawn: a start that dies while drawing it must not keep
  // the zoom or full screen that made it die.
  if (!painted_) {
    painted_ = true;
    emit firstPainted();
  }
}

void Form1::paintFace(const QRegion& region) {
  QPainter p(this);
  const QRect board = boardRect();
  // Under the strip's solid frame nothing of the face ever shows: a frame of its roll repaints
  // only its own pixels, not the face behind them.
  QRegion faceArea = region;
  if (chimei_->isVisible()) faceArea -= chimei_->opaqueRect().translated(chimei_->pos());
  if (fullScreen_) {
    p.fillRect(rect(), Qt::black);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(board), kCornerRadius * scale_, kCornerRadius * scale_);
    p.setClipPath(corners);
  } else {
    // The window is the board's size; if the window system made it larger all the same, the
    // rest is the window's colour as before.
    const QRegion outside = region - board;
    if (!outside.isEmpty()) {
      p.setClipRegion(outside);
      p.fillRect(rect(), palette().window());
      p.setClipping(false);
    }
    if (scale_ > 1) p.setClipRect(board);
  }
  if (faceArea.isEmpty()) return;
  p.setClipRegion(faceArea, Qt::IntersectClip);
  // A smaller picture leaves the rest grey; a larger one is cut at the right and bottom.
  p.fillRect(board, QColor(128, 128, 128));
  if (builtinShown_ >= 0) {
    // Drawn where it shows, at the size it shows: a picture of the whole face at a large zoom
    // would hold as much memory as the window's own backing store.
    p.translate(board.topLeft());
    PaintBuiltinPanelFace(p, scale_, builtinShown_);
    p.translate(-board.topLeft());
  } else if (!picture_.isNull()) {
    p.drawPixmap(board.topLeft(), zoomedPicture());
  }
}

const QPixmap& Form1::zoomedPicture() {
  if (scale_ == 1) return picture_;
  const qint64 key = picture_.cacheKey();
  for (const ZoomedFace& z : zoomed_)
    if (z.key == key && z.scale == scale_) return z.pixmap;
  std::erase_if(zoomed_, [this](const ZoomedFace& z) { return z.scale != scale_; });
  if (zoomed_.size() >= 3) zoomed_.erase(zoomed_.begin());
  // A user's picture can only be enlarged, and only the part the board shows: what lies beyond
  // the panel's right and bottom edges is cut first, so a vast picture never becomes a vaster
  // one.
  const QRect shown(QPoint(0, 0), picture_.size().boundedTo(PanelLayout::ClientSize()));
  const QPixmap face = picture_.copy(shown).scaled(PanelLayout::ScaledSize(shown.size(), scale_),
                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  zoomed_.push_back({key, scale_, face});
  return zoomed_.back().pixmap;
}

void Form1::ShapeRegion() {
  regionSet_ = true;
  if (fullScreen_) {
    // The window covers the monitor in black; the board's corners are painted round.
    clearMask();
    update();
    return;
  }
  QPainterPath path;
  // Corner ellipse 12 x 12 at 1x, growing with the board.
  path.addRoundedRect(QRectF(rect()), kCornerRadius * scale_, kCornerRadius * scale_);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  update();
}

void Form1::DeleteRgn() {
  // The window owns its shape once set; there is nothing of ours to release.
}

QImage Form1::grabFace() { return grab().toImage(); }

void Form1::resizeEvent(QResizeEvent*) {
  if (fullScreen_) {
    // The window system may size the window after the request: the board follows.
    setScale(fit_ ? PanelLayout::FitScale(size()) : PanelLayout::FitZoom(size()));
    layoutBoard();
  }
  if (regionSet_) ShapeRegion();
}

void Form1::mousePressEvent(QMouseEvent* e) {
  // Only the board's own surface drags; a press that bubbled up from a part does nothing. A
  // panel in full screen stays where it is.
  if (e->button() != Qt::LeftButton || childAt(e->position().toPoint()) || fullScreen_) return;
  e->accept();
  // On Wayland only the compositor can move a window; elsewhere moving it ourselves works
  // with or without a window manager.
  if (QGuiApplication::platformName() == QLatin1String("wayland") && windowHandle() &&
      windowHandle()->startSystemMove())
    return;
  dragging_ = true;
  dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Form1::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton))
    move(e->globalPosition().toPoint() - dragOffset_);
}

void Form1::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dragging_ = false;
}

void Form1::Timer1_Timer() {
  const QString t = ApiLib::TimeText(ApiLib::Now());
  timeDegit_[0]->setValue(t.left(2).toInt());
  timeDegit_[1]->setValue(t.mid(3, 2).toInt());
}

void Form1::Degit_DblClick(int index) {
  M_Degit* cell = degit_[size_t(index)];
  if (!cell->UserSet()) return;
  emit cellDialogOpen(true);
  const int32_t result = cell->ShowSetDlg();
  if (result == 1) {
    const int16_t zero = cell->ZeroMode(), shift = cell->Shift(), fill = cell->FillZero();
    for (int j = 1; j <= PanelLayout::CellCount; ++j) {
      M_Degit* other = degit_[size_t(j)];
      const DegitValue keep = other->Value();
      other->setShift(shift);
      other->setFillZero(fill);
      other->setZeroMode(zero);
      other->setValue(keep);
    }
  }
  emit cellDialogOpen(false);
}

void Form1::GetFormInfo(int32_t& PanelLeft, int32_t& PanelTop) const {
  // In full screen the panel keeps the place it comes back to.
  const QPoint pos = fullScreen_ ? normalPos_ : frameGeometry().topLeft();
  PanelLeft = ApiLib::PxToTwips(pos.x());
  PanelTop = ApiLib::PxToTwips(pos.y());
}

void Form1::SetFormInfo(int32_t PanelLeft, int32_t PanelTop) {
  move(ApiLib::TwipsToPx(PanelLeft), ApiLib::TwipsToPx(PanelTop));
}
