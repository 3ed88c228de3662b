// Form1: layout, dragging, the clock, per-cell settings and what the board shows.
#include "panel/Form1.h"

#include "controls/ChimeiCtl_A.h"
#include "controls/M_Degit.h"
#include "panel/PanelFace.h"
#include "panel/PanelLayout.h"
#include "panel/mdlK31_000.h"
#include "support/ApiLib.h"
#include "support/Fonts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {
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

  QFont labelFont(Fonts::DigitFace);
  labelFont.setPixelSize(13);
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
      cell->move(ApiLib::TwipsToPx(2100), ApiLib::TwipsToPx(30));
      cell->hide();
      label->hide();
    } else {
      cell->move(PanelLayout::CellRect(i).topLeft());
      label->setGeometry(PanelLayout::LabelRect(i));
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
    t->move(PanelLayout::TimeCellRect(i).topLeft());
    t->setAccessibleName(i == 0 ? QStringLiteral("時計 時") : QStringLiteral("時計 分"));
    t->hide();  // this model's layout has no clock
    timeDegit_[size_t(i)] = t;
  }
  chimei_ = new ChimeiCtl_A(this);
  chimei_->setGeometry(PanelLayout::StripRect());
  chimei_->setAccessibleName(QStringLiteral("停名表示"));

  imgRes_[0] = QPixmap::fromImage(BuiltinPanelFace());
  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, &Form1::Timer1_Timer);
  timer1_.start();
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
    timer1_.stop();
    timeDegit_[0]->setValue(QString());
    timeDegit_[1]->setValue(QString());
    return;
  }
  // Only a board with a clock runs one.
  if (!timeDegit_[0]->isHidden()) timer1_.start();
}

void Form1::setScroll(int16_t speed, int32_t startWait) {
  chimei_->setSpeed(speed);
  chimei_->setScrollStartWait(startWait);
}

void Form1::showBuiltinFace(int index) {
  if (index >= 0 && index <= 2) setPicture(imgRes_[size_t(index)]);
}

void Form1::showPictureFace(const QImage& picture) { setPicture(QPixmap::fromImage(picture)); }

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
  picture_ = picture;
  update();
}

void Form1::closeEvent(QCloseEvent* e) {
  // A panel gone while the program runs on could only be had back by quitting: the close is
  // the owner's to decide, with the same question as the console's.
  e->ignore();
  emit closeRequested();
}

void Form1::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A smaller picture leaves the rest grey; a larger one is cut at the right and bottom.
  p.fillRect(rect(), QColor(128, 128, 128));
  if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
}

void Form1::ShapeRegion() {
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 6, 6);  // ellipse 12 x 12
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  regionSet_ = true;
  update();
}

void Form1::DeleteRgn() {
  // The window owns its shape once set; there is nothing of ours to release.
}

QImage Form1::grabFace() { return grab().toImage(); }

void Form1::resizeEvent(QResizeEvent*) {
  if (regionSet_) ShapeRegion();
}

void Form1::mousePressEvent(QMouseEvent* e) {
  // Only the board's own surface drags; a press that bubbled up from a part does nothing.
  if (e->button() != Qt::LeftButton || childAt(e->position().toPoint())) return;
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
  const QPoint pos = frameGeometry().topLeft();
  PanelLeft = ApiLib::PxToTwips(pos.x());
  PanelTop = ApiLib::PxToTwips(pos.y());
}

void Form1::SetFormInfo(int32_t PanelLeft, int32_t PanelTop) {
  move(ApiLib::TwipsToPx(PanelLeft), ApiLib::TwipsToPx(PanelTop));
}
