// M_Degit: the segment-digit cell widget. It keeps its face as a persistent image that only
// DrawDegit changes; painting just blits it.
#pragma once

#include "controls/DegitFace.h"
#include "controls/DegitModel.h"

#include <QImage>
#include <QSet>
#include <QWidget>
#include <cmath>
#include <cstdint>

class M_Degit : public QWidget {
  Q_OBJECT
public:
  explicit M_Degit(QWidget* parent = nullptr);

  int32_t ShowSetDlg();

  uint32_t BaseForeColor() const { return baseForeColor_; }
  void setBaseForeColor(uint32_t c);
  uint32_t DegitForeColor() const { return degitForeColor_; }
  void setDegitForeColor(uint32_t c);
  int16_t FillZero() const { return fillZero_; }
  void setFillZero(int16_t v);
  int16_t ZeroMode() const { return zeroMode_; }
  void setZeroMode(int16_t v);
  int16_t Shift() const { return shift_; }
  void setShift(int16_t v);
  int16_t Keta() const { return keta_; }
  void setKeta(int16_t v);
  int16_t DegitSize() const { return degitSize_; }
  void setDegitSize(int16_t v);
  int16_t DegitStyle() const { return degitStyle_; }
  void setDegitStyle(int16_t v);
  const DegitValue& Value() const { return value_; }
  void setValue(const DegitValue& v);
  void ResetDegit(bool lampTest);
  bool UserSet() const { return userSet_; }
  void setUserSet(bool v);
  QWidget* hwnd() { return this; }
  uint32_t BackColor() const { return backColor_; }
  void setBackColor(uint32_t c);

  // Design-time loading: the container keeps the stored size and nothing is drawn yet.
  void loadDesign(int16_t keta, int16_t degitSize = 0);

  // The factor the face is drawn at (1..6, whole or not); the cell grows with it. zoom() is
  // the nearest whole factor.
  int zoom() const { return int(std::lround(zoom_)); }
  double scale() const { return zoom_; }
  void setZoom(int zoom) { setScale(zoom); }
  void setScale(double zoom);

  // What the cell shows now (for screen readers and tests) and its face.
  const QString& shownText() const { return shownText_; }
  const QImage& face() const { return face_; }
  // Properties changed since creation, by persisted name.
  const QSet<QString>& changedProperties() const { return changed_; }
  bool bold() const { return bold_; }

signals:
  void DblClick();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

private:
  void DrawDegit();
  void resizeToClass();
  void mark(const char* name) { changed_.insert(QString::fromLatin1(name)); }

  uint32_t baseForeColor_ = 0x969696;
  uint32_t degitForeColor_ = 0x72D2F8;
  int16_t fillZero_ = 0, zeroMode_ = 0, shift_ = 0;
  int16_t keta_ = 0;  // 0 until the container loads the design, so the first draw shows nothing
  int16_t degitSize_ = 0, degitStyle_ = 0;
  DegitValue value_ = 0;
  bool userSet_ = true;
  uint32_t backColor_ = 0x808080;
  // Fixed at creation from the system version: later systems use no extra spacing and bold.
  int spacing_ = 0;
  bool bold_ = true;

  double zoom_ = 1;

  QString shownText_;
  QImage face_;
  DegitFaceSpec faceLook_;  // what face_ shows, so an unchanged look is not drawn again
  QSet<QString> changed_;
};
