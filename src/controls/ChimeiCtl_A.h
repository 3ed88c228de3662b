// ChimeiCtl_A: the vertical dot-matrix stop-name strip.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class ChimeiCtl_A : public QWidget {
  Q_OBJECT
public:
  explicit ChimeiCtl_A(QWidget* parent = nullptr);

  void SetChimei(const QString& name);
  void DrawDot16(int32_t& x, int32_t& y, QString& text);
  void Refresh();

  uint32_t BackColor() const { return backColor_; }
  void setBackColor(uint32_t c);
  uint32_t ForeColor() const { return foreColor_; }
  void setForeColor(uint32_t c);
  int16_t Speed() const { return speed_; }
  void setSpeed(int16_t v);
  int32_t ScrollStartWait() const { return scrollStartWait_; }
  void setScrollStartWait(int32_t v);
  int16_t Mode() const { return mode_; }
  void setMode(int16_t v);
  int16_t Appearance() const { return appearance_; }
  void setAppearance(int16_t v);
  int16_t FontMode() const { return fontMode_; }
  void setFontMode(int16_t v);
  bool FontBold() const { return fontBold_; }
  void setFontBold(bool v);

  const QString& currentName() const { return name_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  uint32_t backColor_ = 0x808080;
  uint32_t foreColor_ = 0x00BEFF;
  int16_t speed_ = 5;
  int32_t scrollStartWait_ = 1500;
  int16_t mode_ = 0;
  int16_t appearance_ = 1;
  int16_t fontMode_ = 0;
  bool fontBold_ = false;
  QString name_;
};
